// The last steps of every thumbnail, shared by the library's way and the
// direct one: the decoded picture placed upright, fitted into the box with
// the linear scaling and written into the caller's buffer with the sizes and
// depth the caller asked for.
#pragma once

#include <cstdint>

#include "platform/dib.h"
#include "tavix/loading.h"
#include "tavix/placement.h"

namespace tavix {

enum class Fit { Always, WhenLarger };

// A decoded picture: width × height R, G, B pixels, rows back to back (top
// row first when topDown), before it is placed upright.
struct DecodedThumbnail {
    const uint8_t* rgb = nullptr;
    int width = 0;
    int height = 0;
    bool topDown = true;
    Placement upright;
    int decodedBits = 0; // bits a pixel as the decoder gave them
    SizeHint hint;       // what the loading learnt of the full size
};

// Writes the thumbnail into header and buffer, and fullSize and bitsPerPixel
// when given. False, nothing written, when memory runs out.
bool writeThumbnail(const DecodedThumbnail& picture, int32_t maxWidth, int32_t maxHeight, Fit fit,
                    DibHeader* header, DibBits* buffer, int32_t* fullSize, int32_t* bitsPerPixel);

} // namespace tavix
