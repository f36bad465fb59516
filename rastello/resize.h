// The resize behind ResizeImage, over a table given by the caller, so the tests
// and the table tool can run it with a table of their choice.
#pragma once

#include <cstdint>

#include "rastello/prediction.h"
#include "rastello/rastello.h"

namespace rastello {

// How a resize shares its work among threads.
struct Threading {
    int threads = 0;                       // members in all; 0: by the destination's size
    int64_t minSamplesPerPart = 1 << 16;   // the least work worth handing to a thread
};

// Resamples `source` to `destination` (both padded 24-bit rows) by `method`:
// 0 nearest neighbour, 2 prediction with `table`, anything else linear. Sizes
// that are not positive and null pointers leave everything untouched. The
// callback, when given, is called only from the calling thread.
void resize(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
            uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight,
            int32_t method, ResizeProgress progress, const PredictionTable& table,
            const Threading& threading = {});

} // namespace rastello
