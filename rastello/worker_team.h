// Threads that share the work of one resize: each pass hands the team a range
// of rows, every member does a contiguous part of it, and the call returns
// when all parts are done. The calling thread is member 0 and the only one
// that ever talks to the caller's progress callback.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rastello {

class WorkerTeam {
public:
    // `threads` members in all, the calling thread included. A range is split
    // so that each part has at least `minSamplesPerPart` samples of work.
    WorkerTeam(int threads, int64_t minSamplesPerPart);
    ~WorkerTeam();
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;

    int size() const { return 1 + static_cast<int>(workers_.size()); }

    // Runs job(begin, end, member) over [0, count), `samplesPerItem` being the
    // work of one item; member indexes the caller's per-thread scratch.
    template <class Job>
    void run(int64_t count, int64_t samplesPerItem, Job&& job) {
        const int parts = partsFor(count, samplesPerItem);
        if (parts <= 1) {
            if (count > 0) {
                job(int64_t{0}, count, 0);
            }
            return;
        }
        const std::function<void(int64_t, int64_t, int)> wrapped = std::ref(job);
        dispatch(count, parts, wrapped);
    }

    // The number of threads to use for `samples` samples of output when the
    // caller asked for `requested` (0: by the size, one for small images).
    static int chooseThreads(int requested, int64_t samples);

private:
    int partsFor(int64_t count, int64_t samplesPerItem) const;
    void dispatch(int64_t count, int parts, const std::function<void(int64_t, int64_t, int)>& job);
    void serve(int member);

    int64_t minSamplesPerPart_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(int64_t, int64_t, int)>* job_ = nullptr;
    int64_t count_ = 0;
    int parts_ = 0;
    int pending_ = 0;
    uint64_t generation_ = 0;
    bool quit_ = false;
    std::vector<std::thread> workers_;
};

} // namespace rastello
