// A plain, slow resampler written straight from the definition of the three
// methods, sample by sample: the production code is held to it byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "rastello/prediction.h"
#include "rastello/rastello.h"

namespace reference {

// Both images are padded 24-bit rows; sizes are positive.
void resize(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
            int destinationWidth, int destinationHeight, int method, ResizeProgress progress,
            const rastello::PredictionTable& table);

// Whether the sample at `at` is split with a table entry, and which.
rastello::SplitContext splitContext(const uint8_t* at, std::ptrdiff_t along,
                                    std::ptrdiff_t across);

// The two samples the sample at `at` splits into (neighbours `along` and
// `across` bytes away).
std::pair<uint8_t, uint8_t> splitSample(const uint8_t* at, std::ptrdiff_t along,
                                        std::ptrdiff_t across,
                                        const rastello::PredictionTable& table);

// trunc(atan(|gx / gy|) * scale), 0 when both are 0.
int directionIndex(int gx, int gy);

} // namespace reference
