// The library's three methods give exactly what the plain reference gives, byte
// for byte and call for call: on random sizes (enlarging, reducing, mixed, tiny,
// odd widths), with the random padding of the source read where the method
// reads it, over a random, an all-zero and the trained table, with and without
// a callback, stopped at a random call, on one thread and on several, with
// and without the wide (256-bit) forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <tuple>

#include "rastello/split_wide.h"
#include "rastello/table_file.h"
#include "resize_fixture.h"

using namespace rastello_test;

namespace {

enum class TableKind { Random, Zero, Trained };

struct Sizes {
    int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
};

Sizes randomSizes(std::mt19937& rng, int round) {
    auto in = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    switch (round % 5) {
    case 0: { // enlarging: up to eight times, often enough for doubling passes
        const int w = in(1, 50), h = in(1, 50);
        return {w, h, in(w, std::min(400, 8 * w)), in(h, std::min(400, 8 * h))};
    }
    case 1: { // reducing
        const int w = in(2, 300), h = in(2, 300);
        return {w, h, in(1, w), in(1, h)};
    }
    case 2: { // one way up, the other down
        const int w = in(1, 40), h = in(40, 300);
        Sizes s{w, h, in(w, 8 * w), in(1, h)};
        if (rng() % 2) {
            std::swap(s.sourceWidth, s.sourceHeight);
            std::swap(s.destinationWidth, s.destinationHeight);
        }
        return s;
    }
    case 3: // tiny, both ways
        return {in(1, 4), in(1, 4), in(1, 16), in(1, 16)};
    default: // anything
        return {in(1, 120), in(1, 120), in(1, 300), in(1, 300)};
    }
}

class ResizeEquivalence : public ::testing::TestWithParam<std::tuple<int, TableKind>> {
protected:
    void SetUp() override {
        switch (std::get<1>(GetParam())) {
        case TableKind::Random:
            table_ = randomTable(77);
            break;
        case TableKind::Zero:
            table_ = zeroTable();
            break;
        case TableKind::Trained:
            if (!std::filesystem::exists(RASTELLO_TRAINED_TABLE)) {
                GTEST_SKIP() << "no trained table at " << RASTELLO_TRAINED_TABLE;
            }
            table_ = zeroTable();
            ASSERT_EQ(rastello::readTableFile(RASTELLO_TRAINED_TABLE, *table_),
                      rastello::kTableBytes);
            break;
        }
    }
    std::unique_ptr<rastello::PredictionTable> table_;
};

TEST_P(ResizeEquivalence, SameBytesAndCallsAsTheReference) {
    const int method = std::get<0>(GetParam());
    std::mt19937 rng(1000 + method);
    const rastello::Threading team{3, 1}; // several threads even on small images
    const int rounds = method == 2 ? 60 : 45;
    for (int round = 0; round < rounds; ++round) {
        const Sizes z = randomSizes(rng, round);
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": " << z.sourceWidth << "x" << z.sourceHeight
                     << " -> " << z.destinationWidth << "x" << z.destinationHeight);
        const Image source = randomImage(z.sourceWidth, z.sourceHeight, rng);
        const Image before = randomImage(z.destinationWidth, z.destinationHeight, rng);

        resetLog();
        const Image expected = resizeReference(source, before, method, logCall, *table_);
        const std::vector<int32_t> expectedCalls = g_log.percents;

        ASSERT_TRUE(sameBytes(expected, resizeProduction(source, before, method, nullptr,
                                                         *table_)));
        {
            // The narrow forms, which processors without the wide ones run.
            rastello::split::allowWideForms(false);
            const Image narrow = resizeProduction(source, before, method, nullptr, *table_);
            rastello::split::allowWideForms(true);
            ASSERT_TRUE(sameBytes(expected, narrow)) << "narrow forms";
        }
        resetLog();
        ASSERT_TRUE(sameBytes(expected,
                              resizeProduction(source, before, method, logCall, *table_, team)));
        ASSERT_EQ(g_log.percents, expectedCalls);
        ASSERT_FALSE(g_log.otherThread);

        // Stopped at a random call: either every call from there on says stop,
        // or only that one does.
        const auto stopAt = static_cast<int64_t>(rng() % (expectedCalls.size() + 1));
        const bool latches = rng() % 2 == 0;
        resetLog(stopAt, latches);
        const Image expectedStopped = resizeReference(source, before, method, logCall, *table_);
        const std::vector<int32_t> expectedStoppedCalls = g_log.percents;
        resetLog(stopAt, latches);
        const Image stopped = resizeProduction(source, before, method, logCall, *table_,
                                               rng() % 2 ? team : rastello::Threading{});
        SCOPED_TRACE(::testing::Message() << "stopped at call " << stopAt
                                          << (latches ? " and after" : " only"));
        ASSERT_TRUE(sameBytes(expectedStopped, stopped));
        ASSERT_EQ(g_log.percents, expectedStoppedCalls);
        ASSERT_FALSE(g_log.otherThread);
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, TableKind>>& info) {
    static const char* const methods[] = {"Nearest", "Linear", "Prediction"};
    static const char* const tables[] = {"RandomTable", "ZeroTable", "TrainedTable"};
    return std::string(methods[std::get<0>(info.param)]) +
           tables[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Methods, ResizeEquivalence,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(TableKind::Random, TableKind::Zero,
                                                              TableKind::Trained)),
                         caseName);

} // namespace
