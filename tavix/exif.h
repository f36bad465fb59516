// The first directory of a TIFF structure, as an EXIF block and a TIFF file
// both begin: the picture's orientation and, in TIFF files, its embedded
// colour profile. Every offset and count is checked against the bytes given;
// a block that is malformed anywhere on the way answers "none".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavix {

// The orientation tag (0x0112) of the first directory: 1 to 8, or 0 when
// there is none, it holds another value, or the block is malformed.
int exifOrientation(const uint8_t* data, size_t size);

// What a TIFF file says of itself beside its pixels.
struct TiffFacts {
    int orientation = 0;      // as exifOrientation
    std::vector<uint8_t> icc; // the InterColorProfile tag (34675); empty when none
};

// Reads the orientation and colour profile of a classic or big TIFF file's
// first picture, then sets its orientation tag to 1 (top left) in the bytes,
// so that the image library's loader leaves the picture as stored and the
// caller turns it once, wholly.
TiffFacts takeTiffFacts(uint8_t* data, size_t size);

// The smallest EXIF block (little-endian TIFF header and one directory) that
// holds only this orientation.
std::vector<uint8_t> exifBlockWithOrientation(int orientation);

} // namespace tavix
