// The images the resampler works on: 24-bit rows, three bytes a pixel, each
// row padded to a multiple of four bytes. Sizes and offsets are 64-bit, so a
// print of any size the 32-bit interface allows is addressed without overflow.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rastello {

// Bytes of one padded row.
constexpr std::ptrdiff_t rowStride(int64_t width) {
    return static_cast<std::ptrdiff_t>((width * 3 + 3) & ~int64_t{3});
}

struct SourceImage {
    const uint8_t* bits; // first byte of row 0
    int64_t width;
    int64_t height;
    std::ptrdiff_t stride;
};

struct TargetImage {
    uint8_t* bits;
    int64_t width;
    int64_t height;
    std::ptrdiff_t stride;
};

} // namespace rastello
