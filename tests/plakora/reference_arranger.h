// The placement search exactly as it is described, with no pruning of its
// own: the yardstick the production arranger's results are compared with.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "plakora/print/auto_arranger.h"

namespace plakora::reference {

class ReferenceArranger {
public:
    bool arrange(PrintPage& page, int areaWidth, int areaHeight, int border, bool fixedSizes,
                 bool allowRotation, ArrangeProgress* progress = nullptr);
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    bool stopped() const { return stopped_; }
    double multiplier() const { return multiplier_; }
    double bestCost() const { return bestCost_; }
    const std::vector<ArrangeCell>& bestCells() const { return bestCells_; }

private:
    void buildCells(double multiplier, bool withBorder);
    void resetSearch();
    bool place(int k, const CandidateSet& points);
    void apply(PrintPage& page) const;
    bool overlapsEarlier(const ArrangeCell& c, int k) const;
    bool insideEarlier(int32_t x, int32_t y, int k) const;
    int64_t summedCellArea() const;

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
};

} // namespace plakora::reference
