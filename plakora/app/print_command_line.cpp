/*
 * Sorts the parameters into image names, a folder and the list-file mode. Names from the command
 * line and lines of a list file both pass through addPath(), which alone enforces the limit. Names
 * are stored as given, and imagePaths() joins them to the folder only when asked.
 */
#include "plakora/app/print_command_line.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace plakora {

namespace {

// stat() follows links, and a name that does not exist is no file, so as the last parameter it is
// taken for the folder.
bool isFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

void CPrintCommandLineInfo::parse(const std::vector<std::string>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        ParseParam(params[i], i + 1 == params.size());
    }
}

void CPrintCommandLineInfo::ParseParam(const std::string& param, bool last) {
    if (param.compare(0, 2, "\\b") == 0) {
        listFileMode = true;
        return;
    }
    // Tested before the folder rule, so a list file that is missing is not mistaken for a folder.
    if (listFileMode) {
        readListFile(param);
        return;
    }
    // The folder comes last. A desktop launcher hands over absolute file
    // names only, so a last parameter naming a file is one more image.
    if (last && !isFile(param)) {
        folder = param;
        return;
    }
    addPath(param);
}

// Empty names, such as blank lines of a list, are skipped without being counted: 1002 real names
// leave 1000 in paths and 2 in dropped.
void CPrintCommandLineInfo::addPath(const std::string& path) {
    if (path.empty()) {
        return;
    }
    if (static_cast<int>(paths.size()) >= kMaxPaths) {
        ++dropped;
        return;
    }
    paths.push_back(path);
}

void CPrintCommandLineInfo::readListFile(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        return; // nothing added; the file stays
    }
    std::string line;
    while (std::getline(in, line)) {
        // getline() removes only the newline, so lists with CR LF line ends would otherwise give
        // names ending in a carriage return.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (static_cast<int>(line.size()) > kMaxLineChars) {
            continue; // a cut path would name another file
        }
        addPath(line);
    }
    in.close();
    std::remove(file.c_str());
}

std::vector<std::string> CPrintCommandLineInfo::imagePaths() const {
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const std::string& p : paths) {
        out.push_back(JoinImagePath(folder, p));
    }
    return out;
}

std::string JoinImagePath(const std::string& folder, const std::string& name) {
    if (folder.empty() || (!name.empty() && name.front() == '/')) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace plakora
