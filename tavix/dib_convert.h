// Bitmaps of any common depth turned into the packed 24-bit form the icon and
// resize code works on.
#pragma once

#include <cstdint>

#include "platform/dib.h"
#include "tavix/placement.h"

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

// Writes `count` rows of a width x height B, G, R picture, rows[i] holding its
// row first + i counted from the top (3 * width bytes, no padding), into
// `out`: the bottom-up block of stride dibStride24 of the turned width that
// holds the picture turned by quarterTurns clockwise quarter turns (0 to 3).
// One clockwise turn takes pixel (x, y) to column height-1-y, row x of a
// picture height wide and width high. With `mirror` the picture is mirrored
// left to right before it is turned. Padding bytes are not written. A band
// of a few dozen rows at a time keeps the scattered writes of a quarter turn
// within the cache.
void writeRowsTurned(const uint8_t* const* rows, int first, int count, int width, int height,
                     int quarterTurns, DibBits* out, bool mirror = false);

// Sets the padding bytes of every row of a 24-bit block to zero.
void zeroDibPadding(DibBits* block, int width, int height);

// A new block (std::malloc) holding the 24-bit bottom-up padded picture
// turned by quarterTurns clockwise quarter turns; null when memory runs out.
DibBits* turnedDib24(const DibBits* bits, int width, int height, int quarterTurns);

// The same for any placement.
DibBits* placedDib24(const DibBits* bits, int width, int height, Placement placement);

// A new block (std::malloc) of unpadded R, G, B rows, top row first, holding
// the width x height picture (rows top first when topDown) placed as asked;
// null when memory runs out.
uint8_t* placedRgb(const uint8_t* rgb, int width, int height, bool topDown, Placement placement);

} // namespace tavix
