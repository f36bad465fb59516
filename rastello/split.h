// The splitting rule of the prediction method, inline for the doubling
// passes; splitContext and splitSample (prediction.h) are the same rule
// behind a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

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

// How far the relative level of `value` between its own neighbours `minus`
// and `plus` falls outside [low, high], scaled by the neighbours' distance.
inline int misfit(int minus, int value, int plus, int low, int high) {
    const int d = plus - minus;
    if (d == 0) {
        return 0; // |d| scales the misfit to 0 (the level itself would be infinite or no number)
    }
    double r = static_cast<double>((value - minus) * 255) / static_cast<double>(d);
    r = r < 0.0 ? 0.0 : (r > 255.0 ? 255.0 : r);
    if (r > high) {
        return std::abs(d) * static_cast<int>(r - high) / 255;
    }
    if (r < low) {
        return std::abs(d) * static_cast<int>(low - r) / 255;
    }
    return 0;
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
    if (s == p || s == n) {
        return {static_cast<uint8_t>(s), static_cast<uint8_t>(s)};
    }
    const SplitContext where = findContext(at, a, b, directions);
    int first;
    if (!where.hasEntry) {
        first = s + (p - n) / 16;
    } else {
        const TableEntry& e = table.entries[where.row][where.column];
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
        // c + weight is never 0: weight is 100 when c is 0, and w is never negative.
        const int weight = c != 0 ? w : 100;
        first = (weight * (s + h / 4) + c * v) / (c + weight);
    }
    return clampPair(first, 2 * s - first);
}

} // namespace rastello::split
