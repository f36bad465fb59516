// Sharpening and blurring: the kernel, the blend, the slider rule, and the
// threaded table path against a plain transcription.
#include <gtest/gtest.h>

#include <random>

#include "test_support.h"
#include "velmora/doc/editor_bits.h"
#include "velmora/ops/sharpen.h"

namespace velmora {
namespace {

using testing_support::Dib;

// Owns a buffer that BlendSharp creates when it is handed a null pointer. A pointer that is
// already set makes it write into that memory instead, as the rectangle test does.
struct Buffer {
    DibBits* bits = nullptr;
    ~Buffer() { FreeEditorBits(bits); }
};

Dib Flat(int w, int h, uint8_t value) {
    Dib d = testing_support::makeDib(w, h, 24);
    for (int y = 0; y < h; ++y) {
        // Only the w * 3 pixel bytes of a row are filled; at width 5 that is 15 of 16, leaving the
        // padding as makeDib made it.
        std::fill_n(d.bits.data() + y * d.stride(), w * 3, value);
    }
    return d;
}

// Here y counts stored rows, with no flip, and c picks one of the three bytes of a pixel. The
// overload below works out the stride from w, so w must be the buffer's real width.
uint8_t& At(Dib& d, int x, int y, int c = 0) { return d.bits[y * d.stride() + x * 3 + c]; }
uint8_t At(const DibBits* bits, int w, int x, int y, int c = 0) {
    return bits[y * dibStride24(w) + x * 3 + c];
}

TEST(Sharpen, SingleBrightPixelAtHalfAmount) {
    Dib d = Flat(5, 5, 100);
    for (int c = 0; c < 3; ++c) {
        At(d, 2, 2, c) = 200;
    }
    // ComputeSharp has to run first, as it fills the sharp copy that BlendSharp mixes with the
    // original. The amount matters only to the blend, so it may change without computing again.
    SharpenProcessor p;
    ASSERT_TRUE(p.ComputeSharp(5, 5, d.bits.data()));
    EXPECT_EQ(At(p.sharp.data(), 5, 2, 2), 255); // 5 × 200 − 400 = 600, clamped
    EXPECT_EQ(At(p.sharp.data(), 5, 1, 2), 0);   // 5 × 100 − 200 − 300
    p.amount = 50;
    Buffer out;
    ASSERT_TRUE(p.BlendSharp(5, 5, d.bits.data(), &out.bits));
    for (int c = 0; c < 3; ++c) {
        // Half way from 200 to the clamped 255 is 227.5, truncated to 227. Blending with the
        // unclamped 600 would give 255 instead.
        EXPECT_EQ(At(out.bits, 5, 2, 2, c), 227);
        for (auto [x, y] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}}) {
            EXPECT_EQ(At(out.bits, 5, x, y, c), 50);
        }
        // Diagonal neighbours are not in the kernel, so this pixel sees only 100s: 5 * 100 - 400 =
        // 100.
        EXPECT_EQ(At(out.bits, 5, 1, 1, c), 100);
        EXPECT_EQ(At(out.bits, 5, 0, 2, c), 100); // the border never changes
    }
}

TEST(Sharpen, AmountsZeroAndHundredAndFlatRegions) {
    const Dib d = testing_support::makePattern(23, 17, 7);
    SharpenProcessor p;
    ASSERT_TRUE(p.ComputeSharp(23, 17, d.bits.data()));
    for (int amount : {0, 100}) {
        p.amount = amount;
        Buffer out;
        ASSERT_TRUE(p.BlendSharp(23, 17, d.bits.data(), &out.bits));
        const std::vector<uint8_t> got(out.bits, out.bits + d.bits.size());
        // The comparison covers whole rows, padding included: 23 pixels take 69 bytes of a 72-byte
        // stride.
        EXPECT_EQ(got, amount == 0 ? d.bits : p.sharp) << amount;
    }
    const Dib flat = Flat(9, 6, 77);
    ASSERT_TRUE(p.ComputeSharp(9, 6, flat.bits.data()));
    // On a flat area the kernel returns its input, 5 * 77 - 4 * 77 = 77, so there is no difference
    // for any amount to scale, negative ones included.
    for (int amount : {-40, -10, 30, 100}) {
        p.amount = amount;
        Buffer out;
        ASSERT_TRUE(p.BlendSharp(9, 6, flat.bits.data(), &out.bits));
        EXPECT_EQ(std::vector<uint8_t>(out.bits, out.bits + flat.bits.size()), flat.bits);
    }
}

TEST(Sharpen, RectangleWritesOnlyItsPartAndReportsRows) {
    const Dib d = testing_support::makePattern(20, 12, 3);
    SharpenProcessor p;
    ASSERT_TRUE(p.ComputeSharp(20, 12, d.bits.data()));
    p.amount = 60;
    Buffer whole, part;
    ASSERT_TRUE(p.BlendSharp(20, 12, d.bits.data(), &whole.bits));
    // The target starts as a copy of the source, so a pixel written outside the rectangle would
    // show up as a difference.
    std::vector<uint8_t> display(d.bits.begin(), d.bits.end());
    DibBits* target = display.data();
    const SharpenRect rect{4, 2, 9, 7};
    std::vector<int> rows;
    ASSERT_TRUE(p.BlendSharp(20, 12, d.bits.data(), &target, &rect, [&](int r) {
        rows.push_back(r);
        return 0;
    }));
    // Progress counts the rectangle's rows, not the image's: rows 2 to 6 make five steps of 20
    // percent, as the bottom edge 7 is exclusive.
    EXPECT_EQ(rows, (std::vector<int>{0, 20, 40, 60, 80}));
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 4 && x < 9 && y >= 2 && y < 7;
            for (int c = 0; c < 3; ++c) {
                // Inside, the bytes must equal the whole-image blend at the same x and y, so the
                // rectangle selects pixels without shifting them.
                EXPECT_EQ(At(display.data(), 20, x, y, c),
                          inside ? At(whole.bits, 20, x, y, c) : At(d.bits.data(), 20, x, y, c));
            }
        }
    }
    // Blending needs the sharpened copy of an image of this size.
    SharpenProcessor fresh;
    EXPECT_FALSE(fresh.BlendSharp(20, 12, d.bits.data(), &part.bits));
}

TEST(Sharpen, ThreadsAndTableGiveThePlainBytes) {
    // Large enough for the table and several threads.
    const int w = 301, h = 257;
    const Dib d = testing_support::makePattern(w, h, 11);
    SharpenProcessor p;
    ASSERT_TRUE(p.ComputeSharp(w, h, d.bits.data()));
    const size_t stride = d.stride();
    // Starting from a copy of the source leaves the one-pixel border unsharpened, since the loops
    // skip it.
    std::vector<uint8_t> plainSharp(d.bits);
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            for (int c = 0; c < 3; ++c) {
                const size_t i = y * stride + x * 3 + c;
                // Steps of 3 bytes reach the same channel in the pixels beside, steps of stride
                // the rows below and above. The sum can run from -1020 to 1275, so it needs an int
                // and a clamp before narrowing.
                const int l = 5 * d.bits[i] - d.bits[i - 3] - d.bits[i + 3] - d.bits[i - stride] -
                              d.bits[i + stride];
                plainSharp[i] = static_cast<uint8_t>(std::clamp(l, 0, 255));
            }
        }
    }
    ASSERT_EQ(p.sharp, plainSharp);
    for (int amount : {-40, -7, 13, 50, 99}) {
        p.amount = amount;
        const float k = static_cast<float>(amount) / 100.0f;
        // The zeros stay in the padding, one byte per row here (903 of 904), so the blend must
        // write zero there too.
        std::vector<uint8_t> plain(d.bits.size(), 0);
        for (int y = 0; y < h; ++y) {
            for (int j = 0; j < w * 3; ++j) {
                const size_t i = y * stride + j;
                // A negative amount moves away from the sharp value: 100 with sharp 200 at -40
                // becomes 60. The float arithmetic and final truncation are part of the expected
                // result, so doubles or rounding could change bytes.
                const float v = d.bits[i] + (p.sharp[i] - d.bits[i]) * k;
                plain[i] = v >= 255 ? 255 : (v <= 0 ? 0 : static_cast<uint8_t>(v));
            }
        }
        // 257 rows cannot be shared evenly by 4 threads, so uneven parts are covered as well.
        for (int threads : {1, 4}) {
            Buffer out;
            ASSERT_TRUE(p.BlendSharp(w, h, d.bits.data(), &out.bits, nullptr, {}, threads));
            EXPECT_EQ(std::vector<uint8_t>(out.bits, out.bits + plain.size()), plain)
                << amount << " on " << threads;
        }
    }
}

TEST(Sharpen, SliderAndLabel) {
    // Below 100 the amount is (position - 100) * 0.4 cut toward zero, so 75 gives -10 and 99 gives
    // -0.4, hence 0. From 100 up it is position - 100.
    const std::pair<int, int> cases[] = {{0, -40}, {75, -10}, {99, 0},
                                         {100, 0}, {150, 50}, {200, 100}};
    for (auto [position, amount] : cases) {
        EXPECT_EQ(SharpenAmountFromSlider(position), amount) << position;
    }
    EXPECT_EQ(SharpenAmountLabel(-40), "Amount -40%");
}

} // namespace
} // namespace velmora
