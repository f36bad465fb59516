// The arranger's search on several threads keeps the layout of the search on
// one thread: the same cells, turns and multiplier on every run, whatever the
// threads' timing, including where many layouts cost the same; and a stop
// ends all the threads at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "arranger_pages.h"
#include "plakora/print/auto_arranger.h"

using namespace plakora;

namespace {

struct Page {
    std::vector<std::pair<int, int>> sizes;
    int areaWidth, areaHeight, border;
    bool fixedSizes, allowRotation;
};

struct Outcome {
    bool arranged;
    double multiplier, cost;
    std::vector<ArrangeCell> cells;
};

Outcome arrangeWith(AutoArranger& arranger, const Page& p) {
    PrintPage page = pageOfSizes(p.sizes);
    const bool arranged =
        arranger.arrange(page, p.areaWidth, p.areaHeight, p.border, p.fixedSizes, p.allowRotation);
    return {arranged, arranger.multiplier(), arranger.bestCost(), arranger.bestCells()};
}

// An arranger on the given number of threads from the start of every
// search, however short.
std::unique_ptr<AutoArranger> onThreads(int threads) {
    auto arranger = std::make_unique<AutoArranger>();
    arranger->setThreads(threads);
    arranger->setPointsBeforeThreads(0);
    return arranger;
}

void expectSame(const Outcome& a, const Outcome& b) {
    ASSERT_EQ(a.arranged, b.arranged);
    EXPECT_EQ(a.multiplier, b.multiplier);
    EXPECT_EQ(a.cost, b.cost);
    ASSERT_EQ(a.cells.size(), b.cells.size());
    for (size_t i = 0; i < a.cells.size(); ++i) {
        EXPECT_EQ(a.cells[i].left, b.cells[i].left) << i;
        EXPECT_EQ(a.cells[i].top, b.cells[i].top) << i;
        EXPECT_EQ(a.cells[i].right, b.cells[i].right) << i;
        EXPECT_EQ(a.cells[i].bottom, b.cells[i].bottom) << i;
        EXPECT_EQ(a.cells[i].rotated, b.cells[i].rotated) << i;
    }
}

// Pages whose cells, border included, cover most of a small area: many
// branches end on the bounds, and whether a layout exists turns on them.
// With identical or few shapes many layouts share the lowest cost.
enum class Shapes { mixed, identical, fewTurnedOver };

Page crowdedPage(std::mt19937& rng, int images, Shapes shapes, bool fixedSizes) {
    Page p;
    std::uniform_int_distribution<int> side(150, 1200);
    p.border = static_cast<int>(rng() % 40);
    p.areaWidth = 1600 + static_cast<int>(rng() % 800) + p.border;
    p.areaHeight = 2200 + static_cast<int>(rng() % 400) + p.border;
    p.fixedSizes = fixedSizes;
    p.allowRotation = rng() % 2 == 0;
    const int a = side(rng), b = side(rng);
    std::vector<std::pair<int, int>> drawn;
    double cells = 0;
    for (int i = 0; i < images; ++i) {
        if (shapes == Shapes::identical) {
            drawn.emplace_back(a, b);
        } else if (shapes == Shapes::fewTurnedOver) {
            drawn.push_back(rng() % 2 ? std::make_pair(a, b) : std::make_pair(b, a));
        } else {
            const int w = side(rng);
            drawn.emplace_back(w, side(rng));
        }
        cells += double(drawn.back().first) * drawn.back().second;
    }
    const double fill = 0.7 + 0.25 * double(rng() % 1000) / 1000.0;
    const double f = std::sqrt(fill * p.areaWidth * p.areaHeight / cells);
    for (const auto& [w, h] : drawn) {
        p.sizes.push_back({std::max(1, int(w * f) - p.border), std::max(1, int(h * f) - p.border)});
    }
    return p;
}

TEST(ParallelArranger, CrowdedPagesGiveTheOneThreadLayoutOnEveryRun) {
    std::mt19937 rng(5504);
    std::vector<Page> pages;
    int images = 5;
    for (const Shapes shapes : {Shapes::mixed, Shapes::identical, Shapes::fewTurnedOver}) {
        for (const bool fixed : {true, false}) {
            pages.push_back(crowdedPage(rng, images, shapes, fixed));
            images = images == 7 ? 5 : images + 1;
        }
    }
    // Arrangers live long and keep their threads from one search to the next.
    const auto single = onThreads(1);
    const auto eight = onThreads(8);
    int arranged = 0;
    for (size_t n = 0; n < pages.size(); ++n) {
        const Page& p = pages[n];
        SCOPED_TRACE(::testing::Message() << "page " << n << ": " << p.sizes.size() << " images, "
                                          << (p.fixedSizes ? "fixed" : "optimize")
                                          << (p.allowRotation ? ", turns" : ""));
        const Outcome one = arrangeWith(*single, p);
        arranged += one.arranged;
        for (int run = 0; run < 20; ++run) {
            SCOPED_TRACE(::testing::Message() << "run " << run);
            expectSame(arrangeWith(*eight, p), one);
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
    // Both outcomes are meant to be among the pages.
    EXPECT_GT(arranged, 0);
    EXPECT_LT(arranged, static_cast<int>(pages.size()));
}

// A size pass on threads ends at the first layout any thread finds, which
// may not be the first in search order; the final search at the best size
// then leaves out only the sub-trees known to hold no layout. This arranger
// takes that path at every size, also where the first layout is known. Pages
// of 8 images and more split the first sub-trees of those passes finer.
class FromTheSubTreeOnly : public AutoArranger {
public:
    explicit FromTheSubTreeOnly(int threads) {
        setThreads(threads);
        setPointsBeforeThreads(0);
        resumeAtFirstLayout_ = false;
    }
};

TEST(ParallelArranger, AFinalSearchFromTheSubTreeOfTheLayoutFoundKeepsTheOneThreadLayout) {
    std::mt19937 rng(7741);
    const auto single = onThreads(1);
    FromTheSubTreeOnly two(2), eight(8);
    for (int n = 0; n < 12; ++n) {
        const Shapes shapes = n % 3 == 0 ? Shapes::fewTurnedOver : Shapes::mixed;
        const Page p = crowdedPage(rng, 5 + n % 6, shapes, false);
        SCOPED_TRACE(::testing::Message() << "page " << n << ": " << p.sizes.size() << " images"
                                          << (p.allowRotation ? ", turns" : ""));
        const Outcome one = arrangeWith(*single, p);
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(::testing::Message() << "run " << run);
            expectSame(arrangeWith(two, p), one);
            expectSame(arrangeWith(eight, p), one);
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

TEST(ParallelArranger, KnownLayoutsOnAnyNumberOfThreads) {
    // Identical cells of 1050 by 650 (images of 1000 by 600, border 50): every
    // order of them costs the same, and the columns fill first.
    const struct {
        int images, pageWidth, pageHeight;
        std::vector<std::pair<int, int>> expected;
        double cost;
    } kCases[] = {
        {4, 2100, 1300, {{0, 0}, {0, 650}, {1050, 0}, {1050, 650}}, 3400},
        {6, 2100, 1950, {{0, 0}, {0, 650}, {0, 1300}, {1050, 0}, {1050, 650}, {1050, 1300}}, 4050},
    };
    for (const auto& c : kCases) {
        for (const int threads : {1, 2, 4, 8}) {
            SCOPED_TRACE(::testing::Message() << c.images << " images, " << threads << " threads");
            const int border = 50;
            const Page p{std::vector<std::pair<int, int>>(size_t(c.images), {1000, 600}),
                         c.pageWidth + border,
                         c.pageHeight + border,
                         border,
                         true,
                         true};
            const Outcome o = arrangeWith(*onThreads(threads), p);
            ASSERT_TRUE(o.arranged);
            EXPECT_EQ(o.cost, c.cost);
            std::vector<std::pair<int, int>> corners;
            for (const ArrangeCell& cell : o.cells) {
                corners.emplace_back(cell.left, cell.top);
                EXPECT_EQ(cell.rotated, 0);
            }
            EXPECT_EQ(corners, c.expected);
        }
    }
}

TEST(ParallelArranger, AStopEndsEveryThreadAndLeavesThePageAsItWas) {
    // Fourteen mixed images on a tight page: a search of minutes on any
    // number of threads.
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < 14; ++i) {
        sizes.emplace_back(300 + 37 * i, 200 + 53 * (i % 5));
    }
    for (const int threads : {2, 8}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        PrintPage page = pageOfSizes(sizes);
        for (size_t i = 0; i < page.size(); ++i) {
            page.entries()[i].left = static_cast<double>(i);
            page.entries()[i].top = static_cast<double>(2 * i);
        }
        const PrintPage before = page;
        AutoArranger arranger;
        arranger.setThreads(threads);
        auto search = std::async(std::launch::async, [&] {
            return arranger.arrange(page, 2000, 3200, 20, false, true);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto asked = std::chrono::steady_clock::now();
        arranger.requestStop();
        ASSERT_EQ(search.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        // Every thread reads the flag as each node of its search starts; the
        // margin is for a loaded machine and the sanitizers.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(250));
        EXPECT_FALSE(search.get());
        EXPECT_TRUE(arranger.stopped());
        for (size_t i = 0; i < page.size(); ++i) {
            const ImageEntry& e = page.entries()[i];
            const ImageEntry& b = before.entries()[i];
            EXPECT_EQ(e.left, b.left);
            EXPECT_EQ(e.top, b.top);
            EXPECT_EQ(e.width, b.width);
            EXPECT_EQ(e.scale, b.scale);
            EXPECT_EQ(e.arrangerRotated, b.arrangerRotated);
        }
    }
}

} // namespace
