// The placement search on several threads. The tree of the one-thread search
// is cut below the branches of one depth into sub-trees numbered in the order
// that search meets them. The threads take the sub-trees in that order and
// share the best layout found: a branch is left out only when it cannot beat
// that layout, and a layout of equal cost replaces it only from an earlier
// sub-tree. So the layout kept is the one the single thread would keep,
// whatever the number of threads and however they run.
#include "plakora/print/parallel_arrange.h"

#include <algorithm>
#include <memory>

namespace plakora {

AutoArranger::~AutoArranger() {
    // Before the members they may read go.
    searchThreads_.reset();
}

bool AutoArranger::pollShare() {
    ArrangeShare& share = *share_;
    if (share.stop->load(std::memory_order_relaxed) ||
        share.halted.load(std::memory_order_relaxed)) {
        halted_ = true;
        return true;
    }
    if (share.firstOnly) {
        // Any layout tells that there is one.
        return share.firstTask.load(std::memory_order_relaxed) != ArrangeShare::kNoTask;
    }
    costCap_ = share.capFor(taskIndex_, costCap_);
    return false;
}

void AutoArranger::shareLayout(int64_t cost) {
    ArrangeShare& share = *share_;
    const std::lock_guard<std::mutex> lock(share.mutex);
    if (share.firstOnly) {
        if (taskIndex_ >= share.firstTask.load(std::memory_order_relaxed)) {
            return;
        }
        share.firstTask.store(taskIndex_, std::memory_order_relaxed);
        share.path = path_;
    } else {
        const uint64_t key = ArrangeShare::key(cost, taskIndex_);
        if (key >= share.bestKey.load(std::memory_order_relaxed)) {
            return;
        }
        share.bestKey.store(key, std::memory_order_relaxed);
    }
    share.cells = cells_;
    share.cost = cost;
}

bool AutoArranger::searchTask(size_t index, const std::vector<PathStep>& prefix, bool resume) {
    static const std::vector<CandidatePoint> origin = {CandidatePoint{0, 0}};
    unplaceCells();
    taskPath_ = prefix;
    taskDepth_ = prefix.size();
    taskIndex_ = index;
    resuming_ = resume;
    path_.assign(cells_.size(), PathStep{});
    const int64_t startCap = startCap_ > 0 ? startCap_ : int64_t{areaWidth_} + areaHeight_;
    costCap_ = share_->firstOnly ? startCap : share_->capFor(index, startCap);
    const bool searchedAll = place(0, origin);
    resuming_ = false;
    return searchedAll;
}

void AutoArranger::expandTask(const std::vector<PathStep>& prefix, int64_t cap,
                              std::vector<std::vector<PathStep>>& into) {
    static const std::vector<CandidatePoint> origin = {CandidatePoint{0, 0}};
    unplaceCells();
    taskPath_ = prefix;
    taskDepth_ = prefix.size();
    resuming_ = false;
    path_.assign(cells_.size(), PathStep{});
    costCap_ = cap;
    collecting_ = true;
    collectDepth_ = prefix.size();
    collected_ = &into;
    place(0, origin);
    collecting_ = false;
    collected_ = nullptr;
    taskDepth_ = 0;
}

bool AutoArranger::searchOnThreads(int threads) {
    const std::vector<CandidatePoint> origin = {CandidatePoint{0, 0}};
    const size_t n = cells_.size();
    const int64_t startCap = startCap_ > 0 ? startCap_ : int64_t{areaWidth_} + areaHeight_;
    halted_ = false;
    bestCells_.clear();
    bestCost_ = 0;

    // The branches of the shallowest depth that gives every thread many
    // sub-trees, so that a few large ones do not leave the others idle. Every
    // sub-tree keeps at least the last two cells: the branches of the last
    // ones are too small to be worth handing out. The first depths are
    // collected here, until there are some for every thread; the threads
    // then take the branches of one depth in order and each collects those
    // of the next depth below its own.
    std::vector<std::vector<PathStep>> tasks;
    const size_t wanted = size_t(threads) * kTasksPerThread;
    const size_t handedOut = size_t(threads) * kTasksToShare;
    const size_t deepest = std::min<size_t>(n - 3, 6);
    size_t depth = 0;
    for (;; ++depth) {
        tasks.clear();
        collecting_ = true;
        collectDepth_ = depth;
        collected_ = &tasks;
        costCap_ = startCap;
        path_.assign(n, PathStep{});
        resuming_ = false;
        place(0, origin);
        collecting_ = false;
        collected_ = nullptr;
        if (halted_) {
            return false;
        }
        if (depth == deepest || tasks.size() >= handedOut || tasks.empty()) {
            break;
        }
    }
    if (tasks.empty()) {
        return true; // no layout at all
    }

    if (!searchThreads_ || searchThreads_->pool.wanted() != threads - 1) {
        searchThreads_.reset();
        searchThreads_ = std::make_shared<ArrangeThreads>(threads - 1);
    }
    ArrangeThreads& team = *searchThreads_;
    // Threads still ending a stopped search are done with what they share.
    team.pool.waitIdle();
    team.share = std::make_unique<ArrangeShare>();
    team.tasks = std::move(tasks);
    ArrangeShare& share = *team.share;
    share.stop = &stop_;
    share.firstOnly = firstOnly_;

    // The copies read the large tables of this arranger, which stay as they
    // are while they search, instead of copies of their own.
    std::vector<std::unique_ptr<AutoArranger>>& workers = team.workers;
    const size_t count = size_t(threads);
    {
        std::vector<int32_t> across = std::move(fillAcross_), down = std::move(fillDown_);
        std::vector<std::vector<int32_t>> lowest = std::move(lowestShape_);
        fillAcross_.clear();
        fillDown_.clear();
        lowestShape_.clear();
        const std::shared_ptr<ArrangeThreads> keep = std::move(searchThreads_);
        for (size_t t = 0; t < count; ++t) {
            if (t == workers.size()) {
                workers.emplace_back(new AutoArranger(*this));
            } else {
                *workers[t] = *this;
            }
            AutoArranger& w = *workers[t];
            w.share_ = &share;
            w.collected_ = nullptr;
            w.lowestShapes_ = &lowestShape_;
        }
        searchThreads_ = keep;
        fillAcross_ = std::move(across);
        fillDown_ = std::move(down);
        lowestShape_ = std::move(lowest);
    }
    const auto stopped = [&share, this] {
        if (stop_.load(std::memory_order_relaxed)) {
            share.halted.store(true, std::memory_order_relaxed);
        }
        return share.halted.load(std::memory_order_relaxed);
    };

    // The deeper branches, each thread collecting below the branches it
    // takes; they keep the order of the branches above them. Like the
    // search's, these jobs refer to nothing on this stack. Expands the first
    // head sub-trees of the list; false when stopped.
    const auto expand = [&team, &share, &stopped, count, startCap](size_t head) {
        team.above.assign(std::make_move_iterator(team.tasks.begin()),
                          std::make_move_iterator(team.tasks.begin() + std::ptrdiff_t(head)));
        team.below.resize(head);
        share.next.store(0, std::memory_order_relaxed);
        const auto collect = [&team, startCap](size_t slot) {
            ArrangeShare& share = *team.share;
            AutoArranger& worker = *team.workers[slot];
            for (;;) {
                const size_t i = share.next.fetch_add(1, std::memory_order_relaxed);
                if (i >= team.above.size() || share.halted.load(std::memory_order_relaxed)) {
                    return;
                }
                team.below[i].clear();
                worker.expandTask(team.above[i], startCap, team.below[i]);
                if (worker.halted_) {
                    share.halted.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        };
        team.pool.run(collect, std::min(count, head), stopped);
        if (share.halted.load(std::memory_order_relaxed)) {
            return false;
        }
        std::vector<std::vector<PathStep>> tasks;
        for (std::vector<std::vector<PathStep>>& below : team.below) {
            for (std::vector<PathStep>& branch : below) {
                tasks.push_back(std::move(branch));
            }
        }
        tasks.insert(tasks.end(), std::make_move_iterator(team.tasks.begin() + std::ptrdiff_t(head)),
                     std::make_move_iterator(team.tasks.end()));
        team.tasks = std::move(tasks);
        return true;
    };
    while (team.tasks.size() < wanted && depth < deepest) {
        ++depth;
        if (!expand(team.tasks.size())) {
            halted_ = true;
            return false;
        }
        if (team.tasks.empty()) {
            return true; // no layout at all
        }
    }
    // A search that ends at its first layout often finds it in the first
    // sub-trees; split finer, the threads share them too.
    for (size_t finer = depth; share.firstOnly && finer < deepest && finer < depth + 2; ++finer) {
        if (!expand(std::min(team.tasks.size(), count))) {
            halted_ = true;
            return false;
        }
        if (team.tasks.empty()) {
            return true;
        }
    }
    share.next.store(0, std::memory_order_relaxed);

    if (share.firstOnly) {
        share.exhausted.reset(new std::atomic<bool>[team.tasks.size()]);
        for (size_t i = 0; i < team.tasks.size(); ++i) {
            share.exhausted[i].store(false, std::memory_order_relaxed);
        }
    }
    // A search resumed at a known layout skips the sub-trees before the one
    // holding it, which hold no layout, and goes straight to the layout in it.
    // A search given a shorter branch, before which no layout lies, skips the
    // sub-trees before that branch.
    size_t resumeTask = ArrangeShare::kNoTask;
    // Below 0 when branch a comes before branch b in search order, over the
    // depths both have: at each depth the unturned cell's points in order,
    // then the turned cell's.
    const auto compareBranches = [](const std::vector<PathStep>& a, const std::vector<PathStep>& b,
                                    size_t depths) {
        for (size_t d = 0; d < depths; ++d) {
            if (a[d].turned != b[d].turned) {
                return a[d].turned < b[d].turned ? -1 : 1;
            }
            if (a[d].point != b[d].point) {
                return a[d].point < b[d].point ? -1 : 1;
            }
        }
        return 0;
    };
    if (!resumePath_.empty() && !share.firstOnly) {
        const std::vector<std::vector<PathStep>>& tasks = team.tasks;
        // Over the depths both have: a sub-tree whose branch comes before
        // the resume branch there lies wholly before it.
        const auto depths = [this](const std::vector<PathStep>& task) {
            return std::min(task.size(), resumePath_.size());
        };
        size_t first = 0;
        while (first < tasks.size() &&
               compareBranches(tasks[first], resumePath_, depths(tasks[first])) < 0) {
            ++first;
        }
        if (resumePath_.size() == n && first < tasks.size() &&
            compareBranches(tasks[first], resumePath_, depths(tasks[first])) == 0) {
            resumeTask = first;
        }
        share.next.store(first, std::memory_order_relaxed);
    }

    // The threads' job refers to nothing on this stack, as a stopped search
    // returns without waiting for threads that have not yet seen the stop.
    const auto work = [&team, resumeTask](size_t slot) {
        ArrangeShare& share = *team.share;
        const std::vector<std::vector<PathStep>>& tasks = team.tasks;
        AutoArranger& worker = *team.workers[slot];
        for (;;) {
            if (share.firstOnly &&
                share.firstTask.load(std::memory_order_relaxed) != ArrangeShare::kNoTask) {
                return; // the search has its answer
            }
            const size_t i = share.next.fetch_add(1, std::memory_order_relaxed);
            if (i >= tasks.size() || share.halted.load(std::memory_order_relaxed)) {
                return;
            }
            const bool searchedAll = worker.searchTask(i, tasks[i], i == resumeTask);
            if (worker.halted_) {
                share.halted.store(true, std::memory_order_relaxed);
                return;
            }
            if (share.firstOnly && searchedAll) {
                share.exhausted[i].store(true, std::memory_order_relaxed);
            }
        }
    };
    team.pool.run(work, std::min(count, team.tasks.size()), stopped);

    if (share.halted.load(std::memory_order_relaxed)) {
        halted_ = true;
        return false;
    }
    const bool found = share.firstOnly ? share.firstTask.load() != ArrangeShare::kNoTask
                                       : share.bestKey.load() != ArrangeShare::kNone;
    if (found) {
        bestCells_ = share.cells;
        bestCost_ = static_cast<double>(share.cost);
        if (share.firstOnly) {
            // The layout is the first in search order when every sub-tree
            // before its own was searched to the end; otherwise what is known
            // is the first sub-tree that may hold an earlier one.
            size_t frontier = 0;
            const size_t firstTask = share.firstTask.load(std::memory_order_relaxed);
            while (frontier < firstTask && share.exhausted[frontier].load(std::memory_order_relaxed)) {
                ++frontier;
            }
            if (frontier == firstTask && resumeAtFirstLayout_) {
                path_ = share.path;
            } else {
                path_ = team.tasks[frontier];
            }
        }
    }
    return true;
}

} // namespace plakora
