// Reduction of a true-colour picture to at most 256 palette colours for the GIF
// writer: the exact colours when there are few enough, otherwise Wu's
// variance-minimising quantiser with Floyd-Steinberg error diffusion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dib.h"

namespace tavix::gif {

// Rows of 24-bit (B, G, R) or 32-bit (B, G, R, A) pixels in memory order.
struct TrueColorRows {
    const uint8_t* data = nullptr;
    size_t stride = 0;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;
};

// Rows of one palette index per pixel in the same memory order.
struct IndexRows {
    uint8_t* data = nullptr;
    size_t stride = 0;
};

struct Palette {
    RgbQuad colors[256] = {};
    int used = 0;
};

enum class Reduction { Exact, Quantized, Fixed332 };

// Fills indices and palette from the source. With at most 256 distinct colours
// the palette holds them in order of first appearance (in memory order) and
// each pixel gets the index of its colour. Otherwise the palette comes from
// Wu's quantiser and the pixels are error-diffused onto it; when memory for
// that cannot be had, the fixed 3-3-2 palette is used instead.
Reduction reduceColors(const TrueColorRows& source, IndexRows indices, Palette& palette);

// The steps of reduceColors. mapExactColors answers false when a 257th colour
// turns up; quantizeWu and ditherFloydSteinberg answer false when memory for
// their tables cannot be had.
bool mapExactColors(const TrueColorRows& source, IndexRows indices, Palette& palette);
bool quantizeWu(const TrueColorRows& source, Palette& palette);
bool ditherFloydSteinberg(const TrueColorRows& source, const Palette& palette, IndexRows indices);
void mapFixed332(const TrueColorRows& source, IndexRows indices, Palette& palette);

} // namespace tavix::gif
