/*
 * Judges paths from what stands on the disk, before anything is written or read. outputProblem has
 * platform::examineOutput classify the target, then compares a regular file with the inputs and
 * with the rule's signature. An empty result means the output may go ahead.
 */
#include "plakora/cli/output_checks.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "plakora/print/print_project.h"
#include "platform/output_file.h"

namespace plakora::cli {

std::string projectSignature() {
    const std::string header = kProjectHeader;
    // The length goes into a single byte, so it is right only for headers of up to 255 characters.
    return std::string(1, static_cast<char>(header.size())) + header;
}

std::string outputProblem(const std::string& path, const OutputRule& rule,
                          const std::vector<std::string>& inputs, bool force) {
    using Kind = platform::OutputTarget::Kind;
    const platform::OutputTarget target = platform::examineOutput(path);
    switch (target.kind) {
    case Kind::Folder:
        return std::string("'") + path + "' is a folder; " + rule.option + " needs a file name";
    case Kind::Unusable: return "cannot write '" + path + "': " + target.reason;
    case Kind::Missing:
    case Kind::Special: return {};
    case Kind::Regular: break;
    }
    // Folders and unusable paths have returned by now, so force lifts only the two checks below.
    if (force) {
        return {};
    }
    // Done before the signature check: a PNG being printed would pass as a valid PNG output.
    for (const std::string& input : inputs) {
        if (platform::sameFile(target, input)) {
            return "'" + path + "' is one of the files to print; writing " + rule.option +
                   " there would replace it (give another name, or --force to replace it)";
        }
    }
    if (target.size > 0 && !platform::fileStartsWith(target.path, rule.signature)) {
        return "'" + path + "' exists and is not " + rule.kindName +
               "; it is left as it is (give another name, or --force to replace it)";
    }
    return {};
}

bool isRegularInput(const std::string& path, std::string& reason) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (stat(path.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = S_ISFIFO(st.st_mode) ? "a pipe, not a file: it is not read"
                 : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)
                     ? "a device, not a file: it is not read"
                 : S_ISSOCK(st.st_mode) ? "a socket, not a file: it is not read"
                                        : "not a regular file: it is not read";
        return false;
    }
    return true;
}

} // namespace plakora::cli
