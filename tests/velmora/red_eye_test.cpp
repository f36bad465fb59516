// Red-eye painting: the pixel blend in both modes with its sharpness falloff,
// the brush centre, stamps that must lie wholly inside the image, and the
// stroke history's undo and redo.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "velmora/ops/red_eye.h"

using namespace velmora;

namespace {

struct Px {
    int b, g, r;
    bool operator==(const Px&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << p.b << ", " << p.g << ", " << p.r << ")";
}

Px blend(Px in, double d, const RedEyeBrush& brush) {
    uint8_t px[3] = {static_cast<uint8_t>(in.b), static_cast<uint8_t>(in.g),
                     static_cast<uint8_t>(in.r)};
    BlendPixel(px, d, brush);
    return {px[0], px[1], px[2]};
}

RedEyeBrush eyeBrush(double hue, int sharpness) {
    RedEyeBrush b;
    b.hue = hue;
    b.sharpness = sharpness;
    return b;
}

TEST(BlendPixel, EyeColourModeMixesGreenAndBlueIntoRed) {
    struct {
        double hue;
        int sharpness;
        double d;
        Px in, out;
    } cases[] = {
        {1.00, 50, 0.0, {40, 60, 200}, {40, 60, 80}},   // t = 2: R = 2G − B
        {0.33, 50, 0.0, {40, 60, 200}, {40, 60, 39}},   // t ≈ 0: R ≈ B
        {0.67, 50, 0.0, {40, 60, 200}, {40, 60, 60}},   // t ≈ 1: R ≈ G
        {1.00, 50, 0.0, {200, 10, 90}, {200, 10, 0}},   // clamped below
        {1.00, 50, 0.0, {0, 200, 90}, {0, 200, 255}},   // and above
        {1.00, 0, 0.0, {40, 60, 200}, {40, 60, 200}},   // sharpness 0: nothing
        {1.00, 25, 0.0, {40, 60, 200}, {40, 60, 140}},  // p = 0.5
        {1.00, 50, 0.5, {40, 60, 200}, {40, 60, 140}},  // w = 1 − d
        {1.00, 75, 0.25, {40, 60, 200}, {40, 60, 80}},  // inside the hard core (p = 0.5)
        {1.00, 75, 0.75, {40, 60, 200}, {40, 60, 140}}, // falloff outside it
        {1.00, 100, 1.0, {40, 60, 200}, {40, 60, 80}},  // the whole disc
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blend(c.in, c.d, eyeBrush(c.hue, c.sharpness)), c.out)
            << "hue " << c.hue << " sharpness " << c.sharpness << " d " << c.d;
    }
}

TEST(BlendPixel, CustomColourScalesToThePixelsBrightness) {
    RedEyeBrush black;
    black.customColor = true;
    black.color = 0;
    black.sharpness = 100;
    for (Px in : {Px{0, 0, 0}, Px{40, 60, 200}, Px{255, 255, 255}, Px{1, 0, 7}}) {
        const int lp = in.b + in.g;
        const int v = static_cast<int>(255 - (511 - lp) * 255.0 / 511);
        EXPECT_EQ(blend(in, 0.3, black), (Px{v, v, v})) << in;
    }
    // A colour brighter than the pixel is scaled down by Lp / Lc.
    RedEyeBrush grey = black;
    grey.color = 0x406080; // red 0x80, green 0x60, blue 0x40: Lc = 160
    EXPECT_EQ(blend({30, 50, 10}, 0, grey), (Px{64 * 80 / 160, 96 * 80 / 160, 128 * 80 / 160}));
    // Darker: mixed toward white.
    const Px bright = blend({200, 200, 0}, 0, grey);
    EXPECT_EQ(bright, (Px{static_cast<int>(255 - 111.0 * 191 / 351),
                          static_cast<int>(255 - 111.0 * 159 / 351),
                          static_cast<int>(255 - 111.0 * 127 / 351)}));
}

TEST(BrushCentre, CountsStoredRowsFromTheBottom) {
    const BrushPoint p = BrushCentre(10, 20, 2.0, 30, 40, 100);
    EXPECT_EQ(p.x, 19);
    EXPECT_EQ(p.y, 69);
}

std::vector<uint8_t> redImage(int w, int h) {
    std::vector<uint8_t> bits(dibStride24(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = bits.data() + y * dibStride24(w) + 3 * x;
            p[0] = 40;
            p[1] = 60;
            p[2] = 200;
        }
    }
    return bits;
}

TEST(StampBrush, PaintsTheDiscOnlyWhenTheSquareFitsInside) {
    const int w = 21, h = 15;
    const std::vector<uint8_t> fresh = redImage(w, h);
    for (int s : {1, 4, 5}) {
        RedEyeBrush brush = eyeBrush(1.0, 100);
        brush.brushSize = s;
        const int half = s / 2;
        // Centres whose square just fits, and ones one pixel further out.
        struct {
            int x, y;
            bool paints;
        } cases[] = {
            {half, half, true},           {w - s + half, h - s + half, true},
            {half - 1, 7, false},         {10, half - 1, false},
            {w - s + half + 1, 7, false}, {10, h - s + half + 1, false},
        };
        for (const auto& c : cases) {
            std::vector<uint8_t> img = fresh;
            const bool painted = StampBrush({img.data(), w, h}, brush, {c.x, c.y});
            EXPECT_EQ(painted, c.paints) << "size " << s << " at " << c.x << "," << c.y;
            if (!c.paints) {
                EXPECT_EQ(img, fresh) << "a stamp reaching outside paints nothing";
            }
        }
    }
    // Inside, exactly the pixels within the radius change, and only their red.
    RedEyeBrush brush = eyeBrush(1.0, 100);
    brush.brushSize = 10;
    std::vector<uint8_t> img = fresh;
    ASSERT_TRUE(StampBrush({img.data(), w, h}, brush, {10, 7}));
    int painted = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = img.data() + y * dibStride24(w) + 3 * x;
            const int i = y - 2, j = x - 5;
            const bool inside =
                i >= 0 && i < 10 && j >= 0 && j < 10 && (i - 5) * (i - 5) + (j - 5) * (j - 5) <= 25;
            ASSERT_EQ(p[2], inside ? 80 : 200) << x << "," << y;
            ASSERT_EQ(p[0], 40);
            ASSERT_EQ(p[1], 60);
            painted += inside;
        }
    }
    EXPECT_EQ(painted, 79); // the disc of radius 5 on a 10 × 10 grid
    brush.brushSize = 1;
    img = fresh;
    ASSERT_TRUE(StampBrush({img.data(), w, h}, brush, {0, 0}));
    EXPECT_EQ(img[2], 80);
    EXPECT_EQ(img[5], 200);
}

TEST(StrokeHistory, UndoRedoAndANewStrokeDropsWhatWasUndone) {
    const int w = 30, h = 20;
    std::vector<uint8_t> img = redImage(w, h);
    const PaintImage image{img.data(), w, h};
    RedEyeBrush brush = eyeBrush(1.0, 100);
    brush.brushSize = 6;
    StrokeHistory history;
    auto stroke = [&](std::vector<BrushPoint> points) {
        history.BeginStroke(image, brush.brushSize, points.front());
        StampBrush(image, brush, points.front());
        for (size_t i = 1; i < points.size(); ++i) {
            StampBrush(image, brush, points[i]);
            history.ExtendStroke(points[i]);
        }
        history.EndStroke(image);
        return img;
    };
    const std::vector<uint8_t> s0 = img;
    EXPECT_FALSE(history.CanUndo());
    history.UndoStroke(image); // nothing to undo
    EXPECT_EQ(img, s0);
    // The first stroke runs along the bottom edge: its record is clipped.
    const std::vector<uint8_t> s1 = stroke({{3, 3}, {8, 3}, {12, 4}});
    const std::vector<uint8_t> s2 = stroke({{20, 12}, {26, 16}});
    ASSERT_EQ(history.records().size(), 2u);
    const StrokeRect r = history.records()[0].rect;
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 12 + 3 + 2);
    EXPECT_EQ(r.bottom, 4 + 3 + 2);

    history.UndoStroke(image);
    EXPECT_EQ(img, s1);
    history.UndoStroke(image);
    EXPECT_EQ(img, s0);
    EXPECT_FALSE(history.CanUndo());
    history.RedoStroke(image);
    EXPECT_EQ(img, s1);
    history.RedoStroke(image);
    EXPECT_EQ(img, s2);
    EXPECT_FALSE(history.CanRedo());
    history.RedoStroke(image);
    EXPECT_EQ(img, s2);

    // Undo twice, then a new stroke: neither undone stroke comes back.
    history.UndoStroke(image);
    history.UndoStroke(image);
    const std::vector<uint8_t> s3 = stroke({{15, 10}});
    EXPECT_EQ(history.records().size(), 1u);
    EXPECT_FALSE(history.CanRedo());
    history.RedoStroke(image);
    EXPECT_EQ(img, s3);
    history.UndoStroke(image);
    EXPECT_EQ(img, s0);
}

} // namespace
