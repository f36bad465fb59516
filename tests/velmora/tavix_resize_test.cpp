// Tavix's ResizeImage: the keep-aspect rule, the result header, palette
// sources, refusals, and the same bytes as the editor's build of the engine.
#include <gtest/gtest.h>

#include <cstring>

#include "tavix/tavix.h"
#include "test_support.h"
#include "velmora/doc/editor_bits.h"
#include "velmora/ops/rotate.h"
#include "velmora/ops/transform.h"

namespace {

using testing_support::Dib;
using testing_support::makePattern;

// The header starts zeroed, so a call that writes nothing leaves biSize at 0, which the refusal
// test relies on.
struct Resized {
    DibInfo header{};
    std::vector<uint8_t> bits;
    bool ok = false;
};

// ResizeImage writes into memory the caller provides, so this sizes the buffer for the requested
// width and height plus 1024 spare bytes. The 0xCD fill makes stray writes visible. Pass room when
// the size is zero or negative and the product would be no usable length.
Resized Resize(const Dib& source, int w, int h, bool keep, size_t room = 0) {
    Resized r;
    r.bits.assign(room ? room : dibStride24(w) * h + 1024, 0xCD);
    const int32_t size[2] = {w, h};
    r.ok = ResizeImage(&source.info.header, source.bits.data(), &r.header.header, r.bits.data(),
                       size, keep);
    return r;
}

TEST(TavixResize, KeepAspectFillsOneSideAndRoundsTheOtherUp) {
    Dib source = makePattern(640, 480);
    source.info.header.biSizeImage = 640 * 3 * 480;
    source.info.header.biXPelsPerMeter = 2835;
    // With keep set, the height follows the width here: 100 wide gives 480 * 100 / 640 = 75, far
    // below the 1000 allowed. Without it, the requested size is taken as it is.
    const struct {
        int w, h;
        bool keep;
        int wantW, wantH;
    } cases[] = {
        {400, 400, true, 400, 300},    {400, 400, false, 400, 400},
        {400, 300, true, 400, 300},    {100, 1000, true, 100, 75},
        {1280, 1000, true, 1280, 960}, {7, 7, true, 7, 6}, // 480 × 7 / 640 = 5.25 is rounded up
    };
    for (const auto& c : cases) {
        const Resized r = Resize(source, c.w, c.h, c.keep);
        ASSERT_TRUE(r.ok);
        const DibHeader& h = r.header.header;
        EXPECT_EQ(h.biWidth, c.wantW) << c.w << " x " << c.h << " keep " << c.keep;
        EXPECT_EQ(h.biHeight, c.wantH) << c.w << " x " << c.h << " keep " << c.keep;
        EXPECT_EQ(h.biBitCount, 24);
        // The size counts pixel bytes without row padding: 7 by 6 gives 126, although the stored
        // rows take 24 * 6 = 144.
        EXPECT_EQ(h.biSizeImage, uint32_t(c.wantW) * 3 * c.wantH);
        EXPECT_EQ(h.biXPelsPerMeter, 2835); // the rest is the source's
        // Nothing beyond the result's rows was written.
        EXPECT_EQ(r.bits[dibStride24(c.wantW) * c.wantH], 0xCD);
    }
}

TEST(TavixResize, HalvingASolidPictureKeepsItsEdgesSolid) {
    // The factor 320 / 641 is just under a half, so source and result pixels do not line up. White
    // drawn in from beyond the picture would raise the edge bytes above 10, 120 and 230.
    Dib source = makePattern(641, 481);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            uint8_t* p = source.bits.data() + y * source.stride() + x * 3;
            p[0] = 10, p[1] = 120, p[2] = 230;
        }
    }
    const Resized r = Resize(source, 320, 240, false);
    ASSERT_TRUE(r.ok);
    const size_t stride = dibStride24(320);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t* p = r.bits.data() + y * stride + x * 3;
            ASSERT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{10, 120, 230}))
                << x << ", " << y;
        }
    }
}

TEST(TavixResize, SameBytesAsTheEditorsEngine) {
    const Dib source = makePattern(1000, 800);
    // The sizes cover a half, four fifths, an enlargement and a strong uneven reduction. Keep
    // stays off because 1500 by 1100 and 123 by 45 do not have the source's 5 to 4 shape and would
    // be altered.
    for (auto [w, h] : {std::pair{500, 400}, {800, 640}, {1500, 1100}, {123, 45}}) {
        const Resized r = Resize(source, w, h, false);
        ASSERT_TRUE(r.ok);
        DibHeader* header = nullptr;
        DibBits* bits = nullptr;
        ASSERT_TRUE(velmora::TransformImage(&source.info.header, source.bits.data(), &header, &bits,
                                            velmora::ResizeTransform(1000, 800, w, h)));
        const size_t bytes = dibStride24(w) * h;
        // EXPECT lets the loop go on after a mismatch, so the buffer TransformImage made is still
        // released below. The compared length includes row padding.
        EXPECT_EQ(std::memcmp(bits, r.bits.data(), bytes), 0) << w << " x " << h;
        velmora::FreeEditorBits(bits);
    }
}

TEST(TavixResize, FourBitPaletteSourceComesBackAs24Bits) {
    const int w = 6, h = 4;
    DibInfo info{};
    // Four bits per pixel with two colours in use. Palette entries are stored blue, green, red, so
    // the 255 in third place is red.
    info.header = {40, w, h, 1, 4, kBiRgb, 0, 0, 0, 2, 0};
    info.colors[0] = {0, 0, 255, 0};                      // red
    info.colors[1] = {255, 0, 0, 0};                      // blue
    // The high half of each byte is the left pixel, so 0x01 means colour 0, then colour 1. Six
    // pixels need 3 bytes, padded to 4.
    std::vector<uint8_t> bits(dibStride(w, 4) * h, 0x01); // pixels 0, 1, 0, 1, …
    Dib source;
    source.info = info;
    source.bits = bits;
    const Resized r = Resize(source, 12, 8, false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.header.header.biBitCount, 24);
    EXPECT_EQ(r.header.header.biClrUsed, 0u);
    EXPECT_EQ(r.header.header.biWidth, 12);
    // The first result pixel lies within the first (red) source pixel.
    EXPECT_EQ(r.bits[0], 0);
    // Bytes are stored blue, green, red: blue 0 and red 255 mean the palette colour was looked up,
    // not the index copied.
    EXPECT_EQ(r.bits[2], 255);
}

TEST(TavixResize, RefusalsLeaveHeaderAndBufferUntouched) {
    const Dib source = makePattern(64, 48);
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-20, 20}}) {
        // A fixed 4096 bytes is requested because a width of -20 gives no usable buffer length.
        Resized r = Resize(source, w, h, false, 4096);
        r.header.header.biWidth = 12345;
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.header.header.biSize, 0u);
        EXPECT_EQ(r.bits[0], 0xCD);
    }
    Dib odd = makePattern(8, 8);
    // Seven is not a bit depth a DIB can have, so the call must fail even though the sizes are
    // valid.
    odd.info.header.biBitCount = 7;
    EXPECT_FALSE(Resize(odd, 4, 4, false).ok);
    const int32_t size[2] = {4, 4};
    DibHeader out{};
    // A 4 by 4 result needs 12 * 4 = 48 bytes, so the buffer is large enough and the null pointer
    // is the only reason to refuse.
    uint8_t buffer[64];
    EXPECT_FALSE(ResizeImage(nullptr, source.bits.data(), &out, buffer, size, false));
    EXPECT_FALSE(
        ResizeImage(&source.info.header, source.bits.data(), &out, buffer, nullptr, false));
}

} // namespace
