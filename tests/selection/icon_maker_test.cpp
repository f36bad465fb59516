// Tiles made in the helper process: the same tile the library makes in this
// process, no tile for a file it cannot read, and no hang or crash when the
// helper is missing or ends at once.
#include <gtest/gtest.h>

#include <cstring>

#include "plakora/selection/icon_maker.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;

namespace {

class HelperTiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitDllData(); }
    std::string photo() {
        const std::string path = dir.file("photo.jpg");
        EXPECT_EQ(ts::runProcess({"convert", "-size", "160x90", "gradient:#e03010-#1030e0", path})
                      .exitCode,
                  0);
        return path;
    }
    ts::TempDir dir;
};

bool sameBitmap(const platform::Bitmap* a, const platform::Bitmap* b) {
    return a->width == b->width && a->height == b->height && a->bitCount == b->bitCount &&
           std::memcmp(a->bits, b->bits, a->stride() * static_cast<size_t>(a->height)) == 0;
}

TEST_F(HelperTiles, SameTileAsTheLibraryMakesHere) {
    const std::string helper = plakora::thumbnailHelperPath();
    ASSERT_FALSE(helper.empty()) << "plakora-thumbnailer is built beside the tests";
    auto maker = plakora::makeHelperIconMaker(helper);
    const std::string path = photo();
    const platform::Size size{71, 71};
    platform::IconHandle there = maker->make(path, size);
    platform::IconHandle here = GetItemIcon(path.c_str(), &size);
    ASSERT_NE(there, nullptr);
    ASSERT_NE(here, nullptr);
    EXPECT_TRUE(sameBitmap(there->colour, here->colour));
    EXPECT_TRUE(sameBitmap(there->mask, here->mask));
    platform::destroyIcon(there);
    platform::destroyIcon(here);

    // A file the library cannot read gives no tile, and the helper goes on.
    ts::writeFile(dir.file("broken.jpg"), {0xFF, 0xD8, 0xFF, 0x00, 0x12});
    EXPECT_EQ(maker->make(dir.file("broken.jpg"), size), nullptr);
    EXPECT_EQ(maker->make(dir.file("missing.png"), size), nullptr);
    platform::IconHandle again = maker->make(path, {40, 40});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->colour->width, 40);
    platform::destroyIcon(again);
}

TEST_F(HelperTiles, AHelperThatIsMissingOrEndsGivesNoTile) {
    const std::string path = photo();
    for (const char* helper : {"/nonexistent/plakora-thumbnailer", "/bin/true", "/bin/false"}) {
        auto maker = plakora::makeHelperIconMaker(helper, 2000);
        EXPECT_EQ(maker->make(path, {71, 71}), nullptr) << helper;
        EXPECT_EQ(maker->make(path, {71, 71}), nullptr) << helper; // started again, same answer
    }
}

} // namespace
