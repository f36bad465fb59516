/*
 * Resizes padded 24-bit images by nearest sample, by linear blending or by prediction, one sample
 * at a time. resize wraps the source in a View and picks the method. Prediction copies the source,
 * doubles it in passes that alternate between two buffers, and leaves the remaining enlargement to
 * linear. A doubling pass hands its samples to splitSample, which asks splitContext for a table
 * entry and returns two values that add up to twice the sample. The callback is asked before each
 * destination column, or each source row in a doubling pass, and a true answer ends that pass.
 */
#include "reference_resize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace reference {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Rows are rounded up to a multiple of four bytes: 5 pixels take 15 bytes and get 16.
int64_t strideOf(int64_t width) { return (width * 3 + 3) & ~int64_t{3}; }

// A quotient of two integers as a real number, with the infinities and the
// no-number a zero divisor gives.
double quotient(int64_t numerator, int64_t denominator) {
    if (denominator == 0) {
        return numerator > 0   ? kInfinity
               : numerator < 0 ? -kInfinity
                               : std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

// The caller's callback as a pass sees it: start + r * (end - start) / 100.
struct Progress {
    ResizeProgress callback;
    int64_t start;
    int64_t end;
    // Calls without a null check, so callers test callback first. With start 23 and end 70, r = 50
    // reports 23 + 50 * 47 / 100 = 46.
    bool stop(int64_t r) const {
        return callback(static_cast<int32_t>(start + r * (end - start) / 100));
    }
};

struct View {
    const uint8_t* bits;
    int64_t width;
    int64_t height;
    int64_t stride;
};

// Goes column by column, so a stop leaves the columns left of i written and the others as they
// were.
void nearest(const View& s, uint8_t* d, int64_t dw, int64_t dh, ResizeProgress progress) {
    const int64_t dstride = strideOf(dw);
    for (int64_t i = 0; i < dw; ++i) {
        if (progress && progress(static_cast<int32_t>(100 * i / dw))) {
            return;
        }
        int64_t sx = static_cast<int64_t>(
            std::floor((static_cast<double>(s.width) / static_cast<double>(dw)) * i + 0.5));
        // The added 0.5 can carry past the last column: from 2 columns to 8, i = 6 gives floor(1.5
        // + 0.5) = 2, held to 1.
        sx = std::min(sx, s.width - 1);
        for (int64_t j = 0; j < dh; ++j) {
            int64_t sy = static_cast<int64_t>(
                std::floor((static_cast<double>(s.height) / static_cast<double>(dh)) * j + 0.5));
            sy = std::min(sy, s.height - 1);
            for (int ch = 0; ch < 3; ++ch) {
                d[i * 3 + ch + j * dstride] = s.bits[sx * 3 + ch + sy * s.stride];
            }
        }
    }
}

// Returns false when stopped.
bool linear(const View& s, uint8_t* d, int64_t dw, int64_t dh, const Progress& progress) {
    const int64_t dstride = strideOf(dw);
    for (int64_t i = 0; i < dw; ++i) {
        // From 3 columns to 8 the step is 2 / 8, so i = 7 gives x = 1.75: column 1 weighs 0.25 and
        // column 2 weighs 0.75.
        const double x = (static_cast<double>(s.width - 1) / static_cast<double>(dw)) * i;
        const int64_t x0 = static_cast<int64_t>(x);
        const double fx = x - static_cast<double>(x0);
        if (progress.callback && progress.stop(100 * i / dw)) {
            return false;
        }
        // A one-pixel-wide (or -high) source has no column (row) x0 + 1; its
        // weight is 0 there, so the last one stands in.
        const int64_t x1 = std::min(x0 + 1, s.width - 1);
        for (int64_t j = 0; j < dh; ++j) {
            const double y = (static_cast<double>(s.height - 1) / static_cast<double>(dh)) * j;
            const int64_t y0 = static_cast<int64_t>(y);
            const double fy = y - static_cast<double>(y0);
            const int64_t y1 = std::min(y0 + 1, s.height - 1);
            for (int ch = 0; ch < 3; ++ch) {
                auto P = [&](int64_t px, int64_t py) -> double {
                    return s.bits[px * 3 + ch + py * s.stride];
                };
                // The cast drops the fraction, so 22.5 becomes 22. Regrouping these terms could
                // change the rounding and with it a byte.
                const double value = fy * ((1 - fx) * P(x0, y1) + fx * P(x1, y1)) +
                                     (1 - fy) * ((1 - fx) * P(x0, y0) + fx * P(x1, y0));
                d[i * 3 + ch + j * dstride] = static_cast<uint8_t>(static_cast<int>(value));
            }
        }
    }
    return true;
}

// A working buffer of the prediction method: an image area with margin rows
// of 127 before and after it, the whole buffer 127 to begin with.
struct Buffer {
    std::vector<uint8_t> bytes;
    int64_t offset;
    uint8_t* image() { return bytes.data() + offset; }
};

Buffer makeBuffer(int64_t marginBytes, int64_t imageBytes) {
    return {std::vector<uint8_t>(static_cast<size_t>(2 * marginBytes + imageBytes), 127),
            marginBytes};
}

// One doubling pass from `in` (own stride) into `out`. Returns false when stopped.
bool doublingPass(const View& in, uint8_t* out, bool widthPass, const Progress& progress,
                  const rastello::PredictionTable& table) {
    const int64_t outWidth = widthPass ? 2 * in.width : in.width;
    const int64_t outStride = strideOf(outWidth);
    for (int64_t y = 0; y < in.height; ++y) {
        if (progress.callback && progress.stop(100 * y / in.height)) {
            return false;
        }
        for (int64_t x = 0; x < in.width; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                const uint8_t* at = in.bits + x * 3 + ch + y * in.stride;
                // a steps along the doubled direction and b across it, so one split routine serves
                // both passes. In a width pass, at[-3] at the left end of a row falls on the last
                // bytes of the row before, padding included.
                const std::ptrdiff_t a = widthPass ? 3 : in.stride;
                const std::ptrdiff_t b = widthPass ? in.stride : 3;
                const auto [first, second] = reference::splitSample(at, a, b, table);
                if (widthPass) {
                    // Just pixels are written. Padding keeps 127 or whatever an earlier pass left
                    // in this buffer, and the next pass reads it at row ends, so clearing the
                    // buffers between passes could change the result.
                    out[2 * x * 3 + ch + y * outStride] = first;
                    out[(2 * x + 1) * 3 + ch + y * outStride] = second;
                } else {
                    out[x * 3 + ch + 2 * y * outStride] = first;
                    out[x * 3 + ch + (2 * y + 1) * outStride] = second;
                }
            }
        }
    }
    return true;
}

void prediction(const View& s, uint8_t* d, int64_t dw, int64_t dh, ResizeProgress progress,
                const rastello::PredictionTable& table) {
    // The source with three margin rows above and below.
    Buffer source = makeBuffer(3 * s.stride, s.stride * s.height);
    // The padding is copied too, because the first pass reads it as a neighbour at row ends.
    std::memcpy(source.image(), s.bits, static_cast<size_t>(s.stride * s.height));

    // The total work, and the largest image a working buffer will hold.
    int64_t sum = 0;
    int64_t widest = strideOf(dw);
    int64_t largest = strideOf(dw) * dh;
    {
        int64_t w = s.width;
        int64_t h = s.height;
        // Rehearses the passes on sizes alone. The conditions and their order have to match the
        // loop that runs them, or sum no longer equals the work done and the percentages drift.
        while (4 * w <= dw || 4 * h <= dh) {
            if (4 * w <= dw) {
                sum += w * h;
                w *= 2;
                widest = std::max(widest, strideOf(w));
                // From 10 x 400 to 90 x 30 the image grows to 40 x 400, which takes 48000 bytes
                // against 8160 for the destination.
                largest = std::max(largest, strideOf(w) * h);
            }
            if (4 * h <= dh) {
                sum += w * h;
                h *= 2;
                largest = std::max(largest, strideOf(w) * h);
            }
        }
    }
    // Destination-sized buffers with three margin rows, made larger where an
    // image kept at the source's size in one direction would not fit.
    Buffer buffers[2] = {makeBuffer(3 * widest, largest), makeBuffer(3 * widest, largest)};

    View current{source.image(), s.width, s.height, s.stride};
    int64_t w = s.width;
    int64_t h = s.height;
    int64_t m = 0;
    int64_t start = 0;
    bool cancelled = false;
    int next = 0;
    auto pass = [&](bool widthPass) {
        m += w * h;
        // Each pass gets a share of 0..70 by its input pixels. From 10 x 10 to 40 x 80 the passes
        // cost 100, 200 and 400, so they end at 10, 30 and 70.
        const int64_t end = m * 70 / sum;
        uint8_t* out = buffers[next].image();
        if (!doublingPass(current, out, widthPass, {progress, start, end}, table)) {
            cancelled = true;
        }
        // Moves on even after a stopped pass, so that a later pass sees the right size. The
        // unfinished pixels do not reach the destination, since linear is then skipped.
        current.bits = out;
        if (widthPass) {
            current.width *= 2;
        } else {
            current.height *= 2;
        }
        current.stride = strideOf(current.width);
        start = end;
        next ^= 1;
    };
    // A stop does not end the loop while width doublings remain: the later passes still run and
    // ask the callback again. Once height doublings alone are left, a stop ends it.
    while (4 * w <= dw || (4 * h <= dh && !cancelled)) {
        if (4 * w <= dw) {
            pass(true);
            w *= 2;
        }
        if (4 * h <= dh) {
            pass(false);
            h *= 2;
        }
    }
    if (!cancelled) {
        linear(current, d, dw, dh, {progress, 70, 100});
    }
}

// How far the relative level of `value` between `minus` and `plus` falls
// outside [low, high].
int misfit(int minus, int value, int plus, int low, int high) {
    // With minus 100, value 180 and plus 200, r is 80 * 255 / 100 = 204. Against a high of 150 the
    // excess is 54, scaled back to 100 * 54 / 255 = 21.
    const int d = plus - minus;
    double r = quotient(int64_t{value - minus} * 255, d);
    if (std::isnan(r)) {
        r = 0;
    }
    // Equal ends give an infinite r when value differs from them. Clamping makes it finite before
    // the cast to int, and the factor d = 0 then makes the result 0.
    r = std::clamp(r, 0.0, 255.0);
    if (low <= r && r <= high) {
        return 0;
    }
    // A random table can hold low above high, and r may then miss both bounds; the high side is
    // tested first.
    if (r > high) {
        return std::abs(d) * static_cast<int>(r - high) / 255;
    }
    return std::abs(d) * static_cast<int>(low - r) / 255;
}

} // namespace

int directionIndex(int gx, int gy) {
    if (gx == 0 && gy == 0) {
        return 0;
    }
    // A zero gy counts as the steepest ratio, which truncates to 255. Equal gx and gy give 127.
    const double y = gy == 0 ? kInfinity : std::fabs(quotient(gx, gy));
    return static_cast<int>(std::atan(y) * 162.97428062133946);
}

rastello::SplitContext splitContext(const uint8_t* at, std::ptrdiff_t a, std::ptrdiff_t b) {
    const int s = at[0];
    const int p = at[-a];
    const int n = at[a];
    if (s == n || s == p) {
        return {};
    }
    // gx is the change along the split over three lines of samples, gy the change across it.
    const int gx = (at[a - b] + at[a] + at[a + b]) - (at[-a - b] + at[-a] + at[-a + b]);
    const int gy = (at[b - a] + at[b] + at[b + a]) - (at[-b - a] + at[-b] + at[-b + a]);
    if (gx == 0 && gy == 0) {
        return {};
    }
    // Places s between p and n on a scale of 255: 150 between 100 and 200 gives 127.5, column 127.
    // A sample outside that span, or equal p and n, falls out of range and gets no entry.
    const double t = quotient(int64_t{s - p} * 255, n - p);
    if (!(t >= 0) || t > 255) {
        return {};
    }
    const int k = reference::directionIndex(gx, gy);
    if (k == 0) {
        return {};
    }
    // Index 0 has no row, so rows start at index 1 and run from 0 to 254.
    return {true, k - 1, static_cast<int>(t)};
}

std::pair<uint8_t, uint8_t> splitSample(const uint8_t* at, std::ptrdiff_t a, std::ptrdiff_t b,
                                        const rastello::PredictionTable& table) {
    const int s = at[0];
    const int p = at[-a];
    const int n = at[a];
    const int pp = at[-2 * a];
    const int nn = at[2 * a];
    if (s == n || s == p) {
        return {static_cast<uint8_t>(s), static_cast<uint8_t>(s)};
    }
    const rastello::SplitContext where = reference::splitContext(at, a, b);
    int A;
    if (!where.hasEntry) {
        // A peak or dip leans slightly against the slope: s = 100, p = 60, n = 92 gives 100 - 2 =
        // 98, and B becomes 102.
        A = s + (p - n) / 16;
    } else {
        const rastello::TableEntry& e = table.entries[where.row][where.column];
        const int v = (n - p) * e.weight / 255 + p;
        // The smaller step to a neighbour, signed towards p. With an entry s lies between p and n,
        // so both differences have the same sign.
        const int h = std::abs(p - s) < std::abs(s - n) ? p - s : s - n;
        const int w = (misfit(pp, p, s, e.prevLow, e.prevHigh) +
                       misfit(s, n, nn, e.nextLow, e.nextHigh)) /
                      2;
        const int c = (std::abs(2 * p - pp - s) + std::abs(2 * n - nn - s)) / 2;
        // c measures the bend around p and n. When it is 0, the 100 avoids a zero divisor and A is
        // just s + h / 4. With w = 10, c = 30, s + h / 4 = 138 and v = 120, A is 4980 / 40 = 124.
        const int weight = c != 0 ? w : 100;
        A = (weight * (s + h / 4) + c * v) / (c + weight);
    }
    int B = 2 * s - A;
    // Whatever one half loses to clamping goes to the other, so the sum stays 2 * s: s = 250 with
    // A = 260 and B = 240 ends as 255 and 245.
    if (A > 255) {
        B += A - 255;
        A = 255;
    }
    if (A < 0) {
        B += A;
        A = 0;
    }
    if (B > 255) {
        A += B - 255;
        B = 255;
    }
    if (B < 0) {
        A += B;
        B = 0;
    }
    return {static_cast<uint8_t>(A & 0xFF), static_cast<uint8_t>(B & 0xFF)};
}

void resize(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
            int destinationWidth, int destinationHeight, int method, ResizeProgress progress,
            const rastello::PredictionTable& table) {
    // Sizes are not checked here; zero would reach the divisions by destination size.
    const View s{source, sourceWidth, sourceHeight, strideOf(sourceWidth)};
    switch (method) {
    case 0:
        nearest(s, destination, destinationWidth, destinationHeight, progress);
        break;
    case 2:
        prediction(s, destination, destinationWidth, destinationHeight, progress, table);
        break;
    default:
        linear(s, destination, destinationWidth, destinationHeight, {progress, 0, 100});
        break;
    }
}

} // namespace reference
