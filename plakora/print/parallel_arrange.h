// What the threads of one arrangement search share: the stop flag, the next
// sub-tree to take, and the best layout found so far with the number of the
// sub-tree it lies in.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "plakora/print/arrange_pool.h"
#include "plakora/print/auto_arranger.h"

namespace plakora {

struct ArrangeShare {
    static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
    static constexpr size_t kNoTask = std::numeric_limits<size_t>::max();

    // The best layout as one number that orders layouts the way one thread
    // would keep them: by cost, and of equal costs by the sub-tree, the
    // earlier one in search order first.
    static uint64_t key(int64_t cost, size_t task) { return uint64_t(cost) << 32 | uint64_t(task); }
    // The highest cost a layout of the given sub-tree may have and still
    // replace the best one: the same cost only when the best lies in a later
    // sub-tree.
    int64_t capFor(size_t task, int64_t cap) const {
        const uint64_t best = bestKey.load(std::memory_order_relaxed);
        if (best == kNone) {
            return cap;
        }
        const int64_t cost = int64_t(best >> 32);
        const size_t from = size_t(best & 0xffffffffu);
        return std::min(cap, from <= task ? cost - 1 : cost);
    }

    const StopFlag* stop = nullptr;
    // Set when a thread saw the stop flag, so that the others end as well.
    std::atomic<bool> halted{false};
    std::atomic<size_t> next{0};
    // A search that ends at its first layout only tells whether there is one:
    // it ends at the first any thread finds, and keeps that of the earliest
    // sub-tree among those found by then. Every other search keeps the
    // cheapest layout.
    bool firstOnly = false;
    std::atomic<size_t> firstTask{kNoTask};
    // Of a search that ends at its first layout, the sub-trees searched to
    // their end, which hold no layout at all.
    std::unique_ptr<std::atomic<bool>[]> exhausted;
    std::atomic<uint64_t> bestKey{kNone};
    std::mutex mutex; // guards the layout below
    std::vector<ArrangeCell> cells;
    int64_t cost = 0;
    std::vector<AutoArranger::PathStep> path;
};

// The threads an arranger keeps between searches, and one copy of the
// arranger for each to search on (reused, so that their memory is too).
// The pool is the last member, so that its threads have ended before the
// rest goes.
struct ArrangeThreads {
    explicit ArrangeThreads(int helpers) : pool(helpers) {}
    std::vector<std::unique_ptr<AutoArranger>> workers;
    std::unique_ptr<ArrangeShare> share;
    std::vector<std::vector<AutoArranger::PathStep>> tasks;
    // While the sub-trees are collected: the branches of one depth, and
    // those below each of them.
    std::vector<std::vector<AutoArranger::PathStep>> above;
    std::vector<std::vector<std::vector<AutoArranger::PathStep>>> below;
    ArrangePool pool;
};

} // namespace plakora
