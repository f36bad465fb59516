#include "plakora/print/auto_arranger.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plakora {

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
    const size_t n = cells_.size();
    pointsAt_.resize(n + 1);
    maxRightAt_.assign(n, 0);
    maxBottomAt_.assign(n, 0);
    restWidth_.assign(n + 1, 0);
    restHeight_.assign(n + 1, 0);
    totalCellArea_ = 0;
    for (size_t i = n; i-- > 0;) {
        const ArrangeCell& c = cells_[i];
        // A cell that may be turned needs at least its shorter side either way.
        const int32_t w = allowRotation_ ? std::min(c.width(), c.height()) : c.width();
        const int32_t h = allowRotation_ ? std::min(c.width(), c.height()) : c.height();
        restWidth_[i] = std::max(restWidth_[i + 1], w);
        restHeight_[i] = std::max(restHeight_[i + 1], h);
        totalCellArea_ += double(c.width()) * c.height();
    }
}

namespace {

// The least cost (right plus bottom extent) of any layout whose extent is at
// least right by bottom and that holds cells of the given total area.
double leastCost(double right, double bottom, double area) {
    if (right * bottom >= area) {
        return right + bottom;
    }
    const double side = std::sqrt(area);
    if (right <= side && bottom <= side) {
        return 2 * side;
    }
    return right > side ? right + area / right : bottom + area / bottom;
}

} // namespace

// The search as described, with two changes that cannot alter its outcome:
// a branch is left out when no completion of it can cost less than the best
// layout found (its cost can only grow, and the cells still to come must fit
// in its extent), and candidate points live in reused sorted buffers.
bool AutoArranger::place(int k, const std::vector<CandidatePoint>& points) {
    ArrangeCell& cell = cells_[static_cast<size_t>(k)];
    const int32_t w = cell.width();
    const int32_t h = cell.height();
    const bool last = k == static_cast<int>(cells_.size()) - 1;
    const int32_t priorRight = k > 0 ? maxRightAt_[static_cast<size_t>(k - 1)] : 0;
    const int32_t priorBottom = k > 0 ? maxBottomAt_[static_cast<size_t>(k - 1)] : 0;
    std::vector<CandidatePoint>& next = pointsAt_[static_cast<size_t>(k + 1)];
    for (const CandidatePoint& p : points) {
        if (stop_.load(std::memory_order_relaxed)) {
            return false;
        }
        const int32_t right = p.x + w;
        const int32_t bottom = p.y + h;
        if (right > areaWidth_ || bottom > areaHeight_) {
            continue;
        }
        cell.left = p.x;
        cell.top = p.y;
        cell.right = right;
        cell.bottom = bottom;
        if (overlapsEarlier(cell, k)) {
            continue;
        }
        bool repeats = false;
        for (int j = 0; j < k && !repeats; ++j) {
            const ArrangeCell& e = cells_[static_cast<size_t>(j)];
            repeats = e.width() == w && e.height() == h && p < CandidatePoint{e.left, e.top};
        }
        if (repeats) {
            continue;
        }
        const int32_t maxRight = std::max(priorRight, right);
        const int32_t maxBottom = std::max(priorBottom, bottom);
        const double cost = static_cast<double>(maxRight) + maxBottom;
        if (bestCost_ != 0 && bestCost_ <= cost) {
            continue;
        }
        if (last) {
            bestCells_ = cells_;
            bestCost_ = cost;
            continue;
        }
        if (bestCost_ != 0) {
            const double bound = leastCost(
                std::max(maxRight, restWidth_[static_cast<size_t>(k + 1)]),
                std::max(maxBottom, restHeight_[static_cast<size_t>(k + 1)]), totalCellArea_);
            // Costs are whole numbers; the margin absorbs rounding of the root.
            if (bestCost_ <= std::ceil(bound - 1e-6)) {
                continue;
            }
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
                if (!insideEarlier(right, y, k)) {
                    added_.push_back({right, y});
                }
            }
        }
        if (roomBelow) {
            for (const int32_t x : edgeXs_) {
                if (!insideEarlier(x, bottom, k)) {
                    added_.push_back({x, bottom});
                }
            }
        }
        std::sort(added_.begin(), added_.end());
        // The kept points and the added ones, merged in order without repeats.
        next.clear();
        auto a = added_.begin();
        for (const CandidatePoint& q : points) {
            if (intersects(q.x, q.y, q.x + smallestSide_, q.y + smallestSide_, cell)) {
                continue;
            }
            for (; a != added_.end() && *a < q; ++a) {
                if (next.empty() || next.back() < *a) {
                    next.push_back(*a);
                }
            }
            if (next.empty() || next.back() < q) {
                next.push_back(q);
            }
        }
        for (; a != added_.end(); ++a) {
            if (next.empty() || next.back() < *a) {
                next.push_back(*a);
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

bool AutoArranger::search() {
    const std::vector<CandidatePoint> origin = {CandidatePoint{0, 0}};
    return place(0, origin);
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
    bool lastSucceeded = false;
    int finished = 0;
    do {
        buildCells(multiplier, true);
        resetSearch();
        if (summedCellArea() < area_ && !search()) {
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
        if (!search()) {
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
