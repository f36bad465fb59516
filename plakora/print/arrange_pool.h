// Threads kept for the arranger's searches, so that a search does not wait for
// threads to start, nor for those the system has not yet run: a search is
// done by the calling thread and by the helpers that wake up while there is
// work, and it ends without the others.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plakora {

class ArrangePool {
public:
    // Starts up to helpers threads (fewer when the system refuses more).
    explicit ArrangePool(int helpers);
    ~ArrangePool();
    ArrangePool(const ArrangePool&) = delete;
    ArrangePool& operator=(const ArrangePool&) = delete;

    int wanted() const { return wanted_; }

    // Runs job(0) on the calling thread and job(1), job(2) and so on, up to
    // slots - 1, on the helpers that join in before job(0) returns; returns
    // when every job that started has, or at once when leaveEarly says so
    // after job(0) (the jobs still running end on their own).
    void run(std::function<void(size_t)> job, size_t slots,
             const std::function<bool()>& leaveEarly);
    // Waits until no job of an earlier run is running.
    void waitIdle();

private:
    void loop();

    const int wanted_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::function<void(size_t)> job_;
    uint64_t generation_ = 0;
    bool open_ = false;
    bool quit_ = false;
    size_t slots_ = 0, joined_ = 0, active_ = 0;
    std::vector<std::thread> threads_;
};

} // namespace plakora
