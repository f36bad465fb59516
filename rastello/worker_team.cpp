/*
 * Splits a range of items into contiguous parts and runs them at once on a fixed set of threads.
 * The calling thread publishes the job under the mutex, raises the generation count, wakes the
 * workers and does part 0 itself. Each worker sleeps until the generation differs from the last it
 * saw, and the caller returns once the pending count reaches zero. There is one job slot, so
 * ranges must be run one after another.
 */
#include "rastello/worker_team.h"

#include "platform/usable_cpus.h"

#include <algorithm>
#include <thread>
#include <system_error>

namespace rastello {

namespace {

// Below this much output a resize runs on the calling thread alone: starting
// threads would cost more than they save.
constexpr int64_t kParallelSamples = int64_t{1} << 19;
constexpr int64_t kSamplesPerThread = int64_t{1} << 17;
constexpr int kMaxThreads = 256;

// Neighbouring parts share a bound, so nothing is missed or done twice: 10 items in 3 parts begin
// at 0, 3 and 6, and end at 10.
int64_t partBegin(int64_t count, int parts, int part) { return count * part / parts; }

int64_t usableCores() { return platform::usableCpus(); }

} // namespace

int WorkerTeam::chooseThreads(int requested, int64_t samples) {
    if (requested > 0) {
        return std::min(requested, kMaxThreads);
    }
    if (samples < kParallelSamples) {
        return 1;
    }
    const int64_t cores = usableCores();
    // 1,000,000 samples give 7 threads if there are that many cores. The clamp needs a core count
    // of at least 1.
    return static_cast<int>(
        std::clamp<int64_t>(samples / kSamplesPerThread, 1, std::min<int64_t>(cores, kMaxThreads)));
}

WorkerTeam::WorkerTeam(int threads, int64_t minSamplesPerPart)
    : minSamplesPerPart_(std::max<int64_t>(1, minSamplesPerPart)) {
    for (int member = 1; member < threads; ++member) {
        try {
            workers_.emplace_back([this, member] { serve(member); });
        } catch (const std::system_error&) {
            break; // no more threads to be had: the members started share the work
        }
    }
}

WorkerTeam::~WorkerTeam() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

int WorkerTeam::partsFor(int64_t count, int64_t samplesPerItem) const {
    if (workers_.empty() || count < 2) {
        return 1;
    }
    const int64_t byWork = count * std::max<int64_t>(1, samplesPerItem) / minSamplesPerPart_;
    return static_cast<int>(std::clamp<int64_t>(byWork, 1, std::min<int64_t>(size(), count)));
}

void WorkerTeam::dispatch(int64_t count, int parts,
                          const std::function<void(int64_t, int64_t, int)>& job) {
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        count_ = count;
        parts_ = parts;
        // Part 0 is the caller's own and is not counted.
        pending_ = parts - 1;
        ++generation_;
    }
    wake_.notify_all();
    job(0, partBegin(count, parts, 1), 0);
    std::unique_lock lock(mutex_);
    // `job_` points at the caller's function object, so it must outlive every worker's part.
    finished_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
}

void WorkerTeam::serve(int member) {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) {
            return;
        }
        // A member left without a part may sleep through several generations; it takes up the
        // latest.
        seen = generation_;
        if (member >= parts_) {
            continue; // this range has fewer parts than the team has members
        }
        const auto* job = job_;
        const int64_t begin = partBegin(count_, parts_, member);
        const int64_t end = partBegin(count_, parts_, member + 1);
        // The job and bounds were copied under the lock; holding it longer would make the parts
        // run in turn.
        lock.unlock();
        (*job)(begin, end, member);
        lock.lock();
        if (--pending_ == 0) {
            finished_.notify_one();
        }
    }
}

} // namespace rastello
