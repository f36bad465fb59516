// The splitting rule of the prediction method, sample by sample, against the
// reference: the look-up of the direction index, the table context the
// training tool relies on, and the two outputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rastello/split.h"
#include "rastello/split_wide.h"
#include "reference_resize.h"
#include "resize_fixture.h"

using namespace rastello_test;

namespace {

// The index is looked up rather than computed: every pair of gradient sizes
// decides as the arc tangent does, 255 included and never wrapping.
TEST(Split, DirectionLookUpMatchesArcTangent) {
    const uint8_t* directions = rastello::split::directionTable();
    for (int gx = 0; gx <= rastello::split::kGradientLimit; ++gx) {
        for (int gy = 0; gy <= rastello::split::kGradientLimit; ++gy) {
            const int expected = reference::directionIndex(gx, gy);
            ASSERT_LE(expected, 255);
            ASSERT_EQ(directions[gx * rastello::split::kGradientSpan + gy], expected)
                << gx << "," << gy;
        }
    }
    EXPECT_EQ(reference::directionIndex(1, 0), 255);
    EXPECT_EQ(reference::directionIndex(0, 1), 0);
}

// 5 x 5 neighbourhoods drawn from a few values, so that equal neighbours,
// zero gradients and zero divisors come up often, and from all values.
TEST(Split, SamplesSplitAsTheReferenceSplitsThem) {
    const auto random = randomTable(21);
    const auto zero = zeroTable();
    std::mt19937 rng(4);
    const uint8_t few[] = {0, 1, 2, 3, 100, 127, 128, 200, 253, 254, 255};
    constexpr std::ptrdiff_t kStride = 5 * 3 + 1; // one padding byte a row
    std::vector<uint8_t> patch(kStride * 5);
    int withEntry = 0;
    for (int round = 0; round < 300000; ++round) {
        const bool fromFew = round % 2 == 0;
        for (uint8_t& b : patch) {
            b = fromFew ? few[rng() % std::size(few)] : static_cast<uint8_t>(rng());
        }
        const uint8_t* at = patch.data() + 2 * kStride + 2 * 3 + round % 3;
        const bool widthPass = round % 4 < 2;
        const std::ptrdiff_t a = widthPass ? 3 : kStride;
        const std::ptrdiff_t b = widthPass ? kStride : 3;
        const rastello::SplitContext ours = rastello::splitContext(at, a, b);
        const rastello::SplitContext theirs = reference::splitContext(at, a, b);
        ASSERT_EQ(ours.hasEntry, theirs.hasEntry) << "round " << round;
        if (ours.hasEntry) {
            ++withEntry;
            ASSERT_EQ(ours.row, theirs.row) << "round " << round;
            ASSERT_EQ(ours.column, theirs.column) << "round " << round;
        }
        for (const rastello::PredictionTable* table : {random.get(), zero.get()}) {
            ASSERT_EQ(rastello::splitSample(at, a, b, *table),
                      reference::splitSample(at, a, b, *table))
                << "round " << round << (table == zero.get() ? ", zero table" : "");
        }
    }
    EXPECT_GT(withEntry, 30000); // the table's branch was well exercised
}

// The quotients taken by multiplying with a reciprocal are the integer
// quotients over the whole range they are used in, at and beside every
// multiple of the divisor, where a rounding error would show.
TEST(Split, ReciprocalQuotientsAreExact) {
    for (int d = 1; d <= rastello::split::kReciprocalLimit; ++d) {
        for (int q = 0; q * d < (1 << 18); ++q) {
            for (int x : {q * d - 1, q * d, q * d + 1, q * d + d / 2}) {
                if (x >= 0 && x < (1 << 18)) {
                    ASSERT_EQ(rastello::split::divide(x, d), x / d) << x << " / " << d;
                    ASSERT_EQ(rastello::split::divideSigned(-x, d), -x / d) << -x << " / " << d;
                }
            }
        }
    }
}

// Whole lines split at once, in groups of eight and one by one, give each
// sample's pair: every form, both passes' layouts, lines whose length leaves a
// tail, over pictures from a few values (equal neighbours, zero gradients,
// clamping) and from all values, with a random and an all-zero table.
TEST(Split, LinesSplitAsTheirSamples) {
    const auto random = randomTable(8);
    const auto zero = zeroTable();
    const uint8_t* directions = rastello::split::directionTable();
    const uint8_t few[] = {0, 1, 2, 3, 100, 127, 128, 200, 253, 254, 255};
    std::mt19937 rng(12);
    rastello::split::LineScratch scratch;
    const bool wide = rastello::split::wideFormsAvailable();
    for (int round = 0; round < 400; ++round) {
        const int pixels = 1 + static_cast<int>(rng() % 60);
        const std::ptrdiff_t stride = (pixels * 3 + 3) & ~3;
        // Two rows and two samples of room on every side of the middle row.
        std::vector<uint8_t> patch(stride * 5 + 12);
        const bool fromFew = round % 2 == 0;
        for (uint8_t& b : patch) {
            b = fromFew ? few[rng() % std::size(few)] : static_cast<uint8_t>(rng());
        }
        const uint8_t* line = patch.data() + 6 + 2 * stride;
        const bool widthPass = round % 4 < 2;
        const std::ptrdiff_t a = widthPass ? 3 : stride;
        const std::ptrdiff_t b = widthPass ? stride : 3;
        const int64_t count = pixels * 3;
        for (const rastello::PredictionTable* table : {random.get(), zero.get()}) {
            std::vector<std::pair<uint8_t, uint8_t>> expected;
            for (int64_t k = 0; k < count; ++k) {
                expected.push_back(rastello::splitSample(line + k, a, b, *table));
            }
            using Form = void (*)(const uint8_t*, int64_t, std::ptrdiff_t, std::ptrdiff_t,
                                  const rastello::PredictionTable&, const uint8_t*, uint8_t*,
                                  uint8_t*, rastello::split::LineScratch&);
            const Form wideForm = [](const uint8_t* at, int64_t n, std::ptrdiff_t along,
                                     std::ptrdiff_t across, const rastello::PredictionTable& t,
                                     const uint8_t* d, uint8_t* f, uint8_t* g,
                                     rastello::split::LineScratch&) {
                rastello::split::splitLineWide(at, n, along, across, t, d, f, g);
            };
            const std::pair<const char*, Form> forms[] = {
                {"narrow", rastello::split::splitLineNarrow},
                {"chosen", rastello::split::splitLine},
                {"wide", wide ? wideForm : nullptr},
            };
            for (const auto& [name, form] : forms) {
                if (!form) {
                    continue;
                }
                std::vector<uint8_t> first(count, 0x5A), second(count, 0x5A);
                form(line, count, a, b, *table, directions, first.data(), second.data(),
                     scratch);
                for (int64_t k = 0; k < count; ++k) {
                    ASSERT_EQ(std::make_pair(first[k], second[k]), expected[k])
                        << name << ", round " << round << ", sample " << k
                        << (table == zero.get() ? ", zero table" : "");
                }
            }
        }
    }
}

// A sample equal to a neighbour along the doubling direction is repeated,
// whatever the table says; the fallback step and the clamping keep the pair's
// sum where they can.
TEST(Split, RepeatsFallsBackAndClamps) {
    struct Case {
        int p, s, n;
        int first, second;
    };
    const Case cases[] = {
        {90, 90, 10, 90, 90},   // equal to the previous neighbour
        {10, 90, 90, 90, 90},   // equal to the next one
        {240, 250, 0, 255, 245}, // above both: 250 + 240 / 16 = 265, the excess moves over
        {15, 5, 255, 0, 10},     // below both: 5 - 240 / 16 = -10
        {100, 120, 20, 125, 115}, // outside, no entry: 120 + 80 / 16
    };
    const auto table = randomTable(3);
    for (const Case& k : cases) {
        // A row along the doubling direction, the rows across all 127.
        uint8_t patch[3][5];
        for (auto& row : patch) {
            std::fill(std::begin(row), std::end(row), 127);
        }
        const int line[5] = {k.p, k.p, k.s, k.n, k.n};
        for (int i = 0; i < 5; ++i) {
            patch[1][i] = static_cast<uint8_t>(line[i]);
        }
        const auto [first, second] = rastello::splitSample(&patch[1][2], 1, 5, *table);
        EXPECT_EQ(first, k.first) << k.p << " " << k.s << " " << k.n;
        EXPECT_EQ(second, k.second) << k.p << " " << k.s << " " << k.n;
    }
}

} // namespace
