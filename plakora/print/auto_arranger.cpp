#include "plakora/print/auto_arranger.h"

#include "plakora/print/parallel_arrange.h"
#include "platform/usable_cpus.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plakora {

namespace {

// Open rectangles: cells that only share an edge do not intersect.
bool intersects(int32_t l1, int32_t t1, int32_t r1, int32_t b1, const ArrangeCell& c) {
    return l1 < c.right && c.left < r1 && t1 < c.bottom && c.top < b1;
}

// A point's place in candidate order (by x, then by y) as one number; the
// points of the search lie in the area, at no coordinate below 0.
inline uint64_t pointKey(const CandidatePoint& p) {
    return uint64_t{static_cast<uint32_t>(p.x)} << 32 | static_cast<uint32_t>(p.y);
}

void turn(ArrangeCell& c) {
    const int32_t w = c.width();
    const int32_t h = c.height();
    c.left = c.top = 0;
    c.right = h;
    c.bottom = w;
}

} // namespace

void AutoArranger::buildCells(double multiplier, bool withBorder) {
    cells_.assign(baseSizes_.size(), ArrangeCell{});
    smallestSide_ = 10000;
    for (size_t i = 0; i < baseSizes_.size(); ++i) {
        ArrangeCell& c = cells_[i];
        const double border = withBorder ? border_ : 0;
        c.right = static_cast<int32_t>(baseSizes_[i].first * multiplier + border);
        c.bottom = static_cast<int32_t>(baseSizes_[i].second * multiplier + border);
        smallestSide_ = std::min({smallestSide_, c.right, c.bottom});
    }
}

void AutoArranger::resetSearch() {
    edgeXs_.assign(1, 0);
    edgeYs_.assign(1, 0);
    bestCost_ = 0;
    bestCells_.clear();
    prepareSearch();
}

int64_t AutoArranger::summedCellArea() const {
    int64_t sum = 0;
    for (const ArrangeCell& c : cells_) {
        sum += int64_t{c.width()} * c.height();
    }
    return sum;
}

bool AutoArranger::overlapsEarlier(const ArrangeCell& c, int k) const {
    for (int j = 0; j < k; ++j) {
        if (intersects(c.left, c.top, c.right, c.bottom, cells_[static_cast<size_t>(j)])) {
            return true;
        }
    }
    return false;
}

bool AutoArranger::insideEarlier(int32_t x, int32_t y, int k) const {
    for (int j = 0; j < k; ++j) {
        const ArrangeCell& c = cells_[static_cast<size_t>(j)];
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
            return true;
        }
    }
    return false;
}

void AutoArranger::prepareSearch() {
    // Threads still ending a stopped search may read the tables below.
    if (searchThreads_) {
        searchThreads_->pool.waitIdle();
    }
    const size_t n = cells_.size();
    pointsAt_.resize(n + 1);
    gridAt_.resize(n + 1);
    // The grid of the cells before depth d has up to 2d + 1 rows and columns
    // (at most 63: see wastedSpace).
    for (size_t d = 0; d <= n; ++d) {
        gridAt_[d].holdBoxes(std::min<size_t>(2 * d + 1, 63));
    }
    spotNeedsAt_.assign(n + 1, SpotNeeds{});
    maxRightAt_.assign(n, 0);
    maxBottomAt_.assign(n, 0);
    // Rounded up to whole groups of four, each slot from the current depth
    // on holding a cell that meets nothing (see overlapsPlaced).
    const size_t slots = (n + 3) / 4 * 4;
    placedLeft_.assign(slots, std::numeric_limits<int32_t>::max());
    placedTop_.assign(slots, std::numeric_limits<int32_t>::max());
    placedRight_.assign(slots, std::numeric_limits<int32_t>::min());
    placedBottom_.assign(slots, std::numeric_limits<int32_t>::min());
    restWidth_.assign(n + 1, 0);
    restHeight_.assign(n + 1, 0);
    restShapes_.resize(n + 1);
    restShapes_[n].clear();
    std::vector<std::pair<int32_t, int32_t>> shapes;
    for (size_t i = n; i-- > 0;) {
        const ArrangeCell& c = cells_[i];
        // A cell that may be turned needs at least its shorter side either way.
        const int32_t w = allowRotation_ ? std::min(c.width(), c.height()) : c.width();
        const int32_t h = allowRotation_ ? std::min(c.width(), c.height()) : c.height();
        restWidth_[i] = std::max(restWidth_[i + 1], w);
        restHeight_[i] = std::max(restHeight_[i + 1], h);
        shapes.emplace_back(c.width(), c.height());
        if (allowRotation_) {
            shapes.emplace_back(c.height(), c.width());
        }
        // Whether a free spot can be covered at all is decided by the shapes
        // that contain no other one.
        std::sort(shapes.begin(), shapes.end());
        std::vector<std::pair<int32_t, int32_t>>& kept = restShapes_[i];
        kept.clear();
        for (const auto& shape : shapes) {
            if (kept.empty() || shape.second < kept.back().second) {
                kept.push_back(shape);
            }
        }
    }
    // The lowest shape of each width or narrower, for the test of whether a
    // free box can be covered at all; left out where it would be too large.
    lowestShape_.resize(n + 1);
    const bool tables = areaWidth_ > 0 && (n + 1) * (size_t(areaWidth_) + 1) <= (size_t{1} << 22);
    for (size_t i = 0; i <= n; ++i) {
        std::vector<int32_t>& lowest = lowestShape_[i];
        lowest.clear();
        if (!tables) {
            continue;
        }
        lowest.assign(size_t(areaWidth_) + 1, std::numeric_limits<int32_t>::max());
        for (const auto& [sw, sh] : restShapes_[i]) {
            for (size_t a = size_t(std::max(sw, 0)); a < lowest.size(); ++a) {
                lowest[a] = std::min(lowest[a], sh);
            }
        }
    }
    // Cells of one shape (in a turn the search may give them) are bound by
    // the order the search places them in.
    sharesShape_.assign(n, 0);
    laterPlace_.assign(n, {});
    repeatedShapes_ = false;
    for (size_t j = 0; j < n; ++j) {
        for (size_t q = 0; q < n; ++q) {
            const ArrangeCell& a = cells_[q];
            const ArrangeCell& b = cells_[j];
            if (q != j &&
                ((a.width() == b.width() && a.height() == b.height()) ||
                 (allowRotation_ && a.width() == b.height() && a.height() == b.width()))) {
                sharesShape_[j] = 1;
                repeatedShapes_ = true;
            }
        }
    }
    turnAllowed_.assign(2 * n, 1);
    earliest_.assign(2 * n, CandidatePoint{});
    // A later cell that fits within another later one (in a turn the search
    // may give it) has a place wherever that one has, unless the order kept
    // among cells of its shape holds it back; and of cells of one shape the
    // first stands for all. laterCellsFit looks only for the others.
    mustFit_.resize(n + 1);
    mustFitFailed_.assign(n + 1, 0);
    for (size_t i = 0; i <= n; ++i) {
        std::vector<size_t>& must = mustFit_[i];
        must.clear();
        for (size_t j = i; j < n; ++j) {
            const ArrangeCell& b = cells_[j];
            bool within = false;
            for (size_t q = i; q < n && !within; ++q) {
                if (q == j) {
                    continue;
                }
                const ArrangeCell& a = cells_[q];
                const bool inside =
                    (b.width() <= a.width() && b.height() <= a.height()) ||
                    (allowRotation_ && b.height() <= a.width() && b.width() <= a.height());
                const bool same = b.width() == a.width() && b.height() == a.height();
                within = same ? q < j : inside && !sharesShape_[j];
            }
            if (!within) {
                must.push_back(j);
            }
        }
    }
    totalCellArea_ = 0;
    for (const ArrangeCell& c : cells_) {
        totalCellArea_ += int64_t{c.width()} * c.height();
    }
    prepareFills();
    prepareBoundedFills();
}

inline int64_t AutoArranger::largestExtent(int32_t minRight, int32_t minBottom,
                                           int64_t costCap) const {
    const int64_t hi = std::min<int64_t>(areaWidth_, costCap - minBottom);
    if (minRight > hi || minBottom > areaHeight_) {
        return -1;
    }
    // R * min(costCap - R, areaHeight) rises up to the larger of
    // costCap - areaHeight and costCap / 2 (where it is as large as at
    // costCap / 2 + 1) and falls after it, so on [minRight, hi] it is
    // largest at that peak moved into the range.
    const int64_t peak = std::max<int64_t>(costCap - areaHeight_, costCap / 2);
    const int64_t r = std::clamp<int64_t>(peak, minRight, hi);
    return r * std::min<int64_t>(costCap - r, areaHeight_);
}

namespace {

uint64_t bitsFrom(size_t first, size_t last) {
    const uint64_t upTo = last >= 64 ? ~uint64_t{0} : (uint64_t{1} << last) - 1;
    return upTo & ~((uint64_t{1} << first) - 1);
}

// The most that a window of the given length, anywhere along lines[0] to
// lines[n], takes of a quantity spread evenly over each of the n stretches
// between the lines at density[i] (none below 0). The take changes linearly
// between the windows that start or end on a line, so one of those holds
// the most.
int64_t mostInWindow(const int32_t* lines, const int64_t* density, size_t n, int64_t length) {
    // upTo[i]: the quantity before lines[i].
    std::array<int64_t, 65> upTo;
    upTo[0] = 0;
    for (size_t i = 0; i < n; ++i) {
        upTo[i + 1] = upTo[i] + density[i] * (lines[i + 1] - lines[i]);
    }
    if (length >= int64_t{lines[n]} - lines[0]) {
        return upTo[n];
    }
    // The quantity before y, for y within the lines, from the stretch at
    // that holds it or one before: the windows' far ends only move on as
    // their lines do, so each finds its stretch from where the last one did.
    const auto before = [&](size_t& at, int64_t y) {
        while (at + 1 < n && lines[at + 1] <= y) {
            ++at;
        }
        return upTo[at] + density[at] * (y - lines[at]);
    };
    int64_t most = 0;
    size_t ahead = 0, behind = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (lines[i] + length <= lines[n]) {
            most = std::max(most, before(ahead, lines[i] + length) - upTo[i]);
        }
        if (lines[i] - length >= lines[0]) {
            most = std::max(most, upTo[i] - before(behind, lines[i] - length));
        }
    }
    return most;
}

// Adds a line to the sorted lines of a grid unless it is one already. The
// box it cuts in two, in every row (column) of bits across, becomes two
// boxes alike; the row (column) it cuts is repeated. Returns the line's index.
template <typename Lines, typename Bits>
size_t addGridLine(Lines& lines, Bits& cut, Bits& across, int32_t at) {
    const auto found = std::lower_bound(lines.begin(), lines.end(), at);
    const size_t i = static_cast<size_t>(found - lines.begin());
    if (found != lines.end() && *found == at) {
        return i;
    }
    // 0 is always a line, so a new one has one before it: it cuts box i - 1.
    lines.insert(found, at);
    cut.insert(cut.begin() + std::ptrdiff_t(i), cut[i - 1]);
    const uint64_t low = (uint64_t{1} << (i - 1)) - 1;
    for (uint64_t& bits : across) {
        bits = (bits & (low | uint64_t{1} << (i - 1))) | ((bits & ~low) << 1);
    }
    return i;
}

} // namespace

void AutoArranger::addCell(const Grid& from, const ArrangeCell& c, GridLines& xs, GridLines& ys,
                           GridBits& rows, GridBits& columns) {
    xs = from.xs;
    ys = from.ys;
    rows = from.rows;
    columns = from.columns;
    const size_t c0 = addGridLine(xs, columns, rows, c.left);
    const size_t c1 = addGridLine(xs, columns, rows, c.right);
    const size_t r0 = addGridLine(ys, rows, columns, c.top);
    const size_t r1 = addGridLine(ys, rows, columns, c.bottom);
    const uint64_t across = bitsFrom(c0, c1), down = bitsFrom(r0, r1);
    for (size_t r = r0; r < r1; ++r) {
        rows[r] |= across;
    }
    for (size_t col = c0; col < c1; ++col) {
        columns[col] |= down;
    }
}

namespace {

// sums |= sums << by, on a bit set of whole words.
void orShifted(std::vector<uint64_t>& sums, const std::vector<uint64_t>& from, size_t by) {
    const size_t words = by / 64, bits = by % 64;
    for (size_t i = sums.size(); i-- > words;) {
        uint64_t v = from[i - words] << bits;
        if (bits != 0 && i > words) {
            v |= from[i - words - 1] >> (64 - bits);
        }
        sums[i] |= v;
    }
}

// Adds a length, taken in one of its two ways (a or b, 0: none), to the bit
// set of the sums up to limit that some of the lengths so far make.
void addLength(std::vector<uint64_t>& sums, std::vector<uint64_t>& before, int32_t a, int32_t b,
               int32_t limit) {
    before = sums;
    for (const int32_t by : {a, b}) {
        if (by > 0 && by <= limit) {
            orShifted(sums, before, static_cast<size_t>(by));
        }
    }
}

// For every n up to limit, the largest of the sums not over n. Sums are
// sparse along most of the tables, so words without any are filled whole.
template <typename Length>
void fillTable(const std::vector<uint64_t>& sums, int32_t limit, Length* table) {
    Length best = 0;
    for (int32_t base = 0; base <= limit; base += 64) {
        const int32_t end = std::min(limit + 1, base + 64);
        uint64_t bits = sums[static_cast<size_t>(base) / 64];
        if (bits == 0) {
            std::fill(table + base, table + end, best);
            continue;
        }
        int32_t n = base;
        for (; bits != 0; bits &= bits - 1) {
            const int32_t sum = base + std::countr_zero(bits);
            if (sum >= end) {
                break;
            }
            std::fill(table + n, table + sum, best);
            best = static_cast<Length>(sum);
            n = sum;
        }
        std::fill(table + n, table + end, best);
    }
}

} // namespace

void AutoArranger::prepareFills() {
    fillAcross_.clear();
    fillDown_.clear();
    fillAcrossAt_ = fillDownAt_ = nullptr;
    const size_t n = cells_.size();
    // Past a few million entries the tables would cost more than they save;
    // without them a stretch counts as wholly fillable.
    const size_t entries = (n + 1) * (size_t(areaWidth_) + size_t(areaHeight_) + 2);
    if (areaWidth_ <= 0 || areaHeight_ <= 0 || entries > (size_t{1} << 22)) {
        return;
    }
    const size_t across = size_t(areaWidth_) + 1, down = size_t(areaHeight_) + 1;
    fillAcross_.resize((n + 1) * across);
    fillDown_.resize((n + 1) * down);
    // The sums of the widths (heights) of the cells from i on, each in a turn
    // the search may give it, grow by one cell at each step down.
    std::vector<uint64_t>& widths = reachAcross_;
    std::vector<uint64_t>& heights = reachDown_;
    widths.assign(size_t(areaWidth_) / 64 + 1, 0);
    heights.assign(size_t(areaHeight_) / 64 + 1, 0);
    widths[0] = heights[0] = 1;
    std::vector<uint64_t> before;
    for (size_t i = n + 1; i-- > 0;) {
        if (i < n) {
            const ArrangeCell& c = cells_[i];
            addLength(widths, before, c.width(), allowRotation_ ? c.height() : 0, areaWidth_);
            addLength(heights, before, c.height(), allowRotation_ ? c.width() : 0, areaHeight_);
        }
        fillTable(widths, areaWidth_, &fillAcross_[i * across]);
        fillTable(heights, areaHeight_, &fillDown_[i * down]);
    }
    fillAcrossAt_ = fillAcross_.data();
    fillDownAt_ = fillDown_.data();
}

// Read in the innermost loops of the search: kept inline.
inline int32_t AutoArranger::filledAcross(size_t from, int32_t n) const {
    if (!fillAcrossAt_) {
        return n;
    }
    return fillAcrossAt_[from * (size_t(areaWidth_) + 1) + size_t(n)];
}

void AutoArranger::prepareBoundedFills() {
    // The last search's tables are rebuilt in their memory (see BoundedFills).
    if (!boundedFills_) {
        boundedFills_ = std::make_shared<BoundedFills>();
    }
    BoundedFills* const fills = boundedFills_.get();
    fills->acrossTables = fills->downTables = nullptr;
    const size_t n = cells_.size();
    // The tables hold lengths in 16 bits.
    if (areaWidth_ <= 0 || areaHeight_ <= 0 || n == 0 || n > 32 || areaWidth_ > 32767 ||
        areaHeight_ > 32767) {
        return;
    }
    std::vector<int32_t>& sides = fills->sides;
    sides.clear();
    for (const ArrangeCell& c : cells_) {
        sides.push_back(c.width());
        sides.push_back(c.height());
    }
    std::sort(sides.begin(), sides.end());
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    const size_t t = sides.size();
    const int32_t longest = std::max(areaWidth_, areaHeight_);
    fills->sidesUpTo.assign(size_t(longest) + 1, 0);
    for (int32_t length = 0, reached = 0; length <= longest; ++length) {
        while (size_t(reached) < t && sides[size_t(reached)] <= length) {
            ++reached;
        }
        fills->sidesUpTo[size_t(length)] = static_cast<uint8_t>(reached);
    }
    fills->acrossAt.resize((n + 1) * (t + 1));
    fills->downAt.resize((n + 1) * (t + 1));
    // From these sides on, a bound lets every later cell through.
    fills->longestAcross.assign(n + 1, 0);
    fills->longestDown.assign(n + 1, 0);
    for (size_t i = n; i-- > 0;) {
        const ArrangeCell& c = cells_[i];
        const int32_t longer = std::max(c.width(), c.height());
        fills->longestAcross[i] =
            std::max(fills->longestAcross[i + 1], allowRotation_ ? longer : c.height());
        fills->longestDown[i] =
            std::max(fills->longestDown[i + 1], allowRotation_ ? longer : c.width());
    }
    for (const bool across : {true, false}) {
        // With turns the cells let through across and down are the same,
        // each in the turn whose other side is within the bound, and so are
        // the tables, up to the longer of the area's sides.
        if (allowRotation_ && !across) {
            fills->downAt = fills->acrossAt;
            fills->downTables = fills->acrossTables;
            break;
        }
        const int32_t limit = allowRotation_ ? longest : across ? areaWidth_ : areaHeight_;
        std::vector<uint16_t>& tables = across ? fills->across : fills->down;
        std::vector<uint32_t>& at = across ? fills->acrossAt : fills->downAt;
        // Which turns of the cells from i on each bound lets in. A table
        // that lets in no more than the one of the bound before is that one;
        // one that lets in no turn of cell i is that of the cells from i + 1
        // on (a third of the tables or more, on most pages). The tables are
        // counted first and then filled.
        const auto lets = [&](size_t i, size_t bound, bool turned) {
            const ArrangeCell& c = cells_[i];
            const int32_t along = across ? c.width() : c.height();
            const int32_t other = across ? c.height() : c.width();
            const int32_t most = bound == 0 ? 0 : sides[bound - 1];
            return turned ? allowRotation_ && along <= most : other <= most;
        };
        // 0: a table of its own; 1: that of the bound before; 2: that of the
        // cells from i + 1 on.
        std::vector<uint8_t> sameAs((n + 1) * (t + 1), 0);
        size_t count = 0;
        for (size_t i = 0; i <= n; ++i) {
            for (size_t bound = 0; bound <= t; ++bound) {
                uint8_t& same = sameAs[i * (t + 1) + bound];
                if (i < n && !lets(i, bound, false) && !lets(i, bound, true)) {
                    same = 2;
                    continue;
                }
                bool before = bound > 0;
                for (size_t j = i; j < n && before; ++j) {
                    before = lets(j, bound, false) == lets(j, bound - 1, false) &&
                             lets(j, bound, true) == lets(j, bound - 1, true);
                }
                same = before ? 1 : 0;
                count += !before;
            }
        }
        // Past some millions of entries the tables would cost more to build
        // and to read than they save; the search then goes without them.
        if (count * (size_t(limit) + 1) > (size_t{1} << 23)) {
            fills->acrossTables = fills->downTables = nullptr;
            return;
        }
        tables.resize(count * (size_t(limit) + 1));
        std::vector<uint64_t> sums, before;
        size_t next = 0;
        for (size_t bound = 0; bound <= t; ++bound) {
            sums.assign(size_t(limit) / 64 + 1, 0);
            sums[0] = 1;
            for (size_t i = n + 1; i-- > 0;) {
                if (i < n) {
                    const ArrangeCell& c = cells_[i];
                    const int32_t along = across ? c.width() : c.height();
                    const int32_t other = across ? c.height() : c.width();
                    addLength(sums, before, lets(i, bound, false) ? along : 0,
                              lets(i, bound, true) ? other : 0, limit);
                }
                const size_t slot = i * (t + 1) + bound;
                if (sameAs[slot] != 0) {
                    at[slot] = at[sameAs[slot] == 1 ? slot - 1 : slot + t + 1];
                    continue;
                }
                at[slot] = static_cast<uint32_t>(next * (size_t(limit) + 1));
                fillTable(sums, limit, &tables[at[slot]]);
                ++next;
            }
        }
        (across ? fills->acrossTables : fills->downTables) = tables.data();
    }
}

AutoArranger::FillsWithin AutoArranger::fillsWithin(bool across, size_t from) const {
    const BoundedFills& f = *boundedFills_;
    const size_t t = f.sides.size() + 1;
    FillsWithin view;
    view.all = across ? &fillAcrossAt_[from * (size_t(areaWidth_) + 1)]
                      : &fillDownAt_[from * (size_t(areaHeight_) + 1)];
    view.tables = across ? f.acrossTables : f.downTables;
    view.at = &(across ? f.acrossAt : f.downAt)[from * t];
    view.sidesUpTo = f.sidesUpTo.data();
    view.longest = (across ? f.longestAcross : f.longestDown)[from];
    return view;
}

AutoArranger::StretchFills AutoArranger::stretchFills(bool across, size_t from) const {
    StretchFills fills;
    fills.bounded = boundedCounts();
    if (fills.bounded) {
        fills.within = fillsWithin(across, from);
    }
    const int32_t* all = across ? fillAcrossAt_ : fillDownAt_;
    if (all) {
        fills.all = &all[from * (size_t(across ? areaWidth_ : areaHeight_) + 1)];
    }
    return fills;
}

inline int32_t AutoArranger::filledDown(size_t from, int32_t n) const {
    if (!fillDownAt_) {
        return n;
    }
    return fillDownAt_[from * (size_t(areaHeight_) + 1) + size_t(n)];
}

int32_t AutoArranger::laterLimits(int k) {
    int32_t leftmost = std::numeric_limits<int32_t>::max();
    for (size_t j = static_cast<size_t>(k) + 1; j < cells_.size(); ++j) {
        const ArrangeCell& c = cells_[j];
        for (int turn = 0; turn < (allowRotation_ ? 2 : 1); ++turn) {
            const int32_t w = turn ? c.height() : c.width();
            const int32_t h = turn ? c.width() : c.height();
            // A cell is turned only while no earlier one of its shape lies
            // unturned, and lies after every earlier one of the shape it has.
            bool allowed = true;
            CandidatePoint earliest{};
            for (int q = 0; q <= k; ++q) {
                const ArrangeCell& e = cells_[static_cast<size_t>(q)];
                if (turn && e.width() == c.width() && e.height() == c.height() && !e.rotated) {
                    allowed = false;
                }
                const CandidatePoint corner{e.left, e.top};
                if (e.width() == w && e.height() == h && earliest < corner) {
                    earliest = corner;
                }
            }
            turnAllowed_[2 * j + size_t(turn)] = allowed;
            earliest_[2 * j + size_t(turn)] = earliest;
            if (allowed) {
                leftmost = std::min(leftmost, earliest.x);
            }
        }
    }
    return leftmost;
}

bool AutoArranger::someExtentHolds(bool across, size_t placed, int32_t maxRight,
                                   int32_t maxBottom) const {
    const std::vector<OpenStretch>& openStretches = openStretches_[across ? 0 : 1];
    const int64_t closedWaste = closedWaste_[across ? 0 : 1];
    if (!fillAcrossAt_) {
        return true;
    }
    // Down the columns, the same with the two directions exchanged.
    const int32_t width = across ? areaWidth_ : areaHeight_;
    const int32_t height = across ? areaHeight_ : areaWidth_;
    const int32_t right = across ? maxRight : maxBottom;
    const int32_t bottom = across ? maxBottom : maxRight;
    const int32_t lowestBottom =
        std::max(bottom, across ? restHeight_[placed] : restWidth_[placed]);
    const int64_t lo = std::max(right, across ? restWidth_[placed] : restHeight_[placed]);
    const int64_t hi = std::min<int64_t>(width, costCap_ - lowestBottom);
    const int32_t* const filledUpTo = across ? &fillAcrossAt_[placed * (size_t(areaWidth_) + 1)]
                                             : &fillDownAt_[placed * (size_t(areaHeight_) + 1)];
    const auto filled = [filledUpTo](int32_t n) { return filledUpTo[n]; };
    // Along a line through the placed cells' rows, the later cells in the
    // stretch that runs on from x0 to the extent's right edge R fill at most
    // the longest sum of their widths within R - x0; along a line below the
    // placed cells, at most the longest within R.
    if (lo > hi) {
        return false;
    }
    // Every extent needs at least the cells, the empty space in the closed
    // stretches and the empty boxes in the open ones. R * min(cap - R,
    // height) rises up to its peak and falls after it, so the widths whose
    // extent has that much room form one range about the peak.
    int64_t least = totalCellArea_ + closedWaste;
    for (const OpenStretch& o : openStretches) {
        least += o.dead * o.size;
    }
    // An open stretch leaves empty the most of its empty boxes and of what
    // the later cells cannot fill of it up to R; the shares only add up, so
    // the count ends once it is past the room.
    const auto holds = [&](int64_t extentRight) {
        const int64_t extentBottom = std::min<int64_t>(costCap_ - extentRight, height);
        const int64_t space = extentRight * extentBottom;
        const int32_t r = static_cast<int32_t>(extentRight);
        int64_t need = least + (extentBottom - bottom) * (r - filled(r));
        if (need > space) {
            return false;
        }
        for (const OpenStretch& o : openStretches) {
            const int32_t length = r - o.start;
            need += std::max<int64_t>(length - filled(length) - o.dead, 0) * o.size;
            if (need > space) {
                return false;
            }
        }
        return true;
    };
    const auto room = [&](int64_t extentRight) {
        return extentRight * std::min<int64_t>(costCap_ - extentRight, height);
    };
    const int64_t peak =
        std::clamp<int64_t>(std::max<int64_t>(costCap_ / 2, costCap_ - height), lo, hi);
    if (room(peak) < least) {
        return false;
    }
    // Every cell starts at 0 or at the right edge of another, so the
    // extent's right edge is a sum of the widths of some of the cells: only
    // those widths are tried, the one at the peak first. Mostly that one
    // holds, so the range about it is looked for only when it does not.
    const std::vector<uint64_t>& reach = across ? reachAcross_ : reachDown_;
    const auto reachable = [&reach](int64_t n) { return reach[size_t(n) / 64] >> (n % 64) & 1; };
    if (reachable(peak) && holds(peak)) {
        return true;
    }
    int64_t first = lo, last = hi;
    for (int64_t b = peak; first < b;) { // the narrowest with room enough
        const int64_t m = first + (b - first) / 2;
        if (room(m) >= least) {
            b = m;
        } else {
            first = m + 1;
        }
    }
    for (int64_t a = peak; a < last;) { // the widest with room enough
        const int64_t m = a + (last - a + 1) / 2;
        if (room(m) >= least) {
            a = m;
        } else {
            last = m - 1;
        }
    }
    for (size_t word = size_t(first) / 64; word <= size_t(last) / 64; ++word) {
        uint64_t bits = reach[word];
        const int64_t base = int64_t(word) * 64;
        if (first > base) {
            bits &= ~uint64_t{0} << (first - base);
        }
        if (last - base < 63) {
            bits &= (uint64_t{1} << (last - base + 1)) - 1;
        }
        for (; bits != 0; bits &= bits - 1) {
            const int64_t extentRight = base + std::countr_zero(bits);
            if (extentRight != peak && holds(extentRight)) {
                return true;
            }
        }
    }
    return false;
}

inline void AutoArranger::addOpenStretch(bool across, int32_t start, int32_t size, int64_t dead) {
    std::vector<OpenStretch>& openStretches = openStretches_[across ? 0 : 1];
    // Neighbouring rows often run on from the same cell alike, so the
    // stretches are tried from the last one kept back; no two stretches have
    // the same start and empty space, so the one found is the same.
    for (auto o = openStretches.rbegin(); o != openStretches.rend(); ++o) {
        if (o->start == start && o->dead == dead) {
            o->size += size;
            return;
        }
    }
    openStretches.push_back({start, size, dead});
}

namespace {

// What a line across a row leaves empty, as the quick count of wastedSpace
// has it: the free stretches' lengths less the longest sum of the later
// cells' widths each holds, no less than all of them hold together; all
// along, and in the stretches ended by a cell (closed).
struct RowEmpty {
    int64_t length = 0, fill = 0, closedLength = 0, closedFill = 0;
    void add(int32_t stretch, bool closed, int32_t f) {
        if (stretch <= 0) {
            return;
        }
        length += stretch;
        fill += f;
        if (closed) {
            closedLength += stretch;
            closedFill += f;
        }
    }
    template <typename Filled>
    std::pair<int64_t, int64_t> empty(const Filled& filled) const {
        return {length - std::min<int64_t>(fill, filled(static_cast<int32_t>(length))),
                closedLength -
                    std::min<int64_t>(closedFill, filled(static_cast<int32_t>(closedLength)))};
    }
};

// The summed lengths of the boxes of bits, the boxes' edges lying at lines.
inline int64_t boxesLength(uint64_t bits, const int32_t* lines) {
    int64_t length = 0;
    for (; bits != 0; bits &= bits - 1) {
        const size_t box = static_cast<size_t>(std::countr_zero(bits));
        length += lines[box + 1] - lines[box];
    }
    return length;
}

// The free stretches of a line of boxes (a row across, a column down) whose
// taken boxes are the bits of taken (those past the last box set), between
// lines[0] to lines[boxes]. Along a stretch the later cells fill at most
// fits(limit, length), limit the largest they can be across it (kept by the
// stretch's first box in limits), and none of them covers its empty boxes
// (the bits of dead): as the full count of wastedSpace has it. Each
// stretch's fill is kept by its first box in fills.
template <typename Fits>
RowEmpty countLine(uint64_t taken, const int32_t* lines, size_t boxes, uint64_t dead,
                   const int32_t* limits, const Fits& fits, int32_t* fills) {
    RowEmpty line;
    for (uint64_t free = ~taken; free != 0;) {
        const size_t start = static_cast<size_t>(std::countr_zero(free));
        const size_t end = static_cast<size_t>(std::countr_zero(taken >> start)) + start;
        const int32_t stretch = lines[std::min(end, boxes)] - lines[start];
        const int64_t live = stretch - boxesLength(dead & bitsFrom(start, end), lines);
        const int32_t f =
            static_cast<int32_t>(std::min<int64_t>(fits(limits[start], stretch), live));
        fills[start] = f;
        line.add(stretch, end < boxes, f);
        free &= end >= 64 ? 0 : ~uint64_t{0} << end;
    }
    return line;
}

// The box of a grid's lines[0..boxes] that holds v (within them): the last
// line at or before v, lines[0] being so. Found by halving the lines the
// box may start at, each step a conditional move on one line: fewer steps,
// and a shorter wait for the box, than counting all the lines.
inline size_t boxOf(const int32_t* lines, size_t boxes, int32_t v) {
    size_t at = 0;
    for (size_t n = boxes + 1; n > 1;) {
        const size_t half = n / 2;
        at = lines[at + half] <= v ? at + half : at;
        n -= half;
    }
    return at;
}

// The quick count of the lines of boxes a cell lies across, as it cuts the free
// stretch it lies in along each: the lines are those of taken bits bits[i]
// between cross[i] and cross[i + 1] from firstLine, the one that holds crossLo,
// to the last that starts before crossHi, and the cell runs from lo, in box
// loBox, to hi along them, the boxes' edges lying at lines[0..boxes]. The cell
// overlaps no placed one, so every box it meets is free: along each line it lies
// in the one free stretch through the box of lo, which it cuts into the part
// before it (ended by the cell) and the part after it (ended as the stretch
// was); the line's sums change by those alone. Each part keeps what the full
// count found of the stretch (the empty boxes dead[i] and the limit of the
// stretch's first box, see countLine): a cell no later one could cover, or
// cross, in the stretch before cell k cannot in a part of it, and a box's part
// left free is as empty as the box. Gives each line's empty lengths, all along
// and closed, and returns how much their totals weighted by the part of each
// line the cell spans change.
template <typename Sums, typename Fits>
[[gnu::always_inline]] inline std::pair<int64_t, int64_t>
cutLines(const uint64_t* bits, const int32_t* lines, size_t boxes, const int32_t* cross,
         size_t crossBoxes, const int64_t* emptyAlong, const int64_t* emptyClosed, const Sums* sums,
         const uint64_t* dead, const int32_t* limits, const int32_t* fills, const Fits& fits,
         const int32_t* filledUpTo, int32_t lo, size_t loBox, int32_t hi, int32_t crossLo,
         size_t firstLine, int32_t crossHi, int64_t* cutAlong, int64_t* cutClosed) {
    const auto filled = [filledUpTo](int64_t n) { return filledUpTo ? int64_t{filledUpTo[n]} : n; };
    // The bits past the last box count as taken, so every line's stretch
    // ends at a taken bit, at the last line at most (boxes < 64).
    const uint64_t pastBoxes = ~bitsFrom(0, boxes);
    const uint64_t beforeLo = (uint64_t{1} << loBox) - 1;
    int64_t alongChange = 0, closedChange = 0;
    for (size_t i = firstLine; i < crossBoxes && cross[i] < crossHi; ++i) {
        const uint64_t taken = bits[i] | pastBoxes;
        // The stretch starts past the last taken box before lo's (0 if
        // none; loBox < 63, so the shift keeps every bit) and ends at the
        // first taken box from lo's on (there is one: see pastBoxes).
        const size_t start =
            63 - static_cast<size_t>(std::countl_zero((taken & beforeLo) << 1 | 1));
        const size_t end = static_cast<size_t>(__builtin_ctzll(taken >> loBox)) + loBox;
        const int64_t from = lines[start];
        const int64_t to = lines[end];
        const int64_t stretch = to - from, first = lo - from, second = to - hi;
        // The empty parts of the stretch's parts before and after the cell.
        // Few stretches have empty boxes, so the box of hi is found for
        // those alone.
        const uint64_t empty = dead[i] & bitsFrom(start, end);
        int64_t emptyFirst = 0, emptySecond = 0;
        if (empty != 0) [[unlikely]] {
            const size_t hiBox = boxOf(lines, boxes, hi);
            const uint64_t pastHi = hiBox >= 63 ? 0 : ~uint64_t{0} << (hiBox + 1);
            emptyFirst = boxesLength(empty & beforeLo, lines) +
                         (empty >> loBox & 1 ? lo - lines[loBox] : 0);
            emptySecond = boxesLength(empty & pastHi, lines) +
                          (hiBox < boxes && (empty >> hiBox & 1) ? lines[hiBox + 1] - hi : 0);
        }
        const int32_t limit = limits[i * boxes + start];
        const int64_t fillStretch = fills[i * boxes + start];
        const int64_t fillFirst = std::min<int64_t>(fits(limit, first), first - emptyFirst);
        const int64_t fillSecond = std::min<int64_t>(fits(limit, second), second - emptySecond);
        const Sums& line = sums[i];
        const int64_t length = line.length - stretch + first + second;
        const int64_t fill = line.fill - fillStretch + fillFirst + fillSecond;
        // A stretch ended by a cell is closed, and so are both its parts;
        // one that runs to the last line leaves only the part before the
        // cell closed. Taken without a branch, as either is common.
        const int64_t closedRest = end < boxes ? -1 : 0;
        const int64_t closedLength = line.closedLength + first + ((second - stretch) & closedRest);
        const int64_t closedFill =
            line.closedFill + fillFirst + ((fillSecond - fillStretch) & closedRest);
        cutAlong[i] = length - std::min(fill, filled(length));
        cutClosed[i] = closedLength - std::min(closedFill, filled(closedLength));
        const int64_t spanned = std::min(cross[i + 1], crossHi) - std::max(cross[i], crossLo);
        alongChange += (cutAlong[i] - emptyAlong[i]) * spanned;
        closedChange += (cutClosed[i] - emptyClosed[i]) * spanned;
    }
    return {alongChange, closedChange};
}

} // namespace

void AutoArranger::forgetDead(Grid& grid) {
    const size_t columns = grid.xs.size() - 1;
    const size_t rows = grid.ys.size() - 1;
    grid.deadRows.assign(rows, 0);
    grid.deadColumns.assign(columns, 0);
    for (size_t r = 0; r < rows; ++r) {
        std::fill_n(&grid.tallAt[r * columns], columns, std::numeric_limits<int32_t>::max());
    }
    for (size_t c = 0; c < columns; ++c) {
        std::fill_n(&grid.wideAt[c * rows], rows, std::numeric_limits<int32_t>::max());
    }
}

void AutoArranger::countRows(Grid& grid, size_t from, bool summed) const {
    // The lines of one direction: each line's taken boxes, the grid lines
    // along it and across it, its empty boxes, the kept limits and fills of
    // its stretches (line i's from i * boxes on), what the later cells fill of a
    // stretch (fits) and of a whole line (filled), and where its counts go.
    const auto countLines =
        [summed](const GridBits& taken, const GridLines& along, const GridLines& across,
                 const GridBits& dead, const int32_t* limits, int32_t* fills, const auto& fits,
                 const auto& filled, std::vector<int64_t>& emptyAlong,
                 std::vector<int64_t>& emptyClosed, std::vector<Grid::RowSums>& sums,
                 int64_t& alongTotal, int64_t& closedTotal) {
            const size_t boxes = along.size() - 1;
            const size_t lines = across.size() - 1;
            const uint64_t allBoxes = bitsFrom(0, boxes);
            emptyAlong.resize(lines);
            emptyClosed.resize(lines);
            sums.resize(lines);
            alongTotal = closedTotal = 0;
            for (size_t i = 0; i < lines; ++i) {
                RowEmpty line;
                if (summed) {
                    line = {sums[i].length, sums[i].fill, sums[i].closedLength,
                            sums[i].closedFill};
                } else {
                    line = countLine(taken[i] | ~allBoxes, along.data(), boxes, dead[i],
                                     &limits[i * boxes], fits, &fills[i * boxes]);
                    sums[i] = {line.length, line.fill, line.closedLength, line.closedFill};
                }
                const auto [empty, closed] = line.empty(filled);
                const int64_t size = across[i + 1] - across[i];
                emptyAlong[i] = empty;
                emptyClosed[i] = closed;
                alongTotal += empty * size;
                closedTotal += closed * size;
            }
        };
    countLines(grid.rows, grid.xs, grid.ys, grid.deadRows, grid.tallAt, grid.fillAt,
               stretchFills(true, from), [this, from](int32_t n) { return filledAcross(from, n); },
               grid.emptyAlong, grid.emptyClosed, grid.sums, grid.emptyAlongTotal,
               grid.emptyClosedTotal);
    countLines(grid.columns, grid.ys, grid.xs, grid.deadColumns, grid.wideAt, grid.fillDownAt,
               stretchFills(false, from), [this, from](int32_t n) { return filledDown(from, n); },
               grid.emptyDown, grid.emptyDownClosed, grid.columnSums, grid.emptyDownTotal,
               grid.emptyDownClosedTotal);
}

AutoArranger::Waste AutoArranger::wastedSpace(int k, int32_t maxRight, int32_t maxBottom,
                                              int64_t room) {
    const size_t placed = static_cast<size_t>(k) + 1;
    gridCell_.index = SIZE_MAX; // until the grid is built below
    if (2 * placed + 1 > 64) {
        return Waste::unknown;
    }
    const Grid& before = gridAt_[static_cast<size_t>(k)];
    const ArrangeCell& cell = cells_[static_cast<size_t>(k)];
    const int64_t insideSlack = room - totalCellArea_;
    const int64_t anywhereSlack = area_ - totalCellArea_;
    // Most branches that leave too much space empty show it already in a quick
    // count of the rows' free stretches: the same count as below, but with only
    // the empty boxes and the stretches' limits that the full count of the
    // branch above found (see Grid), and each line's fill capped at what the
    // later cells fill of its whole length. Those boxes are empty here too and
    // those limits no lower, and the cap no lower than the full count's, so it
    // is never more than that count. Cell k changes it only in the rows it lies
    // across, where it cuts the free stretch it lies in; the others keep their
    // share in the grid of the cells before it. A row's share in the stretches
    // ended by a cell counts within the cells' extent only, but the rows below
    // the cells before k are wholly free, with no such stretch. The same holds
    // down the columns.
    // Written before they are read, so left uninitialised (this runs for
    // most branches).
    int64_t cutAlong[64], cutClosed[64];
    {
        const size_t columns = before.xs.size() - 1;
        const size_t rows = before.ys.size() - 1;
        // The column and the row of the cell's top left corner.
        const size_t leftColumn = boxOf(before.xs.data(), columns, cell.left);
        const size_t topRow = boxOf(before.ys.data(), rows, cell.top);
        // The stretches' fills as countRows has them (stretchFills), written
        // out here: this count runs for most branches, and measured slower
        // through that helper.
        const bool bounded = boundedCounts();
        const int32_t* filledAcrossFrom =
            fillAcrossAt_ ? &fillAcrossAt_[placed * (size_t(areaWidth_) + 1)] : nullptr;
        const FillsWithin acrossWithin = bounded ? fillsWithin(true, placed) : FillsWithin{};
        const auto fitsAcross = [&](int32_t limit, int64_t n) -> int64_t {
            return bounded ? acrossWithin(limit, static_cast<int32_t>(n))
                           : (filledAcrossFrom ? filledAcrossFrom[n] : n);
        };
        const auto [along, closed] = cutLines(
            before.rows.data(), before.xs.data(), columns, before.ys.data(), rows,
            before.emptyAlong.data(), before.emptyClosed.data(), before.sums.data(),
            before.deadRows.data(), before.tallAt, before.fillAt, fitsAcross, filledAcrossFrom,
            cell.left,
            leftColumn, cell.right, cell.top, topRow, cell.bottom, cutAlong, cutClosed);
        if (before.emptyClosedTotal + closed > insideSlack ||
            before.emptyAlongTotal + along > anywhereSlack) {
            return Waste::tooMuch;
        }
        // The same down the columns: never more than the full count down
        // below, so it ends only branches that count would end (when the
        // ones before it have not), and mostly for less. Its tables are
        // looked up only here, as the count across ends most branches.
        const int32_t* filledDownFrom =
            fillDownAt_ ? &fillDownAt_[placed * (size_t(areaHeight_) + 1)] : nullptr;
        const FillsWithin downWithin = bounded ? fillsWithin(false, placed) : FillsWithin{};
        const auto fitsDown = [&](int32_t limit, int64_t n) -> int64_t {
            return bounded ? downWithin(limit, static_cast<int32_t>(n))
                           : (filledDownFrom ? filledDownFrom[n] : n);
        };
        int64_t downAlong[64], downClosed[64];
        const auto [alongDown, closedDown] = cutLines(
            before.columns.data(), before.ys.data(), rows, before.xs.data(), columns,
            before.emptyDown.data(), before.emptyDownClosed.data(), before.columnSums.data(),
            before.deadColumns.data(), before.wideAt, before.fillDownAt, fitsDown, filledDownFrom,
            cell.top, topRow,
            cell.bottom, cell.left, leftColumn, cell.right, downAlong, downClosed);
        if (before.emptyDownClosedTotal + closedDown > insideSlack ||
            before.emptyDownTotal + alongDown > anywhereSlack) {
            return Waste::tooMuch;
        }
    }
    // The grid of the cells before k is kept for the depth; cell k is added
    // to it. The placed cells cut the area into a grid of columns and rows
    // whose every box is either wholly taken or wholly free.
    addCell(before, cell, gridXs_, gridYs_, rowBits_, columnBits_);
    gridCell_ = {static_cast<size_t>(k), cell.left, cell.top, cell.right, cell.bottom};
    Grid& kept = gridAt_[placed];
    kept.keptFor.index = SIZE_MAX; // until the count below lets the branch through
    const size_t columns = gridXs_.size() - 1;
    const size_t rows = gridYs_.size() - 1;
    // The quick count's share of each row of the new grid, and of the rows
    // the full count below has not come to yet: as no row's share in it is
    // less, the full count may end as soon as what it has plus that is past
    // the bound. Each new row lies in one row of the grid before.
    std::array<int64_t, 64> quickInside, quickAnywhere;
    int64_t insideAhead = 0, anywhereAhead = 0;
    for (size_t r = 0, old = 0; r < rows; ++r) {
        while (before.ys[old + 1] <= gridYs_[r]) {
            ++old;
        }
        const int64_t height = gridYs_[r + 1] - gridYs_[r];
        const bool across = gridYs_[r] >= cell.top && gridYs_[r] < cell.bottom;
        quickAnywhere[r] = (across ? cutAlong[old] : before.emptyAlong[old]) * height;
        quickInside[r] = (across ? cutClosed[old] : before.emptyClosed[old]) * height;
        anywhereAhead += quickAnywhere[r];
        insideAhead += quickInside[r];
    }
    // A later cell covering a free box spans the free stretch of the box's
    // row, at least as wide as the cell, and that of its column, at least as
    // tall; where no shape the later cells may take has both, the box stays
    // empty.
    const auto& shapes = restShapes_[placed];
    const std::vector<int32_t>& lowestShape = (*lowestShapes_)[placed];
    // No later cell reaches left of where the leftmost of them may start.
    const int32_t leftmost = repeatedShapes_ ? laterLimits(k) : 0;
    // Along any line across a free stretch, the later cells it meets lie side
    // by side, each once and in one of its turns, so they fill at most the
    // longest sum of their widths that the stretch holds; and none of them
    // covers an empty box. What is left is empty all along the line. A
    // stretch ended by a cell lies within the extent of the placed cells; one
    // that runs to the edge of the area counts there only for its empty
    // boxes within that extent. The same holds down the columns; either
    // total is a least empty space.
    const uint64_t allColumns = bitsFrom(0, columns);
    const uint64_t belowRows = rows >= 64 ? 0 : ~uint64_t{0} << rows;
    int64_t insideAcross = 0, anywhereAcross = 0, closedAcross = 0;
    // Cell k + 1 lies across the lines of one band only, as tall as it is in
    // some turn; every other line meets only the cells after it. So besides
    // the totals above, each line's share is worked out once more without
    // cell k + 1 (never less), and the most cell k + 1's band can take back
    // of the difference is subtracted (see nextCellBound).
    const ArrangeCell& nextCell = cells_[placed];
    const int32_t nextLong = std::max(nextCell.width(), nextCell.height());
    const int64_t nextTall = allowRotation_ ? nextLong : nextCell.height();
    const int64_t nextWide = allowRotation_ ? nextLong : nextCell.width();
    // Every line's gains are written before they are read (no clearing: this
    // runs for most branches).
    std::array<int64_t, 64> gainAnywhere, gainInside;
    int64_t anywhereWithout = 0, insideWithout = 0;
    // No later cell reaches past the largest extent the cost cap leaves:
    // its width R is at least the placed cells' and any later cell's (in
    // its narrower turn), and so is its height, and R + B stays within the
    // cap. A free box past either reach stays empty, and so does one whose
    // free runs, cut at the reach, hold no shape.
    const int64_t cap = pruneByReach_ ? costCap_ : int64_t{areaWidth_} + areaHeight_;
    const int32_t reachRight = static_cast<int32_t>(
        std::min<int64_t>(areaWidth_, cap - std::max(maxBottom, restHeight_[placed])));
    const int32_t reachBottom = static_cast<int32_t>(
        std::min<int64_t>(areaHeight_, cap - std::max(maxRight, restWidth_[placed])));
    openStretches_[0].clear();
    // The boxes the open stretches kept so far start at, across (down).
    uint64_t openStarts = 0;
    // The next depth's quick counts start from the sums countRows takes of
    // this grid with the empty boxes and limits this count keeps for it, and
    // the fills of the cells after k + 1: stretch by stretch that is what
    // this count finds without cell k + 1 (its fill, the lesser of what those
    // cells fill and the live length, is the stretch less its empty space
    // without cell k + 1), so the sums are kept with the grid as the count
    // goes, and countRows takes them from there for the branch it lets
    // through.
    kept.sums.resize(rows);
    Grid::RowSums* keptSums = kept.sums.data();
    // A later cell that crosses a line through a free stretch covers boxes
    // of it, each within the free run of its column (down) and of its row
    // (across), cut at the reach: so it is no taller than the tallest of
    // those runs of the stretch's boxes it can cover, and no wider than the
    // widest. Only the cells that have a turn that small can cross there.
    // Written for the free boxes before they are read.
    const bool bounded = boundedCounts();
    FillsWithin within0, within1;
    if (bounded) {
        within0 = fillsWithin(true, placed);
        within1 = fillsWithin(true, placed + 1);
    }
    // By row and column, the width of the free run of the row a box lies
    // in, cut at the reach, for the count down the columns; written for the
    // boxes that are not empty before they are read.
    int32_t runWide[64][64];
    // By column, the bits of its empty boxes.
    uint64_t deadColumns[64];
    std::fill_n(deadColumns, columns, uint64_t{0});
    // By row (column) and the first box of each free stretch, the tallest
    // (widest) free run of it, and by row the bits of its empty boxes: kept
    // with the grid as the count goes for the next depth's quick counts.
    int32_t* const tallAt = kept.tallAt;
    int32_t* const wideAt = kept.wideAt;
    kept.deadRows.assign(rows, 0);
    // By column, the row that ends the free run last looked at and its
    // height (rows are taken in order, so a run is worked out once).
    size_t runEnd[64];
    int32_t runDown[64];
    std::fill_n(runEnd, columns, size_t{0});
    for (size_t r = 0; r < rows; ++r) {
        const int64_t height = gridYs_[r + 1] - gridYs_[r];
        const bool within = gridYs_[r] < maxBottom;
        // The later cells a line meets are all different ones, so together
        // they fill at most the longest sum of their widths within the free
        // length the line has, less its empty boxes.
        int64_t length = 0, fill = 0, live = 0;
        int64_t closedLength = 0, closedFill = 0, closedLive = 0;
        int64_t fillWithout = 0, closedFillWithout = 0;
        int32_t rowTall = 0;
        // How many stretches have live boxes, one with empty boxes as well
        // counted twice, all along and in the closed ones: the line's cap
        // below is read only where that is more than one.
        uint32_t liveStretches = 0, closedLiveStretches = 0;
        const uint64_t taken = rowBits_[r] | ~allColumns;
        for (uint64_t free = ~taken; free != 0;) {
            const size_t start = static_cast<size_t>(std::countr_zero(free));
            const size_t end =
                std::min(columns, static_cast<size_t>(std::countr_zero(taken >> start)) + start);
            free &= end >= 64 ? 0 : ~uint64_t{0} << end;
            // The empty boxes of the stretch, which depend on the columns'
            // taken boxes and this row's alone, and the tallest free run of
            // the boxes a later cell can cover.
            const int32_t across = std::min(gridXs_[end], reachRight) - gridXs_[start];
            uint64_t stretchDead = 0;
            int32_t stretchTall = 0;
            // The lowest shape the stretch is wide enough for, when known.
            const int32_t lowest = across <= 0 || lowestShape.empty()
                                       ? 0
                                       : lowestShape[static_cast<size_t>(across)];
            if (across <= 0 || gridYs_[r] >= reachBottom || lowest > areaHeight_) {
                stretchDead = bitsFrom(start, end);
            } else {
                for (size_t col = start; col < end; ++col) {
                    // Columns lie in order, so all from the first past the
                    // reach are too.
                    if (gridXs_[col] >= reachRight) {
                        stretchDead |= bitsFrom(col, end);
                        break;
                    }
                    runWide[r][col] = across;
                    bool covered = false;
                    int32_t down = 0;
                    if (gridXs_[col + 1] > leftmost) {
                        // The free run of the box's column: from below the last
                        // taken box above to the first taken box below; kept
                        // for the rows further down the same run.
                        if (r >= runEnd[col]) {
                            const uint64_t column = columnBits_[col] | belowRows;
                            const uint64_t above = column & ((uint64_t{1} << r) - 1);
                            const size_t top =
                                above ? 64 - static_cast<size_t>(std::countl_zero(above)) : 0;
                            const size_t bottom = std::min(
                                rows, static_cast<size_t>(std::countr_zero(column >> r)) + r);
                            runEnd[col] = bottom;
                            runDown[col] = std::min(gridYs_[bottom], reachBottom) - gridYs_[top];
                        }
                        down = runDown[col];
                        if (!lowestShape.empty()) {
                            covered = lowest <= down;
                        } else {
                            for (const auto& [sw, sh] : shapes) {
                                if (sw <= across && sh <= down) {
                                    covered = true;
                                    break;
                                }
                            }
                        }
                    }
                    if (covered) {
                        stretchTall = std::max(stretchTall, down);
                    } else {
                        stretchDead |= uint64_t{1} << col;
                    }
                }
            }
            int64_t dead = 0, deadWithin = 0;
            for (uint64_t bits = stretchDead; bits != 0; bits &= bits - 1) {
                const size_t col = static_cast<size_t>(std::countr_zero(bits));
                const int32_t wide = gridXs_[col + 1] - gridXs_[col];
                dead += wide;
                deadWithin += gridXs_[col] < maxRight ? wide : 0;
                deadColumns[col] |= uint64_t{1} << r;
            }
            kept.deadRows[r] |= stretchDead;
            tallAt[r * columns + start] = stretchTall;
            const int32_t stretch = gridXs_[end] - gridXs_[start];
            // A wholly empty stretch stays empty whatever the later cells
            // fill of its length (never less than 0), so that is not read.
            int32_t fits = 0, fitsWithout = 0;
            const bool someLive = dead < stretch;
            if (bounded) {
                rowTall = std::max(rowTall, stretchTall);
                if (someLive) {
                    fits = within0(stretchTall, stretch);
                    fitsWithout = within1(stretchTall, stretch);
                }
            } else if (someLive) {
                fits = filledAcross(placed, stretch);
                fitsWithout = filledAcross(placed + 1, stretch);
            }
            const uint32_t liveWeight = someLive ? (dead > 0 ? 2 : 1) : 0;
            liveStretches += liveWeight;
            const int64_t empty = std::max<int64_t>(stretch - fits, dead);
            const int64_t emptyWithout = std::max<int64_t>(stretch - fitsWithout, dead);
            kept.fillAt[r * columns + start] = static_cast<int32_t>(stretch - emptyWithout);
            length += stretch;
            fill += stretch - empty;
            fillWithout += stretch - emptyWithout;
            live += stretch - dead;
            if (end < columns) {
                closedLength += stretch;
                closedFill += stretch - empty;
                closedFillWithout += stretch - emptyWithout;
                closedLive += stretch - dead;
                closedLiveStretches += liveWeight;
            } else if (within) {
                insideAcross += deadWithin * height;
                // One from a box no kept stretch starts at joins none.
                if ((openStarts >> start & 1) == 0) {
                    openStarts |= uint64_t{1} << start;
                    openStretches_[0].push_back({gridXs_[start], int32_t(height), deadWithin});
                } else {
                    addOpenStretch(true, gridXs_[start], int32_t(height), deadWithin);
                }
            }
        }
        // All the cells that cross the line are no taller than the
        // tallest any of its stretches lets through.
        const auto fillsUpTo = [&](bool without, int64_t n) {
            const int32_t length = static_cast<int32_t>(n);
            if (!bounded) {
                return filledAcross(placed + (without ? 1 : 0), length);
            }
            return without ? within1(rowTall, length) : within0(rowTall, length);
        };
        keptSums[r] = {length, fillWithout, closedLength, closedFillWithout};
        // The cap of the whole line changes nothing where one stretch has
        // live boxes and no empty one, and the others are wholly empty: the
        // line's fill is then what the later cells no taller than that
        // stretch's limit fill of its length, which is the line's live
        // length, and the cap takes those no taller than the line's limit,
        // never fewer, over the same length. With no live box both are 0.
        if (liveStretches > 1) {
            fill = std::min<int64_t>(fill, fillsUpTo(false, live));
            fillWithout = std::min<int64_t>(fillWithout, fillsUpTo(true, live));
        }
        anywhereAcross += (length - fill) * height;
        gainAnywhere[r] = fill - fillWithout;
        anywhereWithout += gainAnywhere[r] * height;
        if (within) {
            if (closedLiveStretches > 1) {
                closedFill = std::min<int64_t>(closedFill, fillsUpTo(false, closedLive));
                closedFillWithout =
                    std::min<int64_t>(closedFillWithout, fillsUpTo(true, closedLive));
            }
            closedAcross += (closedLength - closedFill) * height;
            insideAcross += (closedLength - closedFill) * height;
            gainInside[r] = closedFill - closedFillWithout;
            insideWithout += gainInside[r] * height;
        } else {
            gainInside[r] = 0;
        }
        // Both totals only grow row by row.
        insideAhead -= quickInside[r];
        anywhereAhead -= quickAnywhere[r];
        if (insideAcross + insideAhead > insideSlack ||
            anywhereAcross + anywhereAhead > anywhereSlack) {
            return Waste::tooMuch;
        }
    }
    // Without cell k + 1 every line would leave its share plus its gain
    // empty; cell k + 1 lies across a band of lines no taller than nextTall,
    // and can lower the total by at most the gains within that band.
    const auto nextCellBound = [&](const int32_t* lines, size_t n, int64_t band, int64_t inside,
                                   int64_t insideGain, const int64_t* insideGains, int64_t anywhere,
                                   int64_t anywhereGain, const int64_t* anywhereGains) {
        return (inside + insideGain > insideSlack &&
                inside + insideGain - mostInWindow(lines, insideGains, n, band) > insideSlack) ||
               (anywhere + anywhereGain > anywhereSlack &&
                anywhere + anywhereGain - mostInWindow(lines, anywhereGains, n, band) >
                    anywhereSlack);
    };
    if (pruneByNextSpots_) {
        if (!keepNextSpots(k, maxRight, maxBottom, gainInside.data(), gainAnywhere.data(),
                           insideAcross + insideWithout, anywhereAcross + anywhereWithout,
                           insideSlack, anywhereSlack)) {
            return Waste::tooMuch;
        }
        nextSpots_.acrossPlain = insideAcross;
    } else if (nextCellBound(gridYs_.data(), rows, nextTall, insideAcross, insideWithout,
                             gainInside.data(), anywhereAcross, anywhereWithout,
                             gainAnywhere.data())) {
        return Waste::tooMuch;
    }
    closedWaste_[0] = closedAcross;
    // A later cell that has no place left ends the branch as well; where that
    // is so, it mostly costs less to find than the count down the columns.
    if (!laterCellsFit(k, maxRight, maxBottom, costCap_)) {
        return Waste::tooMuch;
    }
    int64_t insideDown = 0, anywhereDown = 0, closedDown = 0;
    if (bounded) {
        within0 = fillsWithin(false, placed);
        within1 = fillsWithin(false, placed + 1);
    }
    anywhereWithout = insideWithout = 0;
    openStretches_[1].clear();
    openStarts = 0;
    kept.columnSums.resize(columns);
    Grid::RowSums* keptColumnSums = kept.columnSums.data();
    for (size_t col = 0; col < columns; ++col) {
        const int64_t width = gridXs_[col + 1] - gridXs_[col];
        const bool within = gridXs_[col] < maxRight;
        // The later cells a line meets are all different ones, so together
        // they fill at most the longest sum of their widths within the free
        // length the line has, less its empty boxes.
        int64_t length = 0, fill = 0, live = 0;
        int64_t closedLength = 0, closedFill = 0, closedLive = 0;
        int64_t fillWithout = 0, closedFillWithout = 0;
        int32_t columnWide = 0;
        // As across.
        uint32_t liveStretches = 0, closedLiveStretches = 0;
        const uint64_t taken = columnBits_[col] | belowRows;
        for (uint64_t free = ~taken; free != 0;) {
            const size_t start = static_cast<size_t>(std::countr_zero(free));
            const size_t end =
                std::min(rows, static_cast<size_t>(std::countr_zero(taken >> start)) + start);
            free &= end >= 64 ? 0 : ~uint64_t{0} << end;
            const uint64_t run = bitsFrom(start, end);
            int64_t dead = 0, deadWithin = 0;
            for (uint64_t bits = deadColumns[col] & run; bits != 0; bits &= bits - 1) {
                const size_t row = static_cast<size_t>(std::countr_zero(bits));
                const int32_t tall = gridYs_[row + 1] - gridYs_[row];
                dead += tall;
                deadWithin += gridYs_[row] < maxBottom ? tall : 0;
            }
            // The widest free run, cut at the reach, of the rows of the boxes
            // a later cell can cover.
            int32_t wide = 0;
            if (bounded) {
                for (uint64_t bits = run & ~deadColumns[col]; bits != 0; bits &= bits - 1) {
                    wide = std::max(wide, runWide[std::countr_zero(bits)][col]);
                }
            }
            wideAt[col * rows + start] = bounded ? wide : std::numeric_limits<int32_t>::max();
            const int32_t stretch = gridYs_[end] - gridYs_[start];
            // As across.
            int32_t fits = 0, fitsWithout = 0;
            const bool someLive = dead < stretch;
            if (bounded) {
                columnWide = std::max(columnWide, wide);
                if (someLive) {
                    fits = within0(wide, stretch);
                    fitsWithout = within1(wide, stretch);
                }
            } else if (someLive) {
                fits = filledDown(placed, stretch);
                fitsWithout = filledDown(placed + 1, stretch);
            }
            const uint32_t liveWeight = someLive ? (dead > 0 ? 2 : 1) : 0;
            liveStretches += liveWeight;
            const int64_t empty = std::max<int64_t>(stretch - fits, dead);
            const int64_t emptyWithout = std::max<int64_t>(stretch - fitsWithout, dead);
            kept.fillDownAt[col * rows + start] = static_cast<int32_t>(stretch - emptyWithout);
            length += stretch;
            fill += stretch - empty;
            fillWithout += stretch - emptyWithout;
            live += stretch - dead;
            if (end < rows) {
                closedLength += stretch;
                closedFill += stretch - empty;
                closedFillWithout += stretch - emptyWithout;
                closedLive += stretch - dead;
                closedLiveStretches += liveWeight;
            } else if (within) {
                insideDown += deadWithin * width;
                // As across.
                if ((openStarts >> start & 1) == 0) {
                    openStarts |= uint64_t{1} << start;
                    openStretches_[1].push_back({gridYs_[start], int32_t(width), deadWithin});
                } else {
                    addOpenStretch(false, gridYs_[start], int32_t(width), deadWithin);
                }
            }
        }
        // All the cells that cross the line are no wider than the widest
        // any of its stretches lets through.
        const auto fillsUpTo = [&](bool without, int64_t n) {
            const int32_t length = static_cast<int32_t>(n);
            if (!bounded) {
                return filledDown(placed + (without ? 1 : 0), length);
            }
            return without ? within1(columnWide, length) : within0(columnWide, length);
        };
        keptColumnSums[col] = {length, fillWithout, closedLength, closedFillWithout};
        // As across.
        if (liveStretches > 1) {
            fill = std::min<int64_t>(fill, fillsUpTo(false, live));
            fillWithout = std::min<int64_t>(fillWithout, fillsUpTo(true, live));
        }
        anywhereDown += (length - fill) * width;
        gainAnywhere[col] = fill - fillWithout;
        anywhereWithout += gainAnywhere[col] * width;
        if (within) {
            if (closedLiveStretches > 1) {
                closedFill = std::min<int64_t>(closedFill, fillsUpTo(false, closedLive));
                closedFillWithout =
                    std::min<int64_t>(closedFillWithout, fillsUpTo(true, closedLive));
            }
            closedDown += (closedLength - closedFill) * width;
            insideDown += (closedLength - closedFill) * width;
            gainInside[col] = closedFill - closedFillWithout;
            insideWithout += gainInside[col] * width;
        } else {
            gainInside[col] = 0;
        }
        if (insideDown > insideSlack || anywhereDown > anywhereSlack) {
            return Waste::tooMuch;
        }
    }
    if (pruneByNextSpots_) {
        if (!nextSpotHolds(k, gainInside.data(), gainAnywhere.data(), insideDown + insideWithout,
                           anywhereDown + anywhereWithout, insideSlack, anywhereSlack)) {
            return Waste::tooMuch;
        }
    } else if (nextCellBound(gridXs_.data(), columns, nextWide, insideDown, insideWithout,
                             gainInside.data(), anywhereDown, anywhereWithout,
                             gainAnywhere.data())) {
        return Waste::tooMuch;
    }
    closedWaste_[1] = closedDown;
    // The empty boxes and the stretches' limits hold for every branch
    // below this one: its later cells are fewer, the free runs only shrink
    // as cells are added, and the cost cap and so the reach only fall. The
    // next depth starts its grid from this one (see place) and its quick
    // counts from these.
    kept.keptFor = gridCell_;
    kept.deadColumns.assign(columns, 0);
    std::copy_n(deadColumns, columns, kept.deadColumns.data());
    // The last cell is placed without counts, so nothing is kept for it.
    if (pruneByNextSpots_ && placed + 1 < cells_.size()) {
        nextSpots_.downPlain = insideDown;
        keepSpotNeeds(k, gainInside.data(), gainAnywhere.data());
    }
    return Waste::bearable;
}

void AutoArranger::NextSpots::sum(const GridLines& lines, const int64_t* gains, size_t n,
                                  int64_t cap, Sums& into, const int64_t* moreGains,
                                  Sums* moreInto) {
    into.sums[0] = 0;
    if (!moreGains) {
        for (size_t i = 0; i < n; ++i) {
            into.density[i] = std::min(gains[i], cap);
            into.sums[i + 1] = into.sums[i] + into.density[i] * (lines[i + 1] - lines[i]);
        }
        return;
    }
    // Both in one pass over the lines.
    moreInto->sums[0] = 0;
    for (size_t i = 0; i < n; ++i) {
        const int64_t length = lines[i + 1] - lines[i];
        into.density[i] = std::min(gains[i], cap);
        into.sums[i + 1] = into.sums[i] + into.density[i] * length;
        moreInto->density[i] = std::min(moreGains[i], cap);
        moreInto->sums[i + 1] = moreInto->sums[i] + moreInto->density[i] * length;
    }
}

int64_t AutoArranger::NextSpots::window(const GridLines& lines, const Sums& of, size_t first,
                                        size_t last, int64_t end) {
    // The window ends within the stretch before lines[last] (last > first),
    // or at its end, where this is sums[last] as well: no branch to guess.
    return of.sums[last - 1] + of.density[last - 1] * (end - lines[last - 1]) - of.sums[first];
}

bool AutoArranger::keepNextSpots(int k, int32_t maxRight, int32_t maxBottom,
                                 const int64_t* gainInside, const int64_t* gainAnywhere,
                                 int64_t insideWithout, int64_t anywhereWithout,
                                 int64_t insideSlack, int64_t anywhereSlack) {
    // Cell k + 1 goes next, to a candidate point of the next depth. Its x
    // is 0 or the right edge of a placed cell and its y 0 or the bottom
    // edge of one (each point was added at a right edge and an edge y, or
    // at an edge x and a bottom edge), so its corner lies on lines of the
    // grid of cells 0 to k. It
    // lies in one of the turns the search gives it: turned only while no
    // earlier cell of its shape lies unturned (a square turned takes the
    // same spots), and not before an earlier cell of the same size in
    // candidate order. It must fit in the area, overlap no placed cell,
    // keep the cost within the cap and leave room for all the cells in the
    // extent, which holds it. A line across runs through it only within
    // the band of its height there, and there its gain (what the count
    // takes back of it with cell k + 1 among the cells that fill it) is at
    // most the cell's width: the cells filling the line besides it are
    // later ones, filling at most what the count without it has, and it
    // adds its width. Every other line keeps its share plus its gain. The
    // same holds down the columns, with widths and heights exchanged. A
    // branch where no spot leaves both counts within the room has no
    // layout. The spots are looked at in order until one holds, here for
    // the count across, and again, from that one on, for both counts.
    NextSpots& spots = nextSpots_;
    spots.maxRight = maxRight;
    spots.maxBottom = maxBottom;
    spots.located = false;
    spots.columnsReady = 0;
    spots.downReady = 0;
    spots.acrossReady = 0;
    spots.first = 0;
    // Where the count across leaves room for the cells even with every
    // gain added, no spot is left out for it, and none is looked for: each
    // spot keeps the count itself (see keepSpotNeeds).
    spots.acrossInside = insideWithout;
    spots.acrossAnywhere = anywhereWithout;
    spots.anywhereSlack = anywhereSlack;
    spots.acrossSummed = !(insideWithout <= insideSlack && anywhereWithout <= anywhereSlack);
    if (!spots.acrossSummed) {
        return true;
    }
    // No gain is below 0 (the cells from k + 1 on fill a line at least as
    // well as those from k + 2 on), so a total with every gain added within
    // its room leaves every spot within it.
    spots.acrossAnywhereSummed = anywhereWithout > anywhereSlack;
    // The count down writes its own gains where these are.
    const size_t rows = gridYs_.size() - 1;
    std::copy_n(gainInside, rows, spots.acrossGainInside);
    if (spots.acrossAnywhereSummed) {
        std::copy_n(gainAnywhere, rows, spots.acrossGainAnywhere);
    }
    locateSpots(k);
    return nextSpot(k, nullptr, nullptr);
}

void AutoArranger::locateSpots(int k) {
    const size_t placed = static_cast<size_t>(k) + 1;
    const ArrangeCell& nextCell = cells_[placed];
    NextSpots& spots = nextSpots_;
    const int32_t w0 = nextCell.width(), h0 = nextCell.height();
    bool turns = allowRotation_ && w0 != h0;
    for (size_t j = 0; j < placed && turns; ++j) {
        const ArrangeCell& e = cells_[j];
        turns = !(e.width() == w0 && e.height() == h0 && !e.rotated);
    }
    spots.turns = turns ? 2 : 1;
    spots.w[0] = spots.h[1] = w0;
    spots.h[0] = spots.w[1] = h0;
    spots.located = true;
}

bool AutoArranger::nextSpot(int k, const int64_t* gainInside, const int64_t* gainAnywhere) {
    // The count down, with its gains, once it is there.
    const bool down = gainInside != nullptr;
    const size_t placed = static_cast<size_t>(k) + 1;
    NextSpots& spots = nextSpots_;
    const size_t columns = gridXs_.size() - 1;
    const size_t rows = gridYs_.size() - 1;
    const int32_t maxRight = spots.maxRight, maxBottom = spots.maxBottom;
    const bool mayRepeat = sharesShape_[placed] != 0;
    // The cost cap stays as it is for the whole search here.
    const int64_t cap = costCap_;
    const auto roomOf = [&](int32_t minRight, int32_t minBottom) {
        return largestExtent(minRight, minBottom, cap);
    };
    // Spots are numbered by turn, then the grid line of their top (the last
    // line, the area's edge, starts none).
    for (size_t t = spots.first / rows; t < spots.turns; ++t) {
        const int32_t w = spots.w[t], h = spots.h[t];
        // The room of an extent that holds the cell, at x = 0 and further
        // right, where the cell reaches past the others; worked out again
        // only where the spot's bottom edge moves the extent's.
        const int32_t leastRight = std::max({maxRight, w, restWidth_[placed + 1]});
        int32_t roomBottom = -1;
        int64_t topRoom = 0;
        // A spot's band takes back at most the gains along its height, each
        // capped at the cell's width (down: along its width, capped at its
        // height), so no more than the cell's area of them and no more than
        // all of them; and no spot's extent has more room than one at the
        // top left. Where even that leaves too little room, no spot of the
        // turn holds.
        {
            const int64_t most = int64_t{w} * h;
            const int64_t roomMost =
                roomOf(leastRight, std::max({maxBottom, h, restHeight_[placed + 1]}));
            if (roomMost < totalCellArea_) {
                continue;
            }
            if (spots.acrossSummed) {
                // Summed once a spot of the turn needs them, for the spots'
                // counts below as well.
                if (!(spots.acrossReady >> t & 1)) {
                    spots.acrossReady |= 1u << t;
                    spots.sumAcross(gridYs_, rows, t);
                }
                if (spots.acrossAnywhereSummed &&
                    spots.acrossAnywhere - std::min(most, spots.acrossAny[t].sums[rows]) >
                        spots.anywhereSlack) {
                    continue;
                }
                if (spots.acrossInside - std::min(most, spots.acrossIn[t].sums[rows]) >
                    roomMost - totalCellArea_) {
                    continue;
                }
            } else if (spots.acrossInside > roomMost - totalCellArea_) {
                continue;
            }
            if (down) {
                if (!(spots.downReady >> t & 1)) {
                    spots.downReady |= 1u << t;
                    spots.sumDown(gridXs_, columns, t, gainInside, gainAnywhere);
                }
                int64_t insideDown = spots.downInside;
                if (spots.downSummed) {
                    if (spots.downAnywhereSummed &&
                        spots.downAnywhere - std::min(most, spots.downAny[t].sums[columns]) >
                            spots.anywhereSlack) {
                        continue;
                    }
                    insideDown -= std::min(most, spots.downIn[t].sums[columns]);
                }
                if (insideDown > roomMost - totalCellArea_) {
                    continue;
                }
            }
        }
        // The first grid line at or below the spot's bottom edge, which
        // moves down with it.
        size_t r1 = 0;
        for (size_t r0 = t == spots.first / rows ? spots.first % rows : 0; r0 < rows; ++r0) {
            const int32_t y = gridYs_[r0];
            const int32_t bottom = y + h;
            const int32_t extentBottom = std::max(maxBottom, bottom);
            if (bottom > areaHeight_ || int64_t{std::max(maxRight, w)} + extentBottom > costCap_) {
                break; // so are all further down
            }
            r1 = std::max(r1, r0 + 1);
            while (gridYs_[r1] < bottom) {
                ++r1;
            }
            int64_t inside = spots.acrossInside;
            if (spots.acrossSummed) {
                if (spots.acrossAnywhereSummed &&
                    spots.acrossAnywhere -
                            NextSpots::window(gridYs_, spots.acrossAny[t], r0, r1, bottom) >
                        spots.anywhereSlack) {
                    continue;
                }
                inside -= NextSpots::window(gridYs_, spots.acrossIn[t], r0, r1, bottom);
            }
            const int32_t leastBottom = std::max(extentBottom, restHeight_[placed + 1]);
            if (leastBottom != roomBottom) {
                roomBottom = leastBottom;
                topRoom = roomOf(leastRight, leastBottom);
            }
            if (topRoom < totalCellArea_ || inside > topRoom - totalCellArea_) {
                continue;
            }
            uint64_t band = 0;
            for (size_t r = r0; r < r1; ++r) {
                band |= rowBits_[r];
            }
            // The columns a cell at each x spans, worked out once a spot needs them.
            if (!(spots.columnsReady >> t & 1)) {
                spots.columnsReady |= 1u << t;
                // The first grid line at or right of the right edge, which
                // moves right with the cell.
                size_t c1 = 0, c0 = 0;
                for (; c0 < columns; ++c0) {
                    const int32_t right = gridXs_[c0] + w;
                    if (right > areaWidth_) {
                        break; // so do all further right
                    }
                    c1 = std::max(c1, c0 + 1);
                    while (gridXs_[c1] < right) {
                        ++c1;
                    }
                    spots.endColumn[t][c0] = static_cast<uint8_t>(c1);
                    spots.spans[t][c0] = bitsFrom(c0, c1);
                }
                spots.fitColumns[t] = bitsFrom(0, c0);
            }
            // Where the count down is there, the columns it was found to
            // leave too little room anywhere at start no spot of the turn.
            uint64_t starts = ~band & spots.fitColumns[t];
            if (down && (spots.downReady >> t & 1)) {
                starts &= ~spots.downFails[t];
            }
            // Only a column free in every row of the band starts a spot that
            // overlaps no placed cell, and a spot that starts before the first
            // taken box its span meets spans that box too.
            for (uint64_t open = starts; open != 0;) {
                const size_t c0 = static_cast<size_t>(std::countr_zero(open));
                open &= open - 1;
                const int32_t x = gridXs_[c0];
                if (const uint64_t blocked = band & spots.spans[t][c0]; blocked != 0) {
                    open &= ~bitsFrom(0, static_cast<size_t>(std::countr_zero(blocked)) + 1);
                    continue;
                }
                const int64_t room = x + w <= leastRight ? topRoom : roomOf(x + w, leastBottom);
                if (room < totalCellArea_ || inside > room - totalCellArea_) {
                    continue;
                }
                if (down) {
                    // The count down's share at a column is the same for
                    // every row, so it is worked out once per column.
                    const uint64_t bit = uint64_t{1} << c0;
                    if (!(spots.downKnown[t] & bit)) {
                        spots.downKnown[t] |= bit;
                        int64_t need = spots.downInside;
                        if (spots.downSummed) {
                            const size_t c1 = spots.endColumn[t][c0];
                            if (spots.downAnywhereSummed &&
                                spots.downAnywhere - NextSpots::window(gridXs_, spots.downAny[t],
                                                                       c0, c1, x + w) >
                                    spots.anywhereSlack) {
                                spots.downFails[t] |= bit;
                            }
                            need -= NextSpots::window(gridXs_, spots.downIn[t], c0, c1, x + w);
                        }
                        spots.downNeed[t][c0] = need;
                    }
                    if ((spots.downFails[t] & bit) || spots.downNeed[t][c0] > room - totalCellArea_) {
                        continue;
                    }
                }
                bool repeats = false;
                for (size_t j = 0; j < placed && mayRepeat && !repeats; ++j) {
                    const ArrangeCell& e = cells_[j];
                    repeats = e.width() == w && e.height() == h &&
                              CandidatePoint{x, y} < CandidatePoint{e.left, e.top};
                }
                if (!repeats) {
                    spots.first = t * rows + r0;
                    return true;
                }
            }
        }
    }
    return false;
}

void AutoArranger::keepSpotNeeds(int k, const int64_t* gainInside, const int64_t* gainAnywhere) {
    // Both counts leave room at some spot; where cell k + 1 goes, the depth
    // below holds what each count leaves empty at its spot against the room
    // an extent holding it there has, before it counts (see keepNextSpots).
    // Each figure kept is a least empty space within the extent of cells 0
    // to k, of every layout below with cell k + 1 at that spot: it holds
    // whatever the extent grows to (which contains that one), whatever the
    // later cells do (it counts each line's fill with all of them that can
    // cross it, and with cell k + 1 at most its width on the lines it lies
    // across), and for any lower cost cap (a lower cap leaves the later
    // cells less reach, so a count under it is no smaller). The room it is
    // held to is worked out below, with the extent and the cap there. Where
    // a count was not summed by spots, each spot keeps the count itself:
    // its total with every gain added is more than the cell may leave
    // empty where it lies, and only within this depth's room, not the one
    // below.
    NextSpots& spots = nextSpots_;
    SpotNeeds& needs = spotNeedsAt_[static_cast<size_t>(k) + 1];
    needs.ready = true;
    // Where neither count was summed along its lines, each leaves the same
    // at every spot.
    needs.same = !spots.acrossSummed && !spots.downSummed;
    if (needs.same) {
        needs.most[0] = needs.most[1] = std::max(spots.acrossPlain, spots.downPlain);
        return;
    }
    // One of the counts was summed, so the spots are located.
    needs.turns = spots.turns;
    needs.w0 = spots.w[0];
    needs.h0 = spots.h[0];
    const size_t rows = gridYs_.size() - 1;
    const size_t columns = gridXs_.size() - 1;
    constexpr int64_t never = std::numeric_limits<int64_t>::max();
    for (size_t t = 0; t < spots.turns; ++t) {
        const int32_t w = spots.w[t], h = spots.h[t];
        int64_t& most = needs.most[t];
        most = 0;
        if (spots.acrossSummed && !(spots.acrossReady >> t & 1)) {
            spots.acrossReady |= 1u << t;
            spots.sumAcross(gridYs_, rows, t);
        }
        if (spots.downSummed && !(spots.downReady >> t & 1)) {
            spots.downReady |= 1u << t;
            spots.sumDown(gridXs_, columns, t, gainInside, gainAnywhere);
        }
        // By the grid line of the spot's top (across) or left edge (down),
        // the last one (the area's edge) taking none.
        const auto along = [&](const GridLines& lines, size_t n, int32_t size, int32_t edge,
                               bool summed, bool anywhereSummed, int64_t plain, int64_t inside,
                               int64_t anywhere, const NextSpots::Sums& in,
                               const NextSpots::Sums& any, int64_t* into) {
            size_t last = 0;
            for (size_t first = 0; first <= n; ++first) {
                const int32_t end = lines[first] + size;
                int64_t& need = into[first];
                if (end > edge) {
                    need = never;
                } else if (!summed) {
                    need = plain;
                } else {
                    last = std::max(last, first + 1);
                    while (lines[last] < end) {
                        ++last;
                    }
                    if (anywhereSummed &&
                        anywhere - NextSpots::window(lines, any, first, last, end) >
                            spots.anywhereSlack) {
                        need = never;
                    } else {
                        need = inside - NextSpots::window(lines, in, first, last, end);
                    }
                }
                most = std::max(most, need);
            }
        };
        along(gridYs_, rows, h, areaHeight_, spots.acrossSummed, spots.acrossAnywhereSummed,
              spots.acrossPlain, spots.acrossInside, spots.acrossAnywhere, spots.acrossIn[t],
              spots.acrossAny[t], needs.across[t]);
        along(gridXs_, columns, w, areaWidth_, spots.downSummed, spots.downAnywhereSummed,
              spots.downPlain, spots.downInside, spots.downAnywhere, spots.downIn[t],
              spots.downAny[t], needs.down[t]);
    }
}

bool AutoArranger::SpotNeeds::exceed(const Grid& grid, const CandidatePoint& p,
                                     const ArrangeCell& c, int64_t slack) const {
    if (same) {
        return most[0] > slack;
    }
    // The turn the cell lies in (a square one turned lies as unturned).
    const bool unturned = c.width() == w0 && c.height() == h0;
    if (!unturned && turns < 2) {
        return false;
    }
    const size_t t = unturned ? 0 : 1;
    if (most[t] <= slack) {
        return false;
    }
    // The grid is that of cells 0 to k, on whose lines the spots were kept.
    // A line's index is the count of the lines before it: the lines are few,
    // and counting them has no branch to guess, as a halving search has.
    const auto lineOf = [](const GridLines& lines, int32_t v) {
        size_t before = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            before += size_t(lines[i] < v);
        }
        return before < lines.size() && lines[before] == v ? before : SIZE_MAX;
    };
    const size_t row = lineOf(grid.ys, p.y);
    if (row == SIZE_MAX) {
        return false; // not a spot counted (every candidate point is one)
    }
    if (across[t][row] > slack) {
        return true;
    }
    const size_t column = lineOf(grid.xs, p.x);
    return column != SIZE_MAX && down[t][column] > slack;
}

bool AutoArranger::nextSpotHolds(int k, const int64_t* gainInside, const int64_t* gainAnywhere,
                                 int64_t insideWithout, int64_t anywhereWithout,
                                 int64_t insideSlack, int64_t anywhereSlack) {
    // Down the columns (see keepNextSpots): a line down meets cell k + 1
    // only within its width, and takes back at most its height. No spot
    // before the first the count across left holds.
    NextSpots& spots = nextSpots_;
    spots.downInside = insideWithout;
    spots.downAnywhere = anywhereWithout;
    spots.downSummed = !(insideWithout <= insideSlack && anywhereWithout <= anywhereSlack);
    spots.downAnywhereSummed = anywhereWithout > anywhereSlack;
    // Where neither count leaves too little room with every gain added, the
    // spots are not looked for: that some cell after k has a place at all
    // laterCellsFit has found already.
    if (!spots.acrossSummed && !spots.downSummed) {
        return true;
    }
    if (!spots.located) {
        locateSpots(k);
    }
    return nextSpot(k, gainInside, gainAnywhere);
}

bool AutoArranger::laterCellsFit(int k, int32_t maxRight, int32_t maxBottom,
                                 int64_t costCap) {
    const size_t columns = gridXs_.size() - 1;
    const size_t rows = gridYs_.size() - 1;
    // A place found for a cell before, in a shape it may take, that lies in
    // the area within the cost cap and meets none of cells 0..k: moved left
    // and then up as far as it stays free, it lies at grid lines (each move
    // ends at 0 or at an edge of a placed cell) and still passes every test
    // below, so the search below would find a place for the cell. Only where
    // the cells of one shape keep an order can a place before it be barred.
    const ArrangeCell& placedCell = cells_[static_cast<size_t>(k)];
    const auto holdsAt = [&](const ArrangeCell& c, const LaterPlace& at) {
        const bool shape = (at.width == c.width() && at.height == c.height()) ||
                           (allowRotation_ && at.width == c.height() && at.height == c.width());
        const int32_t right = at.x + at.width;
        const int32_t bottom = at.y + at.height;
        return shape && !repeatedShapes_ && right <= areaWidth_ && bottom <= areaHeight_ &&
               int64_t{std::max(maxRight, right)} + std::max(maxBottom, bottom) <= costCap &&
               !intersects(at.x, at.y, right, bottom, placedCell) &&
               !overlapsPlaced(at.x, at.y, right, bottom, static_cast<size_t>(k));
    };
    // Every cell must fit, so the order they are looked at in changes only
    // how soon a cell without a place ends the search: the one that ended
    // the last search at this depth goes first, as it mostly ends the next.
    const std::vector<size_t>& must = mustFit_[static_cast<size_t>(k) + 1];
    size_t& failedLast = mustFitFailed_[static_cast<size_t>(k) + 1];
    for (size_t i = 0; i < must.size(); ++i) {
        const size_t pos = i == 0 ? failedLast : (i <= failedLast ? i - 1 : i);
        const size_t j = must[pos];
        const ArrangeCell& c = cells_[j];
        std::array<LaterPlace, 2>& found = laterPlace_[j];
        bool fits = false;
        for (const LaterPlace& at : found) {
            if (at.width > 0 && at.height > 0 && holdsAt(c, at)) {
                fits = true;
                break;
            }
        }
        for (int turn = 0; turn < (allowRotation_ ? 2 : 1) && !fits; ++turn) {
            const int32_t w = turn ? c.height() : c.width();
            const int32_t h = turn ? c.width() : c.height();
            const size_t limit = 2 * j + size_t(turn);
            if (repeatedShapes_ && !turnAllowed_[limit]) {
                continue;
            }
            const CandidatePoint earliest = repeatedShapes_ ? earliest_[limit] : CandidatePoint{};
            size_t r1 = 0;
            for (size_t r = 0; r < rows && !fits; ++r) {
                const int32_t y = gridYs_[r];
                const int32_t bottom = y + h;
                if (bottom > areaHeight_ ||
                    std::max(maxBottom, bottom) + int64_t{maxRight} > costCap) {
                    break;
                }
                // The first grid line at or below the cell's bottom edge,
                // which moves down with the cell.
                while (gridYs_[r1] < bottom) {
                    ++r1;
                }
                // The boxes taken in any of the rows the cell spans.
                uint64_t band = 0;
                for (size_t q = r; q < r1; ++q) {
                    band |= rowBits_[q];
                }
                // The first grid line at or right of the cell's right edge,
                // which moves right with the cell. Only columns free in all
                // those rows can start it.
                size_t end = 0;
                for (uint64_t open = ~band & bitsFrom(0, columns); open != 0;) {
                    const size_t col = static_cast<size_t>(std::countr_zero(open));
                    open &= open - 1;
                    const int32_t x = gridXs_[col];
                    const int32_t right = x + w;
                    if (right > areaWidth_ ||
                        int64_t{std::max(maxRight, right)} + std::max(maxBottom, bottom) >
                            costCap) {
                        break;
                    }
                    while (gridXs_[end] < right) {
                        ++end;
                    }
                    if (CandidatePoint{x, y} < earliest) {
                        continue;
                    }
                    const uint64_t blocked = band & bitsFrom(col, end);
                    if (blocked == 0) {
                        fits = true;
                        found[1] = found[0];
                        found[0] = {x, y, w, h};
                        break;
                    }
                    // A cell starting before the first taken box reaches
                    // at least as far, so over it too.
                    open &= ~bitsFrom(0, static_cast<size_t>(std::countr_zero(blocked)) + 1);
                }
            }
        }
        if (!fits) {
            failedLast = pos;
            return false;
        }
    }
    return true;
}

// Without early exits: the compiler tests several cells at once, and no
// branch depends on which cell is met first. The cells go in whole groups of
// four: the slots from k on hold a cell with its left and top at the largest
// value and its right and bottom at the least, which contains no point and
// meets no cell, so no tail of single cells is needed.
inline bool AutoArranger::overlapsPlaced(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                         size_t k) const {
    const int32_t* const l = placedLeft_.data();
    const int32_t* const t = placedTop_.data();
    const int32_t* const r = placedRight_.data();
    const int32_t* const b = placedBottom_.data();
#if defined(__SSE2__)
    const __m128i lefts = _mm_set1_epi32(left);
    const __m128i tops = _mm_set1_epi32(top);
    const __m128i rights = _mm_set1_epi32(right);
    const __m128i bottoms = _mm_set1_epi32(bottom);
    __m128i hit = _mm_setzero_si128();
    for (size_t group = 0; group < k; group += 4) {
        const auto at = [group](const int32_t* v) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + group));
        };
        const __m128i across = _mm_and_si128(_mm_cmpgt_epi32(at(r), lefts),
                                             _mm_cmpgt_epi32(rights, at(l)));
        const __m128i down = _mm_and_si128(_mm_cmpgt_epi32(at(b), tops),
                                           _mm_cmpgt_epi32(bottoms, at(t)));
        hit = _mm_or_si128(hit, _mm_and_si128(across, down));
    }
    return _mm_movemask_epi8(hit) != 0;
#else
    unsigned hit = 0;
    for (size_t group = 0; group < k; group += 4) {
        for (size_t j = group; j < group + 4; ++j) {
            hit |= unsigned(left < r[j]) & unsigned(l[j] < right) & unsigned(top < b[j]) &
                   unsigned(t[j] < bottom);
        }
    }
    return hit != 0;
#endif
}

inline bool AutoArranger::insidePlaced(int32_t x, int32_t y, size_t k) const {
    const int32_t* const l = placedLeft_.data();
    const int32_t* const t = placedTop_.data();
    const int32_t* const r = placedRight_.data();
    const int32_t* const b = placedBottom_.data();
#if defined(__SSE2__)
    const __m128i xs = _mm_set1_epi32(x);
    const __m128i ys = _mm_set1_epi32(y);
    __m128i hit = _mm_setzero_si128();
    for (size_t group = 0; group < k; group += 4) {
        const auto at = [group](const int32_t* v) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + group));
        };
        // l <= x < r and t <= y < b, as not l > x and r > x, and the same down.
        const __m128i across = _mm_andnot_si128(_mm_cmpgt_epi32(at(l), xs),
                                                _mm_cmpgt_epi32(at(r), xs));
        const __m128i down = _mm_andnot_si128(_mm_cmpgt_epi32(at(t), ys),
                                              _mm_cmpgt_epi32(at(b), ys));
        hit = _mm_or_si128(hit, _mm_and_si128(across, down));
    }
    return _mm_movemask_epi8(hit) != 0;
#else
    unsigned hit = 0;
    for (size_t group = 0; group < k; group += 4) {
        for (size_t j = group; j < group + 4; ++j) {
            hit |= unsigned(l[j] <= x) & unsigned(x < r[j]) & unsigned(t[j] <= y) &
                   unsigned(y < b[j]);
        }
    }
    return hit != 0;
#endif
}

// The placement search, with changes that cannot alter its outcome:
// candidate points live in reused sorted buffers, the cheap tests come first,
// and a branch is left out when no completion of it can cost less than the
// best layout found, or when it has no completion at all (see below).
bool AutoArranger::place(int k, const std::vector<CandidatePoint>& points) {
    ArrangeCell& cell = cells_[static_cast<size_t>(k)];
    const int32_t w = cell.width();
    const int32_t h = cell.height();
    const bool last = k == static_cast<int>(cells_.size()) - 1;
    const int32_t priorRight = k > 0 ? maxRightAt_[static_cast<size_t>(k - 1)] : 0;
    const int32_t priorBottom = k > 0 ? maxBottomAt_[static_cast<size_t>(k - 1)] : 0;
    std::vector<CandidatePoint>& next = pointsAt_[static_cast<size_t>(k + 1)];
    // The grid of the cells before this one, from that of the cells before
    // the one before, while it has room in the bit sets. The cell turned
    // (placed again at once below) lies on the same grid, which the depths
    // below leave as it was.
    const bool sameGrid = placeTurned_;
    placeTurned_ = false;
    // The search's threads look at what they share once a node, as it
    // starts, rather than every few points: a node tries at most its points
    // before the next one starts, and a test taken at every eighth point is
    // a branch the processor seldom foresees, which cost them about 5 % of
    // their time. Their own stop flag is never set, so the loop below skips it.
    if (share_ && pollShare()) {
        return false;
    }
    if (2 * static_cast<size_t>(k) + 1 <= 64 && !sameGrid) {
        Grid& grid = gridAt_[static_cast<size_t>(k)];
        bool summed = false;
        if (k == 0) {
            grid.xs.assign({0, areaWidth_});
            grid.ys.assign({0, areaHeight_});
            grid.rows.assign(1, 0);
            grid.columns.assign(1, 0);
            forgetDead(grid);
        } else {
            // A branch goes deeper only where wastedSpace has counted it in
            // full, which built this grid already, and mostly left in it the
            // sums the quick counts start from.
            const ArrangeCell& c = cells_[static_cast<size_t>(k - 1)];
            const GridCell built{static_cast<size_t>(k - 1), c.left, c.top, c.right, c.bottom};
            if (gridCell_ == built) {
                grid.xs = gridXs_;
                grid.ys = gridYs_;
                grid.rows = rowBits_;
                grid.columns = columnBits_;
            } else {
                addCell(gridAt_[static_cast<size_t>(k - 1)], c, grid.xs, grid.ys, grid.rows,
                        grid.columns);
            }
            // What the full count of this branch found, when it counted it.
            summed = grid.keptFor == built && gridCell_ == built;
            if (!summed) {
                forgetDead(grid);
            }
        }
        countRows(grid, static_cast<size_t>(k) + 1, summed);
    }
    // Resuming goes straight down the path to a known layout: on it, this
    // depth starts at the path's point, in the path's turn.
    size_t first = 0;
    size_t end = points.size();
    bool skipUnturned = false;
    bool keepTurn = false;
    if (static_cast<size_t>(k) < taskDepth_) {
        // Above a thread's sub-tree only the branch leading to it is taken.
        const PathStep& step = taskPath_[static_cast<size_t>(k)];
        if (step.turned && !cell.rotated) {
            skipUnturned = true;
        } else {
            first = step.point;
            end = std::min(end, first + 1);
            keepTurn = true;
        }
    } else if (resuming_) {
        const PathStep& step = resumePath_[static_cast<size_t>(k)];
        if (step.turned && !cell.rotated) {
            skipUnturned = true;
        } else {
            first = step.point;
            resuming_ = !last;
        }
    }
    // The room of the extent, for the least extent and cost cap it was
    // worked out for (see below).
    const int32_t restRight = restWidth_[static_cast<size_t>(k + 1)];
    const int32_t restBottom = restHeight_[static_cast<size_t>(k + 1)];
    int32_t extentRight = -1, extentBottom = -1;
    int64_t extentCap = -1, room = -1;
    for (size_t index = skipUnturned ? end : first; index < end; ++index) {
        const CandidatePoint& p = points[index];
        path_[static_cast<size_t>(k)].point = index;
        if (!share_ && stop_.load(std::memory_order_relaxed)) {
            halted_ = true;
            return false;
        }
        if (budget_ >= 0 && --budget_ < 0) {
            return false;
        }
        const int32_t right = p.x + w;
        if (right > areaWidth_) {
            break; // so do all later points, which lie no further left
        }
        const int32_t bottom = p.y + h;
        if (bottom > areaHeight_) {
            // So do the later points of the same x, which lie lower: they
            // are passed over at once, each still counted against the budget.
            size_t lower = index + 1;
            while (lower < end && points[lower].x == p.x) {
                ++lower;
            }
            if (budget_ >= 0 && (budget_ -= int64_t(lower - index - 1)) < 0) {
                return false;
            }
            index = lower - 1;
            continue;
        }
        const int32_t maxRight = std::max(priorRight, right);
        const int32_t maxBottom = std::max(priorBottom, bottom);
        const int64_t cost = int64_t{maxRight} + maxBottom;
        if (cost > costCap_) {
            // A later point lies no further left and no point lies above 0,
            // so a later cost is at least this.
            if (int64_t{maxRight} + std::max(priorBottom, h) > costCap_) {
                break;
            }
            continue;
        }
        if (overlapsPlaced(p.x, p.y, right, bottom, static_cast<size_t>(k))) {
            continue;
        }
        cell.left = p.x;
        cell.top = p.y;
        cell.right = right;
        cell.bottom = bottom;
        // Only a cell that shares its shape with another (in either turn,
        // where turns are allowed) can meet an earlier one of its shape.
        bool repeats = false;
        const int earlier = sharesShape_[static_cast<size_t>(k)] ? k : 0;
        for (int j = 0; j < earlier && !repeats; ++j) {
            const ArrangeCell& e = cells_[static_cast<size_t>(j)];
            repeats = e.width() == w && e.height() == h && p < CandidatePoint{e.left, e.top};
        }
        if (repeats) {
            continue;
        }
        if (last) {
            bestCells_ = cells_;
            bestCost_ = static_cast<double>(cost);
            costCap_ = cost - 1; // costs are whole numbers
            if (firstOnly_) {
                for (size_t d = 0; d < cells_.size(); ++d) {
                    path_[d].turned = cells_[d].rotated;
                }
            }
            if (share_) {
                shareLayout(cost);
            }
            if (firstOnly_) {
                return false;
            }
            continue;
        }
        // Every layout below holds all the cells in its extent R by B, which
        // contains the extent of the cells so far, and leaves the free space
        // no later cell can cover empty; to matter, its cost R + B must stay
        // below the best one's, and costs are whole numbers.
        const int32_t leastRight = std::max(maxRight, restRight);
        const int32_t leastBottom = std::max(maxBottom, restBottom);
        // Mostly the same as at the point before, which lies at the same x.
        if (leastRight != extentRight || leastBottom != extentBottom || costCap_ != extentCap) {
            extentRight = leastRight;
            extentBottom = leastBottom;
            extentCap = costCap_;
            room = largestExtent(leastRight, leastBottom, costCap_);
        }
        if (room < totalCellArea_) {
            continue;
        }
        // What the counts of the branch above leave empty with this cell
        // where it lies (see keepSpotNeeds).
        if (k > 0 && spotNeedsAt_[static_cast<size_t>(k)].ready &&
            spotNeedsAt_[static_cast<size_t>(k)].exceed(gridAt_[static_cast<size_t>(k)], p, cell,
                                                        room - totalCellArea_)) {
            continue;
        }
        if (static_cast<size_t>(k) + 1 < spotNeedsAt_.size()) {
            spotNeedsAt_[static_cast<size_t>(k) + 1].ready = false;
        }
        const Waste waste = wastedSpace(k, maxRight, maxBottom, room);
        // The dearer tests last.
        if (waste == Waste::tooMuch ||
            (waste == Waste::bearable &&
             (!someExtentHolds(true, static_cast<size_t>(k) + 1, maxRight, maxBottom) ||
              !someExtentHolds(false, static_cast<size_t>(k) + 1, maxRight, maxBottom)))) {
            continue;
        }
        if (collecting_ && static_cast<size_t>(k) == collectDepth_) {
            std::vector<PathStep>& branch =
                collected_->emplace_back(path_.begin(), path_.begin() + k + 1);
            for (size_t d = 0; d < branch.size(); ++d) {
                branch[d].turned = cells_[d].rotated;
            }
            continue;
        }
        maxRightAt_[static_cast<size_t>(k)] = maxRight;
        maxBottomAt_[static_cast<size_t>(k)] = maxBottom;
        const bool roomRight = right + smallestSide_ <= areaWidth_;
        const bool roomBelow = bottom + smallestSide_ <= areaHeight_;
        if (roomRight) {
            edgeXs_.push_back(right);
        }
        if (roomBelow) {
            edgeYs_.push_back(bottom);
        }
        added_.clear();
        if (roomRight) {
            for (const int32_t y : edgeYs_) {
                if (!insidePlaced(right, y, static_cast<size_t>(k))) {
                    added_.push_back({right, y});
                }
            }
        }
        if (roomBelow) {
            for (const int32_t x : edgeXs_) {
                if (!insidePlaced(x, bottom, static_cast<size_t>(k))) {
                    added_.push_back({x, bottom});
                }
            }
        }
        std::sort(added_.begin(), added_.end(),
                  [](const CandidatePoint& a, const CandidatePoint& b) {
                      return pointKey(a) < pointKey(b);
                  });
        // The kept points and the added ones, merged in order without
        // repeats. A point is kept unless a square of the smallest side from
        // it meets the cell; an added point lies on the cell's right or
        // bottom edge, so its square never does, and where it is one of the
        // points already, that point is kept and stands for it.
        next.resize(points.size() + added_.size());
        CandidatePoint* out = next.data();
        const CandidatePoint* q = points.data();
        const CandidatePoint* const qEnd = q + points.size();
        const int32_t coverLeft = cell.left - smallestSide_, coverTop = cell.top - smallestSide_;
        const int32_t coverRight = cell.right, coverBottom = cell.bottom;
        // Each point is written, and counted only when kept.
        const auto keep = [&](const CandidatePoint& point) {
            *out = point;
            out += !(unsigned(point.x < coverRight) & unsigned(coverLeft < point.x) &
                     unsigned(point.y < coverBottom) & unsigned(coverTop < point.y));
        };
        uint64_t lastAdded = std::numeric_limits<uint64_t>::max(); // none yet
        for (const CandidatePoint& a : added_) {
            const uint64_t key = pointKey(a);
            if (key == lastAdded) {
                continue;
            }
            lastAdded = key;
            for (; q != qEnd && pointKey(*q) < key; ++q) {
                keep(*q);
            }
            if (q == qEnd || pointKey(*q) != key) {
                *out++ = a;
            }
        }
        for (; q != qEnd; ++q) {
            keep(*q);
        }
        next.resize(static_cast<size_t>(out - next.data()));
        placedLeft_[static_cast<size_t>(k)] = cell.left;
        placedTop_[static_cast<size_t>(k)] = cell.top;
        placedRight_[static_cast<size_t>(k)] = cell.right;
        placedBottom_[static_cast<size_t>(k)] = cell.bottom;
        const bool goOn = place(k + 1, next);
        placedLeft_[static_cast<size_t>(k)] = std::numeric_limits<int32_t>::max();
        placedTop_[static_cast<size_t>(k)] = std::numeric_limits<int32_t>::max();
        placedRight_[static_cast<size_t>(k)] = std::numeric_limits<int32_t>::min();
        placedBottom_[static_cast<size_t>(k)] = std::numeric_limits<int32_t>::min();
        if (roomRight) {
            edgeXs_.pop_back();
        }
        if (roomBelow) {
            edgeYs_.pop_back();
        }
        if (!goOn) {
            return false;
        }
    }
    // A square cell turned gives the same layouts again, found later, so
    // none of them can be kept.
    if (!cell.rotated && allowRotation_ && !keepTurn && !(pruneSquareTurns_ && w == h)) {
        bool identicalUnturned = false;
        for (int j = 0; j < k && !identicalUnturned; ++j) {
            const ArrangeCell& e = cells_[static_cast<size_t>(j)];
            identicalUnturned = e.width() == w && e.height() == h && !e.rotated;
        }
        if (!identicalUnturned) {
            turn(cell);
            cell.rotated = 1;
            placeTurned_ = true;
            if (!place(k, points)) {
                return false;
            }
        }
    }
    if (cell.rotated) {
        turn(cell);
        cell.rotated = 0;
    }
    cell.right = cell.width();
    cell.bottom = cell.height();
    cell.left = cell.top = 0;
    return true;
}

int AutoArranger::threads() const { return threads_ > 0 ? threads_ : platform::usableCpus(); }

bool AutoArranger::search() {
    // Most searches end sooner than threads start: the search runs on this
    // thread alone until it has tried a number of candidate points, and only
    // a search that goes on longer starts again on several.
    const int threads = this->threads();
    const bool onThreads = threads > 1 && cells_.size() >= kLeastCellsOnThreads;
    const std::vector<CandidatePoint> origin = {CandidatePoint{0, 0}};
    halted_ = false;
    costCap_ = startCap_ > 0 ? startCap_ : int64_t{areaWidth_} + areaHeight_;
    path_.assign(cells_.size(), PathStep{});
    resuming_ = resumePath_.size() == cells_.size() && !cells_.empty();
    budget_ = onThreads ? pointsBeforeThreads_ : -1;
    place(0, origin);
    resuming_ = false;
    const bool overBudget = budget_ < 0 && onThreads;
    budget_ = -1;
    if (overBudget && !halted_) {
        unplaceCells();
        return searchOnThreads(threads);
    }
    return !halted_;
}

void AutoArranger::unplaceCells() {
    for (ArrangeCell& c : cells_) {
        c = ArrangeCell{0, 0, c.rotated ? c.height() : c.width(),
                        c.rotated ? c.width() : c.height(), 0};
    }
    edgeXs_.assign(1, 0);
    edgeYs_.assign(1, 0);
}

void AutoArranger::apply(PrintPage& page) const {
    std::vector<ImageEntry>& entries = page.entries();
    for (size_t i = 0; i < entries.size() && i < bestCells_.size(); ++i) {
        ImageEntry& e = entries[i];
        const ArrangeCell& c = bestCells_[i];
        e.left = c.left;
        e.top = c.top;
        if (!fixedSizes_) {
            e.width = baseSizes_[i].first * multiplier_;
            e.height = e.width / e.aspect;
            e.scale = e.scale * multiplier_;
        }
        e.arrangerRotated = c.rotated;
    }
}

bool AutoArranger::arrange(PrintPage& page, int areaWidth, int areaHeight, int border,
                           bool fixedSizes, bool allowRotation, ArrangeProgress* progress) {
    areaWidth_ = areaWidth;
    areaHeight_ = areaHeight;
    area_ = int64_t{areaWidth} * areaHeight;
    fixedSizes_ = fixedSizes;
    allowRotation_ = allowRotation;
    border_ = border;
    stopped_ = false;
    multiplier_ = 1.0;
    bestCells_.clear();
    bestCost_ = 0;

    baseSizes_.clear();
    for (const ImageEntry& e : page.entries()) {
        baseSizes_.emplace_back(static_cast<int32_t>(e.fullWidth * e.scale),
                                static_cast<int32_t>(e.fullHeight * e.scale));
    }
    if (baseSizes_.empty() || area_ <= 0) {
        return false;
    }
    buildCells(1.0, false);
    const int64_t summed = summedCellArea();

    if (fixedSizes) {
        if (summed >= area_) {
            return false; // the images do not fit
        }
        buildCells(1.0, true);
        resetSearch();
        if (!search()) {
            stopped_ = true;
            return false;
        }
        if (bestCost_ == 0) {
            return false;
        }
        cells_ = bestCells_;
        apply(page);
        return true;
    }

    if (summed <= 0) {
        return false;
    }
    // The multiplier at which the images alone would cover the area, then a
    // halving search for the largest that still fits.
    const double v = std::sqrt(static_cast<double>(area_) / static_cast<double>(summed));
    double t = v * 0.002;
    int steps = static_cast<int>(std::log2(v / t));
    if (steps == 0) {
        t /= 10;
        steps = static_cast<int>(std::log2(v / t));
    }
    double multiplier = v / 2;
    double step = static_cast<float>(v / 2);
    double bestMultiplier = -1;
    std::vector<ArrangeCell> found;
    double foundCost = 0;
    std::vector<PathStep> foundPath;
    bool lastSucceeded = false;
    int finished = 0;
    do {
        buildCells(multiplier, true);
        resetSearch();
        // Only the last pass's layout is kept (or, when it fails, that of a
        // new search at the best size); every earlier pass only tells whether
        // the size fits, so it may end at the first layout it finds.
        const bool firstOnly = step / 2 >= t;
        firstOnly_ = firstOnly;
        const bool searched = summedCellArea() < area_;
        const bool completed = !searched || search();
        firstOnly_ = false;
        if (!completed) {
            stopped_ = true;
            return false;
        }
        lastSucceeded = bestCost_ != 0;
        if (lastSucceeded) {
            found = bestCells_;
            foundCost = bestCost_;
            // A first-only search ends on the first layout's branch, or
            // tells a branch before which no layout lies.
            foundPath = firstOnly ? path_ : std::vector<PathStep>{};
            bestMultiplier = multiplier;
            step /= 2;
            multiplier += step;
        } else {
            step /= 2;
            multiplier -= step;
        }
        if (progress) {
            progress->arrangeProgress(++finished, steps);
        }
    } while (step >= t);

    if (bestMultiplier < 0) {
        return false; // no size fits: nothing to apply
    }
    multiplier_ = bestMultiplier;
    if (!lastSucceeded) {
        buildCells(bestMultiplier, true);
        resetSearch();
        // The layout found at this size before lies in this same search, so
        // the cheapest one costs no more: layouts dearer than it are left out
        // from the start, and the first cheapest one is still the one found.
        // Nor can any layout come before that one, when the search found it
        // first: it goes straight to it, then searches on from there; or
        // before the branch the search told, which it starts from.
        startCap_ = static_cast<int64_t>(foundCost);
        resumePath_ = foundPath;
        const bool completed = search();
        startCap_ = 0;
        resumePath_.clear();
        if (!completed) {
            stopped_ = true;
            return false;
        }
        if (bestCost_ == 0) {
            bestCells_ = found; // the layout found at that size before
        }
    } else {
        bestCells_ = found;
    }
    cells_ = bestCells_;
    apply(page);
    return true;
}

} // namespace plakora
