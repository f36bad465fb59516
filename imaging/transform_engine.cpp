#include "imaging/transform_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TRANSFORM_ENGINE_WIDE 1
#else
#define TRANSFORM_ENGINE_WIDE 0
#endif

#include "imaging/ordered_parallel.h"

namespace TRANSFORM_ENGINE_NAMESPACE {

namespace {

constexpr uint8_t kWhitePixel[3] = {255, 255, 255};
// Result columns per piece of work: one progress call each, in order, once the
// piece is done; narrow enough that a piece's source reads stay in cache.
constexpr int64_t kStripColumns = 64;
// The largest side a result may have, and its largest size in bytes.
constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();
constexpr double kMaxBytes = 1ull << 40;
// Box sums divided by their pixel count d as (sum × (2^40 ÷ d + 1)) >> 40: with
// e = (2^40 ÷ d + 1)·d − 2^40 ≤ d the quotient is exact when sum·e < 2^40, so
// for every sum up to 255·d when 255·d² < 2^40, that is d ≤ 65535; the sums
// then fit 32 bits and the products 48. A column of a box is summed in 16
// bits, so of at most 257 rows (square boxes within 65535 pixels have fewer).
constexpr int kReciprocalShift = 40;
constexpr int64_t kMaxSummedBox = 65535;
constexpr int64_t kMaxSummedColumn = 65535 / 255;
// How many result rows ahead the box path asks for its source rows.
constexpr int64_t kPrefetchRows = 2;
// How many result rows ahead the bilinear path asks for its source rows.
constexpr int64_t kLinearPrefetchRows = 4;
// How many result rows ahead the general bilinear path asks for its source.
constexpr int64_t kRotatedPrefetchRows = 4;

// floor for |t| below 2^62, without a library call on the baseline
// instruction set.
inline double Floor(double t) {
    const double i = static_cast<double>(static_cast<int64_t>(t));
    return i > t ? i - 1 : i;
}

// Coordinates near a whole pixel become it. (Which whole number a tie picks
// does not matter: a tie is never within kSnapEpsilon of either.)
inline double Snap(double t) {
    if (!(std::fabs(t) < 1e15)) {
        return t;
    }
    const double r = Floor(t + 0.5);
    return std::fabs(t - r) < kSnapEpsilon ? r : t;
}

// The centre of result pixel i in the bounding box's coordinates.
inline double Centre(int64_t i, double min) { return static_cast<double>(i) + 0.5 + min; }

// Bilinear sampling along one axis of `size` pixels at continuous position p.
struct LinearAxis {
    bool any = false; // one of the two neighbours lies in the source
    bool in0 = false, in1 = false;
    int64_t i0 = 0;      // the lower neighbour
    double f = 0, g = 0; // weights of the upper and lower neighbour
};

inline LinearAxis MakeLinearAxis(double p, int32_t size) {
    LinearAxis a;
    double c = Snap(p - 0.5);
    if (c >= -0.5 && c < 0) {
        c = 0; // within the first pixel: its colour, not a blend with the white beyond
    } else if (c > size - 1 && c <= size - 0.5) {
        c = size - 1;
    }
    if (!(c >= -1.0 && c < size)) {
        return a; // both neighbours outside (or no number)
    }
    const double floorC = Floor(c);
    a.any = true;
    a.i0 = static_cast<int64_t>(floorC);
    a.f = c - floorC;
    a.g = 1.0 - a.f;
    a.in0 = a.i0 >= 0;
    a.in1 = a.i0 + 1 < size;
    return a;
}

inline int ClipByte(int v) { return v > 255 ? 255 : v; }

// Each of the six products is truncated on its own, as the sums are clipped.
inline void LinearPixel(const SourceImage& s, const LinearAxis& ax, const LinearAxis& ay,
                        uint8_t* out) {
    if (!ax.any || !ay.any) {
        out[0] = out[1] = out[2] = 255;
        return;
    }
    const uint8_t* row0 = ay.in0 ? s.bits + static_cast<size_t>(ay.i0) * s.stride : nullptr;
    const uint8_t* row1 = ay.in1 ? s.bits + static_cast<size_t>(ay.i0 + 1) * s.stride : nullptr;
    const size_t x0 = static_cast<size_t>(ax.i0) * 3;
    const uint8_t* p00 = row0 && ax.in0 ? row0 + x0 : kWhitePixel;
    const uint8_t* p10 = row0 && ax.in1 ? row0 + x0 + 3 : kWhitePixel;
    const uint8_t* p01 = row1 && ax.in0 ? row1 + x0 : kWhitePixel;
    const uint8_t* p11 = row1 && ax.in1 ? row1 + x0 + 3 : kWhitePixel;
    for (int c = 0; c < 3; ++c) {
        const int top = ClipByte(static_cast<int>(p10[c] * ax.f) + static_cast<int>(p00[c] * ax.g));
        const int bottom =
            ClipByte(static_cast<int>(p11[c] * ax.f) + static_cast<int>(p01[c] * ax.g));
        out[c] = static_cast<uint8_t>(
            ClipByte(static_cast<int>(bottom * ay.f) + static_cast<int>(top * ay.g)));
    }
}

// The truncated products int(p · f) and int(p · g) of every byte p for one
// axis's pair of weights: with them a bilinear sample is table look-ups and
// integer sums, the very numbers LinearPixel's double products give.
struct ProductTable {
    uint8_t byF[256], byG[256]; // p · f and p · g never exceed 255
};

inline uint8_t ClipSum(int a, int b) { return static_cast<uint8_t>(std::min(a + b, 255)); }

// Both neighbours inside the source: sampled from the tables.
inline bool Interior(const LinearAxis& a) { return a.any && a.in0 && a.in1; }

// A product table is worth making once it serves this many result pixels.
constexpr int64_t kPixelsPerTable = 64;

// Box averaging along one axis: the box runs from floor(left) to
// floor(left + window), both included; `left` is the box's edge when its
// centre is the mapped result pixel's centre.
struct BoxAxis {
    int64_t span = 0;            // pixels in the box, inside the source or not
    int64_t inLo = 0, inHi = -1; // the part inside the source
    bool centreInside = false;   // the box's centre lies on the source
};

// How many pixels a box's sum is divided by, and how many of them are white.
// A box centred on the source averages only the source's pixels, so a strong
// reduction keeps its edge pixels' colour; a box centred beyond the source
// (the corners around a rotated picture) blends with the white there.
inline uint64_t BoxDivisor(const BoxAxis& ax, const BoxAxis& ay, int64_t inside) {
    if (inside > 0 && ax.centreInside && ay.centreInside) {
        return static_cast<uint64_t>(inside);
    }
    return static_cast<uint64_t>(ax.span * ay.span);
}

inline BoxAxis MakeBoxAxis(double centre, double window, int32_t size) {
    constexpr double kFar = 1e15;
    const double left = centre - 0.5 * window;
    const double lo = Floor(std::clamp(Snap(left), -kFar, kFar));
    const double hi = Floor(std::clamp(Snap(left + window), -kFar, kFar));
    BoxAxis a;
    const int64_t l = static_cast<int64_t>(lo);
    const int64_t h = static_cast<int64_t>(hi);
    a.span = h - l + 1;
    a.inLo = std::max<int64_t>(l, 0);
    a.inHi = std::min<int64_t>(h, size - 1);
    a.centreInside = centre >= 0 && centre < size;
    return a;
}

// The mean of the box, counted as BoxDivisor says.
inline void BoxPixel(const SourceImage& s, const BoxAxis& ax, const BoxAxis& ay, uint8_t* out) {
    uint64_t sum[3] = {0, 0, 0};
    int64_t inside = 0;
    if (ax.inLo <= ax.inHi && ay.inLo <= ay.inHi) {
        inside = (ax.inHi - ax.inLo + 1) * (ay.inHi - ay.inLo + 1);
        for (int64_t y = ay.inLo; y <= ay.inHi; ++y) {
            const uint8_t* p =
                s.bits + static_cast<size_t>(y) * s.stride + static_cast<size_t>(ax.inLo) * 3;
            uint32_t b = 0, g = 0, r = 0;
            for (int64_t x = ax.inLo; x <= ax.inHi; ++x, p += 3) {
                b += p[0];
                g += p[1];
                r += p[2];
            }
            sum[0] += b;
            sum[1] += g;
            sum[2] += r;
        }
    }
    const uint64_t count = BoxDivisor(ax, ay, inside);
    const uint64_t white = 255 * (count - static_cast<uint64_t>(inside));
    for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<uint8_t>((sum[c] + white) / count);
    }
}

#if TRANSFORM_ENGINE_WIDE
#define TRANSFORM_ENGINE_LANES __attribute__((target("avx2")))

// Whether the processor has AVX2, asked once.
bool HasWideLanes() {
    static const bool yes = [] {
        __builtin_cpu_init(); // may run before the run time's own set-up
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}

// Snap on four coordinates: the same sum, floor, difference and comparison.
TRANSFORM_ENGINE_LANES inline __m256d SnapLanes(__m256d t) {
    const __m256d r = _mm256_round_pd(_mm256_add_pd(t, _mm256_set1_pd(0.5)), _MM_FROUND_TO_NEG_INF);
    const __m256d away = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(t, r));
    return _mm256_blendv_pd(t, r, _mm256_cmp_pd(away, _mm256_set1_pd(kSnapEpsilon), _CMP_LT_OQ));
}

// int(p · w) for four bytes p (in int32 lanes) and weights w.
TRANSFORM_ENGINE_LANES inline __m128i ProductLanes(__m128i p, __m256d w) {
    return _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(p), w));
}

// min(int(p1 · f) + int(p0 · g), 255) on four lanes.
TRANSFORM_ENGINE_LANES inline __m128i BlendLanes(__m128i p1, __m128i p0, __m256d f, __m256d g) {
    return _mm_min_epi32(_mm_add_epi32(ProductLanes(p1, f), ProductLanes(p0, g)),
                         _mm_set1_epi32(255));
}

// The bilinear samples of n result pixels of one row at source points
// (columnX[i] + rowX, columnY[i] + rowY): the general loop's sums of products,
// four pixels at a time. Each coordinate goes through MakeLinearAxis's steps
// in the same order (an interior coordinate is never clamped but at the first
// pixel, which max with 0 does), each product is a double product truncated
// by the same conversion, so every byte is LinearPixel's. A group of four with
// a neighbour outside the source takes LinearPixel itself. The source's
// stride must be below 2^32. (aheadX, aheadY) is the row offset of a result
// row further down, whose source rows are fetched ahead: a rotated strip
// reads short pieces of many rows, which the hardware does not fetch by
// itself; `ahead` false fetches nothing.
TRANSFORM_ENGINE_LANES void LinearRunWide(const SourceImage& s, const double* columnX,
                                          const double* columnY, double rowX, double rowY,
                                          bool ahead, double aheadX, double aheadY, int64_t n,
                                          uint8_t* out) {
    const __m256d half = _mm256_set1_pd(0.5), one = _mm256_set1_pd(1.0);
    const __m256d firstEdge = _mm256_set1_pd(-0.5), zero = _mm256_setzero_pd();
    const __m256d lastX = _mm256_set1_pd(static_cast<double>(s.width) - 1);
    const __m256d lastY = _mm256_set1_pd(static_cast<double>(s.height) - 1);
    const __m256d offsetX = _mm256_set1_pd(rowX), offsetY = _mm256_set1_pd(rowY);
    const __m256i stride = _mm256_set1_epi64x(static_cast<int64_t>(s.stride));
    const __m256i two = _mm256_set1_epi64x(2);
    const __m128i byte = _mm_set1_epi32(255);
    const int* base = reinterpret_cast<const int*>(s.bits);
    // The low three bytes of each lane, packed.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int64_t i = 0;
    const double highX = static_cast<double>(s.width) - 1;
    const double highY = static_cast<double>(s.height) - 2;
    for (; i + 4 <= n; i += 4, out += 12) {
        if (ahead) {
            // Near enough: the first pixel's neighbours, clamped into the source.
            const double x = std::clamp(columnX[i] + aheadX, 0.0, highX);
            const double y = std::clamp(columnY[i] + aheadY, 0.0, std::max(highY, 0.0));
            const uint8_t* p =
                s.bits + static_cast<size_t>(y) * s.stride + static_cast<size_t>(x) * 3;
            __builtin_prefetch(p);
            __builtin_prefetch(p + (highY >= 0 ? s.stride : 0));
        }
        const __m256d px = _mm256_add_pd(_mm256_loadu_pd(columnX + i), offsetX);
        const __m256d py = _mm256_add_pd(_mm256_loadu_pd(columnY + i), offsetY);
        __m256d cx = SnapLanes(_mm256_sub_pd(px, half));
        __m256d cy = SnapLanes(_mm256_sub_pd(py, half));
        // Both neighbours inside on both axes: c in [-0.5, size - 1).
        const __m256d inside = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(cx, firstEdge, _CMP_GE_OQ),
                                                           _mm256_cmp_pd(cx, lastX, _CMP_LT_OQ)),
                                             _mm256_and_pd(_mm256_cmp_pd(cy, firstEdge, _CMP_GE_OQ),
                                                           _mm256_cmp_pd(cy, lastY, _CMP_LT_OQ)));
        if (_mm256_movemask_pd(inside) != 0xF) {
            alignas(32) double x[4], y[4];
            _mm256_store_pd(x, px);
            _mm256_store_pd(y, py);
            for (int k = 0; k < 4; ++k) {
                LinearPixel(s, MakeLinearAxis(x[k], s.width), MakeLinearAxis(y[k], s.height),
                            out + 3 * k);
            }
            continue;
        }
        cx = _mm256_max_pd(cx, zero);
        cy = _mm256_max_pd(cy, zero);
        const __m256d floorX = _mm256_round_pd(cx, _MM_FROUND_TO_NEG_INF);
        const __m256d floorY = _mm256_round_pd(cy, _MM_FROUND_TO_NEG_INF);
        const __m256d fx = _mm256_sub_pd(cx, floorX), fy = _mm256_sub_pd(cy, floorY);
        const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
        const __m128i ix = _mm256_cvttpd_epi32(floorX), iy = _mm256_cvttpd_epi32(floorY);
        // Byte offsets of the upper-left neighbours: iy · stride + 3 · ix.
        const __m256i at =
            _mm256_add_epi64(_mm256_mul_epu32(_mm256_cvtepu32_epi64(iy), stride),
                             _mm256_cvtepu32_epi64(_mm_mullo_epi32(ix, _mm_set1_epi32(3))));
        const __m256i below = _mm256_add_epi64(at, stride);
        // Bytes 0..3 (B G R of the left pixel, B of the right) and 2..5
        // (R of the left, B G R of the right): the six within the row.
        const __m128i a0 = _mm256_i64gather_epi32(base, at, 1);
        const __m128i a2 = _mm256_i64gather_epi32(base, _mm256_add_epi64(at, two), 1);
        const __m128i b0 = _mm256_i64gather_epi32(base, below, 1);
        const __m128i b2 = _mm256_i64gather_epi32(base, _mm256_add_epi64(below, two), 1);
        __m128i result = _mm_setzero_si128();
        for (int c = 0; c < 3; ++c) {
            const __m128i p00 = _mm_and_si128(_mm_srli_epi32(a0, 8 * c), byte);
            const __m128i p01 = _mm_and_si128(_mm_srli_epi32(b0, 8 * c), byte);
            const __m128i p10 = _mm_and_si128(_mm_srli_epi32(a2, 8 + 8 * c), byte);
            const __m128i p11 = _mm_and_si128(_mm_srli_epi32(b2, 8 + 8 * c), byte);
            const __m128i top = BlendLanes(p10, p00, fx, gx);
            const __m128i bottom = BlendLanes(p11, p01, fx, gx);
            const __m128i v = BlendLanes(bottom, top, fy, gy);
            result = _mm_or_si128(result, _mm_slli_epi32(v, 8 * c));
        }
        result = _mm_shuffle_epi8(result, pack);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), result);
        const int last = _mm_extract_epi32(result, 2);
        std::memcpy(out + 8, &last, 4);
    }
    for (; i < n; ++i, out += 3) {
        LinearPixel(s, MakeLinearAxis(columnX[i] + rowX, s.width),
                    MakeLinearAxis(columnY[i] + rowY, s.height), out);
    }
}
#endif

enum class Mode { Copy, SeparableLinear, SeparableBox, Linear, Box };

// A quarter turn, flip or identity whose samples all land on whole pixels:
// source column = ax·u + bx·v + cx and row = ay·u + by·v + cy.
struct CopyMap {
    int64_t ax = 0, bx = 0, cx = 0, ay = 0, by = 0, cy = 0;
};

bool NearUnit(double v, int64_t& rounded, double& deviation) {
    const double r = std::nearbyint(v);
    if (r < -1 || r > 1) {
        return false;
    }
    rounded = static_cast<int64_t>(r);
    deviation = std::fabs(v - r);
    return true;
}

// Finds the copy map when every sample of the plain loop snaps to a whole
// pixel given by it. The deviation of any sample from the map is bounded by
// the entries' distance from whole numbers times the largest coordinate plus
// rounding, both far below kSnapEpsilon under the limits checked here; the
// corners are checked against the plain computation as well.
bool FindCopyMap(const SourceImage& s, const TransformLayout& l, CopyMap& map) {
    if (l.boxAverage) {
        return false;
    }
    const Transform2x2& m = l.inverse;
    double d00, d01, d10, d11;
    if (!NearUnit(m.m00, map.ax, d00) || !NearUnit(m.m01, map.bx, d01) ||
        !NearUnit(m.m10, map.ay, d10) || !NearUnit(m.m11, map.by, d11)) {
        return false;
    }
    // A signed permutation.
    if (std::abs(map.ax) + std::abs(map.bx) != 1 || std::abs(map.ay) + std::abs(map.by) != 1 ||
        std::abs(map.ax) == std::abs(map.ay)) {
        return false;
    }
    const double reach =
        static_cast<double>(l.width) + l.height + std::fabs(l.minX) + std::fabs(l.minY) + 2;
    if (reach > (1 << 24) || (d00 + d01 + d10 + d11) * reach > 1e-7) {
        return false;
    }
    auto coordinate = [&](double p) { return Snap(p - 0.5); };
    const double x0 = coordinate(m.m00 * Centre(0, l.minX) + m.m01 * Centre(0, l.minY));
    const double y0 = coordinate(m.m10 * Centre(0, l.minX) + m.m11 * Centre(0, l.minY));
    if (x0 != Floor(x0) || y0 != Floor(y0)) {
        return false;
    }
    map.cx = static_cast<int64_t>(x0);
    map.cy = static_cast<int64_t>(y0);
    for (int64_t u : {int64_t{0}, int64_t{l.width} - 1}) {
        for (int64_t v : {int64_t{0}, int64_t{l.height} - 1}) {
            const double U = Centre(u, l.minX), V = Centre(v, l.minY);
            const LinearAxis ax = MakeLinearAxis(m.m00 * U + m.m01 * V, s.width);
            const LinearAxis ay = MakeLinearAxis(m.m10 * U + m.m11 * V, s.height);
            const int64_t sx = map.ax * u + map.bx * v + map.cx;
            const int64_t sy = map.ay * u + map.by * v + map.cy;
            const bool inside = sx >= 0 && sx < s.width && sy >= 0 && sy < s.height;
            if (inside &&
                !(ax.any && ay.any && ax.i0 == sx && ax.f == 0 && ay.i0 == sy && ay.f == 0)) {
                return false;
            }
        }
    }
    return true;
}

class Renderer {
public:
    Renderer(const SourceImage& source, const TransformLayout& layout, uint8_t* result)
        : s_(source), l_(layout), out_(result), stride_(dibStride24(layout.width)) {
        const bool separable = layout.inverse.m01 == 0 && layout.inverse.m10 == 0;
        if (FindCopyMap(source, layout, map_)) {
            mode_ = Mode::Copy;
        } else if (separable) {
            mode_ = layout.boxAverage ? Mode::SeparableBox : Mode::SeparableLinear;
        } else {
            mode_ = layout.boxAverage ? Mode::Box : Mode::Linear;
        }
        // With a diagonal inverse, x depends on the column only and y on the
        // row only (the other product is a zero), so each is worked out once.
        const Transform2x2& m = layout.inverse;
        if (mode_ == Mode::SeparableLinear) {
            columnsLinear_.resize(static_cast<size_t>(layout.width));
            for (int64_t u = 0; u < layout.width; ++u) {
                columnsLinear_[u] = MakeLinearAxis(m.m00 * Centre(u, layout.minX), source.width);
            }
            rowsLinear_.resize(static_cast<size_t>(layout.height));
            for (int64_t v = 0; v < layout.height; ++v) {
                rowsLinear_[v] = MakeLinearAxis(m.m11 * Centre(v, layout.minY), source.height);
            }
            MakeProductTables();
        } else if (mode_ == Mode::Linear) {
#if TRANSFORM_ENGINE_WIDE
            // x = m00·U + m01·V: the column's product and the row's product
            // added, so each is worked out once. The four-pixel form reads
            // both neighbours on each axis, so a source one pixel wide or
            // tall, whose second neighbour does not exist, takes the plain
            // one.
            if (HasWideLanes() && source.stride < (size_t{1} << 32) && source.width >= 2 &&
                source.height >= 2) {
                columnX_.resize(static_cast<size_t>(layout.width));
                columnY_.resize(static_cast<size_t>(layout.width));
                for (int64_t u = 0; u < layout.width; ++u) {
                    const double U = Centre(u, layout.minX);
                    columnX_[u] = m.m00 * U;
                    columnY_[u] = m.m10 * U;
                }
            }
#endif
        } else if (mode_ == Mode::SeparableBox) {
            columnsBox_.resize(static_cast<size_t>(layout.width));
            for (int64_t u = 0; u < layout.width; ++u) {
                columnsBox_[u] =
                    MakeBoxAxis(m.m00 * Centre(u, layout.minX), layout.window, source.width);
            }
            rowsBox_.resize(static_cast<size_t>(layout.height));
            int64_t widest = 0, tallest = 0;
            for (int64_t v = 0; v < layout.height; ++v) {
                rowsBox_[v] =
                    MakeBoxAxis(m.m11 * Centre(v, layout.minY), layout.window, source.height);
                tallest = std::max(tallest, rowsBox_[v].span);
            }
            for (const BoxAxis& a : columnsBox_) {
                widest = std::max(widest, a.span);
            }
            summedBox_ = widest <= kMaxSummedBox && tallest <= kMaxSummedColumn &&
                         widest * tallest <= kMaxSummedBox;
        }
    }

    int64_t strips() const { return (l_.width + kStripColumns - 1) / kStripColumns; }

    // Every row of result columns [u0, u1).
    void Strip(int64_t k) const {
        const int64_t u0 = k * kStripColumns;
        const int64_t u1 = std::min<int64_t>(u0 + kStripColumns, l_.width);
        if (mode_ == Mode::SeparableBox && summedBox_ && SummedBoxStrip(u0, u1)) {
            return;
        }
        if (mode_ == Mode::SeparableLinear && tabled_) {
            TabledLinearStrip(u0, u1);
            return;
        }
        const Transform2x2& m = l_.inverse;
        for (int64_t v = 0; v < l_.height; ++v) {
            uint8_t* out = out_ + static_cast<size_t>(v) * stride_ + static_cast<size_t>(u0) * 3;
            switch (mode_) {
            case Mode::Copy: CopyRun(u0, u1, v, out); break;
            case Mode::SeparableLinear: {
                const LinearAxis& ay = rowsLinear_[v];
                for (int64_t u = u0; u < u1; ++u, out += 3) {
                    LinearPixel(s_, columnsLinear_[u], ay, out);
                }
                break;
            }
            case Mode::SeparableBox: {
                const BoxAxis& ay = rowsBox_[v];
                for (int64_t u = u0; u < u1; ++u, out += 3) {
                    BoxPixel(s_, columnsBox_[u], ay, out);
                }
                break;
            }
            case Mode::Linear: {
                const double V = Centre(v, l_.minY);
#if TRANSFORM_ENGINE_WIDE
                if (!columnX_.empty()) {
                    const bool ahead = v + kRotatedPrefetchRows < l_.height;
                    const double A = Centre(v + kRotatedPrefetchRows, l_.minY);
                    LinearRunWide(s_, columnX_.data() + u0, columnY_.data() + u0, m.m01 * V,
                                  m.m11 * V, ahead, m.m01 * A, m.m11 * A, u1 - u0, out);
                    break;
                }
#endif
                for (int64_t u = u0; u < u1; ++u, out += 3) {
                    const double U = Centre(u, l_.minX);
                    LinearPixel(s_, MakeLinearAxis(m.m00 * U + m.m01 * V, s_.width),
                                MakeLinearAxis(m.m10 * U + m.m11 * V, s_.height), out);
                }
                break;
            }
            case Mode::Box: {
                const double V = Centre(v, l_.minY);
                for (int64_t u = u0; u < u1; ++u, out += 3) {
                    const double U = Centre(u, l_.minX);
                    BoxPixel(s_, MakeBoxAxis(m.m00 * U + m.m01 * V, l_.window, s_.width),
                             MakeBoxAxis(m.m10 * U + m.m11 * V, l_.window, s_.height), out);
                }
                break;
            }
            }
        }
    }

private:
    // One table per distinct pair of weights among the interior columns and
    // rows (a resize by a simple ratio has a handful), when there are few
    // enough for the tables to cost less than the products they replace.
    void MakeProductTables() {
        std::map<std::pair<double, double>, size_t> index;
        std::vector<size_t> columns(columnsLinear_.size()), rows(rowsLinear_.size());
        auto find = [&](const LinearAxis& a) {
            return index.emplace(std::pair{a.f, a.g}, index.size()).first->second;
        };
        for (size_t u = 0; u < columns.size(); ++u) {
            columns[u] = Interior(columnsLinear_[u]) ? find(columnsLinear_[u]) : SIZE_MAX;
        }
        for (size_t v = 0; v < rows.size(); ++v) {
            rows[v] = Interior(rowsLinear_[v]) ? find(rowsLinear_[v]) : SIZE_MAX;
        }
        const int64_t pixels = static_cast<int64_t>(l_.width) * l_.height;
        if (index.empty() || static_cast<int64_t>(index.size()) * kPixelsPerTable > pixels) {
            return;
        }
        tables_.resize(index.size());
        for (const auto& [weights, i] : index) {
            ProductTable& t = tables_[i];
            for (int p = 0; p < 256; ++p) {
                t.byF[p] = static_cast<uint8_t>(static_cast<int>(p * weights.first));
                t.byG[p] = static_cast<uint8_t>(static_cast<int>(p * weights.second));
            }
        }
        auto pointer = [&](size_t i) { return i == SIZE_MAX ? nullptr : &tables_[i]; };
        columnTables_.resize(columns.size());
        for (size_t u = 0; u < columns.size(); ++u) {
            columnTables_[u] = pointer(columns[u]);
        }
        rowTables_.resize(rows.size());
        for (size_t v = 0; v < rows.size(); ++v) {
            rowTables_[v] = pointer(rows[v]);
        }
        tabled_ = true;
    }

    // The bilinear samples of a diagonal transform from the product tables,
    // rows first: a source row's horizontal blends over the strip's interior
    // columns are worked out once and kept while the result rows use them
    // (a reduction shares a source row between neighbouring result rows),
    // then each result row blends its two rows' values vertically. Columns
    // and rows with a neighbour outside the source take LinearPixel.
    void TabledLinearStrip(int64_t u0, int64_t u1) const {
        int64_t a = u0;
        while (a < u1 && !columnTables_[a]) {
            ++a;
        }
        int64_t b = a;
        while (b < u1 && columnTables_[b]) {
            ++b;
        }
        const size_t n = static_cast<size_t>(b - a) * 3;
        // The source bytes the interior columns read, in each row.
        size_t first = 0, last = 0;
        if (n > 0) {
            const int64_t x0 = std::min(columnsLinear_[a].i0, columnsLinear_[b - 1].i0);
            const int64_t x1 = std::max(columnsLinear_[a].i0, columnsLinear_[b - 1].i0);
            first = static_cast<size_t>(x0) * 3;
            last = static_cast<size_t>(x1) * 3 + 5;
        }
        uint8_t blends[2][kStripColumns * 3];
        int64_t held[2] = {-1, -1}; // the source row in each of blends
        // The horizontal blends of source row y, keeping the one of row `keep`.
        auto across = [&](int64_t y, int64_t keep) -> const uint8_t* {
            for (int i = 0; i < 2; ++i) {
                if (held[i] == y) {
                    return blends[i];
                }
            }
            const int i = held[0] == keep ? 1 : 0;
            held[i] = y;
            uint8_t* h = blends[i];
            const uint8_t* row = s_.bits + static_cast<size_t>(y) * s_.stride;
            for (int64_t u = a; u < b; ++u, h += 3) {
                const uint8_t* p = row + static_cast<size_t>(columnsLinear_[u].i0) * 3;
                const ProductTable& t = *columnTables_[u];
                h[0] = ClipSum(t.byF[p[3]], t.byG[p[0]]);
                h[1] = ClipSum(t.byF[p[4]], t.byG[p[1]]);
                h[2] = ClipSum(t.byF[p[5]], t.byG[p[2]]);
            }
            return blends[i];
        };
        for (int64_t v = 0; v < l_.height; ++v) {
            uint8_t* out = out_ + static_cast<size_t>(v) * stride_ + static_cast<size_t>(u0) * 3;
            const LinearAxis& ay = rowsLinear_[v];
            const ProductTable* t = rowTables_[v];
            if (n > 0 && v + kLinearPrefetchRows < l_.height &&
                rowTables_[v + kLinearPrefetchRows]) {
                // Rows a stride apart are pages apart, which the hardware
                // does not fetch ahead by itself.
                const int64_t y = rowsLinear_[v + kLinearPrefetchRows].i0;
                for (const uint8_t* row : {s_.bits + static_cast<size_t>(y) * s_.stride,
                                           s_.bits + static_cast<size_t>(y + 1) * s_.stride}) {
                    for (size_t k = first; k <= last; k += 64) {
                        __builtin_prefetch(row + k);
                    }
                    __builtin_prefetch(row + last);
                }
            }
            if (!t || n == 0) {
                for (int64_t u = u0; u < u1; ++u, out += 3) {
                    LinearPixel(s_, columnsLinear_[u], ay, out);
                }
                continue;
            }
            for (int64_t u = u0; u < a; ++u, out += 3) {
                LinearPixel(s_, columnsLinear_[u], ay, out);
            }
            const uint8_t* top = across(ay.i0, ay.i0 + 1);
            const uint8_t* bottom = across(ay.i0 + 1, ay.i0);
            for (size_t j = 0; j < n; ++j) {
                out[j] = ClipSum(t->byF[bottom[j]], t->byG[top[j]]);
            }
            out += n;
            for (int64_t u = b; u < u1; ++u, out += 3) {
                LinearPixel(s_, columnsLinear_[u], ay, out);
            }
        }
    }

    // The box average of a diagonal transform, rows first: for each result
    // row the box's source rows are added up column by column (a plain run
    // over contiguous bytes), then each result pixel adds its box's columns
    // of those sums. Integer sums are the same whatever the order, and the
    // quotient comes from an exact reciprocal, so the bytes are BoxPixel's.
    // False, nothing written, when there is no memory for the column sums.
    bool SummedBoxStrip(int64_t u0, int64_t u1) const {
        using Sum = uint16_t; // a column of at most 257 rows of 255
        int64_t xLo = std::numeric_limits<int64_t>::max(), xHi = -1;
        for (int64_t u = u0; u < u1; ++u) {
            const BoxAxis& ax = columnsBox_[u];
            if (ax.inLo <= ax.inHi) {
                xLo = std::min(xLo, ax.inLo);
                xHi = std::max(xHi, ax.inHi);
            }
        }
        std::vector<Sum> sums;
        const size_t n = xHi >= xLo ? static_cast<size_t>(xHi - xLo + 1) * 3 : 0;
        try {
            sums.resize(n);
        } catch (...) {
            return false;
        }
        Sum* column = sums.data();
        uint64_t divisor = 0, reciprocal = 0;
        for (int64_t v = 0; v < l_.height; ++v) {
            const BoxAxis& ay = rowsBox_[v];
            const int64_t rowsIn = ay.inLo <= ay.inHi ? ay.inHi - ay.inLo + 1 : 0;
            if (n > 0 && v + kPrefetchRows < l_.height) {
                // A strip reads short pieces of rows far apart, which the
                // hardware does not fetch ahead by itself.
                const BoxAxis& ahead = rowsBox_[v + kPrefetchRows];
                for (int64_t y = ahead.inLo; y <= ahead.inHi; ++y) {
                    const uint8_t* p =
                        s_.bits + static_cast<size_t>(y) * s_.stride + static_cast<size_t>(xLo) * 3;
                    for (size_t k = 0; k < n; k += 64) {
                        __builtin_prefetch(p + k);
                    }
                    __builtin_prefetch(p + n - 1);
                }
            }
            if (n > 0 && rowsIn > 0) {
                const uint8_t* p = s_.bits + static_cast<size_t>(ay.inLo) * s_.stride +
                                   static_cast<size_t>(xLo) * 3;
                for (size_t k = 0; k < n; ++k) {
                    column[k] = p[k];
                }
                for (int64_t y = 1; y < rowsIn; ++y) {
                    p += s_.stride;
                    for (size_t k = 0; k < n; ++k) {
                        column[k] = static_cast<Sum>(column[k] + p[k]);
                    }
                }
            }
            uint8_t* out = out_ + static_cast<size_t>(v) * stride_ + static_cast<size_t>(u0) * 3;
            for (int64_t u = u0; u < u1; ++u, out += 3) {
                const BoxAxis& ax = columnsBox_[u];
                uint32_t b = 0, g = 0, r = 0;
                int64_t inside = 0;
                if (rowsIn > 0 && ax.inLo <= ax.inHi) {
                    const int64_t columnsIn = ax.inHi - ax.inLo + 1;
                    inside = columnsIn * rowsIn;
                    const Sum* c = column + static_cast<size_t>(ax.inLo - xLo) * 3;
                    switch (columnsIn) { // the usual halving and thirding unrolled
                    case 3:
                        b = uint32_t{c[0]} + c[3] + c[6];
                        g = uint32_t{c[1]} + c[4] + c[7];
                        r = uint32_t{c[2]} + c[5] + c[8];
                        break;
                    case 4:
                        b = uint32_t{c[0]} + c[3] + c[6] + c[9];
                        g = uint32_t{c[1]} + c[4] + c[7] + c[10];
                        r = uint32_t{c[2]} + c[5] + c[8] + c[11];
                        break;
                    default:
                        for (const Sum* end = c + columnsIn * 3; c != end; c += 3) {
                            b += c[0];
                            g += c[1];
                            r += c[2];
                        }
                    }
                }
                const uint64_t count = BoxDivisor(ax, ay, inside);
                if (count != divisor) {
                    divisor = count;
                    reciprocal = (uint64_t{1} << kReciprocalShift) / count + 1;
                }
                const uint64_t white = 255 * (count - static_cast<uint64_t>(inside));
                out[0] = static_cast<uint8_t>(((b + white) * reciprocal) >> kReciprocalShift);
                out[1] = static_cast<uint8_t>(((g + white) * reciprocal) >> kReciprocalShift);
                out[2] = static_cast<uint8_t>(((r + white) * reciprocal) >> kReciprocalShift);
            }
        }
        return true;
    }

    void CopyRun(int64_t u0, int64_t u1, int64_t v, uint8_t* out) const {
        int64_t sx = map_.ax * u0 + map_.bx * v + map_.cx;
        int64_t sy = map_.ay * u0 + map_.by * v + map_.cy;
        const int64_t n = u1 - u0;
        const int64_t lastX = sx + map_.ax * (n - 1), lastY = sy + map_.ay * (n - 1);
        const bool allInside = std::min(sx, lastX) >= 0 && std::max(sx, lastX) < s_.width &&
                               std::min(sy, lastY) >= 0 && std::max(sy, lastY) < s_.height;
        if (allInside) {
            const uint8_t* p =
                s_.bits + static_cast<size_t>(sy) * s_.stride + static_cast<size_t>(sx) * 3;
            const std::ptrdiff_t step =
                static_cast<std::ptrdiff_t>(map_.ay) * static_cast<std::ptrdiff_t>(s_.stride) +
                static_cast<std::ptrdiff_t>(map_.ax) * 3;
            if (step == 3) {
                std::memcpy(out, p, static_cast<size_t>(n) * 3);
                return;
            }
            for (int64_t i = 0; i < n; ++i, p += step, out += 3) {
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
            }
            return;
        }
        for (int64_t i = 0; i < n; ++i, sx += map_.ax, sy += map_.ay, out += 3) {
            const uint8_t* p =
                sx >= 0 && sx < s_.width && sy >= 0 && sy < s_.height
                    ? s_.bits + static_cast<size_t>(sy) * s_.stride + static_cast<size_t>(sx) * 3
                    : kWhitePixel;
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
        }
    }

    const SourceImage& s_;
    const TransformLayout& l_;
    uint8_t* out_;
    size_t stride_;
    Mode mode_ = Mode::Linear;
    bool summedBox_ = false; // SummedBoxStrip's sums and quotients are exact
    bool tabled_ = false;    // TabledLinearStrip has its tables
    CopyMap map_;
    std::vector<LinearAxis> columnsLinear_, rowsLinear_;
    std::vector<double> columnX_, columnY_; // m00·U and m10·U of each column, for LinearRunWide
    std::vector<BoxAxis> columnsBox_, rowsBox_;
    std::vector<ProductTable> tables_;
    std::vector<const ProductTable*> columnTables_, rowTables_; // null: not interior
};

} // namespace

bool InvertTransform(const Transform2x2& m, Transform2x2& inverse) {
    if (!std::isfinite(m.m00) || !std::isfinite(m.m01) || !std::isfinite(m.m10) ||
        !std::isfinite(m.m11)) {
        return false;
    }
    // [a | e] with a the matrix and e the identity, row by row.
    double a[2][2] = {{m.m00, m.m01}, {m.m10, m.m11}};
    double e[2][2] = {{1, 0}, {0, 1}};
    if (std::fabs(a[0][0]) < std::fabs(a[1][0])) {
        std::swap(a[0], a[1]);
        std::swap(e[0], e[1]);
    }
    if (std::fabs(a[0][0]) < kMinPivot) {
        return false;
    }
    const double below = a[1][0] / a[0][0];
    a[1][1] -= below * a[0][1];
    e[1][0] -= below * e[0][0];
    e[1][1] -= below * e[0][1];
    if (std::fabs(a[1][1]) < kMinPivot) {
        return false;
    }
    const double above = a[0][1] / a[1][1];
    e[0][0] -= above * e[1][0];
    e[0][1] -= above * e[1][1];
    inverse.m00 = e[0][0] / a[0][0];
    inverse.m01 = e[0][1] / a[0][0];
    inverse.m10 = e[1][0] / a[1][1];
    inverse.m11 = e[1][1] / a[1][1];
    return true;
}

bool LayoutTransform(int32_t sourceWidth, int32_t sourceHeight, const Transform2x2& t,
                     TransformLayout& layout) {
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        return false;
    }
    TransformLayout l;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    const double w = sourceWidth, h = sourceHeight;
    for (const auto& [x, y] : {std::pair{w, h}, std::pair{w, 0.0}, std::pair{0.0, h}}) {
        const double X = t.m00 * x + t.m01 * y;
        const double Y = t.m10 * x + t.m11 * y;
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    }
    const double width = std::trunc(maxX - minX + 0.9999);
    const double height = std::trunc(maxY - minY + 0.9999);
    l.scale = std::sqrt(std::fabs(t.m00 * t.m11 - t.m01 * t.m10));
    if (!InvertTransform(t, l.inverse) || !(width >= 1) || !(height >= 1) || width > kMaxSide ||
        height > kMaxSide ||
        static_cast<double>(dibStride24(static_cast<int64_t>(width))) * height > kMaxBytes) {
        return false;
    }
    l.width = static_cast<int32_t>(width);
    l.height = static_cast<int32_t>(height);
    l.minX = minX;
    l.minY = minY;
    l.boxAverage = !(l.scale > kBilinearMinScale);
    l.window = 1.0 / l.scale;
    layout = l;
    return true;
}

bool RenderTransform(const SourceImage& source, const TransformLayout& layout, uint8_t* result,
#if TRANSFORM_ENGINE_PROGRESS
                     const ProgressCallback& progress,
#endif
                     int threads) {
    if (!source.bits || !result || source.width <= 0 || source.height <= 0 || layout.width <= 0 ||
        layout.height <= 0) {
        return false;
    }
    try {
        // Made first: it is the only step that can fail, and nothing is written yet.
        const Renderer renderer(source, layout, result);
        const size_t stride = dibStride24(layout.width);
        const size_t padding = stride - static_cast<size_t>(layout.width) * 3;
        if (padding > 0) {
            for (int64_t v = 0; v < layout.height; ++v) {
                std::memset(result + static_cast<size_t>(v) * stride + stride - padding, 0,
                            padding);
            }
        }
        const int64_t strips = renderer.strips();
        if (threads <= 0) {
            threads = quorvelle_parallel::ChooseThreads(
                static_cast<int64_t>(layout.width) * layout.height, strips);
        }
        auto work = [&](int64_t k) { renderer.Strip(k); };
#if TRANSFORM_ENGINE_PROGRESS
        if (progress) {
            const bool cancellable = !layout.boxAverage;
            return quorvelle_parallel::RunOrdered(strips, threads, work, [&](int64_t k) {
                const int64_t u1 = std::min<int64_t>((k + 1) * kStripColumns, layout.width);
                for (int64_t u = k * kStripColumns; u < u1; ++u) {
                    const int answer = progress(static_cast<int>(u * 100 / layout.width));
                    if (answer < 0 && cancellable) {
                        return false;
                    }
                }
                return true;
            });
        }
#endif
        return quorvelle_parallel::RunOrdered(strips, threads, work, [](int64_t) { return true; });
    } catch (...) {
        return false; // no memory for the tables
    }
}

} // namespace TRANSFORM_ENGINE_NAMESPACE
