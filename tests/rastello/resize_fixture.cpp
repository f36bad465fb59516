/*
 * Builds the images and tables the resize tests run on, records callback calls, and compares
 * results byte for byte. resizeProduction and resizeReference each work on their own copy of the
 * same destination, so bytes a method leaves alone can be compared too. logCall writes to the
 * shared g_log, so resetLog has to run before each logged resize, on the thread that starts it.
 */
#include "resize_fixture.h"

#include <cstring>

#include "reference_resize.h"

namespace rastello_test {

Image::Image(int w, int h, uint8_t fill) : width(w), height(h) {
    bytes.assign(static_cast<size_t>(stride()) * h, fill);
}

Image randomImage(int width, int height, std::mt19937& rng) {
    Image image(width, height);
    for (uint8_t& b : image.bytes) {
        // One draw per byte, so the image size also decides what the caller's later draws from rng
        // give.
        b = static_cast<uint8_t>(rng());
    }
    return image;
}

Image shapesImage(int width, int height, uint32_t seed) {
    std::mt19937 rng(seed);
    Image image(width, height);
    const int cx = width / 2;
    const int cy = height / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The disc covers squared distances below width * height / 8: in a 30 x 20 image,
            // below 75.
            const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) < width * height / 8;
            const bool stripe = (x + 2 * y) / 7 % 2 == 0;
            for (int c = 0; c < 3; ++c) {
                const int base = disc ? 40 + 60 * c : (stripe ? 200 - 30 * c : 120);
                // Noise is drawn sample by sample, so changing the loop order changes the picture
                // for a given seed. Row padding stays 0.
                image.at(x, y, c) = static_cast<uint8_t>(base + x * 50 / width + rng() % 9);
            }
        }
    }
    return image;
}

std::unique_ptr<rastello::PredictionTable> zeroTable() {
    // make_unique value-initializes the table, and the zero bytes rely on that.
    return std::make_unique<rastello::PredictionTable>();
}

std::unique_ptr<rastello::PredictionTable> randomTable(uint32_t seed) {
    std::mt19937 rng(seed);
    auto table = zeroTable();
    auto* bytes = reinterpret_cast<uint8_t*>(table.get());
    // Fills the table as raw bytes, so its fields can take combinations such as a low bound above
    // the high one.
    for (size_t i = 0; i < rastello::kTableBytes; ++i) {
        bytes[i] = static_cast<uint8_t>(rng());
    }
    return table;
}

std::vector<uint8_t> tableBytes(const rastello::PredictionTable& table) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&table);
    return {bytes, bytes + rastello::kTableBytes};
}

CallLog g_log;

void resetLog(int64_t stopAt, bool stopLatches) {
    g_log = CallLog{};
    g_log.stopAt = stopAt;
    g_log.stopLatches = stopLatches;
    // A log that was not reset holds an id matching no thread, and logCall would then set
    // otherThread.
    g_log.caller = std::this_thread::get_id();
}

bool logCall(int32_t percent) {
    if (std::this_thread::get_id() != g_log.caller) {
        g_log.otherThread = true;
    }
    // Taken before the push, so the first call has index 0.
    const auto index = static_cast<int64_t>(g_log.percents.size());
    g_log.percents.push_back(percent);
    // Tested before the latching comparison, which would otherwise answer true from the first
    // call, as 0 >= -1.
    if (g_log.stopAt < 0) {
        return false;
    }
    // With stopAt 2, calls 0 and 1 answer false; call 3 answers true just when the stop latches.
    return g_log.stopLatches ? index >= g_log.stopAt : index == g_log.stopAt;
}

Image resizeProduction(const Image& source, const Image& destination, int method,
                       ResizeProgress progress, const rastello::PredictionTable& table,
                       const rastello::Threading& threading) {
    Image out = destination;
    rastello::resize(source.bytes.data(), source.width, source.height, out.bytes.data(),
                     out.width, out.height, method, progress, table, threading);
    return out;
}

Image resizeReference(const Image& source, const Image& destination, int method,
                      ResizeProgress progress, const rastello::PredictionTable& table) {
    Image out = destination;
    reference::resize(source.bytes.data(), source.width, source.height, out.bytes.data(),
                      out.width, out.height, method, progress, table);
    return out;
}

::testing::AssertionResult sameBytes(const Image& expected, const Image& actual) {
    // Sizes come first because the loop indexes both buffers by the expected one's length.
    if (expected.width != actual.width || expected.height != actual.height ||
        expected.bytes.size() != actual.bytes.size()) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    for (size_t i = 0; i < expected.bytes.size(); ++i) {
        if (expected.bytes[i] != actual.bytes[i]) {
            const size_t row = i / expected.stride();
            // Padding is compared as well, and shows up as a pixel at or past the width: at width
            // 5, byte 15 of a row is pixel 5, channel 0.
            const size_t inRow = i % expected.stride();
            return ::testing::AssertionFailure()
                   << "byte " << i << " (row " << row << ", pixel " << inRow / 3 << ", channel "
                   << inRow % 3 << ") is " << int(actual.bytes[i]) << ", expected "
                   << int(expected.bytes[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace rastello_test
