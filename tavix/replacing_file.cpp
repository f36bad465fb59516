#include "tavix/replacing_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavix {

namespace {

std::string resolveTarget(const char* target) {
    char resolved[PATH_MAX];
    if (realpath(target, resolved)) {
        return resolved;
    }
    return target;
}

mode_t newFileMode() {
    const mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

ReplacingFile::ReplacingFile(const char* target) : target_(resolveTarget(target)) {
    // Only a regular file is replaced: a device or a pipe under the name is
    // written to, never swapped for a file of its own.
    struct stat existing {};
    if (stat(target_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        direct_ = true;
        writePath_ = target_;
        return;
    }
    const auto slash = target_.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // The temporary name ends in the target's own name, since some of the image
    // library's savers look at the extension of the name they are given.
    const std::string suffix = "-" + name;
    std::string pattern = folder + ".~XXXXXX" + suffix;
    fd_ = mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd_ >= 0) {
        writePath_ = pattern;
    } else {
        direct_ = true;
        writePath_ = target_;
    }
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
    if (!direct_ && !done_) {
        unlink(writePath_.c_str());
    }
}

bool ReplacingFile::commit() {
    if (direct_) {
        done_ = true;
        return true;
    }
    struct stat old {};
    const mode_t mode = stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : newFileMode();
    if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) {
        return false;
    }
    if (rename(writePath_.c_str(), target_.c_str()) != 0) {
        return false;
    }
    done_ = true;
    return true;
}

} // namespace tavix
