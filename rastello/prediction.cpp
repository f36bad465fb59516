#include "rastello/prediction.h"

#include <cmath>
#include <limits>
#include <memory>

#include "rastello/split.h"
#include "rastello/split_wide.h"

namespace rastello {

namespace split {

int directionIndex(int gx, int gy) {
    if (gx == 0 && gy == 0) {
        return 0;
    }
    const double y = gy == 0 ? std::numeric_limits<double>::infinity()
                             : std::fabs(static_cast<double>(gx) / static_cast<double>(gy));
    return static_cast<int>(std::atan(y) * kDirectionScale);
}

const uint8_t* directionTable() {
    static const std::unique_ptr<uint8_t[]> table = [] {
        // Three bytes more than the indexes need: the wide split reads four
        // bytes at each index.
        auto t = std::make_unique<uint8_t[]>(size_t{kGradientSpan} * kGradientSpan + 3);
        t[size_t{kGradientSpan} * kGradientSpan] = 0;
        t[size_t{kGradientSpan} * kGradientSpan + 1] = 0;
        t[size_t{kGradientSpan} * kGradientSpan + 2] = 0;
        for (int gx = 0; gx <= kGradientLimit; ++gx) {
            for (int gy = 0; gy <= kGradientLimit; ++gy) {
                t[size_t(gx) * kGradientSpan + gy] = static_cast<uint8_t>(directionIndex(gx, gy));
            }
        }
        return t;
    }();
    return table.get();
}

void splitLineNarrow(const uint8_t* at, int64_t count, std::ptrdiff_t a, std::ptrdiff_t b,
                     const PredictionTable& table, const uint8_t* directions, uint8_t* first,
                     uint8_t* second, LineScratch& scratch) {
    const auto n = static_cast<size_t>(count);
    if (scratch.first.size() < n) {
        scratch.first.resize(n);
        scratch.candidates.resize(n);
        scratch.entries.resize(n);
    }
    int16_t* const out = scratch.first.data();
    int32_t* const candidates = scratch.candidates.data();

    // Every sample as if it had no table entry (a sample equal to a
    // neighbour is its own first output), and the list of those that may.
    int64_t listed = 0;
    for (int64_t k = 0; k < count; ++k) {
        const int s = at[k];
        const int p = at[k - a];
        const int nx = at[k + a];
        const bool repeated = s == p || s == nx;
        out[k] = static_cast<int16_t>(repeated ? s : s + (p - nx) / 16);
        candidates[listed] = static_cast<int32_t>(k);
        listed += !repeated && (s - p) * (nx - s) > 0;
    }

    // The listed samples' table entries, looked up in a sweep of their own:
    // its iterations share nothing, so the look-ups of many samples are under
    // way at once. A direction index of 0 means no entry; the candidate is
    // dropped from the list then.
    TableEntry* const entries = scratch.entries.data();
    int64_t withEntry = 0;
    for (int64_t i = 0; i < listed; ++i) {
        const int32_t where = candidates[i];
        const uint8_t* x = at + where;
        const int s = x[0];
        const int p = x[-a];
        const int nx = x[a];
        const int gx = (x[a - b] + x[a] + x[a + b]) - (x[-a - b] + x[-a] + x[-a + b]);
        const int gy = (x[b - a] + x[b] + x[b + a]) - (x[-b - a] + x[-b] + x[-b + a]);
        const int k = directions[std::abs(gx) * kGradientSpan + std::abs(gy)];
        const int level = divide(std::abs(s - p) * 255, std::abs(nx - p));
        entries[withEntry] = table.entries[k == 0 ? 0 : k - 1][level];
        candidates[withEntry] = where;
        withEntry += k != 0;
    }

    // Those samples take the entry's prediction (the rule of splitAt, without
    // its branches).
    for (int64_t i = 0; i < withEntry; ++i) {
        const TableEntry e = entries[i];
        const uint8_t* x = at + candidates[i];
        const int s = x[0];
        const int p = x[-a];
        const int nx = x[a];
        const int pp = x[-2 * a];
        const int nn = x[2 * a];
        const int v = (nx - p) * e.weight / 255 + p;
        const int h = std::abs(p - s) < std::abs(s - nx) ? p - s : s - nx;
        const int w =
            (misfit(pp, p, s, e.prevLow, e.prevHigh) + misfit(s, nx, nn, e.nextLow, e.nextHigh)) /
            2;
        const int c = (std::abs(2 * p - pp - s) + std::abs(2 * nx - nn - s)) / 2;
        const int weight = c != 0 ? w : 100;
        out[candidates[i]] =
            static_cast<int16_t>(divideSigned(weight * (s + h / 4) + c * v, c + weight));
    }

    // Each pair kept to 0..255 as clampPair does.
    for (int64_t k = 0; k < count; ++k) {
        int f = out[k];
        int g = 2 * at[k] - f;
        g += f > 255 ? f - 255 : 0;
        f = f > 255 ? 255 : f;
        g += f < 0 ? f : 0;
        f = f < 0 ? 0 : f;
        f += g > 255 ? g - 255 : 0;
        g = g > 255 ? 255 : g;
        f += g < 0 ? g : 0;
        g = g < 0 ? 0 : g;
        first[k] = static_cast<uint8_t>(f & 0xFF);
        second[k] = static_cast<uint8_t>(g & 0xFF);
    }
}

void splitLine(const uint8_t* at, int64_t count, std::ptrdiff_t a, std::ptrdiff_t b,
               const PredictionTable& table, const uint8_t* directions, uint8_t* first,
               uint8_t* second, LineScratch& scratch) {
    if (wideFormsAvailable()) {
        splitLineWide(at, count, a, b, table, directions, first, second);
    } else {
        splitLineNarrow(at, count, a, b, table, directions, first, second, scratch);
    }
}

} // namespace split

SplitContext splitContext(const uint8_t* at, std::ptrdiff_t along, std::ptrdiff_t across) {
    return split::findContext(at, along, across, split::directionTable());
}

std::pair<uint8_t, uint8_t> splitSample(const uint8_t* at, std::ptrdiff_t along,
                                        std::ptrdiff_t across, const PredictionTable& table) {
    return split::splitAt(at, along, across, table, split::directionTable());
}

} // namespace rastello
