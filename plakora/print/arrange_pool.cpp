/*
 * Shares one job out over the calling thread and the helper threads that wake in time. run
 * publishes the job under the mutex with a new generation, and loop lets a helper take at most one
 * numbered slot per generation. active_ counts the helpers inside a job, and the job is replaced
 * only once it is zero.
 */
#include "plakora/print/arrange_pool.h"

#include <system_error>

namespace plakora {

ArrangePool::ArrangePool(int helpers) : wanted_(helpers) {
    for (int i = 0; i < helpers; ++i) {
        try {
            threads_.emplace_back([this] { loop(); });
        } catch (const std::system_error&) {
            break; // the threads started, and the caller's, do the work
        }
    }
}

ArrangePool::~ArrangePool() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
}

void ArrangePool::loop() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || (open_ && generation_ != seen); });
        if (quit_) {
            return;
        }
        // Noted even when no slot is left, so that the helper goes back to sleep instead of
        // spinning on this generation.
        seen = generation_;
        if (joined_ >= slots_) {
            continue;
        }
        const size_t slot = joined_++;
        ++active_;
        // job_ is not replaced while a job runs.
        const std::function<void(size_t)>& job = job_;
        lock.unlock();
        job(slot);
        lock.lock();
        if (--active_ == 0) {
            idle_.notify_all();
        }
    }
}

void ArrangePool::run(std::function<void(size_t)> job, size_t slots,
                      const std::function<bool()>& leaveEarly) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [&] { return active_ == 0; });
        job_ = std::move(job);
        slots_ = slots;
        // Slot 0 is the caller's, so with three slots at most two helpers join.
        joined_ = 1;
        open_ = !threads_.empty() && slots > 1;
        ++generation_;
    }
    wake_.notify_all();
    job_(0);
    std::unique_lock<std::mutex> lock(mutex_);
    // Closed before the wait, so that no late helper joins and active_ can only fall.
    open_ = false;
    if (!leaveEarly()) {
        idle_.wait(lock, [&] { return active_ == 0; });
    }
}

void ArrangePool::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return active_ == 0; });
}

} // namespace plakora
