// What the orientation and colour tests share: Tavix's results as top-down
// R, G, B pictures, pictures written as PPM by the fixture scripts, and the
// colour difference the conversions are judged by.
#pragma once

#include <string>
#include <vector>

#include "platform/icon.h"
#include "test_support.h"

namespace picture_checks {

using testing_support::Decoded;

// ReadImageTurned's picture; empty when the read fails.
Decoded readTurned(const std::string& path, int quarterTurns);

// GetThumbnailEx's picture in a box of side x side, with the full size it
// reports.
struct Thumbnail {
    Decoded picture;
    int fullWidth = 0, fullHeight = 0;
};
Thumbnail thumbnail(const std::string& path, int side, bool alwaysScale = true);

// GetItemIcon's colour bitmap for a side x side tile; empty when there is none.
Decoded tile(const std::string& path, int side);

// A binary PPM file as the scripts write it (no comments, maximum 255).
Decoded readPpm(const std::string& path);

// The picture turned by clockwise quarter turns, as plainly as can be.
Decoded turned(const Decoded& picture, int quarterTurns);

// CIE 1976 colour difference of two sRGB colours (D65 white).
double deltaE(const uint8_t* a, const uint8_t* b);

// The largest deltaE over two pictures of the same size (infinite when their
// sizes differ).
double largestDeltaE(const Decoded& a, const Decoded& b);

} // namespace picture_checks
