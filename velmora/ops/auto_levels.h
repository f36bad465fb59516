// Automatic levels: stretches one channel's used range of values to 0..255.
#pragma once

#include "platform/dib.h"

namespace velmora {

struct AutoLevelsResult {
    int lo = 255, hi = 0; // the stretched range; lo > hi when no value counted
    float gain = 1, offset = 0;
    // The slider values that give the same linear stretch.
    float brightness = 0, contrast = 0;
};

// Stretches channel (0 blue, 1 green, 2 red) of buffer in place. Values of
// 255 and values held by fewer than 0.053 % of the pixels are ignored; a
// channel with a single value, or with none counted, is left as it is.
AutoLevelsResult AutoLevels(int channel, int width, int height, DibBits* buffer);

} // namespace velmora
