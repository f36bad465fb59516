// The auto-arranger on small pages whose best layouts are known.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "arranger_pages.h"
#include "plakora/print/auto_arranger.h"

using namespace plakora;

namespace {

// The pairs come out in the page's entry order, so comparing them also checks which image went
// where. The comparisons are exact, without a tolerance.
std::vector<std::pair<double, double>> positions(const PrintPage& page) {
    std::vector<std::pair<double, double>> out;
    for (const ImageEntry& e : page.entries()) {
        out.emplace_back(e.left, e.top);
    }
    return out;
}

// The expected cost is the width plus the height that the cells take up, border included. Each
// cell is 1050 x 650, so two stacked give 1050 + 1300 = 2350, and two columns of two give 2100 +
// 1300 = 3400.
TEST(AutoArranger, FixedSizesFillColumnsFirstAtTheLowestCost) {
    const struct {
        int images, pageWidth, pageHeight;
        std::vector<std::pair<double, double>> expected;
        double cost;
    } kCases[] = {
        {2, 1100, 1300, {{0, 0}, {0, 650}}, 2350},
        {4, 2100, 1300, {{0, 0}, {0, 650}, {1050, 0}, {1050, 650}}, 3400},
    };
    for (const auto& c : kCases) {
        PrintPage page = pageOfSizes(std::vector<std::pair<int, int>>(c.images, {1000, 600}));
        AutoArranger arranger;
        const int border = 50;
        // Every cell carries a border, so the area is widened by one border each way; otherwise
        // the last column and row would lose that much of the page.
        ASSERT_TRUE(arranger.arrange(page, c.pageWidth + border, c.pageHeight + border, border,
                                     true, false))
            << c.images;
        EXPECT_EQ(positions(page), c.expected) << c.images;
        EXPECT_EQ(arranger.bestCost(), c.cost);
        for (const ImageEntry& e : page.entries()) {
            EXPECT_EQ(e.width, 1000) << "fixed sizes keep the size";
            EXPECT_EQ(e.arrangerRotated, 0);
        }
    }
}

TEST(AutoArranger, ImagesThatCannotFitLeaveThePageAlone) {
    // Together as large as the page: refused before any search.
    PrintPage page = pageOfSizes({{1000, 600}, {1000, 700}});
    // Marks other than zero, so that a refusal that reset the positions would show.
    page.entries()[0].left = 17;
    page.entries()[1].top = 23;
    AutoArranger arranger;
    EXPECT_FALSE(arranger.arrange(page, 1000, 1300, 0, true, false));
    // A false result also follows a stop; this tells the two apart.
    EXPECT_FALSE(arranger.stopped());
    EXPECT_EQ(positions(page), (std::vector<std::pair<double, double>>{{17, 0}, {0, 23}}));
}

TEST(AutoArranger, OptimizingGrowsOneImageToMeetThePage) {
    PrintPage page = pageOfSizes({{400, 300}});
    const int pageWidth = 3000, pageHeight = 3000, border = 30;
    AutoArranger arranger;
    ASSERT_TRUE(
        arranger.arrange(page, pageWidth + border, pageHeight + border, border, false, false));
    const ImageEntry& e = page.entries()[0];
    EXPECT_EQ(e.left, 0);
    EXPECT_EQ(e.top, 0);
    // The longer side meets the page within 0.2 % of the covering multiplier.
    const double v = std::sqrt((3030.0 * 3030.0) / (400.0 * 300.0));
    EXPECT_LE(e.width, pageWidth);
    // v is about 8.75, so the tolerance is about 0.035 on a multiplier of 7.5: the width may fall
    // some 14 dots short of 3000.
    EXPECT_NEAR(e.width / 400.0, pageWidth / 400.0, v * 0.002 * 2);
    EXPECT_NEAR(e.height, e.width * 300 / 400, 1.0);
    EXPECT_DOUBLE_EQ(e.scale, arranger.multiplier());
}

// At fixed size both ways measure 300 + 600, so the file's way stays. When growing, the upright
// image stops at 1000 / 600 = 1.67 times, while the turned one reaches 1000 / 300 = 3.33.
TEST(AutoArranger, ATallImageIsTurnedOnALandscapePageOnlyWhenOptimizing) {
    for (const bool fixed : {true, false}) {
        PrintPage page = pageOfSizes({{300, 600}});
        AutoArranger arranger;
        ASSERT_TRUE(arranger.arrange(page, 2000, 1000, 0, fixed, true)) << fixed;
        EXPECT_EQ(page.entries()[0].arrangerRotated, fixed ? 0 : 1) << fixed;
    }
}

TEST(AutoArranger, AStoppedSearchLeavesThePageAsItWas) {
    // Fourteen mixed images on a tight page: a search of minutes.
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < 14; ++i) {
        sizes.emplace_back(300 + 37 * i, 200 + 53 * (i % 5));
    }
    PrintPage page = pageOfSizes(sizes);
    // Gives each image its own position, so that a move or a swap shows in the comparison.
    for (size_t i = 0; i < page.size(); ++i) {
        page.entries()[i].left = static_cast<double>(i);
        page.entries()[i].top = static_cast<double>(2 * i);
    }
    const auto before = positions(page);
    AutoArranger arranger;
    // The search works on the page by reference from another thread, so the page is not read again
    // until get() has returned.
    auto search = std::async(std::launch::async,
                             [&] { return arranger.arrange(page, 4000, 3200, 20, false, true); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    arranger.requestStop();
    ASSERT_EQ(search.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(search.get());
    EXPECT_TRUE(arranger.stopped());
    EXPECT_EQ(positions(page), before);
    for (const ImageEntry& e : page.entries()) {
        // pageOfSizes set the scale to 1, so another value would be left over from the interrupted
        // search.
        EXPECT_EQ(e.scale, 1.0);
        EXPECT_EQ(e.arrangerRotated, 0);
    }
}

} // namespace
