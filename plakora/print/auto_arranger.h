// Places the images of a page so that none overlap, all lie inside the
// printable area and neighbours keep the border apart; optionally at the
// largest common enlargement that still fits, and with quarter turns. The
// search is exhaustive with pruning by cost; another thread may stop it.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "plakora/print/print_page.h"

namespace plakora {

struct ArrangeCell {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint8_t rotated = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

struct CandidatePoint {
    int32_t x = 0, y = 0;
    // By x, then by y.
    bool operator<(const CandidatePoint& o) const { return x < o.x || (x == o.x && y < o.y); }
    bool operator==(const CandidatePoint&) const = default;
};

using CandidateSet = std::set<CandidatePoint>;

struct ArrangeShare;
struct ArrangeThreads;

// The stop flag: set by one thread, read by the search's threads. A copy of
// an arranger starts with its own flag cleared.
class StopFlag {
public:
    StopFlag() = default;
    StopFlag(const StopFlag&) {}
    StopFlag& operator=(const StopFlag&) { return *this; }
    bool load(std::memory_order order) const { return flag_.load(order); }
    void store(bool value, std::memory_order order) { flag_.store(value, order); }

private:
    std::atomic<bool> flag_{false};
};

// Receives the progress of the size search: n of steps passes finished.
class ArrangeProgress {
public:
    virtual ~ArrangeProgress() = default;
    virtual void arrangeProgress(int finished, int steps) = 0;
};

// A vector of at most N elements of a trivial type, kept in place: the
// search's grids are copied and grown at most of its nodes and stay small,
// so they live without allocations and copy only the elements they hold.
template <typename T, size_t N>
class InPlaceVector {
public:
    InPlaceVector() = default;
    InPlaceVector(const InPlaceVector& o) : size_(o.size_) { std::copy_n(o.data_, o.size_, data_); }
    InPlaceVector& operator=(const InPlaceVector& o) {
        size_ = o.size_;
        std::copy_n(o.data_, o.size_, data_);
        return *this;
    }
    size_t size() const { return size_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    void assign(std::initializer_list<T> values) {
        size_ = values.size();
        std::copy(values.begin(), values.end(), data_);
    }
    void assign(size_t n, T value) {
        size_ = n;
        std::fill_n(data_, n, value);
    }
    // The value is taken by copy, so it may be one of the elements.
    void insert(T* at, T value) {
        std::copy_backward(at, end(), end() + 1);
        *at = value;
        ++size_;
    }

private:
    T data_[N];
    size_t size_ = 0;
};

class AutoArranger {
public:
    AutoArranger() = default;
    // Waits for threads still ending a stopped search.
    virtual ~AutoArranger();

    // The threads the search runs on: 0 (the default) for as many as the
    // processors this process may use. The layout found is the same for any
    // count; one thread searches on the calling thread alone.
    void setThreads(int threads) { threads_ = threads < 0 ? 0 : threads; }
    int threads() const;
    // How many candidate points a search tries on the calling thread alone
    // before it goes on threads; most searches are over sooner. 0: at once.
    void setPointsBeforeThreads(int64_t points) { pointsBeforeThreads_ = points < 0 ? 0 : points; }

    // Lays the page out in an area of the page size plus the border. True
    // when the page got a new layout; false when the images do not fit or the
    // search was stopped (stopped() tells), the page then left as it was.
    bool arrange(PrintPage& page, int areaWidth, int areaHeight, int border, bool fixedSizes,
                 bool allowRotation, ArrangeProgress* progress = nullptr);

    // Set from another thread to abandon the search. It stays set until
    // clearStop, so that a stop asked for just before a search starts still
    // stops it; a new arranger starts cleared.
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    void clearStop() { stop_.store(false, std::memory_order_relaxed); }
    bool stopped() const { return stopped_; }

    double multiplier() const { return multiplier_; }
    double bestCost() const { return bestCost_; }
    const std::vector<ArrangeCell>& bestCells() const { return bestCells_; }

protected:
    // The search's threads work on copies of the arranger.
    AutoArranger(const AutoArranger&) = default;
    AutoArranger& operator=(const AutoArranger&) = default;

    // Places every cell from the origin, leaving the cheapest layout in
    // bestCells_ (bestCost_ 0: none); false when the search was stopped. The
    // tests put the plain search in its place to hold this one to it.
    virtual bool search();

    bool overlapsEarlier(const ArrangeCell& c, int k) const;
    bool insideEarlier(int32_t x, int32_t y, int k) const;

    std::vector<ArrangeCell> cells_;
    std::vector<ArrangeCell> bestCells_;
    double bestCost_ = 0;
    std::vector<int32_t> edgeXs_;
    std::vector<int32_t> edgeYs_;
    std::vector<std::pair<int32_t, int32_t>> baseSizes_;
    int32_t smallestSide_ = 10000;
    int32_t areaWidth_ = 0, areaHeight_ = 0;
    int64_t area_ = 0;
    double multiplier_ = 1.0;
    bool fixedSizes_ = true;
    bool allowRotation_ = false;
    int32_t border_ = 0;
    StopFlag stop_;
    bool stopped_ = false;
    int threads_ = 0;
    // Prunings that never change the layout found, each of which can be
    // turned off, so that the tests can hold the search with them to the one
    // without on pages too large for the plain search: the reach the cost
    // cap leaves to later cells (wastedSpace), and the turn of a square
    // cell, which repeats the layouts of the unturned one.
    bool pruneByReach_ = true;
    bool pruneSquareTurns_ = true;
    // And the fills of a line counted only of the cells small enough to
    // cross it where it runs (see wastedSpace).
    bool pruneByCrossing_ = true;
    // And the empty space counted for each spot the next cell can take, of
    // the points it is offered and the turns it may have, instead of for a
    // band of its longer side anywhere (see keepNextSpots); the next depth
    // holds each of its points to that count before it counts itself.
    bool pruneByNextSpots_ = true;
    // Whether a size pass on threads that ends at the first layout in search
    // order tells that layout's branch to the final search at its size
    // (which then resumes there), or only the sub-tree the layout lies in,
    // as when it ends at a later layout; off, the tests reach that path at will.
    bool resumeAtFirstLayout_ = true;

private:
    friend struct ArrangeShare;
    friend struct ArrangeThreads;

    void buildCells(double multiplier, bool withBorder);
    void resetSearch();
    // Returns false when the search was stopped. points are in candidate
    // order without repeats.
    bool place(int k, const std::vector<CandidatePoint>& points);
    // Prepares the per-depth buffers and the bounds of the cells just built.
    void prepareSearch();
    void apply(PrintPage& page) const;
    int64_t summedCellArea() const;

    // Whether the search may end at the first layout it finds, and the
    // largest cost a layout may have to be of interest: the cap the search
    // starts with, then one less than the best cost found.
    bool firstOnly_ = false;
    int64_t costCap_ = 0;
    // The cap to start with when a layout of that cost is known to lie in
    // the search (0: the area's width plus height).
    int64_t startCap_ = 0;
    // A branch of the search by depth: the index of the cell's point in its
    // depth's candidate points and whether the cell is turned. path_ is the
    // search's current branch (whole at a layout a first-only search ends
    // at); a search given a resumePath_ of a layout it would find first goes
    // straight to that layout and searches on from it. A first-only search
    // on threads may end at a layout that is not the first; it then leaves
    // in path_ a shorter branch, before which no layout lies, and a search
    // given that as its resumePath_ leaves out what comes before it.
    struct PathStep {
        size_t point = 0;
        uint8_t turned = 0;
    };
    std::vector<PathStep> path_, resumePath_;
    bool resuming_ = false;
    // Set when the search saw the stop flag.
    bool halted_ = false;

    // The search on several threads (parallel_arrange.cpp). The search tree
    // is cut into the sub-trees below the branches of one depth, numbered in
    // search order; the threads take them in that order, and of layouts of
    // equal cost the one of the lowest number wins, as it would have been
    // found first by one thread.
    bool searchOnThreads(int threads);
    // Searches the sub-tree below taskPath_ (its first taskDepth_ steps);
    // true when it was searched to its end.
    bool searchTask(size_t index, const std::vector<PathStep>& prefix, bool resume);
    // Adds to into the branches one depth below prefix, in search order, as
    // a search with the given cost cap meets them.
    void expandTask(const std::vector<PathStep>& prefix, int64_t cap,
                    std::vector<std::vector<PathStep>>& into);
    // Reads the shared state as a node starts: true when the search must
    // end (stopped, or of no more use); otherwise it lowers costCap_ to what
    // the layouts found by the other threads allow.
    bool pollShare();
    // Hands a complete layout of the given cost to the shared state.
    void shareLayout(int64_t cost);
    // While collecting, the search ends every branch at collectDepth_ and
    // adds it to collected_ instead of going deeper.
    // Pages of fewer cells are searched on the calling thread alone, and
    // every thread is meant to have this many sub-trees to take: enough that
    // the threads end together, and no more, as each sub-tree is searched
    // from the first cell down its branch, which costs about as much as
    // collecting it.
    static constexpr size_t kLeastCellsOnThreads = 4;
    static constexpr size_t kTasksPerThread = 32;
    // The sub-trees collected on the calling thread, for each thread, before
    // the threads collect the deeper ones.
    static constexpr size_t kTasksToShare = 4;
    int64_t pointsBeforeThreads_ = 4000;
    // The candidate points a search may still try before it gives up (below
    // 0: no limit), and puts every cell back at the origin unturned.
    int64_t budget_ = -1;
    void unplaceCells();
    bool collecting_ = false;
    size_t collectDepth_ = 0;
    std::vector<std::vector<PathStep>>* collected_ = nullptr;
    // The sub-tree a thread searches: the steps it keeps to above it.
    std::vector<PathStep> taskPath_;
    size_t taskDepth_ = 0;
    size_t taskIndex_ = 0;
    ArrangeShare* share_ = nullptr;
    // The helper threads and the copies they search on, made by the first
    // search on threads and kept for the next ones.
    std::shared_ptr<ArrangeThreads> searchThreads_;

    // The search's working memory, kept between searches: the candidate points
    // offered to each depth, the points it adds, and the largest right and
    // bottom edges of the cells placed up to each depth.
    std::vector<std::vector<CandidatePoint>> pointsAt_;
    std::vector<CandidatePoint> added_;
    std::vector<int32_t> maxRightAt_, maxBottomAt_;
    // The edges of the cells placed above the current depth, each in an
    // array of its own, for the tests of a point or cell against all of them.
    std::vector<int32_t> placedLeft_, placedTop_, placedRight_, placedBottom_;
    bool overlapsPlaced(int32_t left, int32_t top, int32_t right, int32_t bottom, size_t k) const;
    bool insidePlaced(int32_t x, int32_t y, size_t k) const;
    // For the cells from each index on: the largest width and height they
    // must take in any orientation the search may give them, and the shapes
    // they may take, less those that contain another of the shapes.
    std::vector<int32_t> restWidth_, restHeight_;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> restShapes_;
    // The summed area of all the cells.
    int64_t totalCellArea_ = 0;

    // The largest R * B of an extent R by B with R + B <= costCap that holds
    // at least minRight by minBottom and lies in the area; -1 when none does.
    int64_t largestExtent(int32_t minRight, int32_t minBottom, int64_t costCap) const;
    // Whether the space that no layout completing cells 0..k where they are
    // can cover leaves too little for the cells: within their extent, of the
    // room an extent within the cost cap can have, or in the whole area.
    // Too much as well when a later cell has no place left (laterCellsFit).
    // Unknown when the cells are too many for the grid it works on. When
    // bearable, it leaves the free stretches for someExtentHolds.
    enum class Waste { unknown, tooMuch, bearable };
    Waste wastedSpace(int k, int32_t maxRight, int32_t maxBottom, int64_t room);
    // Whether every cell after k fits somewhere beside cells 0..k, as the
    // grid of the last wastedSpace has them, at a cost within costCap.
    bool laterCellsFit(int k, int32_t maxRight, int32_t maxBottom, int64_t costCap);
    // By cell, the places laterCellsFit last found for it (their corners
    // and the cell's width and height there; 0 wide: none), the last first,
    // which mostly hold in the branches near those as well.
    struct LaterPlace {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    std::vector<std::array<LaterPlace, 2>> laterPlace_;
    // For the cells from each index on, the longest stretch not over n that
    // a row (across) or a column (down) of some of them fills exactly.
    int32_t filledAcross(size_t from, int32_t n) const;
    int32_t filledDown(size_t from, int32_t n) const;
    void prepareFills();
    std::vector<int32_t> fillAcross_, fillDown_;
    // Where the tables are read from: this arranger's own, or for the
    // search's threads, those of the arranger they work for (null: none).
    const int32_t* fillAcrossAt_ = nullptr;
    const int32_t* fillDownAt_ = nullptr;
    // Bit sets of the sums of the widths (heights) of any of the cells.
    std::vector<uint64_t> reachAcross_, reachDown_;
    // The same tables for only the cells (in the turns) no taller than a
    // given height across, or no wider than a given width down: a line
    // through free room of that height (width) is crossed by those alone.
    // Shared, unchanged, by the search's threads; the next search rebuilds
    // them in the same memory, which no thread reads meanwhile.
    struct BoundedFills {
        // The cells' distinct side lengths in increasing order, and for each
        // length up to the area's larger side, how many of them it reaches.
        std::vector<int32_t> sides;
        std::vector<uint8_t> sidesUpTo;
        // For cells from i on and the first t sides: where the table of the
        // lengths up to the area's width (height) starts.
        std::vector<uint32_t> acrossAt, downAt;
        std::vector<uint16_t> across, down;
        // Null while there are no tables.
        const uint16_t* acrossTables = nullptr;
        const uint16_t* downTables = nullptr;
        // For the cells from i on, the longest side a bound must reach to
        // let all of them through across (down).
        std::vector<int32_t> longestAcross, longestDown;
    };
    std::shared_ptr<BoundedFills> boundedFills_;
    void prepareBoundedFills();
    // For the cells from one index on, across (down): view(limit, n) is the
    // longest sum not over n of their widths (heights) in the turns no
    // taller (wider) than limit. Only while boundedFills_ holds tables.
    struct FillsWithin {
        const int32_t* all = nullptr;
        const uint16_t* tables = nullptr;
        const uint32_t* at = nullptr;
        const uint8_t* sidesUpTo = nullptr;
        int32_t longest = 0;
        int32_t operator()(int32_t limit, int32_t n) const {
            return limit >= longest ? all[n]
                                    : tables[at[sidesUpTo[std::max(limit, 0)]] + size_t(n)];
        }
    };
    FillsWithin fillsWithin(bool across, size_t from) const;
    // What the cells from one index on fill of a stretch n long across
    // (down) that no cell larger than limit crosses, as the quick counts
    // take it: from the bounded tables where the counts use them, else of
    // all those cells (all; without tables, n).
    struct StretchFills {
        FillsWithin within;
        const int32_t* all = nullptr;
        bool bounded = false;
        int64_t operator()(int32_t limit, int64_t n) const {
            return bounded ? within(limit, static_cast<int32_t>(n)) : (all ? int64_t{all[n]} : n);
        }
    };
    StretchFills stretchFills(bool across, size_t from) const;
    // Working memory of wastedSpace: the grid lines of the placed cells, and
    // by row (column) the bits of the boxes they take.
    // The grids have at most 64 lines (wastedSpace works on up to 31
    // placed cells), so 63 rows and columns.
    using GridLines = InPlaceVector<int32_t, 66>;
    using GridBits = InPlaceVector<uint64_t, 66>;
    GridLines gridXs_, gridYs_;
    GridBits rowBits_, columnBits_;
    // The cell the grid above was last built with, and its index: the grid
    // of the cells up to it, which the next depth starts from.
    struct GridCell {
        size_t index = SIZE_MAX;
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const GridCell&) const = default;
    };
    GridCell gridCell_;
    // What a grid keeps by stretch of the full count that built it (see
    // Grid): of use to the branch below alone, so a copy of the grid (as the
    // search's threads get) starts without it, in memory of its own.
    struct GridKept {
        GridKept() = default;
        GridKept(const GridKept& o) { holdBoxes(o.boxes_); }
        GridKept& operator=(const GridKept& o) {
            keptFor.index = SIZE_MAX;
            holdBoxes(o.boxes_);
            return *this;
        }
        // Makes room for grids of up to the given rows and columns. The
        // arrays are written before they are read: left unfilled.
        void holdBoxes(size_t boxes) {
            if (boxes > boxes_) {
                const size_t each = boxes * boxes;
                store_.reset(new int32_t[4 * each]);
                boxes_ = boxes;
                tallAt = store_.get();
                wideAt = tallAt + each;
                fillAt = wideAt + each;
                fillDownAt = fillAt + each;
            }
        }
        // The cell the full count added, while what it found is kept.
        GridCell keptFor;
        // By row r (column c) and first box b: at r * columns + b (c * rows + b).
        int32_t* tallAt = nullptr;
        int32_t* wideAt = nullptr;
        // By row (column) and the first box of each free stretch, what the
        // quick count takes the later cells to fill of it (see countRows).
        int32_t* fillAt = nullptr;
        int32_t* fillDownAt = nullptr;

    private:
        std::unique_ptr<int32_t[]> store_;
        size_t boxes_ = 0;
    };
    // The same grid of the cells placed before each depth.
    struct Grid : GridKept {
        GridLines xs, ys;
        GridBits rows, columns;
        // For each row, what the quick count of wastedSpace leaves empty
        // along a line through it, as the cells after the next one fill it:
        // all along, and in the stretches ended by a cell; and both summed
        // over the rows' heights.
        std::vector<int64_t> emptyAlong, emptyClosed;
        int64_t emptyAlongTotal = 0, emptyClosedTotal = 0;
        // By row, the sums those come from: the free stretches' lengths and
        // what the later cells fill of each, all along and in the closed
        // ones; a cell placed in one stretch changes them by that stretch.
        struct RowSums {
            int64_t length, fill, closedLength, closedFill;
        };
        std::vector<RowSums> sums;
        // The same down the columns, as the later cells' heights fill them.
        std::vector<int64_t> emptyDown, emptyDownClosed;
        int64_t emptyDownTotal = 0, emptyDownClosedTotal = 0;
        std::vector<RowSums> columnSums;
        // What the full count of wastedSpace found of this grid in the branch
        // that built it, which holds for every deeper branch: by row (column)
        // the bits of the boxes no later cell can cover, and by row (column)
        // and the first box of each free stretch, the tallest (widest) a
        // later cell crossing the stretch can be. Without such a count, no
        // box is known to be empty and no cell too large.
        GridBits deadRows, deadColumns;
    };
    // Marks the grid as unknown to the full count (see Grid).
    static void forgetDead(Grid& grid);
    // Whether the counts of the lines crossed by the cells of bounded size
    // apply (see wastedSpace).
    bool boundedCounts() const {
        return pruneByCrossing_ && boundedFills_ && boundedFills_->acrossTables && fillAcrossAt_;
    }
    // Fills a grid's quick counts, across and down, for the cells from index
    // from on; summed: from the sums and the stretches' fills the full count
    // of the branch that built the grid left in it (see wastedSpace).
    void countRows(Grid& grid, size_t from, bool summed = false) const;
    std::vector<Grid> gridAt_;
    // Set just before a depth places its cell again turned, on the grid it
    // built for it unturned.
    bool placeTurned_ = false;
    // Gives the lines and bits of the grid from with the cell added.
    static void addCell(const Grid& from, const ArrangeCell& c, GridLines& xs, GridLines& ys,
                        GridBits& rows, GridBits& columns);
    // The free stretches through the placed cells' rows (or columns) that
    // run on to the area's edge: where they start, the height of their row
    // (width of their column) and the empty boxes in them within the placed
    // cells' extent.
    struct OpenStretch {
        int32_t start, size;
        int64_t dead;
    };
    // Where cell k + 1 may go, for the counts of wastedSpace (see
    // keepNextSpots): at a line of the grid of cells 0 to k across and one
    // down, in each turn it may take, with its size there; by turn, the
    // grid's columns it spans from each line down; the counts' totals with
    // every gain added and, where they leave too little room, the gains
    // summed along the lines, capped at the cell's width (height) in each
    // turn; and the first spot the count across left.
    struct NextSpots {
        struct Sums {
            int64_t density[64];
            int64_t sums[65];
        };
        // Where more gains are given, sums them as well into moreInto.
        static void sum(const GridLines& lines, const int64_t* gains, size_t n, int64_t cap,
                        Sums& into, const int64_t* moreGains = nullptr,
                        Sums* moreInto = nullptr);
        // The sums of a turn across (of the gains kept below) and down (of
        // the count down's gains), those anywhere where they are summed;
        // down, the columns' shares start unknown.
        void sumAcross(const GridLines& lines, size_t n, size_t t) {
            const bool any = acrossAnywhereSummed;
            sum(lines, acrossGainInside, n, w[t], acrossIn[t], any ? acrossGainAnywhere : nullptr,
                any ? &acrossAny[t] : nullptr);
        }
        void sumDown(const GridLines& lines, size_t n, size_t t, const int64_t* gainInside,
                     const int64_t* gainAnywhere) {
            downKnown[t] = 0;
            downFails[t] = 0;
            if (downSummed) {
                const bool any = downAnywhereSummed;
                sum(lines, gainInside, n, h[t], downIn[t], any ? gainAnywhere : nullptr,
                    any ? &downAny[t] : nullptr);
            }
        }
        // What a window from lines[first] to end takes of the summed gains,
        // with lines[last] the first line at or past end.
        static int64_t window(const GridLines& lines, const Sums& of, size_t first, size_t last,
                              int64_t end);
        // Whether the turns and sizes below are worked out.
        bool located = false;
        int32_t w[2], h[2];
        size_t turns = 0;
        int32_t maxRight = 0, maxBottom = 0;
        uint32_t columnsReady = 0, downReady = 0, acrossReady = 0;
        // By turn and the line down a spot starts at: the first line at or
        // past its right edge, and the columns between; and the columns a
        // spot of the turn fits in the area from.
        uint8_t endColumn[2][66];
        uint64_t spans[2][66];
        uint64_t fitColumns[2];
        // By turn, for the count down: the columns whose share is worked
        // out, and of those the ones that leave too little room anywhere;
        // the share of the others, by column.
        uint64_t downKnown[2], downFails[2];
        int64_t downNeed[2][64];
        int64_t acrossInside = 0, acrossAnywhere = 0, downInside = 0, downAnywhere = 0;
        // The counts themselves, with cell k + 1 among the cells filling
        // every line: what every spot leaves at least, kept where a count
        // was not summed by spots (the totals with every gain added are more
        // than a spot may leave, so they cannot stand for it below).
        int64_t acrossPlain = 0, downPlain = 0;
        int64_t anywhereSlack = 0;
        bool acrossSummed = false, downSummed = false;
        // Whether the totals anywhere leave too little room.
        bool acrossAnywhereSummed = false, downAnywhereSummed = false;
        Sums acrossIn[2], acrossAny[2], downIn[2], downAny[2];
        int64_t acrossGainInside[64], acrossGainAnywhere[64];
        size_t first = 0;
    };
    NextSpots nextSpots_;
    // For the depth below a branch that both counts let through, what each
    // count leaves empty within the extent at each spot of the next cell:
    // by turn, at each line of the grid of cells 0 to k across (the count
    // across) and down (the count down); the most there is where the count
    // alone leaves too little room anywhere.
    struct SpotNeeds {
        bool ready = false;
        // Whether every spot has the same, the most below.
        bool same = false;
        size_t turns = 0;
        int32_t w0 = 0, h0 = 0;
        int64_t across[2][66], down[2][66];
        // By turn, the most of them.
        int64_t most[2];
        // Whether at p, for the cell c there, either count leaves more
        // empty than slack; grid is that of cells 0 to k.
        bool exceed(const Grid& grid, const CandidatePoint& p, const ArrangeCell& c,
                    int64_t slack) const;
    };
    std::vector<SpotNeeds> spotNeedsAt_;
    // With the gains of the count down.
    void keepSpotNeeds(int k, const int64_t* gainInside, const int64_t* gainAnywhere);
    // Whether the count across, with the gains of its lines (what each
    // takes back with cell k + 1 among the cells filling it) and its totals
    // with every gain added, leaves room at some spot.
    bool keepNextSpots(int k, int32_t maxRight, int32_t maxBottom, const int64_t* gainInside,
                       const int64_t* gainAnywhere, int64_t insideWithout, int64_t anywhereWithout,
                       int64_t insideSlack, int64_t anywhereSlack);
    // Whether the count down, as the count across, leaves room at one of
    // the same spots.
    bool nextSpotHolds(int k, const int64_t* gainInside, const int64_t* gainAnywhere,
                       int64_t insideWithout, int64_t anywhereWithout, int64_t insideSlack,
                       int64_t anywhereSlack);
    // The first spot from the first one left on where the counts so far
    // leave room: across, and down as well where the gains of the count
    // down are given.
    bool nextSpot(int k, const int64_t* gainInside, const int64_t* gainAnywhere);
    // Works out the spots' turns and sizes, once a count needs them.
    void locateSpots(int k);
    // Across (0) and down (1), with the empty space of the closed stretches
    // within the extent.
    std::vector<OpenStretch> openStretches_[2];
    int64_t closedWaste_[2] = {0, 0};
    void addOpenStretch(bool across, int32_t start, int32_t size, int64_t dead);
    // Whether an extent of some width R (across) or height B (down) within
    // the cost cap holds all the cells and the space left empty in it, as
    // the free stretches of the last wastedSpace have it.
    bool someExtentHolds(bool across, size_t placed, int32_t maxRight, int32_t maxBottom) const;
    // For the cells from each index on: the lowest height of the shapes they
    // may take of each width or narrower (empty when too large to keep), and
    // the cells laterCellsFit must find a place for.
    std::vector<std::vector<int32_t>> lowestShape_;
    const std::vector<std::vector<int32_t>>* lowestShapes_ = &lowestShape_;
    std::vector<std::vector<size_t>> mustFit_;
    // By depth, the place in its mustFit_ list of the cell that last had no
    // place left there (see laterCellsFit).
    std::vector<size_t> mustFitFailed_;
    // Whether a cell shares its shape with another, and whether any does.
    std::vector<uint8_t> sharesShape_;
    bool repeatedShapes_ = false;
    // For each later cell j unturned (2j) and turned (2j + 1), as the cells
    // placed so far bind it: whether the search may give it that turn, and
    // the first point in candidate order it may take. laterLimits fills them
    // for the cells after k and returns the least x any of them may start at.
    std::vector<uint8_t> turnAllowed_;
    std::vector<CandidatePoint> earliest_;
    int32_t laterLimits(int k);
};

} // namespace plakora
