#include "tavix/linear_scale.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

// Built with -ffp-contract=off: a fused multiply-add would round differently
// from the library's separate single-precision multiplications and additions.

namespace tavix {

namespace {

// Where an output column or row takes its source pixels from: the one at or
// before its position, the next one (the same one at the last), and how far
// the position lies past the first, all in single precision as the library
// computes them.
struct Tap {
    uint32_t first;
    uint32_t second;
    float fraction;
};

std::unique_ptr<Tap[]> taps(uint32_t count, double scale, uint32_t sourceCount) {
    std::unique_ptr<Tap[]> result(new (std::nothrow) Tap[count]);
    if (!result) {
        return result;
    }
    const float factor = static_cast<float>(scale);
    for (uint32_t i = 0; i < count; ++i) {
        const float position = static_cast<float>(i) / factor;
        const auto first = static_cast<uint32_t>(std::floor(position));
        result[i].first = first;
        result[i].second = first < sourceCount - 1 ? first + 1 : first;
        result[i].fraction = position - static_cast<float>(first);
    }
    return result;
}

} // namespace

bool scaleLinear(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t channels,
                 uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight) {
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        // The library leaves such a picture as it is.
        std::memcpy(dst, src, size_t{srcWidth} * srcHeight * channels);
        return true;
    }
    // The library's factors are single precision.
    const double scaleX = static_cast<float>(dstWidth) / static_cast<float>(srcWidth);
    const double scaleY = static_cast<float>(dstHeight) / static_cast<float>(srcHeight);
    const auto columns = taps(dstWidth, scaleX, srcWidth);
    const auto rows = taps(dstHeight, scaleY, srcHeight);
    if (!columns || !rows) {
        return false;
    }
    const size_t srcRow = size_t{srcWidth} * channels;
    for (uint32_t y = 0; y < dstHeight; ++y) {
        const Tap& r = rows[y];
        const uint8_t* upper = src + size_t{r.first} * srcRow;
        const uint8_t* lower = src + size_t{r.second} * srcRow;
        const float fracY = r.fraction;
        uint8_t* out = dst + size_t{y} * dstWidth * channels;
        for (uint32_t x = 0; x < dstWidth; ++x) {
            const Tap& c = columns[x];
            const float fracX = c.fraction;
            // The four weights, each computed as the library does.
            const float ul = (1.0f - fracX) * (1.0f - fracY);
            const float ll = (1.0f - fracX) * fracY;
            const float ur = fracX * (1.0f - fracY);
            const float lr = fracX * fracY;
            const uint8_t* a = upper + size_t{c.first} * channels;
            const uint8_t* b = lower + size_t{c.first} * channels;
            const uint8_t* d = upper + size_t{c.second} * channels;
            const uint8_t* e = lower + size_t{c.second} * channels;
            for (uint32_t k = 0; k < channels; ++k) {
                const float v = ul * static_cast<float>(a[k]) + ll * static_cast<float>(b[k]) +
                                ur * static_cast<float>(d[k]) + lr * static_cast<float>(e[k]);
                out[k] = static_cast<uint8_t>(v);
            }
            out += channels;
        }
    }
    return true;
}

} // namespace tavix
