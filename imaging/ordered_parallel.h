// Work split over threads whose results are reported in order on the calling
// thread: the caller's progress callback and cancel question never leave it,
// and it sees items finish in the order a plain loop would have finished them.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/usable_cpus.h"

namespace quorvelle_parallel {

// Threads worth using for `work` units (for example pixels) split into
// `items` pieces: one per 2^16 units, at most one per item, at most 16, at
// most the processors this process may run on.
inline int ChooseThreads(int64_t work, int64_t items) {
    const int64_t cores = platform::usableCpus();
    const int64_t byWork = work / 65536 + 1;
    return static_cast<int>(std::max<int64_t>(1, std::min({cores, byWork, items, int64_t{16}})));
}

// Runs work(k) for every k in [0, count) on up to `threads` threads, the
// calling thread among them. report(k) is called on the calling thread for
// k = 0, 1, ... as soon as items 0 … k are all done; when it answers false no
// further item is started, the running ones finish, and RunOrdered answers
// false. Without threads (one thread, or none could be started) it is the
// plain loop: work(k), report(k), in turn.
template <class Work, class Report>
bool RunOrdered(int64_t count, int threads, Work&& work, Report&& report) {
    if (count <= 0) {
        return true;
    }
    threads = static_cast<int>(std::clamp<int64_t>(threads, 1, count));
    if (threads == 1) {
        for (int64_t k = 0; k < count; ++k) {
            work(k);
            if (!report(k)) {
                return false;
            }
        }
        return true;
    }

    std::atomic<int64_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<char> done(static_cast<size_t>(count), 0);
    auto serve = [&] {
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) {
                return;
            }
            const int64_t k = next.fetch_add(1);
            if (k >= count) {
                return;
            }
            work(k);
            {
                std::lock_guard<std::mutex> lock(mutex);
                done[static_cast<size_t>(k)] = 1;
            }
            finished.notify_all();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(serve);
        } catch (...) {
            break; // fewer threads; the calling thread still does all that is left
        }
    }

    bool completed = true;
    int64_t reported = 0;
    while (reported < count) {
        bool ready;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ready = done[static_cast<size_t>(reported)] != 0;
        }
        if (ready) {
            if (!report(reported)) {
                completed = false;
                break;
            }
            ++reported;
            continue;
        }
        const int64_t k = next.fetch_add(1);
        if (k < count) {
            work(k);
            {
                std::lock_guard<std::mutex> lock(mutex);
                done[static_cast<size_t>(k)] = 1;
            }
            continue;
        }
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return done[static_cast<size_t>(reported)] != 0; });
    }
    stop = true;
    for (std::thread& t : helpers) {
        t.join();
    }
    return completed;
}

} // namespace quorvelle_parallel
