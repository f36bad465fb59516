// Every sample of a group of eight goes through the whole rule, and each
// lane's outcome is then chosen from the ones it qualifies for: repeated,
// predicted from its table entry, or the step without an entry. Integer
// quotients are taken as single-precision quotients truncated, which gives
// the integer quotient exactly here: both operands are whole numbers below
// 2^24, so a whole quotient comes out exact, and every quotient taken is at
// most 2^10 in size with a divisor of at most 1023, so its rounding error
// (at most 2^10 * 2^-24) stays below the distance 1 / divisor that separates
// a quotient that is not whole from the next whole number.
#include "rastello/split_wide.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>

#include "rastello/split.h"

namespace rastello::split {

#if defined(__x86_64__) || defined(__i386__)

namespace {

#define RASTELLO_WIDE __attribute__((target("avx2"), always_inline)) inline

typedef int32_t Lanes __attribute__((vector_size(32)));
typedef float Reals __attribute__((vector_size(32)));

RASTELLO_WIDE Lanes load(const uint8_t* from) {
    return (Lanes)_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)));
}

// The low byte of each lane.
RASTELLO_WIDE void store(uint8_t* to, Lanes v) {
    const __m256i low = _mm256_shuffle_epi8(
        (__m256i)v, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                     0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const __m128i both = _mm_unpacklo_epi32(_mm256_castsi256_si128(low),
                                            _mm256_extracti128_si256(low, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), both);
}

RASTELLO_WIDE Lanes select(Lanes mask, Lanes yes, Lanes no) { return mask ? yes : no; }

RASTELLO_WIDE Lanes absolute(Lanes v) { return (Lanes)_mm256_abs_epi32((__m256i)v); }
RASTELLO_WIDE Lanes lower(Lanes x, Lanes y) { return (Lanes)_mm256_min_epi32((__m256i)x, (__m256i)y); }
RASTELLO_WIDE Lanes upper(Lanes x, Lanes y) { return (Lanes)_mm256_max_epi32((__m256i)x, (__m256i)y); }
// x with the sign of `sign` (0 where `sign` is 0).
RASTELLO_WIDE Lanes signed_(Lanes x, Lanes sign) {
    return (Lanes)_mm256_sign_epi32((__m256i)x, (__m256i)sign);
}

// x / d truncated toward zero (see above for when this is exact).
RASTELLO_WIDE Lanes quotient(Lanes x, Lanes d) {
    return __builtin_convertvector(
        __builtin_convertvector(x, Reals) / __builtin_convertvector(d, Reals), Lanes);
}

// x / 255 for 0 <= x <= 255 * 255, as (x * 32897) >> 23: with
// e = 32897 * 255 - 2^23 = 127, x * e < 2^23 keeps the excess below 1 / 255.
RASTELLO_WIDE Lanes by255(Lanes x) { return (x * 32897) >> 23; }

// The four bytes at base + offset of each lane.
RASTELLO_WIDE Lanes gather(const uint8_t* base, Lanes offset) {
    return (Lanes)_mm256_i32gather_epi32(reinterpret_cast<const int*>(base), (__m256i)offset, 1);
}

// misfit of split.h, lane by lane.
RASTELLO_WIDE Lanes misfits(Lanes minus, Lanes value, Lanes plus, Lanes low, Lanes high) {
    const Lanes d = plus - minus;
    const Lanes ad = absolute(d);
    Lanes level = (value - minus) * 255;
    level = signed_(level, d); // d == 0 scales the misfit to 0 below, whatever this is
    const Lanes top = ad * 255;
    level = lower(upper(level, Lanes{} + 0), top);
    const Lanes above = level - high * ad;
    const Lanes below = low * ad - level;
    // Above the window is asked first (a table may hold low > high).
    const Lanes outside = select(above > 0, above, upper(below, Lanes{} + 0));
    const Lanes safe = select(ad == 0, Lanes{} + 1, ad);
    return by255(ad * quotient(outside, safe));
}

} // namespace

bool processorHasWideForms() {
    static const bool available = [] {
        __builtin_cpu_init(); // may run before the run time's own set-up
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
}

std::atomic<bool> g_wideAllowed{true};

bool wideFormsAvailable() {
    return g_wideAllowed.load(std::memory_order_relaxed) && processorHasWideForms();
}

void allowWideForms(bool allowed) { g_wideAllowed.store(allowed, std::memory_order_relaxed); }

__attribute__((target("avx2"))) void
splitLineWide(const uint8_t* at, int64_t count, std::ptrdiff_t a, std::ptrdiff_t b,
              const PredictionTable& table, const uint8_t* directions, uint8_t* first,
              uint8_t* second) {
    const auto* entries = reinterpret_cast<const uint8_t*>(&table.entries[0][0]);
    // The table look-ups of a stretch of groups come first, in a sweep of
    // their own; the arithmetic of the stretch follows.
    constexpr int64_t kStretch = 64;
    Lanes heads[kStretch], tails[kStretch], predictable[kStretch];
    int64_t k = 0;
    while (k + 8 <= count) {
        const int64_t groups = std::min(kStretch, (count - k) / 8);
        for (int64_t g = 0; g < groups; ++g) {
            const uint8_t* x = at + k + 8 * g;
            const Lanes s = load(x);
            const Lanes p = load(x - a);
            const Lanes n = load(x + a);
            const Lanes gx = (load(x + a - b) + n + load(x + a + b)) -
                             (load(x - a - b) + p + load(x - a + b));
            const Lanes gy = (load(x + b - a) + load(x + b) + load(x + b + a)) -
                             (load(x - b - a) + load(x - b) + load(x - b + a));
            const Lanes between = (s - p) * (n - s) > 0;
            // Lanes that cannot have an entry all look up the same place, so the
            // look-ups touch no more of the tables than the samples need.
            const Lanes direction =
                gather(directions, select(between, absolute(gx) * kGradientSpan + absolute(gy),
                                          Lanes{} + 0)) &
                0xFF;
            const Lanes span = absolute(n - p);
            const Lanes level = select(
                between, quotient(absolute(s - p) * 255, select(span == 0, Lanes{} + 1, span)),
                Lanes{} + 0);
            const Lanes offset =
                select(direction == 0, Lanes{} + 0,
                       ((direction - 1) * kTableColumns + level) *
                           static_cast<int>(sizeof(TableEntry)));
            heads[g] = gather(entries, offset);     // weight, prevLow, prevHigh, nextLow
            tails[g] = gather(entries, offset + 1); // ..., nextHigh in its last byte
            predictable[g] = between & (direction != 0);
        }
        for (int64_t j = 0; j < groups; ++j, k += 8) {
            const uint8_t* x = at + k;
            const Lanes s = load(x);
            const Lanes p = load(x - a);
            const Lanes n = load(x + a);
            const Lanes pp = load(x - 2 * a);
            const Lanes nn = load(x + 2 * a);
            const Lanes repeated = (s == p) | (s == n);
            // Without an entry: s + (p - n) / 16, the quotient truncated toward zero.
            const Lanes step = p - n;
            const Lanes fallback = s + ((step + ((step >> 31) & 15)) >> 4);
            const Lanes head = heads[j];
            const Lanes tail = tails[j];
            const Lanes weightOf = head & 0xFF;
            const Lanes prevLow = (head >> 8) & 0xFF;
            const Lanes prevHigh = (head >> 16) & 0xFF;
            const Lanes nextLow = (head >> 24) & 0xFF;
            const Lanes nextHigh = (tail >> 24) & 0xFF;

            const Lanes spread = (n - p) * weightOf;
            const Lanes v = signed_(by255(absolute(spread)), spread) + p;
            const Lanes h = select(absolute(p - s) < absolute(s - n), p - s, s - n);
            const Lanes w =
                (misfits(pp, p, s, prevLow, prevHigh) + misfits(s, n, nn, nextLow, nextHigh)) >> 1;
            const Lanes c = (absolute(2 * p - pp - s) + absolute(2 * n - nn - s)) >> 1;
            const Lanes weight = select(c != 0, w, Lanes{} + 100);
            const Lanes quarter = (h + ((h >> 31) & 3)) >> 2;
            const Lanes predicted = quotient(weight * (s + quarter) + c * v, c + weight);

            Lanes f = select(repeated, s, select(predictable[j], predicted, fallback));
            // clampPair, lane by lane.
            Lanes g = 2 * s - f;
            const Lanes zero = Lanes{} + 0;
            const Lanes full = Lanes{} + 255;
            g += upper(f - full, zero);
            f = lower(f, full);
            g += lower(f, zero);
            f = upper(f, zero);
            f += upper(g - full, zero);
            g = lower(g, full);
            f += lower(g, zero);
            g = upper(g, zero);
            store(first + k, f);
            store(second + k, g);
        }
    }
    for (; k < count; ++k) {
        const auto [f, g] = splitAt(at + k, a, b, table, directions);
        first[k] = f;
        second[k] = g;
    }
}

#else

bool wideFormsAvailable() { return false; }

void allowWideForms(bool) {}

void splitLineWide(const uint8_t*, int64_t, std::ptrdiff_t, std::ptrdiff_t,
                   const PredictionTable&, const uint8_t*, uint8_t*, uint8_t*) {}

#endif

} // namespace rastello::split
