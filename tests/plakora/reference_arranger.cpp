/*
 * Finds the layout with the smallest sum of width and height by trying cells in index order at
 * every candidate point, backtracking after each try. place() puts cell k at a point, derives the
 * points open to cell k + 1 and calls itself; search() starts it with cell 0 at the origin. The
 * best complete layout goes to bestCells_ and its cost to bestCost_, where 0 means none was found
 * yet. A false result means stop_ was set and ends the whole search, leaving cells_ as they stood.
 */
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

// Swaps the sides and moves the cell to the origin. Both sizes are read first because the
// assignments overwrite the edges they come from.
void turn(ArrangeCell& c) {
    const int32_t w = c.width();
    const int32_t h = c.height();
    c.left = c.top = 0;
    c.right = h;
    c.bottom = w;
}

} // namespace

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
        // Adding cells can only push the outer edges further out, so a partial layout already as
        // dear as the best can be dropped. Cells 4 x 3 at (0,0) and 2 x 2 at (4,0) cost 6 + 3 = 9.
        // Ties keep the layout found first.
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
            // Drops points where even a square of the smallest side would overlap the new cell.
            // This loses nothing as long as smallestSide_ is no larger than any side of a cell
            // still to be placed.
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
        // The edges are popped before the result is looked at, so both stacks match the placed
        // cells again even when the search is being stopped.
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
        // With an equal cell standing unturned earlier, turning this one would repeat the layouts
        // where the earlier cell is turned and this one is not. The nested call has rotated set,
        // so it can't turn again, and it turns the cell back before returning true.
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
    // Returns the cell to the origin for the caller's next try. The size is taken while left and
    // top still hold the last tried point.
    cell.right = cell.width();
    cell.bottom = cell.height();
    cell.left = cell.top = 0;
    return true;
}

bool ReferenceArranger::search() { return place(0, {CandidatePoint{0, 0}}); }

} // namespace plakora::reference
