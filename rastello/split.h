// The splitting rule of the prediction method, inline for the doubling
// passes; splitContext and splitSample (prediction.h) are the same rule
// behind a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "rastello/prediction.h"

namespace rastello::split {

// |Gx| and |Gy| are sums of three samples minus three samples: 0 to 765.
constexpr int kGradientLimit = 3 * 255;
constexpr int kGradientSpan = kGradientLimit + 1;

// atan(y) in radians times this is the direction index, 0 to 255 (it stays
// just below 256 for a vertical edge).
constexpr double kDirectionScale = 162.97428062133946;

// The direction index of gradients gx and gy: trunc(atan(|gx / gy|) * scale),
// with |gx / gy| infinite when only gy is 0 and index 0 (no table entry) when
// both are. Computed with std::atan on every call.
int directionIndex(int gx, int gy);

// directionIndex of every |gx|, |gy| (row |gx|, column |gy|), made on first
// use from directionIndex itself, so looking it up decides exactly as
// computing it would, without an arc tangent per sample.
const uint8_t* directionTable();

inline SplitContext findContext(const uint8_t* at, std::ptrdiff_t a, std::ptrdiff_t b,
                                const uint8_t* directions) {
    const int s = at[0];
    const int p = at[-a];
    const int n = at[a];
    if (s == p || s == n) {
        return {}; // repeated unchanged, no table entry involved
    }
    // The relative level t = (s - p) * 255 / (n - p) lies in 0..255 exactly
    // when s lies between p and n (n == p makes t infinite). Its integer part
    // is then the integer quotient below: with |n - p| at most 255 the real
    // quotient is never close enough to an integer it does not reach for the
    // division's rounding to carry it there.
    const int ds = s - p;
    const int dn = n - p;
    if (dn == 0 || (ds < 0) != (dn < 0) || std::abs(ds) > std::abs(dn)) {
        return {};
    }
    const int gx = (at[a - b] + at[a] + at[a + b]) - (at[-a - b] + at[-a] + at[-a + b]);
    const int gy = (at[b - a] + at[b] + at[b + a]) - (at[-b - a] + at[-b] + at[-b + a]);
    const int k = directions[std::abs(gx) * kGradientSpan + std::abs(gy)];
    if (k == 0) {
        return {};
    }
    return {true, k - 1, std::abs(ds) * 255 / std::abs(dn)};
}

// floor(x / d) as (x * kReciprocal[d]) >> 32, for 0 <= x < 2^18 and
// 1 <= d <= kReciprocalLimit: with M = ceil(2^32 / d) and e = M * d - 2^32 < d,
// x * M / 2^32 = x / d + x * e / (d * 2^32), and x * e < 2^28 keeps the excess
// below 1 / d, so the integer part is the quotient's. Every quotient the
// splitting rule takes has its divisor in that range.
constexpr int kReciprocalLimit = 1023;
struct Reciprocals {
    uint64_t of[kReciprocalLimit + 1];
};
constexpr Reciprocals makeReciprocals() {
    Reciprocals r{};
    for (int d = 1; d <= kReciprocalLimit; ++d) {
        r.of[d] = ((uint64_t{1} << 32) + static_cast<uint64_t>(d) - 1) / static_cast<uint64_t>(d);
    }
    return r;
}
inline constexpr Reciprocals kReciprocals = makeReciprocals();

inline int divide(int x, int d) {
    return static_cast<int>((static_cast<uint64_t>(x) * kReciprocals.of[d]) >> 32);
}

// x / d truncated toward zero for |x| < 2^18, as C's division does.
inline int divideSigned(int x, int d) {
    const int q = divide(x < 0 ? -x : x, d);
    return x < 0 ? -q : q;
}

// How far the relative level of `value` between its own neighbours `minus`
// and `plus` falls outside [low, high], scaled by the neighbours' distance:
// with d = plus - minus and r = (value - minus) * 255 / d kept to 0..255, it
// is |d| * trunc(r - high) / 255 above the window, |d| * trunc(low - r) / 255
// below it, else 0 (also when d is 0, which scales it to 0). Worked in
// integers: r * |d| is N = (value - minus) * 255 with the sign of d, kept to
// 0..255 |d|; trunc(r - high) is floor((N - high |d|) / |d|), the same as the
// real quotient rounded, since a quotient that is not a whole number lies at
// least 1 / |d| >= 1 / 255 from one.
inline int misfit(int minus, int value, int plus, int low, int high) {
    const int d = plus - minus;
    const int ad = d < 0 ? -d : d;
    int level = (value - minus) * 255;
    level = d < 0 ? -level : level;
    const int top = 255 * ad;
    level = level < 0 ? 0 : (level > top ? top : level);
    const int above = level - high * ad;
    const int below = low * ad - level;
    const int outside = above > 0 ? above : (below > 0 ? below : 0);
    return ad == 0 ? 0 : ad * divide(outside, ad) / 255;
}

// Keeps both samples in 0..255 by moving the excess of one onto the other, so
// their sum (twice the split sample) is kept; each output is the low byte.
inline std::pair<uint8_t, uint8_t> clampPair(int first, int second) {
    if (first > 255) {
        second += first - 255;
        first = 255;
    }
    if (first < 0) {
        second += first;
        first = 0;
    }
    if (second > 255) {
        first += second - 255;
        second = 255;
    }
    if (second < 0) {
        first += second;
        second = 0;
    }
    return {static_cast<uint8_t>(first & 0xFF), static_cast<uint8_t>(second & 0xFF)};
}

inline std::pair<uint8_t, uint8_t> splitAt(const uint8_t* at, std::ptrdiff_t a, std::ptrdiff_t b,
                                           const PredictionTable& table,
                                           const uint8_t* directions) {
    const int s = at[0];
    const int p = at[-a];
    const int n = at[a];
    // Equal to a neighbour: repeated unchanged. Otherwise the relative level
    // (s - p) * 255 / (n - p) lies in 0..255 exactly when s lies strictly
    // between p and n, and its integer part is the integer quotient (see
    // findContext).
    if (s == p || s == n) {
        return {static_cast<uint8_t>(s), static_cast<uint8_t>(s)};
    }
    int first = s + (p - n) / 16; // without a table entry
    if ((s - p) * (n - s) > 0) {
        const int gx = (at[a - b] + at[a] + at[a + b]) - (at[-a - b] + at[-a] + at[-a + b]);
        const int gy = (at[b - a] + at[b] + at[b + a]) - (at[-b - a] + at[-b] + at[-b + a]);
        const int k = directions[std::abs(gx) * kGradientSpan + std::abs(gy)];
        if (k != 0) {
            const int span = std::abs(n - p);
            const TableEntry& e = table.entries[k - 1][divide(std::abs(s - p) * 255, span)];
            const int pp = at[-2 * a];
            const int nn = at[2 * a];
            // The predicted value, at the entry's position between the neighbours.
            const int v = (n - p) * e.weight / 255 + p;
            // The smaller step to a neighbour (the next one's on a tie).
            const int h = std::abs(p - s) < std::abs(s - n) ? p - s : s - n;
            // How badly the neighbours fit the shape the entry was trained on...
            const int w = (misfit(pp, p, s, e.prevLow, e.prevHigh) +
                           misfit(s, n, nn, e.nextLow, e.nextHigh)) /
                          2;
            // ...against how much the neighbours bend.
            const int c = (std::abs(2 * p - pp - s) + std::abs(2 * n - nn - s)) / 2;
            // c + weight is never 0 (weight is 100 when c is 0, and w is never
            // negative) and at most 510 + 255.
            const int weight = c != 0 ? w : 100;
            first = divideSigned(weight * (s + h / 4) + c * v, c + weight);
        }
    }
    return clampPair(first, 2 * s - first);
}

// Room for splitLine's intermediate values, kept by the caller between lines.
struct LineScratch {
    std::vector<int16_t> first;     // each sample's first output before clamping
    std::vector<int32_t> candidates; // samples strictly between their neighbours
    std::vector<TableEntry> entries; // and the table entries of those that have one
};

// Splits the `count` consecutive samples from `at` as splitAt does, each with
// its neighbours `a` bytes away along and `b` across, writing sample k's two
// outputs to first[k] and second[k]. The work goes in three sweeps, so that
// no sample's class costs a guessed branch: all samples get the outcome
// without a table entry; the samples that lie strictly between their
// neighbours along are listed; those are looked up and, where the direction
// gives an entry, predicted; last every pair is clamped.
//
// splitLine takes the wide form (split_wide.h) where the processor has it,
// else splitLineNarrow; both give the same bytes.
void splitLine(const uint8_t* at, int64_t count, std::ptrdiff_t a, std::ptrdiff_t b,
               const PredictionTable& table, const uint8_t* directions, uint8_t* first,
               uint8_t* second, LineScratch& scratch);
void splitLineNarrow(const uint8_t* at, int64_t count, std::ptrdiff_t a, std::ptrdiff_t b,
                     const PredictionTable& table, const uint8_t* directions, uint8_t* first,
                     uint8_t* second, LineScratch& scratch);

} // namespace rastello::split
