/*
 * Counts how often each value of one channel occurs, clears the rare ones and takes the lowest and
 * highest left as the range to stretch. A ColorProcessor table then rewrites that channel in the
 * same buffer, and the result restates the stretch as brightness and contrast for replay through
 * SetParams.
 */
#include "velmora/ops/auto_levels.h"

#include <cstddef>
#include <cstdint>

#include "velmora/ops/color_processor.h"

namespace velmora {

AutoLevelsResult AutoLevels(int channel, int width, int height, DibBits* buffer) {
    AutoLevelsResult r;
    if (width <= 0 || height <= 0 || !buffer || channel < 0 || channel > kChannelRed) {
        return r;
    }
    const size_t stride = dibStride24(width);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    uint64_t histogram[256] = {};
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = buffer + static_cast<size_t>(y) * stride;
        for (size_t k = static_cast<size_t>(channel); k < rowBytes; k += 3) {
            ++histogram[row[k]];
        }
    }
    const double pixels = static_cast<double>(width) * height;
    // In an image of 1,000,000 pixels, a value held by 529 is cleared and one held by 531 stays.
    // The loops stop at 254, so hi cannot be 255.
    for (int v = 0; v < 255; ++v) {
        if (histogram[v] * 100.0 / pixels < 0.053) {
            histogram[v] = 0;
        }
    }
    r.lo = 255;
    for (int v = 0; v < 255; ++v) {
        if (histogram[v] != 0) {
            r.lo = v;
            break;
        }
    }
    r.hi = 0;
    for (int v = 254; v >= 0; --v) {
        if (histogram[v] != 0) {
            r.hi = v;
            break;
        }
    }
    if (r.hi > r.lo) {
        // With lo 50 and hi 220, gain is 1.5 and offset -75, which sends 50 to 0 and 220 to 255.
        r.gain = 255.0f / static_cast<float>(r.hi - r.lo);
        r.offset = -static_cast<float>(r.lo) * r.gain;
        ColorProcessor processor;
        processor.width = width;
        processor.height = height;
        processor.gain = r.gain;
        processor.offset = r.offset;
        processor.exponent = 1;
        processor.BuildTable();
        processor.ApplyTable(channel, buffer, buffer);
    }
    // Solves the SetParams formulas backwards: gain 1.5 and offset -75 give brightness -11 and
    // contrast 62.5.
    r.brightness = r.gain * 128 + r.offset - 128;
    r.contrast = (r.gain - 1) * 100 * 1.25f;
    return r;
}

} // namespace velmora
