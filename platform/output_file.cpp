/*
 * Collects output in a temporary file and puts it at the target only on commit, so a regular file
 * keeps its old content until the new one is complete. open examines the target and makes the
 * file, in the target's own folder when a rename or link will finish the job, or in a temporary
 * folder when the target is a device or pipe. commit then names the file or copies it into the
 * device. discard drops whatever was not committed and also runs from open and the destructor.
 */
#include "platform/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The most links followed before a name counts as a loop, as the kernel does.
constexpr int kMaxLinks = 40;

// "/a" gives "/", "a/b" gives "a" and a bare "b" gives ".", so the result can always be opened as
// a folder name.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only joins text: links and ".." stay in the path. When getcwd fails the relative path is
// returned as it is.
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) {
        return path;
    }
    return std::string(cwd) + "/" + path;
}

// Follows the symbolic links at the end of a path whose final file does not
// exist (a link to a file yet to be made); the path itself when it is no link.
bool followDanglingLinks(std::string& path, int& error) {
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        // The usual way out: lstat fails on the final name because nothing is there yet.
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return true;
        }
        // st_size is the link's length, but some file systems, /proc among them, report 0, hence
        // the PATH_MAX fallback. readlink writes no closing null, so the string is built from n.
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size() - 1);
        if (n < 0) {
            error = errno;
            return false;
        }
        const std::string to(target.data(), static_cast<size_t>(n));
        // A relative link counts from the folder it lies in: /a/link reading ../b/new becomes
        // /a/../b/new.
        path = !to.empty() && to[0] == '/' ? to : folderOf(path) + "/" + to;
    }
    error = ELOOP;
    return false;
}

// The mask can be read only by setting it, so it is swapped and put back at once; it belongs to
// the whole process. A mask of 027 gives 0640.
mode_t newFileMode() {
    const mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

std::string randomSuffix() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out(8, 'x');
    for (char& c : out) {
        // sizeof counts the closing null, hence the minus 1.
        c = kLetters[random() % (sizeof kLetters - 1)];
    }
    return out;
}

// write may take fewer bytes than asked, so the rest is offered again. On failure errno is left
// for the caller.
bool writeAll(int fd, const char* data, size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// stat follows links, so a link to an existing file is judged by that file.
OutputTarget examineOutput(const std::string& given) {
    OutputTarget t;
    const std::string path = absolute(given);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        t.device = st.st_dev;
        t.inode = st.st_ino;
        if (S_ISDIR(st.st_mode)) {
            t.kind = OutputTarget::Kind::Folder;
            t.path = path;
        } else if (S_ISREG(st.st_mode)) {
            t.kind = OutputTarget::Kind::Regular;
            t.size = static_cast<uint64_t>(st.st_size);
            char resolved[PATH_MAX];
            // With the links resolved, commit's rename replaces the real file and leaves a link to
            // it standing.
            t.path = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
        } else {
            // The name as given: a pipe of the shell (/dev/fd/N) opens only
            // through it, not through what its link reads.
            t.kind = OutputTarget::Kind::Special;
            t.path = path;
        }
        return t;
    }
    // Kept now, because the calls that follow may change errno.
    const int statError = errno;
    std::string target = path;
    int error = 0;
    // Only ENOENT can mean a file yet to be made. When another error skips the link walk, error
    // stays 0 and statError supplies the reason.
    if (statError != ENOENT || !followDanglingLinks(target, error)) {
        t.kind = OutputTarget::Kind::Unusable;
        t.path = target;
        t.reason = std::strerror(error ? error : statError);
        return t;
    }
    struct stat folder {};
    const std::string dir = folderOf(target);
    if (stat(dir.c_str(), &folder) != 0) {
        t.kind = OutputTarget::Kind::Unusable;
        t.path = target;
        t.reason = std::strerror(errno);
    } else if (!S_ISDIR(folder.st_mode)) {
        t.kind = OutputTarget::Kind::Unusable;
        t.path = target;
        t.reason = std::strerror(ENOTDIR);
    } else {
        t.kind = OutputTarget::Kind::Missing;
        char resolved[PATH_MAX];
        // realpath needs an existing path, so the folder is resolved and the new name added to it.
        t.path =
            realpath(dir.c_str(), resolved) ? std::string(resolved) + "/" + nameOf(target) : target;
    }
    return t;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // Device and inode together identify a file, so two hard links or a link and its target count
    // as the same.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool sameFile(const OutputTarget& target, const std::string& other) {
    // A missing target has no inode to compare.
    if (target.kind != OutputTarget::Kind::Regular && target.kind != OutputTarget::Kind::Special) {
        return false;
    }
    struct stat st {};
    return stat(other.c_str(), &st) == 0 && st.st_dev == target.device && st.st_ino == target.inode;
}

bool fileStartsWith(const std::string& path, std::string_view signature) {
    // Not opened unless it is a regular file: opening a pipe would wait.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    // O_NONBLOCK covers a name that becomes a pipe between stat and open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    std::string head(signature.size(), '\0');
    const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
    ::close(fd);
    // A file shorter than the signature gives a smaller n and so false.
    return n == static_cast<ssize_t>(signature.size()) && head == signature;
}

OutputFile::~OutputFile() { discard(); }

// Call it before discard, which clears writePath_ and may change errno. A nonzero errnoValue wins
// over reason.
void OutputFile::fail(int errnoValue, const std::string& reason) {
    const std::string& shown = target_.path.empty() ? writePath_ : target_.path;
    error_ = "cannot write '" + shown + "': " + (errnoValue ? std::strerror(errnoValue) : reason);
}

// The file ends up without a name, so its space is freed when the last descriptor closes. Where
// O_TMPFILE is refused, a named file is made and unlinked at once.
int openScratchFile(const std::string& folder) {
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
#endif
    std::string pattern = folder + "/.scratch-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0) {
        ::unlink(pattern.c_str());
    }
    return named;
}

bool OutputFile::makeFile(const std::string& folder, bool inTargetFolder) {
    if (!inTargetFolder) {
        // Only read back (a device's copy, a spool): it needs no name.
        fd_ = openScratchFile(folder);
        if (fd_ >= 0) {
            // Lets code that needs a path open the file that has no name.
            writePath_ = "/proc/self/fd/" + std::to_string(fd_);
        }
        return fd_ >= 0;
    }
#ifdef O_TMPFILE
    // O_EXCL must not be added: with O_TMPFILE it forbids the later linkat. Mode 0600 holds until
    // commit sets the final one.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        unnamed_ = true;
        writePath_ = "/proc/self/fd/" + std::to_string(fd_);
        return true;
    }
#endif
    // A file system without unnamed files: a hidden name until the end.
    std::string pattern = folder + "/." + nameOf(target_.path) + ".XXXXXX";
    // mkostemp writes the chosen name into pattern. The file lies in the target's folder because
    // rename cannot cross file systems.
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        return false;
    }
    hiddenPath_ = pattern;
    writePath_ = pattern;
    return true;
}

bool OutputFile::open(const std::string& target) {
    // An earlier file that was not committed is dropped first.
    discard();
    error_.clear();
    target_ = examineOutput(target);
    switch (target_.kind) {
    case OutputTarget::Kind::Folder: fail(EISDIR); return false;
    case OutputTarget::Kind::Unusable: fail(0, target_.reason); return false;
    case OutputTarget::Kind::Special: {
        // A device or pipe cannot be replaced by a rename, so its content waits here for commit to
        // copy it.
        const char* tmp = std::getenv("TMPDIR");
        const std::string folder = tmp && *tmp ? tmp : "/tmp";
        if (!makeFile(folder, false)) {
            fail(errno);
            return false;
        }
        return true;
    }
    case OutputTarget::Kind::Missing:
    case OutputTarget::Kind::Regular:
        if (!makeFile(folderOf(target_.path), true)) {
            fail(errno);
            return false;
        }
        return true;
    }
    return false;
}

bool OutputFile::openScratch(const std::string& folder) {
    discard();
    error_.clear();
    target_ = OutputTarget{};
    target_.kind = OutputTarget::Kind::Unusable; // never committed
    target_.path = folder;
    if (!makeFile(folder, false)) {
        fail(errno);
        return false;
    }
    return true;
}

int OutputFile::writeProblem() const {
    if (fd_ < 0) {
        return EBADF;
    }
    // One block more at the end: a full disk or a size limit refuses it. It
    // is cut off again, so nothing of it stays.
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        return errno;
    }
    static const char kBlock[4096] = {};
    // pwrite leaves the descriptor's offset alone, so a writer can carry on where it was.
    const ssize_t n = ::pwrite(fd_, kBlock, sizeof kBlock, st.st_size);
    // A short write sets no errno and is reported as ENOSPC.
    const int problem = n == static_cast<ssize_t>(sizeof kBlock) ? 0 : (n < 0 ? errno : ENOSPC);
    if (ftruncate(fd_, st.st_size) != 0 && problem == 0) {
        return errno;
    }
    return problem;
}

bool OutputFile::copyInto(int to) {
    std::vector<char> buffer(1 << 16);
    off_t offset = 0;
    for (;;) {
        // Reads from its own offset, so copying starts at 0 wherever the writer left the
        // descriptor.
        const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!writeAll(to, buffer.data(), static_cast<size_t>(n))) {
            return false;
        }
        offset += n;
    }
}

bool OutputFile::commit() {
    // The message of a failed open is kept; EBADF is for a commit with no file open, such as a
    // second one.
    if (fd_ < 0 || target_.kind == OutputTarget::Kind::Unusable) {
        if (error_.empty()) {
            fail(EBADF);
        }
        return false;
    }
    if (target_.kind == OutputTarget::Kind::Special) {
        // No O_CREAT: a target that has gone since open is an error. O_NOCTTY keeps a terminal
        // from becoming the controlling one.
        const int to = ::open(target_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (to < 0) {
            fail(errno);
            discard();
            return false;
        }
        bool ok = copyInto(to);
        int error = ok ? 0 : errno;
        // close can report a write error held back until then; an earlier error takes precedence.
        if (::close(to) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            fail(error);
        }
        discard();
        return ok;
    }

    struct stat old {};
    const bool replacing = stat(target_.path.c_str(), &old) == 0;
    // A replaced file passes on its permission bits, so 0640 stays 0640.
    const mode_t mode = replacing && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : newFileMode();
    // Synced before the file gets its name, so that after a crash the target does not lead to data
    // that never reached the disk.
    if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) {
        fail(errno);
        discard();
        return false;
    }
    // writePath_ is a link under /proc, so linkat needs AT_SYMLINK_FOLLOW to reach the file
    // itself. If the target appears after the stat above, the direct link fails and the rename
    // route takes over.
    if (unnamed_) {
        // A new file takes its name at once; an existing one is replaced by
        // a rename from a hidden name, so that the target is never missing.
        if (!replacing && linkat(AT_FDCWD, writePath_.c_str(), AT_FDCWD, target_.path.c_str(),
                                 AT_SYMLINK_FOLLOW) == 0) {
            discard();
            return true;
        }
        const std::string folder = folderOf(target_.path);
        // linkat does not overwrite: a taken name gives EEXIST and another suffix is tried, 16
        // times at most.
        for (int attempt = 0; attempt < 16 && hiddenPath_.empty(); ++attempt) {
            const std::string name = folder + "/." + nameOf(target_.path) + "." + randomSuffix();
            if (linkat(AT_FDCWD, writePath_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                // From here on discard removes this name if the rename fails.
                hiddenPath_ = name;
            } else if (errno != EEXIST) {
                fail(errno);
                discard();
                return false;
            }
        }
        if (hiddenPath_.empty()) {
            fail(EEXIST);
            discard();
            return false;
        }
    }
    if (std::rename(hiddenPath_.c_str(), target_.path.c_str()) != 0) {
        fail(errno);
        discard();
        return false;
    }
    // Cleared before discard, which would otherwise unlink a name that is no longer ours.
    hiddenPath_.clear();
    discard();
    return true;
}

// Calling it again does nothing. target_ and error_ stay, so a failure can still be read
// afterwards.
void OutputFile::discard() {
    if (!hiddenPath_.empty()) {
        ::unlink(hiddenPath_.c_str());
        hiddenPath_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    unnamed_ = false;
    writePath_.clear();
}

} // namespace platform
