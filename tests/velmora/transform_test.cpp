// The transform engine: sizes, quarter turns and flips as exact copies, white
// outside the source, the box average of strong reductions, cancelling, and
// the fast paths against a plain transcription of the per-pixel loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "test_support.h"
#include "velmora/doc/editor_bits.h"
#include "velmora/ops/rotate.h"
#include "velmora/ops/transform.h"

namespace velmora {
namespace {

using testing_support::Dib;
using testing_support::makePattern;

// An engine result that frees itself.
struct Result {
    DibHeader* header = nullptr;
    DibBits* bits = nullptr;
    ~Result() { FreeEditorBits(bits); }
    int width() const { return header->biWidth; }
    int height() const { return header->biHeight; }
    // Pixel (x, y) in stored coordinates.
    const uint8_t* at(int x, int y) const {
        return bits + static_cast<size_t>(y) * dibStride24(width()) + static_cast<size_t>(x) * 3;
    }
};

bool Transform(const Dib& source, const Transform2x2& t, Result& r,
               const ProgressCallback& p = {}) {
    return TransformImage(&source.info.header, source.bits.data(), &r.header, &r.bits, t, p);
}

const uint8_t* Pixel(const Dib& d, int x, int y) {
    return d.bits.data() + static_cast<size_t>(y) * d.stride() + static_cast<size_t>(x) * 3;
}

// ------------------------------------------------------------ plain loop

// The engine's loop written out plainly: result columns outer, rows inner,
// every pixel mapped back from its centre.
struct Plain {
    const Dib& s;

    double Snap(double t) const {
        const double r = std::nearbyint(t);
        return std::fabs(t - r) < kSnapEpsilon ? r : t;
    }
    const uint8_t* Sample(int64_t x, int64_t y) const {
        static const uint8_t white[3] = {255, 255, 255};
        if (x < 0 || x >= s.width() || y < 0 || y >= s.height()) {
            return white;
        }
        return Pixel(s, static_cast<int>(x), static_cast<int>(y));
    }
    double Coordinate(double p, int size) const {
        double c = Snap(p - 0.5);
        if (c >= -0.5 && c < 0) {
            c = 0;
        }
        if (c > size - 1 && c <= size - 0.5) {
            c = size - 1;
        }
        return c;
    }
    void Bilinear(double px, double py, uint8_t* out) const {
        const double x = Coordinate(px, s.width()), y = Coordinate(py, s.height());
        if (!(x >= -1 && x < s.width() && y >= -1 && y < s.height())) {
            out[0] = out[1] = out[2] = 255;
            return;
        }
        const int64_t x0 = static_cast<int64_t>(std::floor(x));
        const int64_t y0 = static_cast<int64_t>(std::floor(y));
        const double fx = x - std::floor(x), fy = y - std::floor(y);
        for (int c = 0; c < 3; ++c) {
            int top = static_cast<int>(Sample(x0 + 1, y0)[c] * fx) +
                      static_cast<int>(Sample(x0, y0)[c] * (1 - fx));
            int bottom = static_cast<int>(Sample(x0 + 1, y0 + 1)[c] * fx) +
                         static_cast<int>(Sample(x0, y0 + 1)[c] * (1 - fx));
            top = std::min(top, 255);
            bottom = std::min(bottom, 255);
            out[c] = static_cast<uint8_t>(
                std::min(static_cast<int>(bottom * fy) + static_cast<int>(top * (1 - fy)), 255));
        }
    }
    void Box(double px, double py, double window, uint8_t* out) const {
        const int64_t x0 = static_cast<int64_t>(std::floor(Snap(px - 0.5 * window)));
        const int64_t x1 = static_cast<int64_t>(std::floor(Snap(px - 0.5 * window + window)));
        const int64_t y0 = static_cast<int64_t>(std::floor(Snap(py - 0.5 * window)));
        const int64_t y1 = static_cast<int64_t>(std::floor(Snap(py - 0.5 * window + window)));
        // A box centred on the source averages the source's pixels only; one
        // centred beyond it counts what lies outside as white.
        const bool centred = px >= 0 && px < s.width() && py >= 0 && py < s.height();
        for (int c = 0; c < 3; ++c) {
            int64_t sum = 0, count = 0;
            for (int64_t x = x0; x <= x1; ++x) {
                for (int64_t y = y0; y <= y1; ++y) {
                    const bool inside = x >= 0 && x < s.width() && y >= 0 && y < s.height();
                    if (inside || !centred) {
                        sum += Sample(x, y)[c];
                        ++count;
                    }
                }
            }
            out[c] = static_cast<uint8_t>(count ? sum / count : 255);
        }
    }
    // The result's rows (stride dibStride24(width)); width 0 when there is none.
    std::vector<uint8_t> Run(const Transform2x2& t, int& width, int& height) const {
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        const double corners[3][2] = {{double(s.width()), double(s.height())},
                                      {double(s.width()), 0},
                                      {0, double(s.height())}};
        for (const auto& p : corners) {
            const double X = t.m00 * p[0] + t.m01 * p[1], Y = t.m10 * p[0] + t.m11 * p[1];
            minX = std::min(minX, X);
            maxX = std::max(maxX, X);
            minY = std::min(minY, Y);
            maxY = std::max(maxY, Y);
        }
        width = static_cast<int>(maxX - minX + 0.9999);
        height = static_cast<int>(maxY - minY + 0.9999);
        const double scale = std::sqrt(std::fabs(t.m00 * t.m11 - t.m01 * t.m10));
        Transform2x2 inv;
        if (!InvertTransform(t, inv) || width == 0 || height == 0) {
            width = 0;
            return {};
        }
        const size_t stride = dibStride24(width);
        std::vector<uint8_t> out(stride * height, 0);
        for (int u = 0; u < width; ++u) {
            for (int v = 0; v < height; ++v) {
                const double X = u + 0.5 + minX, Y = v + 0.5 + minY;
                const double x = inv.m00 * X + inv.m01 * Y, y = inv.m10 * X + inv.m11 * Y;
                uint8_t* o = out.data() + v * stride + u * 3;
                if (scale > 0.7) {
                    Bilinear(x, y, o);
                } else {
                    Box(x, y, 1 / scale, o);
                }
            }
        }
        return out;
    }
};

std::vector<uint8_t> Bytes(const Result& r) {
    return {r.bits, r.bits + dibStride24(r.width()) * r.height()};
}

TEST(TransformEngine, FastPathsAndThreadsGiveThePlainLoopsBytes) {
    std::mt19937 random(20240607);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Transform2x2> transforms;
    for (int angle : {0, 90, 180, 270}) {
        for (int flips = 0; flips < 4; ++flips) {
            transforms.push_back(RotationTransform(angle, flips & 1, flips & 2));
        }
    }
    for (int i = 0; i < 24; ++i) {
        transforms.push_back(RotationTransform(std::floor(unit(random) * 360), unit(random) < 0.3,
                                               unit(random) < 0.3));
    }
    for (int i = 0; i < 16; ++i) { // resizes, enlarging and reducing, strongly too
        transforms.push_back({0.2 + unit(random) * 2.5, 0, 0, 0.2 + unit(random) * 2.5});
    }
    for (int i = 0; i < 12; ++i) { // shrinking rotations and shears: the general box path
        const double a = unit(random) * 6.3, k = 0.25 + unit(random) * 0.6;
        transforms.push_back({k * std::cos(a), k * std::sin(a) + unit(random) * 0.2,
                              -k * std::sin(a), k * std::cos(a)});
    }
    int compared = 0;
    for (size_t i = 0; i < transforms.size(); ++i) {
        const int w = 1 + static_cast<int>(unit(random) * 45);
        const int h = 1 + static_cast<int>(unit(random) * 45);
        const Dib source = makePattern(w, h, static_cast<uint32_t>(i + 1));
        const Transform2x2& t = transforms[i];
        int pw = 0, ph = 0;
        const std::vector<uint8_t> plain = Plain{source}.Run(t, pw, ph);
        Result r;
        ASSERT_EQ(Transform(source, t, r), pw > 0) << "transform " << i;
        if (pw == 0) {
            continue;
        }
        ASSERT_EQ(r.width(), pw);
        ASSERT_EQ(r.height(), ph);
        EXPECT_EQ(Bytes(r), plain) << "transform " << i << " of " << w << " x " << h;
        // The engine itself on several threads, whatever the size.
        TransformLayout layout;
        ASSERT_TRUE(LayoutTransform(w, h, t, layout));
        std::vector<uint8_t> threaded(plain.size(), 0xEE);
        const SourceImage s{source.bits.data(), w, h, source.stride()};
        ASSERT_TRUE(RenderTransform(s, layout, threaded.data(), {}, 4));
        EXPECT_EQ(threaded, plain) << "transform " << i << " on 4 threads";
        ++compared;
    }
    EXPECT_GT(compared, 60);
}

// The general bilinear path samples the inside of each row four pixels at a
// time and hands groups that touch the edges, and the last pixels of a strip,
// to the pixel-by-pixel code: images several strips wide with odd widths,
// angles close to 0 and 90 (where coordinates snap to whole pixels), shears
// and enlarging rotations, and images too small for a group.
TEST(TransformEngine, GeneralBilinearPathGivesThePlainLoopsBytes) {
    struct Case {
        int width, height;
        Transform2x2 t;
    };
    auto rotation = [](double degrees, double scale = 1) {
        Transform2x2 t = RotationTransform(degrees, false, false);
        return Transform2x2{t.m00 * scale, t.m01 * scale, t.m10 * scale, t.m11 * scale};
    };
    const Case cases[] = {
        {157, 61, rotation(7)},
        {131, 77, RotationTransform(7, true, false)},
        {141, 45, rotation(-0.3)},
        {67, 139, rotation(89.99)},
        {71, 129, rotation(90.0000001)},
        {133, 59, rotation(45)},
        {129, 63, rotation(173, 1.6)},
        {143, 41, {1, 0.25, 0, 1}},
        {1, 1, rotation(7)},
        {2, 1, rotation(30)},
        {1, 3, rotation(-60, 2)},
        {3, 2, rotation(100)},
        {149, 53, rotation(0.01)},
        {97, 71, rotation(-31, 0.75)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Dib source = makePattern(c.width, c.height, static_cast<uint32_t>(100 + i));
        int pw = 0, ph = 0;
        const std::vector<uint8_t> plain = Plain{source}.Run(c.t, pw, ph);
        ASSERT_GT(pw, 0) << "case " << i;
        TransformLayout layout;
        ASSERT_TRUE(LayoutTransform(c.width, c.height, c.t, layout));
        ASSERT_FALSE(layout.boxAverage);
        const SourceImage s{source.bits.data(), c.width, c.height, source.stride()};
        for (int threads : {1, 4}) {
            std::vector<uint8_t> out(plain.size(), 0xEE);
            ASSERT_TRUE(RenderTransform(s, layout, out.data(), {}, threads));
            const size_t at =
                std::mismatch(out.begin(), out.end(), plain.begin()).first - out.begin();
            ASSERT_EQ(at, out.size())
                << "case " << i << " on " << threads << " threads: first difference in row "
                << at / dibStride24(pw) << ", column " << at % dibStride24(pw) / 3 << ": "
                << int(out[at]) << " instead of " << int(plain[at]);
        }
    }
}

// A source one pixel tall or wide has no second neighbour on that axis: no
// path may read one. The source's last byte lies just before a page the
// process may not read, so a read past it faults (the sanitizer does not see
// reads by vector gathers).
TEST(TransformEngine, ThinSourcesAreNotReadPastTheirEnd) {
    const long page = sysconf(_SC_PAGESIZE);
    for (const auto& [width, height, degrees] :
         {std::tuple{300, 1, 3.0}, {2000, 1, 0.5}, {1, 300, 3.0}, {1, 2000, -0.5}}) {
        const Dib source = makePattern(width, height, 7);
        const size_t bytes = source.bits.size();
        const size_t pages = (bytes + page - 1) / page + 1;
        auto* map = static_cast<uint8_t*>(mmap(nullptr, pages * page, PROT_READ | PROT_WRITE,
                                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(map, MAP_FAILED);
        ASSERT_EQ(mprotect(map + (pages - 1) * page, page, PROT_NONE), 0);
        uint8_t* bits = map + (pages - 1) * page - bytes;
        std::memcpy(bits, source.bits.data(), bytes);

        const Transform2x2 t = RotationTransform(degrees, false, false);
        int pw = 0, ph = 0;
        const std::vector<uint8_t> plain = Plain{source}.Run(t, pw, ph);
        TransformLayout layout;
        ASSERT_TRUE(LayoutTransform(width, height, t, layout));
        const SourceImage s{bits, width, height, source.stride()};
        for (int threads : {1, 4}) {
            std::vector<uint8_t> out(plain.size(), 0xEE);
            ASSERT_TRUE(RenderTransform(s, layout, out.data(), {}, threads));
            EXPECT_EQ(out, plain) << width << " x " << height << " on " << threads << " threads";
        }
        munmap(map, pages * page);
    }
}

TEST(TransformEngine, QuarterTurnsAndFlipsAreExactCopies) {
    const Dib source = makePattern(300, 200);
    struct Case {
        int angle;
        bool flipH, flipV;
        int width, height;
        // Where source pixel (x, y) (stored coordinates) lands.
        int (*x)(int x, int y), (*y)(int x, int y);
    };
    const Case cases[] = {
        {90, false, false, 200, 300, [](int, int y) { return y; },
         [](int x, int) { return 299 - x; }},
        {180, false, false, 300, 200, [](int x, int) { return 299 - x; },
         [](int, int y) { return 199 - y; }},
        {270, false, false, 200, 300, [](int, int y) { return 199 - y; },
         [](int x, int) { return x; }},
        {0, true, false, 300, 200, [](int x, int) { return 299 - x; },
         [](int, int y) { return y; }},
        {0, false, true, 300, 200, [](int x, int) { return x; },
         [](int, int y) { return 199 - y; }},
    };
    for (const Case& c : cases) {
        Result r;
        ASSERT_TRUE(Transform(source, RotationTransform(c.angle, c.flipH, c.flipV), r));
        ASSERT_EQ(r.width(), c.width) << c.angle;
        ASSERT_EQ(r.height(), c.height) << c.angle;
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) {
                wrong += std::memcmp(Pixel(source, x, y), r.at(c.x(x, y), c.y(x, y)), 3) != 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "angle " << c.angle << " flips " << c.flipH << c.flipV;
    }
}

TEST(TransformEngine, NinetyDegreesTurnsTheDisplayedImageClockwise) {
    // The top-left pixel of the picture (the last stored row) goes to the top right.
    Dib source = makePattern(3, 2);
    uint8_t* topLeft = source.rowFromTop(0);
    topLeft[0] = 1, topLeft[1] = 2, topLeft[2] = 3;
    Result r;
    ASSERT_TRUE(Transform(source, RotationTransform(90, false, false), r));
    EXPECT_EQ(std::vector<uint8_t>(r.at(1, 2), r.at(1, 2) + 3), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(TransformEngine, ArbitraryAnglesLeaveWhiteCornersAndPaddingZero) {
    Dib source = makePattern(101, 101);
    for (auto& b : source.bits) {
        b = std::min<uint8_t>(b, 200); // nothing white in the picture itself
    }
    Result r;
    ASSERT_TRUE(Transform(source, RotationTransform(45, false, false), r));
    // The bounding box of the turned square: 101 × √2, rounded up.
    EXPECT_EQ(r.width(), 143);
    EXPECT_EQ(r.height(), 143);
    for (auto [x, y] : {std::pair{0, 0}, {142, 0}, {0, 142}, {142, 142}, {20, 5}, {5, 122}}) {
        EXPECT_EQ(std::vector<uint8_t>(r.at(x, y), r.at(x, y) + 3),
                  (std::vector<uint8_t>{255, 255, 255}))
            << x << ", " << y;
    }
    EXPECT_LE(r.at(71, 71)[0], 200); // the middle is picture
    const size_t stride = dibStride24(143);
    for (int y = 0; y < 143; ++y) {
        EXPECT_EQ(r.bits[y * stride + 429], 0);
    }
}

TEST(TransformEngine, HalfSizeAveragesThreeByThreeBoxes) {
    const Dib source = makePattern(1000, 800);
    Result r;
    ASSERT_TRUE(
        Transform(source, RotationTransform(0, false, false), r)); // warm-up: identity copies
    EXPECT_EQ(Bytes(r), std::vector<uint8_t>(source.bits.begin(), source.bits.end()));
    ASSERT_TRUE(Transform(source, ResizeTransform(1000, 800, 500, 400), r));
    ASSERT_EQ(r.width(), 500);
    ASSERT_EQ(r.height(), 400);
    for (auto [u, v] : {std::pair{0, 0}, {1, 1}, {250, 133}, {499, 399}, {498, 2}}) {
        for (int c = 0; c < 3; ++c) {
            int sum = 0, count = 0;
            for (int y = 2 * v; y <= 2 * v + 2; ++y) {
                for (int x = 2 * u; x <= 2 * u + 2; ++x) {
                    // Beyond the last column or row the box takes nothing.
                    if (x < 1000 && y < 800) {
                        sum += Pixel(source, x, y)[c];
                        ++count;
                    }
                }
            }
            EXPECT_EQ(r.at(u, v)[c], sum / count) << u << ", " << v;
        }
    }
}

// A solid picture reduced strongly stays that colour to its last pixel: boxes
// cut off by the picture's edge average what they hold. Around a turned and
// reduced picture the corners stay white.
TEST(TransformEngine, StrongReductionsKeepASolidPictureSolidToItsEdges) {
    Dib source = makePattern(301, 157);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            uint8_t* p = source.bits.data() + y * source.stride() + x * 3;
            p[0] = 40, p[1] = 90, p[2] = 200;
        }
    }
    const struct {
        int width, height;
    } sizes[] = {{150, 78}, {151, 79}, {100, 52}, {7, 3}, {300, 20}};
    for (const auto& c : sizes) {
        Result r;
        ASSERT_TRUE(Transform(source, ResizeTransform(301, 157, c.width, c.height), r));
        for (int y = 0; y < r.height(); ++y) {
            for (int x = 0; x < r.width(); ++x) {
                ASSERT_EQ(std::vector<uint8_t>(r.at(x, y), r.at(x, y) + 3),
                          (std::vector<uint8_t>{40, 90, 200}))
                    << c.width << " x " << c.height << " at " << x << ", " << y;
            }
        }
    }
    Transform2x2 turned = RotationTransform(30, false, false);
    for (double* m : {&turned.m00, &turned.m01, &turned.m10, &turned.m11}) {
        *m *= 0.4;
    }
    Result r;
    ASSERT_TRUE(Transform(source, turned, r));
    EXPECT_EQ(std::vector<uint8_t>(r.at(0, 0), r.at(0, 0) + 3),
              (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(r.at(r.width() - 1, r.height() - 1),
                                   r.at(r.width() - 1, r.height() - 1) + 3),
              (std::vector<uint8_t>{255, 255, 255}));
    const uint8_t* middle = r.at(r.width() / 2, r.height() / 2);
    EXPECT_EQ(std::vector<uint8_t>(middle, middle + 3), (std::vector<uint8_t>{40, 90, 200}));
}

// A plain resize of a source of the given size by sx, sy (a pattern from
// `seed`, or all white for the largest sums): the engine's bytes on 1 and 4
// threads against the plain loop's, by the path that `boxAverage` names.
struct ResizeCase {
    int width, height;
    double sx, sy;
    bool white;
};

void ExpectResizeMatchesThePlainLoop(const ResizeCase& c, uint32_t seed, bool boxAverage) {
    Dib source = makePattern(c.width, c.height, seed);
    if (c.white) {
        for (int y = 0; y < c.height; ++y) {
            std::memset(source.bits.data() + y * source.stride(), 255, c.width * 3);
        }
    }
    const Transform2x2 t{c.sx, 0, 0, c.sy};
    int pw = 0, ph = 0;
    const std::vector<uint8_t> plain = Plain{source}.Run(t, pw, ph);
    ASSERT_GT(pw, 0);
    TransformLayout layout;
    ASSERT_TRUE(LayoutTransform(c.width, c.height, t, layout));
    ASSERT_EQ(layout.boxAverage, boxAverage);
    const SourceImage s{source.bits.data(), c.width, c.height, source.stride()};
    for (int threads : {1, 4}) {
        std::vector<uint8_t> out(plain.size(), 0xEE);
        ASSERT_TRUE(RenderTransform(s, layout, out.data(), {}, threads));
        EXPECT_EQ(out, plain) << c.width << " x " << c.height << " by " << c.sx << ", " << c.sy
                              << " on " << threads << " threads";
    }
}

TEST(TransformEngine, BoxAveragesOfResizesGiveThePlainLoopsBytes) {
    // Wider than one strip of result columns, flipped, uneven boxes, and boxes
    // as big as the summed path takes or bigger; a white source gives the
    // largest sums.
    const ResizeCase cases[] = {
        {301, 157, 0.5, 0.5, false},    // right and top edges: boxes cut short
        {260, 90, -0.5, 0.5, false},    // mirrored
        {200, 131, 0.37, -0.61, false}, // box sizes alternate
        {403, 40, 0.05, 0.9, false},    // long thin boxes
        {300, 300, 1 / 150.0, 1 / 150.0, false},
        {510, 510, 1 / 254.0, 1 / 254.0, true}, // 255 × 255: the largest sums summed
        {400, 400, 1 / 399.0, 1 / 399.0, true}, // more than 65535 pixels: per pixel
    };
    for (const ResizeCase& c : cases) {
        ExpectResizeMatchesThePlainLoop(c, static_cast<uint32_t>(c.width), true);
    }
}

TEST(TransformEngine, BilinearResizesGiveThePlainLoopsBytes) {
    // Resizes by simple ratios (few distinct weights), wider than a strip of
    // result columns with a part strip at the end, mirrored either way, last
    // columns and rows whose upper neighbour lies beyond the source, many
    // distinct weights, and a white source for the largest sums.
    const ResizeCase cases[] = {
        {203, 97, 0.8, 0.8, false},  // 163 x 78: three strips, the last partial
        {150, 61, -0.8, 0.8, false}, // mirrored left to right
        {151, 60, 0.8, -0.8, false}, // mirrored top to bottom: source rows run down
        {131, 45, -0.75, -0.9, false},
        {61, 41, 1.5, 2.0, false},     // enlarging: edge samples snapped to the edge pixel
        {300, 200, 0.83, 0.77, false}, // a distinct weight for nearly every column and row
        {5, 300, 0.8, 0.8, false},     // narrower than a strip
        {170, 90, 0.8, 0.8, true},
    };
    for (const ResizeCase& c : cases) {
        ExpectResizeMatchesThePlainLoop(c, static_cast<uint32_t>(c.width * 7 + c.height), false);
    }
}

TEST(TransformEngine, EightyPercentInterpolates) {
    const Dib source = makePattern(1000, 800);
    Result r;
    ASSERT_TRUE(Transform(source, ResizeTransform(1000, 800, 800, 640), r));
    ASSERT_EQ(r.width(), 800);
    ASSERT_EQ(r.height(), 640);
    // Result pixel u samples source position 1.25 u + 0.125.
    for (auto [u, v] : {std::pair{0, 0}, {3, 7}, {401, 300}, {799, 639}}) {
        const double x = 1.25 * u + 0.125, y = 1.25 * v + 0.125;
        const int x0 = int(x), y0 = int(y);
        const double fx = x - x0, fy = y - y0;
        for (int c = 0; c < 3; ++c) {
            const int top =
                int(Pixel(source, x0 + 1, y0)[c] * fx) + int(Pixel(source, x0, y0)[c] * (1 - fx));
            const int bottom = int(Pixel(source, x0 + 1, y0 + 1)[c] * fx) +
                               int(Pixel(source, x0, y0 + 1)[c] * (1 - fx));
            EXPECT_EQ(r.at(u, v)[c], int(bottom * fy) + int(top * (1 - fy))) << u << ", " << v;
        }
    }
}

TEST(TransformEngine, EnlargingKeepsTheEdgesColour) {
    Dib source = makePattern(7, 5);
    for (size_t i = 0; i < source.bits.size(); ++i) {
        source.bits[i] = i % source.stride() < 21 ? 90 : 0;
    }
    Result r;
    ASSERT_TRUE(Transform(source, ResizeTransform(7, 5, 21, 15), r));
    // Truncating each product may lose a level or two, but no edge pixel is
    // blended with the white beyond the picture.
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 21; ++x) {
            ASSERT_GE(r.at(x, y)[0], 88) << x << ", " << y;
            ASSERT_LE(r.at(x, y)[0], 90) << x << ", " << y;
        }
    }
}

TEST(TransformEngine, RefusesSingularTransformsAndEmptyResults) {
    const Dib source = makePattern(40, 30);
    Result r;
    ASSERT_TRUE(Transform(source, RotationTransform(0, false, false), r));
    const Transform2x2 refused[] = {
        {0, 0, 0, 0},
        {1, 2, 2, 4},       // rows dependent
        {0.00005, 0, 0, 1}, // first pivot too small
        {1, 0, 0, 0.00009}, // second pivot too small
        {std::nan(""), 0, 0, 1},
    };
    for (const Transform2x2& t : refused) {
        EXPECT_FALSE(Transform(source, t, r))
            << t.m00 << " " << t.m01 << " " << t.m10 << " " << t.m11;
        EXPECT_EQ(r.bits, nullptr); // the earlier result was freed
        EXPECT_EQ(r.header, nullptr);
    }
    Dib empty = source;
    empty.info.header.biWidth = 0;
    EXPECT_FALSE(Transform(empty, RotationTransform(0, false, false), r));
}

TEST(TransformEngine, InvertsWithAndWithoutARowSwap) {
    for (const Transform2x2& m : {Transform2x2{2, 1, 1, 3}, Transform2x2{0.1, 2, -3, 0.5},
                                  RotationTransform(90, false, false)}) {
        Transform2x2 inv;
        ASSERT_TRUE(InvertTransform(m, inv));
        EXPECT_NEAR(m.m00 * inv.m00 + m.m01 * inv.m10, 1, 1e-12);
        EXPECT_NEAR(m.m00 * inv.m01 + m.m01 * inv.m11, 0, 1e-12);
        EXPECT_NEAR(m.m10 * inv.m00 + m.m11 * inv.m10, 0, 1e-12);
        EXPECT_NEAR(m.m10 * inv.m01 + m.m11 * inv.m11, 1, 1e-12);
    }
}

TEST(TransformEngine, ReportsEveryColumnInOrderAndCancelsTheBilinearPath) {
    const Dib source = makePattern(300, 20);
    std::vector<int> calls;
    Result r;
    ASSERT_TRUE(Transform(source, RotationTransform(7, false, false), r, [&](int p) {
        calls.push_back(p);
        return 0;
    }));
    ASSERT_EQ(calls.size(), static_cast<size_t>(r.width()));
    for (size_t u = 0; u < calls.size(); ++u) {
        EXPECT_EQ(calls[u], static_cast<int>(u * 100 / calls.size()));
    }

    int seen = 0;
    EXPECT_FALSE(Transform(source, RotationTransform(7, false, false), r,
                           [&](int) { return ++seen == 5 ? -1 : 0; }));
    EXPECT_EQ(seen, 5); // nothing asked after the cancel
    EXPECT_EQ(r.bits, nullptr);

    // The box average runs to its end whatever the answer.
    seen = 0;
    ASSERT_TRUE(Transform(source, ResizeTransform(300, 20, 60, 4), r, [&](int) {
        ++seen;
        return -1;
    }));
    EXPECT_EQ(seen, 60);
}

TEST(TransformEngine, ExpandsPaletteImages) {
    Dib source = testing_support::makeDib(4, 2, 8);
    source.info.header.biClrUsed = 2;
    source.info.colors[1] = {10, 20, 30, 0};
    source.bits[1] = 1; // bottom row, second pixel
    Result r;
    ASSERT_TRUE(Transform(source, RotationTransform(180, false, false), r));
    EXPECT_EQ(r.header->biBitCount, 24);
    EXPECT_EQ(r.header->biClrUsed, 0u);
    EXPECT_EQ(r.header->biSizeImage, 4u * 3 * 2);
    EXPECT_EQ(std::vector<uint8_t>(r.at(2, 1), r.at(2, 1) + 3), (std::vector<uint8_t>{10, 20, 30}));
}

} // namespace
} // namespace velmora
