/*
 * Pins down the arithmetic of bitmap layouts: bytes in a row with and without padding, bytes in a
 * whole image, and where the palette starts and how long it is.
 */
#include "platform/dib.h"

#include <gtest/gtest.h>

TEST(Dib, StrideIsPaddedToFourBytes) {
    struct Case {
        int width, bits;
        size_t row, stride;
    };
    // 9 pixels of 1 bit fill 2 bytes, padded to 4; a width of 0 gives 0 for both.
    const Case cases[] = {
        {1, 24, 3, 4},   {3, 24, 9, 12}, {4, 24, 12, 12},
        {5, 8, 5, 8},    {9, 1, 2, 4},   {3, 4, 2, 4},
        {3, 32, 12, 12}, {0, 24, 0, 0},  {70000, 24, 210000, 210000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dibRowBytes(c.width, c.bits), c.row) << c.width << "x" << c.bits;
        EXPECT_EQ(dibStride(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
    }
    EXPECT_EQ(dibImageBytes(3, 5, 24), 60u);
    EXPECT_EQ(dibImageBytes(3, -5, 24), 0u);
}

TEST(Dib, PaletteFollowsTheHeader) {
    DibInfo info{};
    auto* bytes = reinterpret_cast<unsigned char*>(&info);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(dibColors(&info.header)), bytes + 40);
}

TEST(Dib, PaletteEntriesDefaultToTheFullTableForPaletteImages) {
    const struct {
        uint16_t bits;
        uint32_t stated;
        uint32_t entries;
    } kCases[] = {{8, 0, 256}, {8, 16, 16}, {4, 0, 16}, {1, 0, 2},
                  {24, 0, 0},  {32, 0, 0},  {24, 5, 5}};
    // A stated count wins, even at 24 bits; with 0 stated, 4 bits give 16 entries and 24 bits
    // none.
    for (const auto& c : kCases) {
        DibHeader h{};
        h.biBitCount = c.bits;
        h.biClrUsed = c.stated;
        EXPECT_EQ(dibPaletteEntries(h), c.entries) << c.bits << " bits, " << c.stated << " stated";
    }
}
