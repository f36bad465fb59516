#include "plakora/cli/image_inputs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>

#include "plakora/cli/output_checks.h"
#include "plakora/print/strings.h"
#include "plakora/selection/image_loader.h"

namespace plakora::cli {

namespace {

constexpr const char* kExtensions[] = {
    "bmp", "cut", "dds", "gif", "ico",  "cur", "jpg", "jpe",  "jpeg", "lbm", "lif", "lmp",
    "mdl", "mng", "pcd", "pcx", "pic",  "pix", "png", "pbm",  "pgm",  "ppm", "pnm", "psd",
    "pxr", "sgi", "bw",  "rgb", "rgba", "tga", "tif", "tiff", "wal",  "xpm",
    "heic", "heif", "avif", "webp",
};
static_assert(std::size(kExtensions) == 38);

std::string absolute(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// The supported images directly in the folder, by name; false with errno
// when the folder cannot be read.
bool folderImages(const std::string& folder, std::vector<std::string>& out) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return false;
    }
    std::vector<std::string> names;
    while (dirent* d = readdir(dir)) {
        if (d->d_name[0] == '.') {
            continue; // hidden files, "." and ".."
        }
        const std::string path = folder + "/" + d->d_name;
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsSupportedImage(d->d_name)) {
            names.emplace_back(d->d_name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = comparePaths(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    for (const std::string& n : names) {
        out.push_back(folder + "/" + n);
    }
    return true;
}

} // namespace

bool IsSupportedImage(const std::string& path) {
    const size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return std::find_if(std::begin(kExtensions), std::end(kExtensions),
                        [&](const char* e) { return ext == e; }) != std::end(kExtensions);
}

ExpandedInputs expandInputs(const std::vector<std::string>& inputs) {
    ExpandedInputs result;
    for (const std::string& input : inputs) {
        const std::string path = absolute(input);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            result.problems.push_back({input, std::strerror(errno)});
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            std::vector<std::string> found;
            if (!folderImages(path, found)) {
                result.problems.push_back({input, std::strerror(errno)});
            } else if (found.empty()) {
                result.problems.push_back({input, "the folder holds no supported images"});
            }
            result.images.insert(result.images.end(), found.begin(), found.end());
        } else if (!S_ISREG(st.st_mode)) {
            // Never opened: reading a pipe would wait for a writer for ever.
            std::string reason;
            isRegularInput(path, reason);
            result.problems.push_back({input, reason});
        } else if (!IsSupportedImage(path)) {
            result.problems.push_back({input, "not a supported image file"});
        } else {
            result.images.push_back(path);
        }
    }
    return result;
}

std::vector<InputProblem> loadImages(const std::vector<std::string>& images, PrintJob& job,
                                     const std::function<void(size_t, size_t)>& progress) {
    std::vector<InputProblem> problems;
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string& path = images[i];
        if (progress) {
            progress(i, images.size());
        }
        ImageEntry entry;
        if (!entry.setPath(path.c_str())) {
            problems.push_back({path, "the path is too long"});
            continue;
        }
        int32_t depth = 0;
        PreviewImage out;
        out.header = &entry.header;
        out.bits = &entry.pixels;
        out.allocatedHere = &entry.pixelsOwned;
        out.bitDepth = &depth;
        out.fullWidth = &entry.fullWidth;
        out.fullHeight = &entry.fullHeight;
        if (!LoadPreviewImage(path.c_str(), true, out) || entry.fullWidth <= 0 ||
            entry.fullHeight <= 0) {
            entry.freePixels();
            problems.push_back({path, loadString(kStrLoadFailed)});
            continue;
        }
        entry.initialise();
        job.insert(entry);
    }
    return problems;
}

} // namespace plakora::cli
