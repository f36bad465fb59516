#include "velmora/doc/replacing_save.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tavix/tavix.h"

namespace velmora {

namespace {

std::string resolveTarget(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The mode a newly created file gets. The process's mask is read where the
// system shows it, so that no other thread sees it changed for a moment.
mode_t newFileMode() {
    mode_t mask = 0;
    bool found = false;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[128];
        unsigned value = 0;
        while (!found && std::fgets(line, sizeof line, status)) {
            found = std::sscanf(line, "Umask: %o", &value) == 1;
        }
        std::fclose(status);
        mask = static_cast<mode_t>(value);
    }
    if (!found) {
        mask = umask(022);
        umask(mask);
    }
    return 0666 & ~mask;
}

// Removes the temporary file unless it was renamed over the target.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target) {
        const auto slash = target.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        // The temporary name ends in the target's own name: Tavix picks the
        // format by the last characters of the path.
        const std::string suffix = "-" + name;
        std::string pattern = folder + ".~XXXXXX" + suffix;
        const int fd = mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            path_ = pattern;
        }
    }
    ~TemporaryFile() {
        if (!path_.empty() && !kept_) {
            unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

// How a written file is checked before it replaces anything. The image library
// under Tavix does not notice a failed write (a full disk, a file size limit):
// it reports success for a truncated file, so the file is read back.
enum class Check { None, SameSize, SamePixels };

Check checkFor(const std::string& path) {
    const auto dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    auto is = [&](const char* name) { return strcasecmp(ext.c_str(), name) == 0; };
    // Tavix writes GIF files itself and reports their failures.
    if (path.size() >= 5 && strcasecmp(path.c_str() + path.size() - 3, "gif") == 0) {
        return Check::None;
    }
    if (is("jpg") || is("jpeg") || is("jpe")) {
        return Check::SameSize;
    }
    for (const char* lossless :
         {"png", "bmp", "tif", "tiff", "tga", "pcx", "psd", "sgi", "rgb", "rgba", "ppm"}) {
        if (is(lossless)) {
            return Check::SamePixels;
        }
    }
    return Check::None;
}

// A JPEG file is complete when it ends in the end-of-image marker.
bool endsInJpegEnd(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    unsigned char tail[2] = {};
    const bool ok = std::fseek(f, -2, SEEK_END) == 0 && std::fread(tail, 1, 2, f) == 2 &&
                    tail[0] == 0xFF && tail[1] == 0xD9;
    std::fclose(f);
    return ok;
}

bool writtenCompletely(const std::string& written, const std::string& target,
                       const DibHeader* header, const DibBits* bits) {
    const Check check = checkFor(target);
    if (check == Check::None) {
        return true;
    }
    if (check == Check::SameSize && !endsInJpegEnd(written)) {
        return false;
    }
    DibInfo info{};
    DibBits* back = nullptr;
    if (!ReadImage(written.c_str(), &info.header, &back)) {
        return false;
    }
    bool same = info.header.biWidth == header->biWidth &&
                info.header.biHeight == header->biHeight && info.header.biBitCount == 24;
    if (same && check == Check::SamePixels && header->biBitCount == 24) {
        const size_t stride = dibStride24(header->biWidth);
        const size_t rowBytes = static_cast<size_t>(header->biWidth) * 3;
        for (int y = 0; same && y < header->biHeight; ++y) {
            const size_t at = static_cast<size_t>(y) * stride;
            same = std::memcmp(back + at, bits + at, rowBytes) == 0;
        }
    }
    FreeImageBits(back);
    return same;
}

} // namespace

bool WriteImageReplacing(const std::string& path, const DibHeader* header, const DibBits* bits) {
    if (path.empty() || !header || !bits) {
        return false;
    }
    const std::string target = resolveTarget(path);
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe is written to, never swapped for a file.
        return WriteImage(target.c_str(), header, bits);
    }
    TemporaryFile temporary(target);
    if (!temporary.created()) {
        return false;
    }
    if (!WriteImage(temporary.path().c_str(), header, bits) ||
        !writtenCompletely(temporary.path(), target, header, bits)) {
        return false;
    }
    const int fd = open(temporary.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    if (exists) {
        // Another user's file keeps its owner where we may give it; its mode in
        // any case.
        if (existing.st_uid != geteuid() || existing.st_gid != getegid()) {
            (void)!fchown(fd, existing.st_uid, existing.st_gid);
        }
        ok = fchmod(fd, existing.st_mode & 07777) == 0;
    } else {
        ok = fchmod(fd, newFileMode()) == 0;
    }
    ok = ok && fsync(fd) == 0;
    close(fd);
    if (!ok || rename(temporary.path().c_str(), target.c_str()) != 0) {
        return false;
    }
    temporary.keep();
    return true;
}

} // namespace velmora
