// Brightness, contrast and gamma of one colour channel (or all three) as a
// 256-entry lookup table applied to the editor's 24-bit rows.
#pragma once

#include <cstdint>

#include "platform/dib.h"

namespace velmora {

// Channel indices of a B, G, R pixel, and the three together.
constexpr int kChannelBlue = 0;
constexpr int kChannelGreen = 1;
constexpr int kChannelRed = 2;
constexpr int kChannelAll = 3;

class ColorProcessor {
public:
    // Slider values −100..100 (larger values are accepted): the linear part
    // and the exponent of the table.
    void SetParams(int brightness, int contrast, int gamma);
    static double GammaExponent(int gamma);
    // table[i] = 255 × (clamped gain × i/255 + offset/255) ^ exponent.
    void BuildTable();
    // SetParams and BuildTable, then dst = table[src] over the channel (all
    // three for kChannelAll) of every pixel. dst and src may be the same
    // buffer; other channels and the row padding of dst are not written.
    void Apply(int channel, int width, int height, int brightness, int contrast, int gamma,
               DibBits* dst, const DibBits* src);
    // Applies the current table without rebuilding it.
    void ApplyTable(int channel, DibBits* dst, const DibBits* src) const;
    // dst = tables[c][src] for the blue, green and red bytes of every pixel in
    // one pass (width and height as set); the row padding of dst is not written.
    void ApplyTables(const uint8_t (&tables)[3][256], DibBits* dst, const DibBits* src) const;
    // The same over the columns [left, right) of the stored rows [top, bottom)
    // only (clipped to the image); the rest of dst is not written.
    void ApplyTables(const uint8_t (&tables)[3][256], DibBits* dst, const DibBits* src, int left,
                     int top, int right, int bottom) const;

    int32_t width = 0, height = 0;
    double offset = 0;
    double gain = 1;
    double exponent = 1;
    uint8_t table[256] = {};
};

} // namespace velmora
