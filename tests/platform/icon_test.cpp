// Icons and bitmaps of the platform layer: drawing clipped to the bitmap, rows
// stored bottom-up, icons that own copies of their bitmaps, and the pixmap
// that the widgets get of an icon.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/icon.h"
#include "platform/icon_pixmap.h"

namespace {

using platform::Bitmap;
using platform::Colour;

// Reads one pixel of a 24-bit bitmap, with y counted from the top. The bytes are stored blue,
// green, red, hence the reversed order. There is no range check, so x and y must lie inside the
// bitmap.
Colour at(const Bitmap& b, int x, int y) {
    const uint8_t* p = b.rowAt(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

bool same(Colour a, Colour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Deletes its bitmap at the end of the test, also when an ASSERT leaves early. Keep one per
// bitmap: a copy would delete the same bitmap twice.
struct BitmapPtr {
    Bitmap* b;
    ~BitmapPtr() { platform::deleteBitmap(b); }
    Bitmap* operator->() const { return b; }
};

TEST(PlatformBitmaps, FillFrameAndDrawAreClippedAndTopDownInDeviceRows) {
    BitmapPtr b{platform::createCompatibleBitmap(7, 5)};
    ASSERT_NE(b.b, nullptr);
    EXPECT_TRUE(same(at(*b.b, 3, 3), {0, 0, 0})); // new bitmaps are black
    const Colour white{255, 255, 255}, grey{192, 192, 192};
    platform::fillRect(b.b, {-3, -3, 100, 100}, white);
    // Right and bottom are exclusive: the frame covers columns 1 to 5 and rows 1 to 3, one pixel
    // thick.
    platform::frameRect(b.b, {1, 1, 6, 4}, grey);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool frame =
                x >= 1 && x <= 5 && y >= 1 && y <= 3 && (x == 1 || x == 5 || y == 1 || y == 3);
            EXPECT_TRUE(same(at(*b.b, x, y), frame ? grey : white)) << x << "," << y;
        }
    }
    // Device row 0 is the last stored row.
    EXPECT_EQ(b->rowAt(0), b->bits + 4 * b->stride());

    // A 2 x 2 picture, stored bottom-up: its first stored row is its bottom.
    const uint8_t picture[2 * 8] = {1, 2, 3, 4,  5,  6,  0, 0, // bottom row
                                    7, 8, 9, 10, 11, 12, 0, 0};
    // (6, 4) is the last pixel of the 7 x 5 bitmap. The picture's top-left is 7, 8, 9 in the
    // second stored row, which reads back as red 9, green 8, blue 7.
    platform::drawDib24(b.b, 6, 4, 2, 2, picture); // only its top-left pixel lands
    EXPECT_TRUE(same(at(*b.b, 6, 4), {9, 8, 7}));
    platform::drawDib24(b.b, -1, -1, 2, 2, picture); // only its bottom-right pixel
    EXPECT_TRUE(same(at(*b.b, 0, 0), {6, 5, 4}));
    // The picture at (-1, -1) ends at (0, 0), so the corner of the frame must be untouched.
    EXPECT_TRUE(same(at(*b.b, 1, 1), grey));
}

TEST(PlatformBitmaps, IconsOwnCopiesAndRefuseMismatchedBitmaps) {
    BitmapPtr colour{platform::createCompatibleBitmap(4, 3)};
    BitmapPtr mask{platform::createMonochromeBitmap(4, 3)};
    BitmapPtr small{platform::createMonochromeBitmap(3, 3)};
    ASSERT_TRUE(colour.b && mask.b && small.b);
    EXPECT_EQ(platform::createCompatibleBitmap(0, 3), nullptr);
    // About a million pixels each way would take some 3 TiB, and the answer is null.
    EXPECT_EQ(platform::createCompatibleBitmap(1 << 20, 1 << 20), nullptr);

    platform::IconInfo info;
    info.colour = colour.b;
    // A mask of 3 x 3 does not fit a colour bitmap of 4 x 3.
    info.mask = small.b;
    EXPECT_EQ(platform::createIconIndirect(info), nullptr);
    info.mask = colour.b; // not monochrome
    EXPECT_EQ(platform::createIconIndirect(info), nullptr);
    info.mask = mask.b;
    platform::IconHandle icon = platform::createIconIndirect(info);
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->colour, colour.b);
    // Painting the source after the icon is made must not show in the icon, which still holds the
    // black it copied.
    platform::fillRect(colour.b, {0, 0, 4, 3}, {9, 9, 9});
    EXPECT_TRUE(same(at(*icon->colour, 0, 0), {0, 0, 0}));
    platform::destroyIcon(icon);
    platform::destroyIcon(nullptr);
    platform::deleteBitmap(nullptr);
}

TEST(PlatformBitmaps, ScreenDepthIsWhatWasLastSet) {
    EXPECT_EQ(platform::screenBitsPerPixel(), 24);
    platform::setScreenBitsPerPixel(8);
    EXPECT_EQ(platform::screenBitsPerPixel(), 8);
    // The depth outlives this test, so it is put back to the 24 that the first check expects.
    platform::setScreenBitsPerPixel(24);
}

TEST(IconPixmap, ImageShowsTheIconUprightWithItsMask) {
    BitmapPtr colour{platform::createCompatibleBitmap(3, 2)};
    BitmapPtr mask{platform::createMonochromeBitmap(3, 2)};
    platform::fillRect(colour.b, {0, 0, 3, 1}, {255, 0, 0}); // top row red
    platform::fillRect(colour.b, {0, 1, 3, 2}, {0, 0, 255}); // bottom row blue
    platform::IconInfo info;
    info.colour = colour.b;
    info.mask = mask.b;
    platform::IconHandle opaque = platform::createIconIndirect(info);
    // The mask has one bit per pixel with the leftmost in the highest bit, so 0x80 is column 0.
    // The opaque icon was made before this line and keeps its own unmarked mask.
    mask->rowAt(1)[0] = 0x80; // bottom-left transparent
    platform::IconHandle holed = platform::createIconIndirect(info);
    ASSERT_TRUE(opaque && holed);

    const QImage plain = platform::iconToImage(opaque);
    ASSERT_EQ(plain.size(), QSize(3, 2));
    // A mask with no bit set gives an image without an alpha channel.
    EXPECT_FALSE(plain.hasAlphaChannel());
    EXPECT_EQ(plain.pixel(2, 0), qRgb(255, 0, 0));
    EXPECT_EQ(plain.pixel(0, 1), qRgb(0, 0, 255));

    const QImage masked = platform::iconToImage(holed);
    EXPECT_EQ(qAlpha(masked.pixel(0, 1)), 0);
    EXPECT_EQ(masked.pixel(1, 1), qRgba(0, 0, 255, 255));
    EXPECT_EQ(masked.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_TRUE(platform::iconToImage(nullptr).isNull());

    // Images work without an application, but a QPixmap needs a QGuiApplication. The platform is
    // chosen first because the constructor reads it, and argc and argv must outlive the
    // application, which keeps referring to them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "platform_icon_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const QPixmap pixmap = platform::iconToPixmap(opaque);
    EXPECT_EQ(pixmap.size(), QSize(3, 2));
    EXPECT_EQ(pixmap.toImage().pixel(2, 0), qRgb(255, 0, 0));
    platform::destroyIcon(opaque);
    platform::destroyIcon(holed);
}

} // namespace
