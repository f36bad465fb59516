#include "reference_arranger.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plakora::reference {

namespace {

// Open rectangles: cells that only share an edge do not intersect.
bool intersects(int32_t l1, int32_t t1, int32_t r1, int32_t b1, const ArrangeCell& c) {
    return l1 < c.right && c.left < r1 && t1 < c.bottom && c.top < b1;
}

void turn(ArrangeCell& c) {
    const int32_t w = c.width();
    const int32_t h = c.height();
    c.left = c.top = 0;
    c.right = h;
    c.bottom = w;
}

} // namespace

void ReferenceArranger::buildCells(double multiplier, bool withBorder) {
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

void ReferenceArranger::resetSearch() {
    edgeXs_.assign(1, 0);
    edgeYs_.assign(1, 0);
    bestCost_ = 0;
    bestCells_.clear();
}

int64_t ReferenceArranger::summedCellArea() const {
    int64_t sum = 0;
    for (const ArrangeCell& c : cells_) {
        sum += int64_t{c.width()} * c.height();
    }
    return sum;
}

bool ReferenceArranger::overlapsEarlier(const ArrangeCell& c, int k) const {
    for (int j = 0; j < k; ++j) {
        if (intersects(c.left, c.top, c.right, c.bottom, cells_[static_cast<size_t>(j)])) {
            return true;
        }
    }
    return false;
}

bool ReferenceArranger::insideEarlier(int32_t x, int32_t y, int k) const {
    for (int j = 0; j < k; ++j) {
        const ArrangeCell& c = cells_[static_cast<size_t>(j)];
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
            return true;
        }
    }
    return false;
}

bool ReferenceArranger::place(int k, const CandidateSet& points) {
    ArrangeCell& cell = cells_[static_cast<size_t>(k)];
    const int32_t w = cell.width();
    const int32_t h = cell.height();
    const bool last = k == static_cast<int>(cells_.size()) - 1;
    for (const CandidatePoint& p : points) {
        if (stop_.load(std::memory_order_relaxed)) {
            return false;
        }
        cell.left = p.x;
        cell.top = p.y;
        cell.right = p.x + w;
        cell.bottom = p.y + h;
        if (cell.right > areaWidth_ || cell.bottom > areaHeight_ || overlapsEarlier(cell, k)) {
            continue;
        }
        // Identical cells are placed in increasing candidate order, so each
        // of their permutations is tried once.
        bool repeats = false;
        for (int j = 0; j < k && !repeats; ++j) {
            const ArrangeCell& e = cells_[static_cast<size_t>(j)];
            repeats = e.width() == w && e.height() == h && p < CandidatePoint{e.left, e.top};
        }
        if (repeats) {
            continue;
        }
        int32_t maxRight = 0, maxBottom = 0;
        for (int j = 0; j <= k; ++j) {
            maxRight = std::max(maxRight, cells_[static_cast<size_t>(j)].right);
            maxBottom = std::max(maxBottom, cells_[static_cast<size_t>(j)].bottom);
        }
        const double cost = static_cast<double>(maxRight) + maxBottom;
        if (bestCost_ != 0 && bestCost_ <= cost) {
            continue;
        }
        if (last) {
            bestCells_ = cells_;
            bestCost_ = cost;
            continue;
        }
        const int32_t right = cell.right;
        const int32_t bottom = cell.bottom;
        const bool roomRight = right + smallestSide_ <= areaWidth_;
        const bool roomBelow = bottom + smallestSide_ <= areaHeight_;
        if (roomRight) {
            edgeXs_.push_back(right);
        }
        if (roomBelow) {
            edgeYs_.push_back(bottom);
        }
        CandidateSet next;
        for (const CandidatePoint& q : points) {
            if (!intersects(q.x, q.y, q.x + smallestSide_, q.y + smallestSide_, cell)) {
                next.insert(next.end(), q);
            }
        }
        if (roomRight) {
            for (const int32_t y : edgeYs_) {
                if (!insideEarlier(right, y, k)) {
                    next.insert({right, y});
                }
            }
        }
        if (roomBelow) {
            for (const int32_t x : edgeXs_) {
                if (!insideEarlier(x, bottom, k)) {
                    next.insert({x, bottom});
                }
            }
        }
        const bool goOn = place(k + 1, next);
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
    if (!cell.rotated && allowRotation_) {
        bool identicalUnturned = false;
        for (int j = 0; j < k && !identicalUnturned; ++j) {
            const ArrangeCell& e = cells_[static_cast<size_t>(j)];
            identicalUnturned = e.width() == w && e.height() == h && !e.rotated;
        }
        if (!identicalUnturned) {
            turn(cell);
            cell.rotated = 1;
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

void ReferenceArranger::apply(PrintPage& page) const {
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

bool ReferenceArranger::arrange(PrintPage& page, int areaWidth, int areaHeight, int border,
                                bool fixedSizes, bool allowRotation, ArrangeProgress* progress) {
    areaWidth_ = areaWidth;
    areaHeight_ = areaHeight;
    area_ = int64_t{areaWidth} * areaHeight;
    fixedSizes_ = fixedSizes;
    allowRotation_ = allowRotation;
    border_ = border;
    stop_.store(false, std::memory_order_relaxed);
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
    const CandidateSet origin = {CandidatePoint{0, 0}};

    if (fixedSizes) {
        if (summed >= area_) {
            return false; // the images do not fit
        }
        buildCells(1.0, true);
        resetSearch();
        if (!place(0, origin)) {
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
    bool lastSucceeded = false;
    int finished = 0;
    do {
        buildCells(multiplier, true);
        resetSearch();
        if (summedCellArea() < area_ && !place(0, origin)) {
            stopped_ = true;
            return false;
        }
        lastSucceeded = bestCost_ != 0;
        if (lastSucceeded) {
            found = bestCells_;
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
        if (!place(0, origin)) {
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

} // namespace plakora::reference
