// Portable any-maps (P1 to P6) are decoded by Tavix itself: the image library
// inverts bitmaps, ignores maximum values other than 255 and misreads 16-bit
// samples, so its loader would hand back the wrong picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavix {

// Decodes the any-map in data into the current library image (8-bit grey or
// R, G, B, top row first). False for anything that is not a complete, valid
// any-map.
bool loadPnm(const uint8_t* data, size_t size);

} // namespace tavix
