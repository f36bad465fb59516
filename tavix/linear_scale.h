// Scaling 8-bit pictures the way the image library's linear filter does: every
// output byte is the one the library computes (each output pixel blends the
// four source pixels around its position), with the same source picks and the
// same single-precision arithmetic in the same order. The per-column and
// per-row terms that the library recomputes for every pixel and channel are
// worked out once, which makes it several times faster.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavix {

// Scales srcWidth x srcHeight pixels of `channels` bytes each (rows back to
// back, in the library's memory order) to dstWidth x dstHeight into dst, which
// holds dstWidth * dstHeight * channels bytes. All sizes must be positive.
// False when memory for the working tables runs out.
bool scaleLinear(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t channels,
                 uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight);

} // namespace tavix
