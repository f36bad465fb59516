// Bitmaps of any common depth turned into the packed 24-bit form the icon and
// resize code works on.
#pragma once

#include <cstdint>

#include "platform/dib.h"

namespace tavix {

// A new packed bitmap: a 40-byte header (width and height of the source, 24
// bits, everything else zero) followed by bottom-up B, G, R rows of stride
// dibStride24(width), with 64 spare bytes at the end. Palette images (1, 2, 4,
// 8 bits) look their indices up in the palette behind the header, an index
// past its entries giving black; 16-bit pixels are 5-5-5 (blue lowest) widened
// to 8 bits a channel; 32-bit pixels lose their fourth byte. Null for other
// depths, compressed rows, sizes that are not positive or too large, and when
// memory runs out. Released with std::free.
uint8_t* convertToPacked24(const DibHeader* info, const void* bits);

// Writes width x height R, G, B rows without padding (top row first when
// topDown) into `out` as bottom-up B, G, R rows of stride dibStride24(width),
// the padding zero.
void writeDib24(const uint8_t* rgb, int width, int height, bool topDown, DibBits* out);

} // namespace tavix
