// Colour enhancement: the lookup table and its exponent, the table-driven
// loop against a plain per-pixel transcription, automatic levels, and the
// dialog's state machine driving a work image that the document commits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <vector>

#include <unistd.h>

#include "tavix/tavix.h"
#include "velmora/doc/editor_bits.h"
#include "velmora/doc/string_table.h"
#include "velmora/doc/velmora_doc.h"
#include "velmora/ops/auto_levels.h"
#include "velmora/ops/color_enhance_state.h"
#include "velmora/ops/color_processor.h"

using namespace velmora;

namespace {

// Padded 24-bit rows filled by fill(x, y, channel).
template <typename F>
std::vector<uint8_t> makeImage(int w, int h, F fill) {
    // Padding starts as zero, and fill is called row by row, then by pixel and channel. That order
    // is part of the result when fill has state, as the generator in randomImage does. The channel
    // is the byte's offset in the pixel, with blue at 0 and red at 2.
    std::vector<uint8_t> bits(dibStride24(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                bits[y * dibStride24(w) + 3 * x + c] = static_cast<uint8_t>(fill(x, y, c));
            }
        }
    }
    return bits;
}

std::vector<uint8_t> randomImage(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    return makeImage(w, h, [&](int, int, int) { return rng() & 0xFF; });
}

uint8_t at(const std::vector<uint8_t>& bits, int w, int x, int y, int c) {
    return bits[y * dibStride24(w) + 3 * x + c];
}

// The adjustment of one byte written out from its definition, without a table.
uint8_t plainAdjust(int v, int brightness, int contrast, int gamma) {
    // The offset keeps the middle value 128 in place when only the contrast changes. Contrast 50
    // gives gain 1.4 and offset 128 - 179.2 = -51.2, so with gamma 0 a byte of 200 becomes 280 -
    // 51.2 = 228.8, stored as 228.
    const double gain = contrast * 0.8 * 0.01 + 1;
    const double offset = (brightness + 128) - gain * 128;
    double x = gain * (v / 255.0) + offset / 255.0;
    // Clamped before the power as well as after it, because pow of a negative number with a
    // fractional exponent is not a number.
    x = x < 0 ? 0 : x > 1 ? 1 : x;
    // The exponent comes from the class under test, so the comparison built on this function does
    // not check it; the table of gammas in the next test does.
    double y = std::pow(x, ColorProcessor::GammaExponent(gamma));
    y = y < 0 ? 0 : y > 1 ? 1 : y;
    // The cast cuts the fraction off and does not round, so the tests expect 214 where the value
    // is 214.6.
    return static_cast<uint8_t>(255 * y);
}

TEST(ColorProcessor, ExponentAndLinearPartFollowTheSliders) {
    // The middle rows fit 2 / (1 + n / 100) - 1, with n being 0.6 * gamma cut to a whole number.
    // Gamma 1 gives n = 0 and so 1.0, 100 gives 2 / 1.6 - 1 = 0.25, and 166 gives n = 99. At 167
    // and -167 n would reach 100 either way, for an exponent of zero or a division by zero, so
    // limit values are expected there.
    struct {
        int gamma;
        double exponent;
    } gammas[] = {{0, 1.0},
                  {1, 1.0},
                  {-100, 4.0},
                  {100, 0.25},
                  {167, 1e-7},
                  {166, 2 / 1.99 - 1},
                  {-167, 2 / (1 - 0.9999999) - 1}};
    for (const auto& g : gammas) {
        EXPECT_DOUBLE_EQ(ColorProcessor::GammaExponent(g.gamma), g.exponent) << g.gamma;
    }
    ColorProcessor p;
    p.SetParams(0, -100, 0);
    EXPECT_DOUBLE_EQ(p.gain, 0.2);
    p.SetParams(0, 100, 0);
    EXPECT_DOUBLE_EQ(p.gain, 1.8);
    // Brightness adds before clamping: 155..255 all reach 255.
    p.SetParams(100, 0, 0);
    p.BuildTable();
    EXPECT_EQ(p.table[0], 100);
    EXPECT_EQ(p.table[154], 254);
    for (int i = 155; i < 256; ++i) {
        ASSERT_EQ(p.table[i], 255) << i;
    }
    // Worked out for 128: (128 / 255) to the power 4 times 255 is 16.2, and to the power 0.25 it
    // is 214.6. Both are cut, not rounded.
    struct {
        int gamma, in, out;
    } points[] = {{-100, 128, 16}, {100, 128, 214}, {0, 128, 128}};
    for (const auto& c : points) {
        p.SetParams(0, 0, c.gamma);
        p.BuildTable();
        EXPECT_EQ(p.table[c.in], c.out) << "gamma " << c.gamma;
    }
}

TEST(ColorProcessor, ZeroParametersReproduceTheImageExactly) {
    // Every byte value, in a width whose rows are padded.
    const int w = 86, h = 3;
    // Row y starts 2 * y further on in the cycle of 256, so the three rows fill each other's gaps
    // and each single channel meets all 256 values in its 258 pixels.
    const std::vector<uint8_t> src =
        makeImage(w, h, [](int x, int y, int c) { return (x * 3 + c + y * 258) & 0xFF; });
    for (int channel = 0; channel <= kChannelAll; ++channel) {
        std::vector<uint8_t> dst = src;
        ColorProcessor p;
        // Since the result is cut and not rounded, a table entry that came out a hair below its
        // integer would lose a whole level, and this comparison would show it.
        p.Apply(channel, w, h, 0, 0, 0, dst.data(), src.data());
        EXPECT_EQ(dst, src) << channel;
    }
}

TEST(ColorProcessor, TableLoopMatchesThePlainTranscription) {
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        // The last rounds are large enough to be shared among threads in
        // bands of rows.
        const bool large = round >= 36;
        // Large rounds are 600 to 649 by 130 to 329 pixels. Small ones start at a single pixel and
        // run through the different amounts of row padding.
        const int w = large ? 600 + static_cast<int>(rng() % 50) : 1 + static_cast<int>(rng() % 37);
        const int h = large ? 130 + static_cast<int>(rng() % 200) : 1 + static_cast<int>(rng() % 9);
        const int channel = static_cast<int>(rng() % 4);
        // Brightness and contrast run from -130 to 130 and gamma from -200 to 200, beyond the
        // sliders' ends at 100, so that the clamping and the limits of the exponent are reached
        // too.
        const int b = static_cast<int>(rng() % 261) - 130;
        const int c = static_cast<int>(rng() % 261) - 130;
        const int g = static_cast<int>(rng() % 401) - 200;
        const std::vector<uint8_t> src = randomImage(w, h, rng());
        const bool inPlace = round % 2 == 1;
        // When not in place, the target starts with unrelated bytes. A channel that is not
        // selected must keep those and not receive the source's.
        std::vector<uint8_t> dst = inPlace ? src : randomImage(w, h, rng());
        const std::vector<uint8_t> dstBefore = dst;
        ColorProcessor p;
        p.Apply(channel, w, h, b, c, g, dst.data(), inPlace ? dst.data() : src.data());
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                for (int k = 0; k < 3; ++k) {
                    const bool changed = channel == kChannelAll || channel == k;
                    // The expected value is taken from src even in place, since dst has already
                    // been overwritten by then.
                    const uint8_t expected = changed ? plainAdjust(at(src, w, x, y, k), b, c, g)
                                                     : at(dstBefore, w, x, y, k);
                    ASSERT_EQ(at(dst, w, x, y, k), expected)
                        << "round " << round << " at " << x << "," << y << " channel " << k;
                }
            }
            // Row padding is never written.
            for (size_t k = w * 3; k < dibStride24(w); ++k) {
                ASSERT_EQ(dst[y * dibStride24(w) + k], dstBefore[y * dibStride24(w) + k]);
            }
        }
    }
}

TEST(AutoLevels, StretchesTheUsedRangeAndIgnoresRareValues) {
    // Red spans 50..200; green is uniform; blue is all 255.
    const int w = 151, h = 2;
    std::vector<uint8_t> img = makeImage(w, h, [](int x, int, int c) {
        return c == kChannelRed ? 50 + x : c == kChannelGreen ? 90 : 255;
    });
    const std::vector<uint8_t> before = img;
    // The range 50 to 200 is stretched by 255 / 150 = 1.7. As slider values that is a contrast of
    // 0.7 / 0.008 = 87.5 and, from an offset of -50 * 1.7 = -85, a brightness of -85 - 128 + 1.7 *
    // 128 = 4.6.
    const AutoLevelsResult red = AutoLevels(kChannelRed, w, h, img.data());
    EXPECT_EQ(red.lo, 50);
    EXPECT_EQ(red.hi, 200);
    EXPECT_NEAR(red.brightness, 4.6, 1e-4);
    EXPECT_NEAR(red.contrast, 87.5, 1e-4);
    EXPECT_EQ(static_cast<int>(red.brightness), 4);
    EXPECT_EQ(static_cast<int>(red.contrast), 87);
    EXPECT_EQ(at(img, w, 0, 0, kChannelRed), 0);
    EXPECT_EQ(at(img, w, w - 1, 0, kChannelRed), 255);

    for (int channel : {kChannelGreen, kChannelBlue}) {
        // A channel with a single value has no range to stretch, so it must come back with gain 1
        // and zero sliders, and its pixels must stay as they were.
        const AutoLevelsResult r = AutoLevels(channel, w, h, img.data());
        EXPECT_EQ(r.gain, 1.0f);
        EXPECT_EQ(r.brightness, 0.0f);
        EXPECT_EQ(r.contrast, 0.0f);
    }
    for (int x = 0; x < w; ++x) {
        ASSERT_EQ(at(img, w, x, 1, kChannelGreen), 90);
        ASSERT_EQ(at(img, w, x, 1, kChannelBlue), 255);
    }

    // One pixel in 10000 (0.01 %) does not widen the range.
    std::vector<uint8_t> rare = makeImage(
        100, 100, [](int x, int y, int) { return x == 0 && y == 0 ? 3 : 100 + (x % 50); });
    // The value 3 fills one pixel, while the values 100 to 149 fill about 200 each, so the low end
    // is found at 100.
    const AutoLevelsResult r = AutoLevels(kChannelBlue, 100, 100, rare.data());
    EXPECT_EQ(r.lo, 100);
    EXPECT_EQ(r.hi, 149);
}

// The dialog's poster as a queue, handed back in order like posted messages.
struct Dialog {
    // The state gets a pointer into source and a callback holding this, so a Dialog has to stay
    // where it was built and must not be copied or moved.
    explicit Dialog(const std::vector<uint8_t>& src, int w, int h)
        : source(src), width(w), height(h), state(w, h, source.data(), [this](int t, int pos) {
              queue.push_back({t, pos});
          }) {}
    void pump() {
        while (!queue.empty()) {
            const auto [t, pos] = queue.front();
            // The message is copied out and removed before it is handled, so anything the handler
            // posts joins the end of the queue and is delivered in the same pump.
            queue.pop_front();
            state.OnColorParam(t, pos);
        }
    }
    void move(int t, int pos) {
        // A thumb code moves to pos whatever the current position is. The scroll only posts the
        // change, and pump then delivers it to OnColorParam.
        state.OnSliderScroll(t, ScrollCode::ThumbTrack, state.sliderPosition(t), pos);
        pump();
    }
    std::vector<uint8_t> work() const { return {state.work(), state.work() + state.bitsSize()}; }
    // Builds the expected image from the source with one pass for each channel. An Apply changes
    // only its own channel, so the order of the passes does not matter. A state that adjusted its
    // previous result again, and did not start from the source, would lose precision and differ
    // from this.
    std::vector<uint8_t> expected(int b[3], int c[3], int g[3]) const {
        std::vector<uint8_t> e = source;
        for (int k = 0; k < 3; ++k) {
            ColorProcessor p;
            p.Apply(k, width, height, b[k], c[k], g[k], e.data(), e.data());
        }
        return e;
    }

    // Members are built in this order, and state needs both source.data() and a queue its callback
    // can push to, so it has to stay last. It is then also destroyed first, while the source still
    // exists.
    std::vector<uint8_t> source;
    int width, height;
    std::deque<std::pair<int, int>> queue;
    ColorEnhanceState state;
};

TEST(ColorEnhanceState, ChannelMovesFollowTheMeanAndAllMovesAddToEachChannel) {
    const int w = 9, h = 4;
    Dialog d(randomImage(w, h, 5), w, h);
    EXPECT_EQ(d.state.channel(), kChannelAll);
    EXPECT_EQ(d.work(), d.source);

    d.state.OnChannel(kChannelRed);
    d.move(kParamBrightness, 30);
    EXPECT_FLOAT_EQ(d.state.param(kChannelRed, kParamBrightness), 30);
    // All shows the mean of the three channels: (0 + 0 + 30) / 3 = 10.
    EXPECT_FLOAT_EQ(d.state.param(kChannelAll, kParamBrightness), 10);
    EXPECT_EQ(d.state.labelText(kParamBrightness), "Brightness: 30");
    {
        int b[3] = {0, 0, 30}, c[3] = {}, g[3] = {};
        EXPECT_EQ(d.work(), d.expected(b, c, g));
    }

    // All at 10 moved to 20: every channel gains 10.
    d.state.OnChannel(kChannelAll);
    EXPECT_EQ(d.state.sliderPosition(kParamBrightness), 10);
    d.move(kParamBrightness, 20);
    // Moving All adds the difference and does not set the value: red goes from 30 to 40, while
    // blue goes from 0 to 10.
    EXPECT_FLOAT_EQ(d.state.param(kChannelRed, kParamBrightness), 40);
    EXPECT_FLOAT_EQ(d.state.param(kChannelBlue, kParamBrightness), 10);
    d.move(kParamGamma, -50);
    {
        int b[3] = {10, 10, 40}, c[3] = {}, g[3] = {-50, -50, -50};
        EXPECT_EQ(d.work(), d.expected(b, c, g));
    }
    EXPECT_EQ(d.state.labelText(kParamGamma), "Gamma correction: -50");

    // Reset under All zeroes the parameter in every channel.
    d.state.OnReset(kParamBrightness);
    // The slider already stands at 0 before the queue is pumped. The channel values are checked
    // only after the message has been delivered.
    EXPECT_EQ(d.state.sliderPosition(kParamBrightness), 0);
    d.pump();
    for (int k = 0; k <= kChannelAll; ++k) {
        EXPECT_FLOAT_EQ(d.state.param(k, kParamBrightness), 0) << k;
    }
    {
        int b[3] = {}, c[3] = {}, g[3] = {-50, -50, -50};
        EXPECT_EQ(d.work(), d.expected(b, c, g));
    }

    // Reset of one channel takes its third back out of All.
    d.state.OnChannel(kChannelGreen);
    d.move(kParamContrast, 60);
    EXPECT_FLOAT_EQ(d.state.param(kChannelAll, kParamContrast), 20);
    d.state.OnReset(kParamContrast);
    d.pump();
    EXPECT_FLOAT_EQ(d.state.param(kChannelAll, kParamContrast), 0);
    EXPECT_FLOAT_EQ(d.state.param(kChannelGreen, kParamContrast), 0);
}

TEST(ColorEnhanceState, SliderNotificationsMoveByTheirCode) {
    const int w = 2, h = 2;
    Dialog d(randomImage(w, h, 1), w, h);
    // A line code moves by one and stops at -100 and 100, page codes leave the position alone,
    // thumb codes take the thumb value, and Left and Right go to the ends. The step starts from
    // the current position passed in, not from the one the state holds: LineLeft with 5 gives 4 on
    // a fresh state.
    struct {
        ScrollCode code;
        int current, thumb, expected;
    } cases[] = {
        {ScrollCode::LineLeft, 5, 0, 4},        {ScrollCode::LineLeft, -100, 0, -100},
        {ScrollCode::LineRight, 5, 0, 6},       {ScrollCode::LineRight, 100, 0, 100},
        {ScrollCode::PageLeft, 15, 0, 15},      {ScrollCode::PageRight, -5, 0, -5},
        {ScrollCode::ThumbPosition, 0, 42, 42}, {ScrollCode::ThumbTrack, 0, -7, -7},
        {ScrollCode::Left, 30, 0, -100},        {ScrollCode::Right, 30, 0, 100},
    };
    for (const auto& c : cases) {
        d.state.OnSliderScroll(kParamContrast, c.code, c.current, c.thumb);
        // One message is expected even where the position does not move, as with the page codes or
        // a line code at the end.
        ASSERT_EQ(d.queue.size(), 1u);
        EXPECT_EQ(d.queue.back(), std::make_pair(kParamContrast, c.expected));
        EXPECT_EQ(d.state.sliderPosition(kParamContrast), c.expected);
        d.pump();
    }
    d.state.OnSliderScroll(kParamContrast, ScrollCode::EndScroll, 3);
    EXPECT_TRUE(d.queue.empty());
}

TEST(ColorEnhanceState, AutoLevelsAppliedAndUndone) {
    // All three channels span 50..200.
    const int w = 151, h = 2;
    // Over the 151 columns each channel takes each value from 50 to 200 once in a row. The shift
    // of 37 keeps the channels different within a pixel, so mixing them up would show.
    Dialog d(makeImage(w, h, [](int x, int, int c) { return 50 + (x + 37 * c) % 151; }), w, h);
    EXPECT_EQ(d.state.autoButtonText(), "Auto levels adjustment");
    d.state.OnAutoLevels();
    d.pump();
    EXPECT_EQ(d.state.autoButtonText(), "Undo auto levels");
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(d.state.autoApplied(k));
    }
    // The sliders show the truncated equivalents; the image is made from them.
    EXPECT_EQ(d.state.sliderPosition(kParamBrightness), 4);
    EXPECT_EQ(d.state.sliderPosition(kParamContrast), 87);
    d.state.OnChannel(kChannelRed);
    EXPECT_EQ(d.state.sliderPosition(kParamBrightness), 4);
    EXPECT_EQ(d.state.labelText(kParamContrast), "Contrast: 87");
    EXPECT_EQ(d.state.autoButtonText(), "Undo auto level");
    const std::vector<uint8_t> work = d.work();
    for (int x = 0; x < w; ++x) {
        for (int k = 0; k < 3; ++k) {
            const int v = at(d.source, w, x, 0, k);
            if (v == 50 || v == 200) {
                // With the sliders cut to 4 and 87 the gain is 1.696 and the offset 132 - 217.088
                // = -85.088. A byte of 50 gives -0.288, clamped to 0, and 200 gives 254.112, cut
                // to 254. The exact levels would reach 255.
                EXPECT_EQ(at(work, w, x, 0, k), v == 50 ? 0 : 254) << v;
            }
        }
    }

    // Undo on red alone: red is the source again, the others get their
    // automatic levels anew.
    d.state.OnAutoLevels();
    d.pump();
    // Green is compared with AutoLevels run straight on the source, whose gain of 1.7 is not cut
    // to whole slider values. After this undo 200 becomes 255 in green, where it was 254 before.
    std::vector<uint8_t> stretched = d.source;
    AutoLevels(kChannelGreen, w, h, stretched.data());
    EXPECT_FALSE(d.state.autoApplied(kChannelRed));
    EXPECT_TRUE(d.state.autoApplied(kChannelGreen));
    EXPECT_EQ(d.state.autoButtonText(), "Auto level adjustment");
    EXPECT_FLOAT_EQ(d.state.param(kChannelRed, kParamBrightness), 0);
    for (int x = 0; x < w; ++x) {
        ASSERT_EQ(at(d.work(), w, x, 1, kChannelRed), at(d.source, w, x, 1, kChannelRed));
        ASSERT_EQ(at(d.work(), w, x, 1, kChannelGreen), at(stretched, w, x, 1, kChannelGreen));
    }
    // Applying on red again raises All by a third of red's change.
    const float allBefore = d.state.param(kChannelAll, kParamBrightness);
    d.state.OnAutoLevels();
    d.pump();
    // The parameter keeps 4.6 although the slider shows 4, so All rises by 1.533 and not by 4 / 3
    // = 1.333.
    EXPECT_NEAR(d.state.param(kChannelAll, kParamBrightness) - allBefore, 4.6 / 3, 1e-4);

    // Undo under All: everything back to the source.
    d.state.OnChannel(kChannelAll);
    d.state.OnAutoLevels();
    d.pump();
    EXPECT_EQ(d.state.autoButtonText(), "Auto levels adjustment");
    EXPECT_EQ(d.work(), d.source);
    for (int k = 0; k <= kChannelAll; ++k) {
        EXPECT_FALSE(d.state.autoApplied(k));
        EXPECT_FLOAT_EQ(d.state.param(k, kParamContrast), 0);
    }
}

TEST(ColorEnhanceState, TheResultIsCommittedAsOneUndoableStep) {
    const int w = 6, h = 3;
    std::vector<uint8_t> src = randomImage(w, h, 9);
    // The document needs an image: a committed copy of src stands in for a loaded one.
    CVelmoraDoc doc;
    std::string path;
    {
        // mkstemps fills in the X characters and creates the file. Its second argument is the
        // length of the suffix, the four characters of .bmp. Only the name is needed, so the
        // descriptor is closed before WriteImage writes to it.
        char name[] = "/tmp/velmora-color-XXXXXX.bmp";
        const int fd = mkstemps(name, 4);
        ASSERT_GE(fd, 0);
        close(fd);
        path = name;
        DibInfo info{};
        info.header = {40, w, h, 1, 24, 0, 0, 0, 0, 0, 0};
        ASSERT_TRUE(WriteImage(path.c_str(), &info.header, src.data()));
    }
    ASSERT_TRUE(doc.Load(path));
    unlink(path.c_str());
    const ImageView image = doc.GetImage();
    ColorEnhanceState state(w, h, image.bits);
    ASSERT_TRUE(state.valid());
    // This state was made without a callback, so there is no queue to pump, and the change shows
    // in work() straight away.
    state.OnSliderScroll(kParamContrast, ScrollCode::ThumbPosition, 0, 50);
    // Copied now, because TakeResult gives the buffer away and work() is null afterwards.
    const std::vector<uint8_t> adjusted(state.work(), state.work() + state.bitsSize());
    ASSERT_NE(adjusted, src);
    EXPECT_EQ(std::vector<uint8_t>(image.bits, image.bits + state.bitsSize()), src)
        << "the source is never written";
    // The buffer passes from the state to the document here. The image view taken earlier is not
    // used after this point; GetImage is asked again instead.
    ASSERT_TRUE(doc.Commit(*image.header, state.TakeResult()));
    EXPECT_EQ(state.work(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(doc.GetImage().bits, doc.GetImage().bits + adjusted.size()),
              adjusted);
    doc.ToggleUndo();
    EXPECT_EQ(std::vector<uint8_t>(doc.GetImage().bits, doc.GetImage().bits + src.size()), src);
}

} // namespace

// The work image is brought up to date only when it is read: a session read
// only at its end gives the same bytes as the same session read after every
// step, through channel and All moves, resets, automatic levels and their undo.
TEST(ColorEnhanceState, ReadingTheWorkImageLateChangesNothing) {
    const int w = 97, h = 5; // rows with padding
    const std::vector<uint8_t> source =
        makeImage(w, h, [](int x, int y, int c) { return (40 + 3 * x + 17 * y + 61 * c) % 230; });
    Dialog late(source, w, h), each(source, w, h);
    // Steps that post messages also pump them, so both dialogs handle the same messages in the
    // same order and differ only in when the work image is read.
    const std::vector<std::function<void(Dialog&)>> steps = {
        [](Dialog& d) { d.move(kParamBrightness, 30); },
        [](Dialog& d) { d.state.OnChannel(kChannelRed); },
        [](Dialog& d) { d.move(kParamGamma, -45); },
        [](Dialog& d) { d.state.OnChannel(kChannelAll); },
        [](Dialog& d) { d.state.OnAutoLevels(), d.pump(); },
        [](Dialog& d) { d.move(kParamContrast, 20); },
        [](Dialog& d) { d.state.OnChannel(kChannelGreen); },
        [](Dialog& d) { d.state.OnAutoLevels(), d.pump(); }, // undo on green
        [](Dialog& d) { d.move(kParamBrightness, -12); },
        [](Dialog& d) { d.state.OnReset(kParamBrightness), d.pump(); },
        [](Dialog& d) { d.state.OnChannel(kChannelAll); },
        [](Dialog& d) { d.move(kParamGamma, 25); },
    };
    std::vector<uint8_t> seen;
    for (const auto& step : steps) {
        step(late);
        step(each);
        // This read is the only difference between the two dialogs; late is not read until
        // TakeResult.
        seen = each.work();
    }
    EXPECT_NE(seen, source);
    // TakeResult must first carry out the changes still outstanding, since nothing has asked this
    // state for its image yet. The caller owns the buffer from here on and frees it at the end.
    DibBits* result = late.state.TakeResult(); // never read before
    ASSERT_NE(result, nullptr);
    // seen holds whole rows, so the padding byte of each 291-byte row is compared along with the
    // pixels.
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), result));
    FreeEditorBits(result);
}
