// What the resampler's tests share: images with random samples and padding,
// tables, a callback that records its calls, and byte-for-byte comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rastello/prediction.h"
#include "rastello/rastello.h"
#include "rastello/resize.h"

namespace rastello_test {

// A padded 24-bit image held in a buffer of exactly its size.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    Image() = default;
    Image(int w, int h, uint8_t fill = 0);
    int stride() const { return (width * 3 + 3) & ~3; }
    uint8_t& at(int x, int y, int channel) {
        return bytes[static_cast<size_t>(y) * stride() + x * 3 + channel];
    }
    uint8_t at(int x, int y, int channel) const {
        return bytes[static_cast<size_t>(y) * stride() + x * 3 + channel];
    }
};

// Every byte random, the row padding included (the prediction reads it).
Image randomImage(int width, int height, std::mt19937& rng);

// A picture with edges and smooth runs, where the prediction's table matters.
Image shapesImage(int width, int height, uint32_t seed);

std::unique_ptr<rastello::PredictionTable> zeroTable();
std::unique_ptr<rastello::PredictionTable> randomTable(uint32_t seed);
std::vector<uint8_t> tableBytes(const rastello::PredictionTable& table);

// The callback's log: every percentage it was called with, and the thread.
struct CallLog {
    std::vector<int32_t> percents;
    int64_t stopAt = -1;  // the index of the call answered true first; -1: never
    bool stopLatches = true; // every call from there on answered true, else that one only
    std::thread::id caller;
    bool otherThread = false;
};
extern CallLog g_log;
// Clears the log and sets when to stop.
void resetLog(int64_t stopAt = -1, bool stopLatches = true);
bool logCall(int32_t percent);

// Both sides of a comparison: the library's core and the reference.
Image resizeProduction(const Image& source, const Image& destination, int method,
                       ResizeProgress progress, const rastello::PredictionTable& table,
                       const rastello::Threading& threading = {});
Image resizeReference(const Image& source, const Image& destination, int method,
                      ResizeProgress progress, const rastello::PredictionTable& table);

// Equal to the byte, or the first difference.
::testing::AssertionResult sameBytes(const Image& expected, const Image& actual);

} // namespace rastello_test
