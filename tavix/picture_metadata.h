// What a reader learns about a picture beside its pixels: the EXIF block that
// holds its orientation and its embedded colour profile. Loading uses them to
// return the picture upright and in sRGB, whatever format it came from.
#pragma once

#include <cstdint>
#include <vector>

namespace tavix {

struct PictureMetadata {
    std::vector<uint8_t> exif; // from the TIFF header on ("II*\0" or "MM\0*"); empty when none
    std::vector<uint8_t> icc;  // the embedded ICC profile; empty when none
    // The decoder has already turned the picture as it is meant to be seen.
    bool upright = false;
    // The loader's colours are already multiplied by their alpha.
    bool premultiplied = false;
};

} // namespace tavix
