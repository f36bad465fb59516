// The production arranger finds exactly what the plain search finds: the same
// cells, turns and multiplier, on one thread and on 2, 4 and 8, on random
// pages of 2 to 9 images of mixed and of identical sizes, and of a few shapes
// repeated, some of them turned over or square, with fixed and optimized
// sizes, with and without turns; and crowded pages of fixed sizes that fill
// most of the area, where a layout barely exists or barely fails to. On
// larger pages it finds what it finds without its later prunings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <initializer_list>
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

enum class Sizes { mixedOrIdentical, fewShapes, crowded, crowdedStrips, roomy };

RandomPage randomPage(std::mt19937& rng, int images, Sizes kind) {
    RandomPage p;
    std::uniform_int_distribution<int> side(150, 1200);
    if (kind == Sizes::crowded || kind == Sizes::crowdedStrips) {
        // drawn below, once the area is known
    } else if (kind == Sizes::mixedOrIdentical) {
        const bool identical = rng() % 3 == 0;
        const std::pair<int, int> common{side(rng), side(rng)};
        for (int i = 0; i < images; ++i) {
            p.sizes.push_back(identical ? common : std::make_pair(side(rng), side(rng)));
        }
    } else if (kind == Sizes::fewShapes) {
        // Two or three shapes, one of them the first turned over and one
        // square, drawn at random for each image.
        const int a = side(rng), b = side(rng), c = side(rng);
        const std::vector<std::pair<int, int>> shapes = {{a, b}, {b, a}, {c, c}};
        const size_t count = 2 + rng() % 2;
        for (int i = 0; i < images; ++i) {
            p.sizes.push_back(shapes[rng() % count]);
        }
    }
    if (kind == Sizes::roomy) {
        // Photographs on a large page, some of them square: of fixed sizes
        // they take a fifth of it, so the cost decides.
        std::uniform_int_distribution<int> photo(300, 1100);
        for (int i = 0; i < images; ++i) {
            const int w = photo(rng);
            p.sizes.push_back({w, rng() % 4 == 0 ? w : photo(rng)});
        }
        p.border = static_cast<int>(rng() % 60);
        p.areaWidth = 4200 + static_cast<int>(rng() % 1200) + p.border;
        p.areaHeight = 6000 + static_cast<int>(rng() % 1200) + p.border;
        p.fixedSizes = rng() % 3 != 0;
        p.allowRotation = rng() % 3 != 0;
        return p;
    }
    p.border = static_cast<int>(rng() % 60);
    p.areaWidth = 2400 + static_cast<int>(rng() % 1200) + p.border;
    p.areaHeight = 3300 + static_cast<int>(rng() % 600) + p.border;
    if (rng() % 2) {
        std::swap(p.areaWidth, p.areaHeight);
    }
    p.fixedSizes = rng() % 2 == 0;
    p.allowRotation = rng() % 2 == 0;
    if (kind == Sizes::crowded || kind == Sizes::crowdedStrips) {
        // Mixed sizes scaled so that the cells, border included, cover 72 to
        // 96 % of the area: the bounds on the empty space decide there.
        double cells = 0;
        std::vector<std::pair<int, int>> drawn;
        for (int i = 0; i < images; ++i) {
            drawn.emplace_back(side(rng), side(rng));
            if (kind == Sizes::crowdedStrips && i % 2 == 0) {
                // Long strips: the one cell placed next spans many lines.
                drawn.back().first /= 3;
                drawn.back().second = drawn.back().second * 5 / 3;
            }
            cells += double(drawn.back().first) * drawn.back().second;
        }
        // Strips leave more space between them where they fit at all.
        const double least = kind == Sizes::crowdedStrips ? 0.55 : 0.72;
        const double fill = least + (0.96 - least) * double(rng() % 1000) / 1000.0;
        const double f = std::sqrt(fill * p.areaWidth * p.areaHeight / cells);
        for (auto& [w, h] : drawn) {
            p.sizes.push_back(
                {std::max(1, int(w * f) - p.border), std::max(1, int(h * f) - p.border)});
        }
        p.fixedSizes = true;
    }
    return p;
}

// Whether the production search, on 1, 2, 4 and 8 threads, lays the page out
// as the yardstick did (its outcome, the page it arranged): the same cells,
// turns, cost and multiplier. Records the differences as failures.
bool productionMatches(const RandomPage& r, const AutoArranger& yardstick, const PrintPage& theirs,
                       bool b, std::initializer_list<int> threadCounts = {1, 2, 4, 8}) {
    for (const int threads : threadCounts) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        PrintPage ours = pageOfSizes(r.sizes);
        AutoArranger production;
        production.setThreads(threads);
        production.setPointsBeforeThreads(0);
        const bool a = production.arrange(ours, r.areaWidth, r.areaHeight, r.border, r.fixedSizes,
                                          r.allowRotation);
        EXPECT_EQ(a, b);
        EXPECT_EQ(production.multiplier(), yardstick.multiplier());
        EXPECT_EQ(production.bestCost(), yardstick.bestCost());
        const auto& x = production.bestCells();
        const auto& y = yardstick.bestCells();
        EXPECT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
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
        if (::testing::Test::HasFailure()) {
            return false;
        }
    }
    return true;
}

// Compares the two searches on rounds random pages, up to the first mismatch.
void compareOnRandomPages(uint32_t seed, int rounds, Sizes kind) {
    std::mt19937 rng(seed);
    int arranged = 0, compared = 0, givenUp = 0;
    for (int round = 0; round < rounds; ++round) {
        const bool crowded = kind == Sizes::crowded || kind == Sizes::crowdedStrips;
        const int images = crowded ? 3 + round % 5 : 2 + round % 8;
        const RandomPage r = randomPage(rng, images, kind);
        SCOPED_TRACE(::testing::Message() << "page " << round << ": " << images << " images, "
                                          << (r.fixedSizes ? "fixed" : "optimize")
                                          << (r.allowRotation ? ", turns" : ""));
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
        ++compared;
        // On one thread and on several: the threads may find layouts in any
        // order, and still keep the one the single thread keeps.
        if (!productionMatches(r, plain, theirs, b)) {
            return;
        }
        arranged += b;
    }
    // The pages are meant to be mostly arrangeable and mostly within the plain
    // search's reach: a test of refusals or of given-up pages would compare little.
    ::testing::Test::RecordProperty("compared", compared);
    ::testing::Test::RecordProperty("given_up", givenUp);
    EXPECT_GT(compared, rounds * 2 / 3) << givenUp << " given up";
    if (kind == Sizes::crowded || kind == Sizes::crowdedStrips) {
        // Crowded pages are meant to be split between those that fit and
        // those that do not.
        EXPECT_GT(arranged, compared / 5);
        EXPECT_LT(arranged, compared * 4 / 5);
    } else {
        EXPECT_GT(arranged, rounds / 2);
    }
}

TEST(ArrangerEquivalence, ProductionFindsWhatThePlainSearchFinds) {
    compareOnRandomPages(20261230, 300, Sizes::mixedOrIdentical);
}

// A figure a depth keeps for the depths below must hold whatever the cost cap
// is by the time they use it: on threads another sub-tree lowers it at any
// moment, so a figure that was only good enough for the cap it was made under
// loses the cheapest layout in some runs alone. On this page (8 images of fixed
// sizes, one of those above) the search on 4 threads is run many times, and
// every run must keep the plain search's layout.
TEST(ArrangerEquivalence, ALoweredCostCapKeepsThePlainLayoutOnEveryRun) {
    std::mt19937 rng(20261230);
    const int page = 278;
    RandomPage r;
    for (int round = 0; round <= page; ++round) {
        r = randomPage(rng, 2 + round % 8, Sizes::mixedOrIdentical);
    }
    ASSERT_TRUE(r.fixedSizes);
    PrintPage theirs = pageOfSizes(r.sizes);
    reference::ReferenceArranger plain;
    const bool b =
        plain.arrange(theirs, r.areaWidth, r.areaHeight, r.border, r.fixedSizes, r.allowRotation);
    ASSERT_TRUE(b);
    for (int run = 0; run < 200; ++run) {
        SCOPED_TRACE(::testing::Message() << "run " << run);
        if (!productionMatches(r, plain, theirs, b, {4})) {
            return;
        }
    }
}

// The order the search keeps among images of one shape prunes the search;
// shapes that are each other turned over and square ones test its edges.
TEST(ArrangerEquivalence, RepeatedShapesFindWhatThePlainSearchFinds) {
    compareOnRandomPages(7310, 120, Sizes::fewShapes);
}

// Where the cells leave little room, most branches end on the bounds on
// empty space, and whether a layout exists at all turns on them.
TEST(ArrangerEquivalence, CrowdedPagesFindWhatThePlainSearchFinds) {
    compareOnRandomPages(4423, 150, Sizes::crowded);
}

// Strips among the cells: the cell that comes next lies across a long band of
// lines, so the bound on what it can take back of the empty space is loose
// one way and tight the other.
TEST(ArrangerEquivalence, CrowdedPagesWithStripsFindWhatThePlainSearchFinds) {
    compareOnRandomPages(9157, 120, Sizes::crowdedStrips);
}

// Pages of 8 and 9 photographs, too many for the plain search: the search is
// held to itself with the prunings that can be turned off turned off. On a
// roomy page of fixed sizes the cheapest layout is far smaller than the area,
// so the reach the cost cap leaves to later images decides; squares are
// turned for nothing.
TEST(ArrangerEquivalence, LargerPagesFindWhatTheSearchWithoutItsLaterPruningsFinds) {
    std::mt19937 rng(8086);
    int arranged = 0;
    const int rounds = 12;
    for (int round = 0; round < rounds; ++round) {
        const int images = 8 + round % 2;
        const RandomPage r = randomPage(rng, images, Sizes::roomy);
        SCOPED_TRACE(::testing::Message() << "page " << round << ": " << images << " images, "
                                          << (r.fixedSizes ? "fixed" : "optimize")
                                          << (r.allowRotation ? ", turns" : ""));
        PrintPage theirs = pageOfSizes(r.sizes);
        reference::UnprunedArranger unpruned;
        const bool b = unpruned.arrange(theirs, r.areaWidth, r.areaHeight, r.border, r.fixedSizes,
                                        r.allowRotation);
        if (!productionMatches(r, unpruned, theirs, b, {1, 8})) {
            return;
        }
        arranged += b;
    }
    EXPECT_GT(arranged, rounds * 3 / 4);
}

// Larger photographs grown to fill the page, turns allowed: the free room
// between the placed cells is often lower (narrower) than some of the later
// cells in either turn, so which of them can cross a line there decides
// many branches. Held to the search without its later prunings.
TEST(ArrangerEquivalence, GrownPagesFindWhatTheSearchWithoutItsLaterPruningsFinds) {
    std::mt19937 rng(5150);
    const int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        const int images = 9 + round % 3;
        RandomPage r = randomPage(rng, images, Sizes::roomy);
        r.fixedSizes = false;
        r.allowRotation = round % 4 != 3;
        SCOPED_TRACE(::testing::Message() << "page " << round << ": " << images << " images"
                                          << (r.allowRotation ? ", turns" : ""));
        PrintPage theirs = pageOfSizes(r.sizes);
        reference::UnprunedArranger unpruned;
        const bool b = unpruned.arrange(theirs, r.areaWidth, r.areaHeight, r.border, r.fixedSizes,
                                        r.allowRotation);
        EXPECT_TRUE(b);
        if (!productionMatches(r, unpruned, theirs, b, {1, 8})) {
            return;
        }
    }
}

} // namespace
