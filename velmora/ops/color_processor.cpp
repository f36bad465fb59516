/*
 * Turns brightness, contrast and gamma into a 256-entry table and maps image bytes through it.
 * SetParams sets gain, offset and exponent, BuildTable must follow for them to take effect, and
 * ApplyTable then does the lookups; Apply runs the three in that order. ApplyTables uses the
 * caller's three tables instead of the member table. Both ways of applying need width and height
 * set first, and split the rows into bands of 64 that can run on several threads.
 */
#include "velmora/ops/color_processor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "imaging/ordered_parallel.h"

namespace velmora {

// Contrast turns about the value 128, which lands on 128 + brightness whatever the gain.
// Brightness 10 and contrast 50 give gain 1.4 and offset -41.2, so 128 becomes 138.
void ColorProcessor::SetParams(int brightness, int contrast, int gamma) {
    gain = contrast * 0.8 * 0.01 + 1;
    offset = (brightness + 128) - gain * 128;
    exponent = GammaExponent(gamma);
}

// Opposite settings give reciprocal exponents: gamma 100 makes a = -60 and the exponent 0.25,
// which lightens middle tones; gamma -100 gives 4, which darkens them. Settings from -1 to 1
// truncate to a = 0 and leave the curve straight.
double ColorProcessor::GammaExponent(int gamma) {
    const int a = static_cast<int>(-gamma * 0.6);
    // At a = -100 the formula below would reach 0 and beyond it turn negative, so the exponent is
    // held just above 0.
    if (a <= -100) {
        return 1e-7;
    }
    if (a == 0) {
        return 1.0;
    }
    // Capping b just under 1 avoids a division by zero at a = 100.
    const double b = a >= 100 ? 0.9999999 : a * 0.01;
    return 2 / (1 - b) - 1;
}

void ColorProcessor::BuildTable() {
    for (int i = 0; i < 256; ++i) {
        // x is clamped before pow because a negative base with a fractional exponent gives NaN.
        const double x = std::clamp(gain * (i / 255.0) + offset / 255.0, 0.0, 1.0);
        const double y = std::clamp(std::pow(x, exponent), 0.0, 1.0);
        // The cast drops the fraction: y = 0.5 gives 127.
        table[i] = static_cast<uint8_t>(255 * y);
    }
}

// The size and table stay set afterwards, so ApplyTable can be called again with them.
void ColorProcessor::Apply(int channel, int w, int h, int brightness, int contrast, int gamma,
                           DibBits* dst, const DibBits* src) {
    width = w;
    height = h;
    SetParams(brightness, contrast, gamma);
    BuildTable();
    ApplyTable(channel, dst, src);
}

void ColorProcessor::ApplyTable(int channel, DibBits* dst, const DibBits* src) const {
    if (width <= 0 || height <= 0 || !dst || !src || channel < 0 || channel > kChannelAll) {
        return;
    }
    const size_t stride = dibStride24(width);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // Bands of rows on threads: every byte is written once from its own
    // source byte, so the split cannot change the result.
    constexpr int kBandRows = 64;
    // Rounds up so that a short last band is counted: 130 rows make three bands of 64, 64 and 2
    // rows.
    const int64_t bands = (height + kBandRows - 1) / kBandRows;
    const int threads = quorvelle_parallel::ChooseThreads(int64_t{width} * height, bands);
    quorvelle_parallel::RunOrdered(
        bands, threads,
        [&](int64_t band) {
            // A local copy of the table lets the compiler keep it apart from
            // the pixels it writes.
            uint8_t t[256];
            std::memcpy(t, table, sizeof t);
            const int first = static_cast<int>(band) * kBandRows;
            const int last = std::min(height, first + kBandRows);
            for (int y = first; y < last; ++y) {
                const uint8_t* s = src + static_cast<size_t>(y) * stride;
                uint8_t* d = dst + static_cast<size_t>(y) * stride;
                if (channel == kChannelAll) {
                    size_t k = 0;
                    // One table serves the three channels, so groups of four may cross pixel
                    // borders. A row of 5 pixels has 15 bytes: three groups, then 3 bytes in the
                    // loop below.
                    for (; k + 4 <= rowBytes; k += 4) {
                        const uint8_t a = t[s[k]], b = t[s[k + 1]], c = t[s[k + 2]],
                                      e = t[s[k + 3]];
                        d[k] = a;
                        d[k + 1] = b;
                        d[k + 2] = c;
                        d[k + 3] = e;
                    }
                    for (; k < rowBytes; ++k) {
                        d[k] = t[s[k]];
                    }
                } else {
                    for (size_t k = static_cast<size_t>(channel); k < rowBytes; k += 3) {
                        d[k] = t[s[k]];
                    }
                }
            }
        },
        [](int64_t) { return true; });
}

void ColorProcessor::ApplyTables(const uint8_t (&tables)[3][256], DibBits* dst,
                                 const DibBits* src) const {
    ApplyTables(tables, dst, src, 0, 0, width, height);
}

void ColorProcessor::ApplyTables(const uint8_t (&tables)[3][256], DibBits* dst, const DibBits* src,
                                 int left, int top, int right, int bottom) const {
    left = std::max(0, left);
    top = std::max(0, top);
    right = std::min(width, right);
    bottom = std::min(height, bottom);
    if (width <= 0 || height <= 0 || !dst || !src || left >= right || top >= bottom) {
        return;
    }
    const size_t stride = dibStride24(width);
    const int columns = right - left;
    constexpr int kBandRows = 64;
    const int64_t bands = (bottom - top + kBandRows - 1) / kBandRows;
    const int threads = quorvelle_parallel::ChooseThreads(int64_t{columns} * (bottom - top), bands);
    quorvelle_parallel::RunOrdered(
        bands, threads,
        [&](int64_t band) {
            uint8_t t[3][256];
            std::memcpy(t, tables, sizeof t);
            const int first = top + static_cast<int>(band) * kBandRows;
            const int last = std::min(bottom, first + kBandRows);
            for (int y = first; y < last; ++y) {
                const size_t start =
                    static_cast<size_t>(y) * stride + static_cast<size_t>(left) * 3;
                // __restrict promises that dst and src do not overlap, so unlike ApplyTable this
                // must not be given one buffer for both.
                const uint8_t* __restrict s = src + start;
                uint8_t* __restrict d = dst + start;
                for (int x = 0; x < columns; ++x, s += 3, d += 3) {
                    d[0] = t[0][s[0]];
                    d[1] = t[1][s[1]];
                    d[2] = t[2][s[2]];
                }
            }
        },
        [](int64_t) { return true; });
}

} // namespace velmora
