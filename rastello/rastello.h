// Rastello: resamples a 24-bit bitmap to a new size.
//
// Pixels are three bytes, treated as three independent channels; rows are
// padded to a multiple of four bytes, in memory order (top-down or bottom-up
// does not matter). The destination is the caller's:
// ((destinationWidth * 3 + 3) & ~3) * destinationHeight bytes.
#pragma once

#include <cstdint>

// Called with a percentage as the work goes on; answering true stops it.
using ResizeProgress = bool (*)(int32_t percent);

enum ResizeMethod : int32_t {
    kResizeNearest = 0,
    kResizeLinear = 1, // also any value other than 0 and 2
    kResizePrediction = 2,
};

// Note the order: destination height before destination width.
__attribute__((visibility("default"))) void
ResizeImage(const unsigned char* source, int32_t sourceWidth, int32_t sourceHeight,
            unsigned char* destination, int32_t destinationHeight, int32_t destinationWidth,
            int32_t method, ResizeProgress progress);
