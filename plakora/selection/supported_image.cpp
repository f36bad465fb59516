/*
 * Judges a path by its text alone: the extension is cut off, lower-cased and looked up in a fixed
 * table, and the file itself is not opened.
 */
#include "plakora/selection/supported_image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace plakora {

namespace {

constexpr std::array<std::string_view, 38> kExtensions = {
    "bmp", "cut", "dds",  "gif", "ico", "cur",  "jpg", "jpe", "jpeg", "lbm",  "lif",  "lmp", "mdl",
    "mng", "pcd", "pcx",  "pic", "pix", "png",  "pbm", "pgm", "ppm",  "pnm",  "psd",  "pxr", "sgi",
    "bw",  "rgb", "rgba", "tga", "tif", "tiff", "wal", "xpm", "heic", "heif", "avif", "webp"};

} // namespace

bool IsSupportedImage(std::string_view path) {
    const size_t dot = path.rfind('.');
    std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
    // The longest entries have four letters, so a longer text cannot match and is refused before a
    // copy is made.
    if (ext.size() > 4) {
        return false;
    }
    std::string lower(ext);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kExtensions.begin(), kExtensions.end(), lower) != kExtensions.end();
}

} // namespace plakora
