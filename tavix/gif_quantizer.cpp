/*
 * Reduces pixels of three or four bytes, stored blue, green, red, to one-byte indices into a
 * palette of at most 256 colours. Three ways are tried in order: a table of the distinct colours,
 * which loses nothing; Wu's quantiser followed by Floyd-Steinberg diffusion; and a fixed palette
 * that needs no heap memory and cannot fail. The quantiser only chooses the palette, so the
 * diffusion has to run after it to produce the indices. A way that gives up may leave partial
 * output behind, which the next one overwrites.
 */
#include "tavix/gif_quantizer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace tavix::gif {

namespace {

// Blue lands in the low byte and a fourth byte is ignored, so pixels that differ only there count
// as one colour. The result stays below 2^24 and can therefore never equal kEmpty.
inline uint32_t colorAt(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
}

// ---- Exact colours ---------------------------------------------------------

// A small open-addressing set of at most 256 colours with their indices.
class ColorTable {
public:
    ColorTable() { std::fill(std::begin(keys_), std::end(keys_), kEmpty); }

    // The index of color, or -1 when it is not in the table yet (slot then
    // names the place to add it).
    int find(uint32_t color, unsigned& slot) const {
        // The unsigned product wraps, and its top 10 bits give a starting slot from 0 to 1023.
        unsigned i = (color * 2654435761u) >> (32 - kBits);
        for (;;) {
            if (keys_[i] == kEmpty) {
                slot = i;
                return -1;
            }
            if (keys_[i] == color) {
                return values_[i];
            }
            // Probing wraps at the end of the table. It ends because at most 256 of the 1024 slots
            // are ever filled, so an empty one is always reached.
            i = (i + 1) & (kSize - 1);
        }
    }
    void add(unsigned slot, uint32_t color, uint8_t index) {
        keys_[slot] = color;
        values_[slot] = index;
    }

private:
    static constexpr int kBits = 10;
    static constexpr unsigned kSize = 1u << kBits;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    uint32_t keys_[kSize];
    uint8_t values_[kSize] = {};
};

// ---- Wu's quantiser --------------------------------------------------------

constexpr int kSide = 33; // 32 cells per axis plus the zero plane
constexpr size_t kCells = size_t{kSide} * kSide * kSide;

// Red varies slowest and blue fastest: cell(1, 2, 3) is (33 + 2) * 33 + 3 = 1158.
constexpr size_t cell(int r, int g, int b) {
    return (size_t(r) * kSide + size_t(g)) * kSide + size_t(b);
}

// Cumulative moments over the 5-bit colour cube: entry (r, g, b) holds the sums
// over all cells with coordinates below r, g and b (1-based).
struct Moments {
    // In order: the pixel count, the sums of the red, green and blue cell coordinates, and the sum
    // of their squares. Integers keep the later subtractions exact.
    std::vector<int64_t> wt, mr, mg, mb, m2;
};

// A box of cells (r0, r1] x (g0, g1] x (b0, b1].
struct Box {
    // Lower bounds are exclusive, so the whole cube is 0 to 32 on each axis and two boxes that
    // meet at a bound share no cell. The volume member counts cells, not pixels.
    int r0, r1, g0, g1, b0, b1;
    int volume;
};

enum Axis { kRed, kGreen, kBlue };

// Inclusion and exclusion over the eight corners yields the sum for a box of any size in eight
// lookups. It relies on the tables being cumulative already.
int64_t volume(const Box& c, const std::vector<int64_t>& m) {
    return m[cell(c.r1, c.g1, c.b1)] - m[cell(c.r1, c.g1, c.b0)] - m[cell(c.r1, c.g0, c.b1)] +
           m[cell(c.r1, c.g0, c.b0)] - m[cell(c.r0, c.g1, c.b1)] + m[cell(c.r0, c.g1, c.b0)] +
           m[cell(c.r0, c.g0, c.b1)] - m[cell(c.r0, c.g0, c.b0)];
}

// The part of volume() that does not depend on the box's upper bound along axis.
int64_t bottom(const Box& c, Axis axis, const std::vector<int64_t>& m) {
    // These are the four corners at the lower bound of the axis, with the signs they have in
    // volume(), so that adding top() at position p gives the sum for the slice from the lower
    // bound up to p.
    switch (axis) {
    case kRed:
        return -m[cell(c.r0, c.g1, c.b1)] + m[cell(c.r0, c.g1, c.b0)] + m[cell(c.r0, c.g0, c.b1)] -
               m[cell(c.r0, c.g0, c.b0)];
    case kGreen:
        return -m[cell(c.r1, c.g0, c.b1)] + m[cell(c.r1, c.g0, c.b0)] + m[cell(c.r0, c.g0, c.b1)] -
               m[cell(c.r0, c.g0, c.b0)];
    case kBlue:
        return -m[cell(c.r1, c.g1, c.b0)] + m[cell(c.r1, c.g0, c.b0)] + m[cell(c.r0, c.g1, c.b0)] -
               m[cell(c.r0, c.g0, c.b0)];
    }
    return 0;
}

// The rest of volume() with the upper bound along axis replaced by position.
int64_t top(const Box& c, Axis axis, int position, const std::vector<int64_t>& m) {
    switch (axis) {
    case kRed:
        return m[cell(position, c.g1, c.b1)] - m[cell(position, c.g1, c.b0)] -
               m[cell(position, c.g0, c.b1)] + m[cell(position, c.g0, c.b0)];
    case kGreen:
        return m[cell(c.r1, position, c.b1)] - m[cell(c.r1, position, c.b0)] -
               m[cell(c.r0, position, c.b1)] + m[cell(c.r0, position, c.b0)];
    case kBlue:
        return m[cell(c.r1, c.g1, position)] - m[cell(c.r1, c.g0, position)] -
               m[cell(c.r0, c.g1, position)] + m[cell(c.r0, c.g0, position)];
    }
    return 0;
}

// Sum of squares minus the squared sums over the count: the box's weighted
// variance.
double variance(const Box& c, const Moments& m) {
    const double dr = double(volume(c, m.mr));
    const double dg = double(volume(c, m.mg));
    const double db = double(volume(c, m.mb));
    const double xx = double(volume(c, m.m2));
    return xx - (dr * dr + dg * dg + db * db) / double(volume(c, m.wt));
}

// The cut position along axis that maximises the sum over both halves of
// (squared sums / count), and that sum; cut is -1 when no position leaves
// pixels on both sides.
double maximize(const Box& c, Axis axis, int first, int last, int& cut, int64_t wholeR,
                int64_t wholeG, int64_t wholeB, int64_t wholeW, const Moments& m) {
    // The lower-bound part is the same for every candidate cut, so it is computed once per axis
    // and table.
    const int64_t baseR = bottom(c, axis, m.mr);
    const int64_t baseG = bottom(c, axis, m.mg);
    const int64_t baseB = bottom(c, axis, m.mb);
    const int64_t baseW = bottom(c, axis, m.wt);
    double best = 0.0;
    cut = -1;
    for (int i = first; i < last; ++i) {
        int64_t halfR = baseR + top(c, axis, i, m.mr);
        int64_t halfG = baseG + top(c, axis, i, m.mg);
        int64_t halfB = baseB + top(c, axis, i, m.mb);
        int64_t halfW = baseW + top(c, axis, i, m.wt);
        // No pixels lie below this cut; skipping it also avoids a division by zero.
        if (halfW == 0) {
            continue;
        }
        double value = (double(halfR) * double(halfR) + double(halfG) * double(halfG) +
                        double(halfB) * double(halfB)) /
                       double(halfW);
        // The upper half is the whole minus the lower half, which saves a second set of lookups.
        halfR = wholeR - halfR;
        halfG = wholeG - halfG;
        halfB = wholeB - halfB;
        halfW = wholeW - halfW;
        if (halfW == 0) {
            continue;
        }
        value += (double(halfR) * double(halfR) + double(halfG) * double(halfG) +
                  double(halfB) * double(halfB)) /
                 double(halfW);
        // With pixels on both sides, the upper half has a coordinate above zero, so a usable cut
        // always scores above 0. Hence a result of 0 means cut is still -1. Ties keep the lowest
        // position.
        if (value > best) {
            best = value;
            cut = i;
        }
    }
    return best;
}

int boxVolume(const Box& b) { return (b.r1 - b.r0) * (b.g1 - b.g0) * (b.b1 - b.b0); }

// Cuts box one in two, leaving the upper part in two; false when it cannot be cut.
bool cutBox(Box& one, Box& two, const Moments& m) {
    // The sum of squares is the same however the box is divided, so maximising the squared sums
    // over the counts minimises the total variance of the two halves.
    const int64_t wholeR = volume(one, m.mr);
    const int64_t wholeG = volume(one, m.mg);
    const int64_t wholeB = volume(one, m.mb);
    const int64_t wholeW = volume(one, m.wt);
    int cutR = -1, cutG = -1, cutB = -1;
    const double maxR =
        maximize(one, kRed, one.r0 + 1, one.r1, cutR, wholeR, wholeG, wholeB, wholeW, m);
    const double maxG =
        maximize(one, kGreen, one.g0 + 1, one.g1, cutG, wholeR, wholeG, wholeB, wholeW, m);
    const double maxB =
        maximize(one, kBlue, one.b0 + 1, one.b1, cutB, wholeR, wholeG, wholeB, wholeW, m);
    Axis axis;
    if (maxR >= maxG && maxR >= maxB) {
        axis = kRed;
        // Red is tested first and wins ties, so a missing red cut here means that all three scores
        // are 0. In the other branches the winning score is above 0, so its cut is valid.
        if (cutR < 0) {
            return false; // no axis can be cut
        }
    } else if (maxG >= maxR && maxG >= maxB) {
        axis = kGreen;
    } else {
        axis = kBlue;
    }
    // The upper bounds have to be copied before the switch, which lowers one of them in box one.
    two.r1 = one.r1;
    two.g1 = one.g1;
    two.b1 = one.b1;
    switch (axis) {
    case kRed:
        // Both boxes meet at the cut: (0, 32] cut at 12 becomes (0, 12] and (12, 32].
        two.r0 = one.r1 = cutR;
        two.g0 = one.g0;
        two.b0 = one.b0;
        break;
    case kGreen:
        two.g0 = one.g1 = cutG;
        two.r0 = one.r0;
        two.b0 = one.b0;
        break;
    case kBlue:
        two.b0 = one.b1 = cutB;
        two.r0 = one.r0;
        two.g0 = one.g0;
        break;
    }
    one.volume = boxVolume(one);
    two.volume = boxVolume(two);
    return true;
}

// Counts the pixels per 5-bit cell and turns the counts into cumulative moment
// tables of the cell coordinates (0 to 31).
template <int Bpp>
void countCells(const TrueColorRows& source, std::vector<int64_t>& wt) {
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* p = source.data + size_t(y) * source.stride;
        for (int x = 0; x < source.width; ++x, p += Bpp) {
            // Bytes 0 to 255 become coordinates 1 to 32. Plane 0 stays all zero, so lookups at a
            // lower bound of 0 need no special case.
            ++wt[cell((p[2] >> 3) + 1, (p[1] >> 3) + 1, (p[0] >> 3) + 1)];
        }
    }
}

// The tables must arrive sized to kCells and zeroed: the counts are added to, and plane 0 is never
// written.
void buildMoments(const TrueColorRows& source, Moments& m) {
    if (source.bytesPerPixel == 4) {
        countCells<4>(source, m.wt);
    } else {
        countCells<3>(source, m.wt);
    }
    for (int r = 1; r < kSide; ++r) {
        for (int g = 1; g < kSide; ++g) {
            for (int b = 1; b < kSide; ++b) {
                const size_t i = cell(r, g, b);
                const int64_t n = m.wt[i];
                // The moments use coordinates from 0, one less than the table position. A red byte
                // of 200 is counted at position 26 and adds 25 to the red sum.
                m.mr[i] = n * (r - 1);
                m.mg[i] = n * (g - 1);
                m.mb[i] = n * (b - 1);
                m.m2[i] = n * ((r - 1) * (r - 1) + (g - 1) * (g - 1) + (b - 1) * (b - 1));
            }
        }
    }
    // One pass makes the tables cumulative in place. A line sums along blue, area[b] adds up the
    // lines of this red plane so far, and the finished plane below supplies the rest. The areas
    // therefore restart with each red plane.
    int64_t area[kSide], areaR[kSide], areaG[kSide], areaB[kSide], area2[kSide];
    for (int r = 1; r < kSide; ++r) {
        std::fill(std::begin(area), std::end(area), 0);
        std::fill(std::begin(areaR), std::end(areaR), 0);
        std::fill(std::begin(areaG), std::end(areaG), 0);
        std::fill(std::begin(areaB), std::end(areaB), 0);
        std::fill(std::begin(area2), std::end(area2), 0);
        for (int g = 1; g < kSide; ++g) {
            int64_t line = 0, lineR = 0, lineG = 0, lineB = 0, line2 = 0;
            for (int b = 1; b < kSide; ++b) {
                const size_t i = cell(r, g, b);
                // The cell's own value has to be read before its cumulative sum replaces it
                // further down.
                line += m.wt[i];
                lineR += m.mr[i];
                lineG += m.mg[i];
                lineB += m.mb[i];
                line2 += m.m2[i];
                area[b] += line;
                areaR[b] += lineR;
                areaG[b] += lineG;
                areaB[b] += lineB;
                area2[b] += line2;
                const size_t below = cell(r - 1, g, b);
                m.wt[i] = m.wt[below] + area[b];
                m.mr[i] = m.mr[below] + areaR[b];
                m.mg[i] = m.mg[below] + areaG[b];
                m.mb[i] = m.mb[below] + areaB[b];
                m.m2[i] = m.m2[below] + area2[b];
            }
        }
    }
}

// ---- Floyd-Steinberg diffusion ---------------------------------------------

class NearestColor {
public:
    explicit NearestColor(const Palette& palette) : palette_(palette) {
        // -1 marks a cell not searched yet; 16-bit entries keep it distinct from index 255.
        std::fill(std::begin(cache_), std::end(cache_), int16_t{-1});
    }

    // The palette entry nearest to (r, g, b), remembered for the whole 5-bit
    // cell the colour lies in from its first use on.
    uint8_t operator()(int r, int g, int b) {
        // Five bits per channel make a 15-bit position. Channels must lie within 0 to 255 or the
        // position leaves the cache, which is why diffuse clamps them first.
        int16_t& cached = cache_[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)];
        if (cached < 0) {
            cached = search(r, g, b);
        }
        return static_cast<uint8_t>(cached);
    }

private:
    int16_t search(int r, int g, int b) const {
        int best = 0;
        // The start value exceeds the largest possible distance, 3 * 255 * 255 = 195075. Equal
        // distances keep the lower index.
        int bestDistance = 1 << 30;
        for (int i = 0; i < palette_.used; ++i) {
            const RgbQuad& q = palette_.colors[i];
            const int dr = r - q.rgbRed, dg = g - q.rgbGreen, db = b - q.rgbBlue;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return static_cast<int16_t>(best);
    }

    // Held by reference, so the palette must outlive this object and stay unchanged while cached
    // answers are in use.
    const Palette& palette_;
    int16_t cache_[32 * 32 * 32];
};

inline int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Errors are kept in sixteenths: each row array holds, per pixel and channel,
// the weighted errors it has received. Rows are taken in memory order, pixels
// left to right; the three shares for the following row go to the pixels below
// left, below and below right.
template <int Bpp>
void diffuse(const TrueColorRows& source, const Palette& palette, IndexRows indices,
             NearestColor& nearest, int32_t* current, int32_t* next) {
    const int width = source.width;
    const size_t errorCount = (size_t(width) + 2) * 3;
    std::fill(current, current + errorCount, 0);
    for (int y = 0; y < source.height; ++y) {
        // After a swap this array still holds the errors of a row already finished, so it is
        // cleared before receiving new ones.
        std::fill(next, next + errorCount, 0);
        const uint8_t* p = source.data + size_t(y) * source.stride;
        uint8_t* out = indices.data + size_t(y) * indices.stride;
        // Pixel x's errors sit at (x + 1) * 3 so that the neighbours at x - 1
        // and x + 1 never fall outside the arrays.
        int32_t* cur = current + 3;
        int32_t* nxt = next + 3;
        for (int x = 0; x < width; ++x, p += Bpp, cur += 3, nxt += 3) {
            // Adding 8 before the shift rounds sixteenths to the nearest whole: 100 becomes 6 and
            // -100 becomes -6.
            const int r = clampByte(p[2] + ((cur[0] + 8) >> 4));
            const int g = clampByte(p[1] + ((cur[1] + 8) >> 4));
            const int b = clampByte(p[0] + ((cur[2] + 8) >> 4));
            const uint8_t index = nearest(r, g, b);
            out[x] = index;
            const RgbQuad& q = palette.colors[index];
            // The error is measured from the clamped colour, so whatever clamping cut off is not
            // passed on.
            const int er = r - q.rgbRed, eg = g - q.rgbGreen, eb = b - q.rgbBlue;
            // The shares 7, 3, 5 and 1 add up to 16, so the error is handed on whole: an error of
            // 10 gives 70, 30, 50 and 10 sixteenths.
            cur[3] += er * 7;
            cur[4] += eg * 7;
            cur[5] += eb * 7;
            nxt[-3] += er * 3;
            nxt[-2] += eg * 3;
            nxt[-1] += eb * 3;
            nxt[0] += er * 5;
            nxt[1] += eg * 5;
            nxt[2] += eb * 5;
            nxt[3] += er;
            nxt[4] += eg;
            nxt[5] += eb;
        }
        std::swap(current, next);
    }
}

} // namespace

// On false, some indices and all 256 palette colours have been written, but palette.used is
// untouched.
bool mapExactColors(const TrueColorRows& source, IndexRows indices, Palette& palette) {
    ColorTable table;
    int used = 0;
    // No 24-bit colour equals this start value, so the first pixel always goes through the table.
    // Later, runs of one colour skip the lookup.
    uint32_t lastColor = 0xFFFFFFFFu;
    uint8_t lastIndex = 0;
    const int bpp = source.bytesPerPixel;
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* p = source.data + size_t(y) * source.stride;
        uint8_t* out = indices.data + size_t(y) * indices.stride;
        for (int x = 0; x < source.width; ++x, p += bpp) {
            const uint32_t color = colorAt(p);
            if (color != lastColor) {
                unsigned slot = 0;
                int index = table.find(color, slot);
                if (index < 0) {
                    // This is the 257th distinct colour; a byte index cannot name it.
                    if (used == 256) {
                        return false;
                    }
                    // Indices follow the order in which colours first appear.
                    index = used++;
                    table.add(slot, color, static_cast<uint8_t>(index));
                    palette.colors[index] = RgbQuad{p[0], p[1], p[2], 0};
                }
                lastColor = color;
                lastIndex = static_cast<uint8_t>(index);
            }
            out[x] = lastIndex;
        }
    }
    std::fill(palette.colors + used, palette.colors + 256, RgbQuad{0, 0, 0, 0});
    palette.used = used;
    return true;
}

bool quantizeWu(const TrueColorRows& source, Palette& palette) {
    Moments m;
    try {
        // Five tables of 33 * 33 * 33 = 35937 eight-byte entries take about 1.4 MB. If that cannot
        // be had, the palette is left as it was.
        m.wt.assign(kCells, 0);
        m.mr.assign(kCells, 0);
        m.mg.assign(kCells, 0);
        m.mb.assign(kCells, 0);
        m.m2.assign(kCells, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    buildMoments(source, m);

    Box boxes[256];
    double variances[256] = {};
    // The first box covers every cell. Each successful cut adds one box at i, until there are 256
    // or nothing is left to divide.
    boxes[0] = Box{0, 32, 0, 32, 0, 32, 32 * 32 * 32};
    int count = 256;
    int next = 0;
    for (int i = 1; i < count; ++i) {
        if (cutBox(boxes[next], boxes[i], m)) {
            // All pixels of a single cell share one coordinate, so its variance is zero and it is
            // never picked for cutting.
            variances[next] = boxes[next].volume > 1 ? variance(boxes[next], m) : 0.0;
            variances[i] = boxes[i].volume > 1 ? variance(boxes[i], m) : 0.0;
        } else {
            variances[next] = 0.0; // this box cannot be cut: try the next best
            // No box was added, so the loop's increment is undone and the same place is tried
            // again. The zeroed variance keeps the failed box from being chosen twice.
            --i;
        }
        next = 0;
        double largest = variances[0];
        for (int k = 1; k <= i; ++k) {
            if (variances[k] > largest) {
                largest = variances[k];
                next = k;
            }
        }
        // If all pixels fall into one cell, the first cut fails, i drops to 0 and the palette ends
        // up with one colour.
        if (largest <= 0.0) {
            count = i + 1;
            break;
        }
    }

    for (int k = 0; k < count; ++k) {
        const int64_t weight = volume(boxes[k], m.wt);
        RgbQuad& q = palette.colors[k];
        if (weight > 0) {
            // The integer average of the 5-bit coordinates is scaled back to a byte. Two pixels at
            // 25 and 26 average to 25, giving 200; the highest possible value is 248.
            q.rgbRed = static_cast<uint8_t>(volume(boxes[k], m.mr) / weight * 8);
            q.rgbGreen = static_cast<uint8_t>(volume(boxes[k], m.mg) / weight * 8);
            q.rgbBlue = static_cast<uint8_t>(volume(boxes[k], m.mb) / weight * 8);
        } else {
            q.rgbRed = q.rgbGreen = q.rgbBlue = 0;
        }
        q.rgbReserved = 0;
    }
    std::fill(palette.colors + count, palette.colors + 256, RgbQuad{0, 0, 0, 0});
    palette.used = count;
    return true;
}

bool ditherFloydSteinberg(const TrueColorRows& source, const Palette& palette, IndexRows indices) {
    const size_t errorCount = (size_t(source.width) + 2) * 3;
    std::unique_ptr<NearestColor> nearest(new (std::nothrow) NearestColor(palette));
    // One block holds both error rows, each with a spare pixel at either end. It starts
    // uninitialised because diffuse clears each row before use.
    std::unique_ptr<int32_t[]> errors(new (std::nothrow) int32_t[errorCount * 2]);
    // Failing here leaves the indices untouched.
    if (!nearest || !errors) {
        return false;
    }
    if (source.bytesPerPixel == 4) {
        diffuse<4>(source, palette, indices, *nearest, errors.get(), errors.get() + errorCount);
    } else {
        diffuse<3>(source, palette, indices, *nearest, errors.get(), errors.get() + errorCount);
    }
    return true;
}

// An index holds three bits of red, three of green and two of blue, from the top down. Red 200,
// green 100, blue 50 gives 192 + 12 + 0 = 204, and palette entry 204 is red 192, green 96, blue 0.
void mapFixed332(const TrueColorRows& source, IndexRows indices, Palette& palette) {
    for (int i = 0; i < 256; ++i) {
        palette.colors[i] =
            RgbQuad{static_cast<uint8_t>((i * 64) & 0xC0), static_cast<uint8_t>((i * 8) & 0xE0),
                    static_cast<uint8_t>(i & 0xE0), 0};
    }
    palette.used = 256;
    const int bpp = source.bytesPerPixel;
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* p = source.data + size_t(y) * source.stride;
        uint8_t* out = indices.data + size_t(y) * indices.stride;
        for (int x = 0; x < source.width; ++x, p += bpp) {
            out[x] = static_cast<uint8_t>((p[2] & 0xE0) | ((p[1] & 0xE0) / 8) | (p[0] / 64));
        }
    }
}

Reduction reduceColors(const TrueColorRows& source, IndexRows indices, Palette& palette) {
    if (mapExactColors(source, indices, palette)) {
        return Reduction::Exact;
    }
    // Diffusion runs only once the quantiser has filled the palette. If either fails, the fixed
    // mapping rewrites both the palette and the indices.
    if (quantizeWu(source, palette) && ditherFloydSteinberg(source, palette, indices)) {
        return Reduction::Quantized;
    }
    mapFixed332(source, indices, palette);
    return Reduction::Fixed332;
}

} // namespace tavix::gif
