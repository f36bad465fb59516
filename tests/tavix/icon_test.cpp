// Icon tiles: where the picture goes, the white ground and the two frames,
// the nearest-neighbour copy, the dither on a 256-colour screen, and the
// conversion of bitmaps of every depth.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;

namespace {

// Grey is expected on the tile's outermost pixels and on the rim of the picture rectangle, white
// on the ground between them. Both are compared exactly, on the 8-bit screen too.
constexpr platform::Colour kGrey{192, 192, 192};
constexpr platform::Colour kWhite{255, 255, 255};

// A packed 24-bit bitmap: header, then rows.
std::vector<uint8_t> packed(const ts::Dib& dib) {
    // The rows follow the header directly, with no palette between them, so this layout suits
    // 24-bit pictures only.
    std::vector<uint8_t> block(sizeof(DibHeader) + dib.bits.size());
    DibHeader h = dib.info.header;
    std::memcpy(block.data(), &h, sizeof h);
    std::memcpy(block.data() + sizeof h, dib.bits.data(), dib.bits.size());
    return block;
}

ts::Dib solid(int w, int h, platform::Colour c) {
    ts::Dib dib = ts::makeDib(w, h, 24);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Pixels are stored blue, green, red; at() undoes the same order when it reads a tile
            // back.
            uint8_t* p = dib.rowFromTop(y) + 3 * x;
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
    }
    return dib;
}

// Steps three bytes a pixel, so it can read a tile's colour bitmap but not its one-bit mask.
platform::Colour at(const platform::Bitmap& b, int x, int y) {
    const uint8_t* p = b.rowAt(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

bool same(platform::Colour a, platform::Colour b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The picture rectangle as the tile shows it: the inner grey frame's extent.
struct Tile {
    platform::BitmapHandle mask = nullptr, colour = nullptr;
    // Holds the call's return code: 0 on success, 1 for a size of 0 x 0.
    int32_t status = -1;
    // The block is needed only while the constructor runs. The tile then owns both bitmaps and
    // deletes them in its destructor, so it must not be copied.
    Tile(const std::vector<uint8_t>& block, int cx, int cy) {
        status = GenerateIconBitmaps(block.data(), platform::Size{cx, cy}, &mask, &colour);
    }
    ~Tile() {
        platform::deleteBitmap(mask);
        platform::deleteBitmap(colour);
    }
};

// Checks the frames, the white ground and that the picture fills the rectangle.
void expectLayout(const platform::Bitmap& b, const platform::Rect& r, platform::Colour picture) {
    // The rectangle's right and bottom edges are exclusive. With {5, 16, 66, 54} in a 71 x 71
    // tile, (0,0) and (5,16) must be grey, (6,17) the picture's colour and (5,15) white. A
    // rectangle whose top is not above its bottom has no inside, which leaves the outer frame and
    // white.
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const bool outer = x == 0 || y == 0 || x == b.width - 1 || y == b.height - 1;
            const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            const bool inner =
                inside && (x == r.left || y == r.top || x == r.right - 1 || y == r.bottom - 1);
            const platform::Colour want = outer || inner ? kGrey : inside ? picture : kWhite;
            // A failed ASSERT returns from this helper only, so the calling test goes on to its
            // next case.
            ASSERT_TRUE(same(at(b, x, y), want)) << "at " << x << "," << y;
        }
    }
}

// The picture's longer side spans the tile less five pixels at each end. The shorter side starts
// at off + 5 and ends at off + s: for 71 x 47 that is 11 + 5 = 16 and 11 + 43 = 54. For 100 x 10,
// off is 11 and s is 3, giving 16 and 14, an empty rectangle.
TEST(Icons, PictureRectangleGroundAndFrames) {
    struct Case {
        int w, h, cx, cy;
        platform::Rect rect;
    } cases[] = {
        {61, 61, 71, 71, {5, 5, 66, 66}},   // square
        {71, 47, 71, 71, {5, 16, 66, 54}},  // wider: s = 47 * 66 / 71 = 43, off = 11
        {47, 71, 71, 71, {16, 5, 54, 66}},  // taller
        {200, 50, 71, 40, {5, 14, 66, 25}}, // wide tile: s = 16, off = 9
        {100, 10, 40, 30, {5, 16, 35, 14}}, // s = 3 leaves no room: no picture
    };
    const platform::Colour red{200, 30, 10};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The packed block is a temporary that is gone after this line, so the checks below rely
        // on the bitmaps holding their own pixels.
        Tile t(packed(solid(c.w, c.h, red)), c.cx, c.cy);
        ASSERT_EQ(t.status, 0);
        ASSERT_EQ(t.colour->width, c.cx);
        ASSERT_EQ(t.colour->height, c.cy);
        expectLayout(*t.colour, c.rect, red);
        // Every pixel opaque.
        for (size_t i = 0; i < dibImageBytes(c.cx, c.cy, 1); ++i) {
            ASSERT_EQ(t.mask->bits[i], 0);
        }
    }
}

// Restores the screen depth a test changed.
struct ScreenDepth {
    explicit ScreenDepth(int bits) { platform::setScreenBitsPerPixel(bits); }
    // Goes back to 24 bits, not to the depth found at construction, so these objects should not be
    // nested. As a destructor it also runs when an ASSERT leaves the test early.
    ~ScreenDepth() { platform::setScreenBitsPerPixel(24); }
};

TEST(Icons, NearestNeighbourStepping) {
    // 6 x 4 distinct pixels into a 30 x 30 tile: the rectangle is (5, 9)-(25, 20),
    // 20 x 11; stepping picks these source columns and (stored) rows.
    const int columns[20] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 5};
    // Entries are the rounded-down quotients i * 4 / 11, as the columns are j * 6 / 20: row 3
    // gives 12 / 11 = 1, and column 13 gives 78 / 20 = 3.
    const int rows[11] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3};
    ts::Dib dib = ts::makeDib(6, 4, 24);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            uint8_t* p = dib.bits.data() + y * dib.stride() + 3 * x; // stored row y
            // Blue encodes the source column and green the stored row, so a copied pixel tells
            // where it came from.
            p[0] = static_cast<uint8_t>(10 * x);
            p[1] = static_cast<uint8_t>(10 * y);
            p[2] = 77;
        }
    }
    Tile t(packed(dib), 30, 30);
    ASSERT_EQ(t.status, 0);
    const platform::Rect r{5, 9, 25, 20};
    EXPECT_TRUE(same(at(*t.colour, r.left, r.top), kGrey));
    EXPECT_TRUE(same(at(*t.colour, r.left - 1, r.top), kWhite));
    for (int i = 1; i < 10; ++i) {     // stored row of the copy, frame rows left out
        for (int j = 1; j < 19; ++j) { // column of the copy
            // Stored rows run from the bottom up, so copy row i lies i pixels above the
            // rectangle's last row.
            const platform::Colour c = at(*t.colour, r.left + j, r.bottom - 1 - i);
            ASSERT_EQ(c.blue, 10 * columns[j]) << i << "," << j;
            ASSERT_EQ(c.green, 10 * rows[i]) << i << "," << j;
            ASSERT_EQ(c.red, 77);
        }
    }
}

TEST(Icons, EightBitScreenDithersThePictureToThreeLevels) {
    ScreenDepth depth(8);
    // Blue 254 stays 254 + offset > 128 except where the offset is -126;
    // green 2 reaches 128 only where it is +126; red 100 splits at index 38.
    const platform::Colour shade{100, 2, 254};
    Tile t(packed(solid(61, 61, shade)), 71, 71);
    ASSERT_EQ(t.status, 0);
    // In this row only 40 and 42 exceed 38, so red is 255 in columns 3 and 7 of each group of
    // eight and 0 in the others.
    const uint8_t bayerRow0[8] = {0, 32, 8, 40, 2, 34, 10, 42};
    for (int i = 1; i < 60; ++i) {
        for (int j = 1; j < 60; ++j) {
            // The pattern is counted from the picture's bottom left corner, (5, 65) in the tile,
            // not from the tile's own corner.
            const platform::Colour c = at(*t.colour, 5 + j, 65 - i);
            // A sum of exactly 128 gives the middle level: 254 - 126 for blue here, 2 + 126 for
            // green below. Higher sums give 255 and lower ones 0.
            EXPECT_EQ(c.blue, i % 8 == 0 && j % 8 == 0 ? 128 : 255) << i << "," << j;
            EXPECT_EQ(c.green, i % 8 == 7 && j % 8 == 0 ? 128 : 0) << i << "," << j;
            if (i % 8 == 0) {
                EXPECT_EQ(c.red, bayerRow0[j % 8] > 38 ? 255 : 0) << i << "," << j;
            }
        }
    }
    // The ground and the frames are not dithered.
    EXPECT_TRUE(same(at(*t.colour, 0, 0), kGrey));
    EXPECT_TRUE(same(at(*t.colour, 2, 2), kWhite));
}

TEST(Icons, TileOfAFileOnBothScreens) {
    ts::TempDir dir;
    const std::string photo = dir.file("photo.jpg");
    // The fixed seed makes the random plasma picture repeatable, which the count of levels below
    // depends on.
    ASSERT_EQ(ts::runProcess(
                  {"convert", "-seed", "2", "-size", "900x900", "plasma:", "-quality", "90", photo})
                  .exitCode,
              0);
    const platform::Size size{71, 71};
    for (int bits : {24, 8}) {
        // Made anew in each pass, so the depth is back at 24 before the next one starts.
        ScreenDepth depth(bits);
        platform::IconHandle icon = GetItemIcon(photo.c_str(), &size);
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->isIcon);
        EXPECT_EQ(icon->hotspotX, 0);
        ASSERT_EQ(icon->colour->width, 71);
        ASSERT_EQ(icon->colour->height, 71);
        ASSERT_EQ(icon->mask->bitCount, 1);
        std::set<int> levels;
        for (int y = 6; y < 65; ++y) {
            for (int x = 6; x < 65; ++x) {
                const platform::Colour c = at(*icon->colour, x, y);
                // The braces insert three separate numbers, not one colour: the set gathers
                // channel values from all three channels together.
                levels.insert({c.red, c.green, c.blue});
            }
        }
        if (bits == 8) {
            EXPECT_EQ(levels, (std::set<int>{0, 128, 255}));
        } else {
            EXPECT_GT(levels.size(), 20u);
        }
        EXPECT_TRUE(same(at(*icon->colour, 5, 5), kGrey));
        EXPECT_TRUE(same(at(*icon->colour, 70, 70), kGrey));
        platform::destroyIcon(icon);
    }
}

// Widens five bits to eight by repeating the top three at the bottom, so that the ends of the
// range are kept: 0 stays 0, 31 becomes 248 + 7 = 255 and 16 becomes 132.
uint8_t widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

TEST(Icons, BitmapsOfEveryDepthAreConvertedTo24Bits) {
    // 61 x 61 into a 71 x 71 tile is copied one to one, so each pixel of the
    // picture shows what the conversion made of it.
    constexpr int kSide = 61;
    for (int bitCount : {1, 2, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bitCount);
        DibInfo info{};
        info.header.biSize = 40;
        info.header.biWidth = kSide;
        info.header.biHeight = kSide;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<uint16_t>(bitCount);
        // 4-bit pictures state 12 colours: indices 12 to 15 lie past the palette.
        info.header.biClrUsed = bitCount == 4 ? 12 : 0;
        for (int k = 0; k < 256; ++k) {
            // The first field is k itself, so no two entries are alike and a wrongly read index
            // shows up as a wrong colour.
            info.colors[k] = {static_cast<uint8_t>(k), static_cast<uint8_t>(255 - k),
                              static_cast<uint8_t>(k * 7), 0};
        }
        const size_t stride = dibStride(kSide, bitCount);
        // Must start as zeros, because the packed indices below are ORed into their bytes.
        std::vector<uint8_t> bits(stride * kSide, 0);
        std::vector<platform::Colour> expected(kSide * kSide);
        for (int y = 0; y < kSide; ++y) { // stored row
            uint8_t* row = bits.data() + y * stride;
            for (int x = 0; x < kSide; ++x) {
                const unsigned v = static_cast<unsigned>(x * 37 + y * 101);
                platform::Colour& e = expected[y * kSide + x];
                if (bitCount <= 8) {
                    const unsigned index = v & ((1u << bitCount) - 1);
                    const int bit = x * bitCount;
                    // The leftmost pixel takes the highest bits. At 2 bits, pixel 5 starts at bit
                    // 10: byte 1, shifted by 8 - 2 - 2 = 4. These depths divide 8, so no index
                    // crosses a byte.
                    row[bit / 8] |= static_cast<uint8_t>(index << (8 - bitCount - bit % 8));
                    // Indices past the stated palette leave the expected pixel at the value the
                    // vector gave it, although info.colors has entries there.
                    if (bitCount != 4 || index < 12) {
                        e = {info.colors[index].rgbRed, info.colors[index].rgbGreen,
                             info.colors[index].rgbBlue};
                    }
                } else if (bitCount == 16) {
                    // Five bits a channel with red highest; the sixteenth bit stays clear. The
                    // bytes are stored low one first.
                    const unsigned p = v & 0x7FFF;
                    row[2 * x] = static_cast<uint8_t>(p);
                    row[2 * x + 1] = static_cast<uint8_t>(p >> 8);
                    e = {widen5(p >> 10), widen5((p >> 5) & 31), widen5(p & 31)};
                } else {
                    uint8_t* p = row + x * (bitCount / 8);
                    p[0] = static_cast<uint8_t>(v);
                    p[1] = static_cast<uint8_t>(v >> 3);
                    p[2] = static_cast<uint8_t>(v >> 5);
                    if (bitCount == 32) {
                        // A fourth byte that must not affect the result; the expected colour
                        // leaves it out.
                        p[3] = 0x99;
                    }
                    // Read back from the stored bytes because the values wrap: the largest v,
                    // 8280, gives 8280 >> 5 = 258, stored as 2.
                    e = {p[2], p[1], p[0]};
                }
            }
        }
        const platform::Size size{71, 71};
        platform::IconHandle icon = GetItemIconFromBits(&info.header, bits.data(), &size);
        ASSERT_NE(icon, nullptr);
        // Leaves out the picture's edge pixels, which the inner grey frame covers.
        for (int y = 1; y < kSide - 1; ++y) {
            for (int x = 1; x < kSide - 1; ++x) {
                const platform::Colour c = at(*icon->colour, 5 + x, 65 - y);
                ASSERT_TRUE(same(c, expected[y * kSide + x])) << x << "," << y;
            }
        }
        platform::destroyIcon(icon);
    }
}

TEST(Icons, UnusableInputGivesNoIcon) {
    DibInfo info{};
    info.header = {40, 8, 8, 1, 24, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> bits(dibImageBytes(8, 8, 32), 0);
    const platform::Size size{32, 32};
    // The control case: this header, buffer and size do give an icon, so each refusal below comes
    // from the one thing changed.
    platform::IconHandle fine = GetItemIconFromBits(&info.header, bits.data(), &size);
    EXPECT_NE(fine, nullptr);
    platform::destroyIcon(fine);
    DibInfo odd = info;
    odd.header.biBitCount = 3;
    EXPECT_EQ(GetItemIconFromBits(&odd.header, bits.data(), &size), nullptr);
    DibInfo packedRows = info;
    packedRows.header.biCompression = 1;
    EXPECT_EQ(GetItemIconFromBits(&packedRows.header, bits.data(), &size), nullptr);
    DibInfo empty = info;
    empty.header.biWidth = 0;
    EXPECT_EQ(GetItemIconFromBits(&empty.header, bits.data(), &size), nullptr);
    EXPECT_EQ(GetItemIconFromBits(nullptr, bits.data(), &size), nullptr);
    EXPECT_EQ(GetItemIconFromBits(&info.header, bits.data(), nullptr), nullptr);
    const platform::Size none{0, 71};
    EXPECT_EQ(GetItemIconFromBits(&info.header, bits.data(), &none), nullptr);

    // Tiles too small for a picture show only the frames; the outputs are
    // null on failure.
    const std::vector<uint8_t> block = packed(solid(10, 10, {1, 2, 3}));
    // Even at side 10 the five-pixel margins meet and leave no picture. At side 1 the only pixel
    // belongs to the outer frame.
    for (int side : {1, 4, 6, 10}) {
        Tile t(block, side, side);
        ASSERT_EQ(t.status, 0) << side;
        EXPECT_TRUE(same(at(*t.colour, 0, 0), kGrey));
    }
    // A non-null marker that is never dereferenced. Starting from null, the checks below could not
    // tell cleared outputs from untouched ones.
    platform::BitmapHandle mask = reinterpret_cast<platform::BitmapHandle>(1);
    platform::BitmapHandle colour = mask;
    EXPECT_EQ(GenerateIconBitmaps(block.data(), platform::Size{0, 0}, &mask, &colour), 1);
    EXPECT_EQ(mask, nullptr);
    EXPECT_EQ(colour, nullptr);
    EXPECT_EQ(GenerateIcon(nullptr, platform::Size{8, 8}), nullptr);
}

} // namespace
