// Rotation matrices, cropping and its proposals, and the resize dialog's rules.
#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"
#include "velmora/doc/editor_bits.h"
#include "velmora/ops/crop.h"
#include "velmora/ops/ops_strings.h"
#include "velmora/ops/resize_dialog_state.h"
#include "velmora/ops/rotate.h"

namespace velmora {
namespace {

using testing_support::Dib;
using testing_support::makePattern;

// The near-zero check allows for a computed cosine of 90 degrees that is tiny but not exactly 0,
// while both sines must be exact. A flip negates one diagonal entry: m00 for horizontal, m11 for
// vertical.
TEST(Rotation, MatricesAndFlips) {
    const Transform2x2 r90 = RotationTransform(90, false, false);
    EXPECT_NEAR(r90.m00, 0, 1e-15);
    EXPECT_EQ(r90.m01, 1);
    EXPECT_EQ(r90.m10, -1);
    const Transform2x2 h = RotationTransform(0, true, false);
    EXPECT_EQ(h.m00, -1);
    EXPECT_EQ(h.m11, 1);
    const Transform2x2 v = RotationTransform(0, false, true);
    EXPECT_EQ(v.m00, 1);
    EXPECT_EQ(v.m11, -1);
    // The old size comes first, then the new one: 500 / 1000 = 0.5 across and 640 / 800 = 0.8
    // down.
    const Transform2x2 s = ResizeTransform(1000, 800, 500, 640);
    EXPECT_EQ(s.m00, 0.5);
    EXPECT_EQ(s.m11, 0.8);
    EXPECT_EQ(s.m01, 0);
}

// Holds the pointers CropImage fills in. The destructor passes on only bits, which is still null
// after a refused crop.
struct Crop {
    DibHeader* header = nullptr;
    DibBits* bits = nullptr;
    ~Crop() { FreeEditorBits(bits); }
};

TEST(CropImage, CopiesTheRectangleCountedFromTheTop) {
    const Dib source = makePattern(40, 30);
    Crop c;
    std::vector<int> progress;
    // Given with its corners swapped: normalised first.
    ASSERT_TRUE(CropImage(&source.info.header, source.bits.data(), {25, 20, 5, 8}, &c.header,
                          &c.bits, [&](int p) {
                              progress.push_back(p);
                              return -1; // ignored
                          }));
    // Sorted, the corners are left 5, top 8, right 25, bottom 20. Right and bottom are exclusive,
    // so the result is 25 - 5 = 20 wide and 20 - 8 = 12 high.
    ASSERT_EQ(c.header->biWidth, 20);
    ASSERT_EQ(c.header->biHeight, 12);
    EXPECT_EQ(c.header->biSizeImage, 20u * 3 * 12);
    const size_t stride = dibStride24(20);
    for (int row = 0; row < 12; ++row) { // result row counted from the top
        const uint8_t* want = source.rowFromTop(8 + row) + 5 * 3;
        // Rows are stored bottom up, so the result's top row is stored row 11. Its 20 pixels fill
        // 60 bytes, already a multiple of four, so there is no padding to skip.
        const uint8_t* got = c.bits + (11 - row) * stride;
        EXPECT_EQ(std::memcmp(want, got, 60), 0) << row;
    }
    // One call per row with row * 100 / 12 truncated: row 1 gives 8, row 11 gives 91, and 100 is
    // never reported.
    EXPECT_EQ(progress, (std::vector<int>{0, 8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91}));
}

TEST(CropImage, ClipsToTheImageAndRefusesEmptyRectangles) {
    const Dib source = makePattern(40, 30);
    Crop c;
    ASSERT_TRUE(
        CropImage(&source.info.header, source.bits.data(), {-10, -10, 5, 100}, &c.header, &c.bits));
    EXPECT_EQ(c.header->biWidth, 5);
    EXPECT_EQ(c.header->biHeight, 30);
    // In order: no width, starting at the right edge, starting at the bottom edge, and ending
    // where the image begins. The first pass still holds the earlier crop, so the null check shows
    // that a refusal also clears old output.
    for (const CropRect& r : {CropRect{5, 5, 5, 20}, CropRect{40, 0, 60, 30},
                              CropRect{0, 30, 40, 50}, CropRect{-5, -5, 0, 0}}) {
        EXPECT_FALSE(CropImage(&source.info.header, source.bits.data(), r, &c.header, &c.bits));
        EXPECT_EQ(c.bits, nullptr);
    }
}

TEST(CropImage, ProposesTheOtherOrientation) {
    // The height stays 300 and the width becomes 300 * 300 / 400 = 225. Centring gives (400 - 225)
    // / 2 = 87.5, cut to 87, and 87 + 225 = 312.
    EXPECT_EQ(ProposeOtherOrientationCrop(400, 300), (CropRect{87, 0, 312, 300}));
    EXPECT_STREQ(LoadOpsString(OtherOrientationTextId(400, 300)), "Crop to portrait orientation");
    EXPECT_EQ(ProposeOtherOrientationCrop(300, 400), (CropRect{0, 87, 300, 312}));
    // A square image is offered the landscape crop, the same as a tall one.
    EXPECT_STREQ(LoadOpsString(OtherOrientationTextId(300, 300)), "Crop to landscape orientation");
}

TEST(CropImage, TrackerRectangles) {
    // A 100 × 80 image at zoom 2 (200 × 160) centred in a 400 × 300 client:
    // offset (100, 70).
    const CropViewGeometry view{0, 0, 400, 300, 200, 160, 2.0};
    // Subtract the offset, then divide by the zoom: (150 - 100) / 2 = 25 and (90 - 70) / 2 = 10.
    // The far corner gives 75.5 and 50.5, both cut down.
    EXPECT_EQ(CropRectFromTracker({150, 90, 251, 171}, view), (CropRect{25, 10, 75, 50}));
    // The raw result would run from -5, -5 to 150, 115, so it is clipped to the image on all four
    // sides.
    EXPECT_EQ(CropRectFromTracker({90, 60, 400, 300}, view), (CropRect{0, 0, 100, 80}));
    // Entirely in the grey margin.
    EXPECT_EQ(CropRectFromTracker({10, 10, 90, 60}, view), std::nullopt);
    // Inside, but less than one image pixel.
    EXPECT_EQ(CropRectFromTracker({150, 90, 151, 91}, view), std::nullopt);
    // Scrolled: a large image at zoom 1 fills the client; no centring.
    EXPECT_EQ(CropRectFromTracker({0, 0, 10, 10}, {500, 40, 400, 300, 2000, 1000, 1.0}),
              (CropRect{500, 40, 510, 50}));
}

TEST(ResizeDialog, ModesLabelsAndLockedAspect) {
    ResizeDialogState d(1000, 800);
    EXPECT_EQ(d.InitMessageId(), 0);
    EXPECT_EQ(d.mode(), ResizeMode::Percents);
    EXPECT_EQ(d.WidthLabel(), "%   (1000 pixels)");
    d.SetWidthValue(50); // locked: the height follows in percent
    EXPECT_EQ(d.heightValue(), 50);
    EXPECT_EQ(d.newWidth(), 500);
    EXPECT_EQ(d.HeightLabel(), "%   (400 pixels)");
    // To pixels: the starting size, not half of it.
    d.SetMode(ResizeMode::Pixels);
    EXPECT_EQ(d.widthValue(), 1000);
    EXPECT_EQ(d.heightValue(), 800);
    EXPECT_EQ(d.WidthLabel(), "pixels (100%)");
    d.SetHeightValue(200); // width = 200 × 1000 ÷ 800
    EXPECT_EQ(d.widthValue(), 250);
    EXPECT_EQ(d.WidthLabel(), "pixels (25%)");
    // Back to percent: the new size's percentages.
    d.SetMode(ResizeMode::Percents);
    // 250 of 1000 and 200 of 800 are both 25 percent.
    EXPECT_EQ(d.widthValue(), 25);
    EXPECT_EQ(d.heightValue(), 25);
    d.SetLockAspect(false);
    d.SetWidthValue(80);
    EXPECT_EQ(d.heightValue(), 25);
    EXPECT_EQ(ResizeDialogState(0, 10).InitMessageId(), kIdsWrongInitialSize);
}

TEST(ResizeDialog, RefusesSizesOnOk) {
    struct Case {
        int64_t width, height;
        int message;
    };
    // The first two cases bracket the upper bound: 10000 by 10000 passes and one more column is
    // refused. The sides of -50 multiply to a positive 2500, so testing the product alone would
    // miss them.
    const Case cases[] = {
        {10001, 10000, kIdsImageTooLarge}, {10000, 10000, 0}, {0, 500, kIdsSizeUndefined},
        {-50, -50, kIdsSizeUndefined},     {1, 1, 0},
    };
    for (const Case& c : cases) {
        ResizeDialogState d(640, 480);
        // The mode must be set before the values, because a new dialog starts in percent. The lock
        // must be off, or setting the height would overwrite the width just entered.
        d.SetMode(ResizeMode::Pixels);
        d.SetLockAspect(false);
        d.SetWidthValue(c.width);
        d.SetHeightValue(c.height);
        EXPECT_EQ(d.AcceptMessageId(), c.message) << c.width << " x " << c.height;
    }
    ResizeDialogState zero(640, 480);
    zero.SetWidthValue(0);
    EXPECT_EQ(zero.AcceptMessageId(), kIdsSizeUndefined);
    EXPECT_STREQ(LoadOpsString(kIdsImageTooLarge), "Image too large.");
    EXPECT_STREQ(LoadOpsString(kIdsSizeUndefined), "Size of image undefined.");
}

} // namespace
} // namespace velmora
