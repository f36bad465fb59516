// Places the images of a page so that none overlap, all lie inside the
// printable area and neighbours keep the border apart; optionally at the
// largest common enlargement that still fits, and with quarter turns. The
// search is exhaustive with pruning by cost; another thread may stop it.
#pragma once

#include <atomic>
#include <cstdint>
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

// Receives the progress of the size search: n of steps passes finished.
class ArrangeProgress {
public:
    virtual ~ArrangeProgress() = default;
    virtual void arrangeProgress(int finished, int steps) = 0;
};

class AutoArranger {
public:
    virtual ~AutoArranger() = default;

    // Lays the page out in an area of the page size plus the border. True
    // when the page got a new layout; false when the images do not fit or the
    // search was stopped (stopped() tells), the page then left as it was.
    bool arrange(PrintPage& page, int areaWidth, int areaHeight, int border, bool fixedSizes,
                 bool allowRotation, ArrangeProgress* progress = nullptr);

    // Set from another thread to abandon the search; cleared when arrange starts.
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    void clearStop() { stop_.store(false, std::memory_order_relaxed); }
    bool stopped() const { return stopped_; }

    double multiplier() const { return multiplier_; }
    double bestCost() const { return bestCost_; }
    const std::vector<ArrangeCell>& bestCells() const { return bestCells_; }

protected:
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
    std::atomic<bool> stop_{false};
    bool stopped_ = false;

private:
    void buildCells(double multiplier, bool withBorder);
    void resetSearch();
    // Returns false when the search was stopped. points are in candidate
    // order without repeats.
    bool place(int k, const std::vector<CandidatePoint>& points);
    // Prepares the per-depth buffers and the bounds of the cells just built.
    void prepareSearch();
    void apply(PrintPage& page) const;
    int64_t summedCellArea() const;

    // The search's working memory, kept between searches: the candidate points
    // offered to each depth, the points it adds, and the largest right and
    // bottom edges of the cells placed up to each depth.
    std::vector<std::vector<CandidatePoint>> pointsAt_;
    std::vector<CandidatePoint> added_;
    std::vector<int32_t> maxRightAt_, maxBottomAt_;
    // For the cells from each index on: the largest width and height they
    // must take in any orientation the search may give them.
    std::vector<int32_t> restWidth_, restHeight_;
    double totalCellArea_ = 0;
};

} // namespace plakora
