// The production arranger finds exactly what the plain search finds: the same
// cells, turns and multiplier, on random pages of 2 to 9 images of mixed and
// of identical sizes, with fixed and optimized sizes, with and without turns.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "arranger_pages.h"
#include "plakora/print/auto_arranger.h"
#include "reference_arranger.h"

using namespace plakora;

namespace {

struct RandomPage {
    std::vector<std::pair<int, int>> sizes;
    int areaWidth, areaHeight, border;
    bool fixedSizes, allowRotation;
};

RandomPage randomPage(std::mt19937& rng, int images) {
    RandomPage p;
    std::uniform_int_distribution<int> side(150, 1200);
    const bool identical = rng() % 3 == 0;
    const std::pair<int, int> common{side(rng), side(rng)};
    for (int i = 0; i < images; ++i) {
        p.sizes.push_back(identical ? common : std::make_pair(side(rng), side(rng)));
    }
    p.border = static_cast<int>(rng() % 60);
    p.areaWidth = 2400 + static_cast<int>(rng() % 1200) + p.border;
    p.areaHeight = 3300 + static_cast<int>(rng() % 600) + p.border;
    if (rng() % 2) {
        std::swap(p.areaWidth, p.areaHeight);
    }
    p.fixedSizes = rng() % 2 == 0;
    p.allowRotation = rng() % 2 == 0;
    return p;
}

TEST(ArrangerEquivalence, ProductionFindsWhatThePlainSearchFinds) {
    std::mt19937 rng(20261230);
    int arranged = 0, compared = 0, givenUp = 0;
    for (int round = 0; round < 300; ++round) {
        const int images = 2 + round % 8;
        const RandomPage r = randomPage(rng, images);
        SCOPED_TRACE(::testing::Message() << "page " << round << ": " << images << " images, "
                                          << (r.fixedSizes ? "fixed" : "optimize")
                                          << (r.allowRotation ? ", turns" : ""));
        PrintPage ours = pageOfSizes(r.sizes);
        PrintPage theirs = pageOfSizes(r.sizes);
        // The plain search can take minutes on a crowded page; such pages are
        // given up after a second and not compared.
        reference::ReferenceArranger plain;
        auto search = std::async(std::launch::async, [&] {
            return plain.arrange(theirs, r.areaWidth, r.areaHeight, r.border, r.fixedSizes,
                                 r.allowRotation);
        });
        if (search.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            plain.requestStop();
            search.wait();
            ++givenUp;
            continue;
        }
        const bool b = search.get();
        AutoArranger production;
        const bool a = production.arrange(ours, r.areaWidth, r.areaHeight, r.border, r.fixedSizes,
                                          r.allowRotation);
        ++compared;
        ASSERT_EQ(a, b);
        arranged += a;
        EXPECT_EQ(production.multiplier(), plain.multiplier());
        EXPECT_EQ(production.bestCost(), plain.bestCost());
        const auto& x = production.bestCells();
        const auto& y = plain.bestCells();
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(x[i].left, y[i].left) << i;
            EXPECT_EQ(x[i].top, y[i].top) << i;
            EXPECT_EQ(x[i].right, y[i].right) << i;
            EXPECT_EQ(x[i].bottom, y[i].bottom) << i;
            EXPECT_EQ(x[i].rotated, y[i].rotated) << i;
        }
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours.entries()[i].left, theirs.entries()[i].left);
            EXPECT_EQ(ours.entries()[i].top, theirs.entries()[i].top);
            EXPECT_EQ(ours.entries()[i].width, theirs.entries()[i].width);
            EXPECT_EQ(ours.entries()[i].arrangerRotated, theirs.entries()[i].arrangerRotated);
        }
        if (HasFailure()) {
            return;
        }
    }
    // The pages are meant to be mostly arrangeable and mostly within the plain
    // search's reach: a test of refusals or of given-up pages would compare little.
    RecordProperty("compared", compared);
    RecordProperty("given_up", givenUp);
    EXPECT_GT(compared, 200) << givenUp << " given up";
    EXPECT_GT(arranged, 150);
}

} // namespace
