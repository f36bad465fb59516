// The resampler's behaviour at the points that matter: the simplest
// enlargements, when prediction doubles and how it reports, stopping,
// one-pixel sources and arguments it must not act on.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "resize_fixture.h"

using namespace rastello_test;

namespace {

TEST(Resize, NearestFromOnePixelFillsEveryPixel) {
    Image source(1, 1);
    source.at(0, 0, 0) = 10;
    source.at(0, 0, 1) = 20;
    source.at(0, 0, 2) = 30;
    const Image out = resizeProduction(source, Image(4, 4, 0xEE), 0, nullptr, *zeroTable());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(out.at(x, y, 0), 10) << x << "," << y;
            EXPECT_EQ(out.at(x, y, 1), 20) << x << "," << y;
            EXPECT_EQ(out.at(x, y, 2), 30) << x << "," << y;
        }
    }
}

// Destination column i lies at i / 4 of the way from source column 0 to 1:
// the ratio is (2 - 1) / 4, so the last column falls short of column 1.
TEST(Resize, LinearTwoToFourStepsAQuarterOfTheWay) {
    Image source(2, 2);
    for (int y = 0; y < 2; ++y) {
        for (int c = 0; c < 3; ++c) {
            source.at(0, y, c) = static_cast<uint8_t>(100 * c);
            source.at(1, y, c) = static_cast<uint8_t>(200 - 100 * c);
        }
    }
    const Image out = resizeProduction(source, Image(4, 4), 1, nullptr, *zeroTable());
    const int expected[4][3] = {{0, 100, 200}, {50, 100, 150}, {100, 100, 100}, {150, 100, 50}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(out.at(x, y, c), expected[x][c]) << x << "," << y << "," << c;
            }
        }
    }
}

// A source one pixel wide or high has no second column or row to blend with:
// the result blends along the other direction only, reading nothing outside
// the source (its buffer is exactly its size).
TEST(Resize, LinearFromOnePixelWideOrHighSource) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "1 high" : "1 wide");
        Image source(wide ? 3 : 1, wide ? 1 : 3);
        for (int k = 0; k < 3; ++k) {
            for (int c = 0; c < 3; ++c) {
                (wide ? source.at(k, 0, c) : source.at(0, k, c)) = static_cast<uint8_t>(90 * k + c);
            }
        }
        // Eight destination positions over two source steps: y = j / 4.
        const Image out =
            resizeProduction(source, wide ? Image(8, 5) : Image(5, 8), 1, nullptr, *zeroTable());
        const int along[8] = {0, 22, 45, 67, 90, 112, 135, 157};
        for (int j = 0; j < 8; ++j) {
            for (int k = 0; k < 5; ++k) {
                for (int c = 0; c < 3; ++c) {
                    const int value = wide ? out.at(j, k, c) : out.at(k, j, c);
                    EXPECT_EQ(value, along[j] + c) << j << "," << k << "," << c;
                }
            }
        }
    }
}

// Too small to double: the prediction method is method 1, reporting in 70..100.
TEST(Resize, PredictionWithoutDoublingIsLinear) {
    std::mt19937 rng(5);
    const Image source = randomImage(100, 100, rng);
    const Image before(150, 150);
    const auto table = randomTable(9);
    resetLog();
    const Image linear = resizeProduction(source, before, 1, logCall, *table);
    const std::vector<int32_t> linearCalls = g_log.percents;
    resetLog();
    const Image predicted = resizeProduction(source, before, 2, logCall, *table);
    EXPECT_TRUE(sameBytes(linear, predicted));
    ASSERT_EQ(g_log.percents.size(), linearCalls.size());
    for (size_t i = 0; i < linearCalls.size(); ++i) {
        ASSERT_EQ(g_log.percents[i], 70 + linearCalls[i] * 30 / 100) << i;
    }
}

// 100 x 100 to 400 x 400: a width pass over 100 rows (to 200 x 100), a height
// pass over 100 rows (to 200 x 200), both within 0..70, then method 1 with a
// call per destination column in 70..100.
TEST(Resize, PredictionFourTimesRunsTwoPassesThenLinear) {
    const Image source = shapesImage(100, 100, 3);
    resetLog();
    const Image out = resizeProduction(source, Image(400, 400), 2, logCall, *randomTable(4));
    const std::vector<int32_t>& calls = g_log.percents;
    ASSERT_EQ(calls.size(), 100u + 100u + 400u);
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
    EXPECT_EQ(calls.front(), 0);
    // The width pass has a third of the work: it ends at 100 * 100 * 70 / 30000.
    EXPECT_EQ(calls[100], 23);
    EXPECT_LT(calls[199], 70);
    EXPECT_EQ(calls[200], 70);
    EXPECT_EQ(calls.back(), 99);
}

struct StopCase {
    int method;
    int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    size_t calls; // one for the stopped pass and one for each pass still to come
};

// A callback that says stop at its first call leaves the destination as it
// was, whichever the method, with doubling passes to run or none.
TEST(Resize, StopAtFirstCallLeavesDestinationUntouched) {
    const StopCase cases[] = {
        {0, 20, 20, 50, 30, 1}, {1, 20, 20, 50, 30, 1}, {7, 20, 20, 50, 30, 1},
        {-3, 30, 30, 7, 9, 1},  {2, 20, 20, 30, 30, 1}, // no doubling: the linear pass stops
        {2, 10, 10, 40, 40, 2}, // a width and a height pass
        {2, 10, 40, 90, 30, 2}, // two width passes
        {2, 3, 3, 200, 100, 9}, // five width and four height passes
    };
    std::mt19937 rng(11);
    for (const StopCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "method " << k.method << ", " << k.sourceWidth
                                          << "x" << k.sourceHeight << " -> "
                                          << k.destinationWidth << "x" << k.destinationHeight);
        const Image source = randomImage(k.sourceWidth, k.sourceHeight, rng);
        const Image before = randomImage(k.destinationWidth, k.destinationHeight, rng);
        resetLog(0);
        EXPECT_TRUE(sameBytes(before, resizeProduction(source, before, k.method, logCall,
                                                       *randomTable(1))));
        EXPECT_EQ(g_log.percents.size(), k.calls);
    }
}

// Any method other than 0 and 2 is linear interpolation.
TEST(Resize, OtherMethodValuesAreLinear) {
    std::mt19937 rng(8);
    const Image source = randomImage(13, 7, rng);
    const Image before = randomImage(31, 17, rng);
    const auto table = zeroTable();
    const Image linear = resizeProduction(source, before, 1, nullptr, *table);
    for (const int method : {-1, 3, 255, 1 << 30}) {
        EXPECT_TRUE(sameBytes(linear, resizeProduction(source, before, method, nullptr, *table)))
            << "method " << method;
    }
}

// Nothing to work on: nothing is written, the callback is not called.
TEST(Resize, UnusableArgumentsTouchNothing) {
    struct Case {
        int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
        bool nullSource, nullDestination;
    };
    const Case cases[] = {
        {0, 5, 5, 5, false, false},  {5, 0, 5, 5, false, false}, {5, 5, 0, 5, false, false},
        {5, 5, 5, 0, false, false},  {-5, 5, 5, 5, false, false}, {5, 5, 5, -1, false, false},
        {5, 5, 5, 5, true, false},   {5, 5, 5, 5, false, true},
    };
    std::mt19937 rng(2);
    const Image source = randomImage(5, 5, rng);
    const Image before = randomImage(5, 5, rng);
    const auto table = zeroTable();
    for (const Case& k : cases) {
        for (const int method : {0, 1, 2}) {
            SCOPED_TRACE(::testing::Message()
                         << "method " << method << ", " << k.sourceWidth << "x" << k.sourceHeight
                         << " -> " << k.destinationWidth << "x" << k.destinationHeight
                         << (k.nullSource ? ", no source" : "")
                         << (k.nullDestination ? ", no destination" : ""));
            Image out = before;
            resetLog();
            rastello::resize(k.nullSource ? nullptr : source.bytes.data(), k.sourceWidth,
                             k.sourceHeight, k.nullDestination ? nullptr : out.bytes.data(),
                             k.destinationWidth, k.destinationHeight, method, logCall, *table);
            EXPECT_TRUE(sameBytes(before, out));
            EXPECT_TRUE(g_log.percents.empty());
        }
    }
}

} // namespace
