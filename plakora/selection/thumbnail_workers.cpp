#include "plakora/selection/thumbnail_workers.h"

#include <QMetaObject>
#include <algorithm>

#include "platform/usable_cpus.h"

namespace plakora {

int defaultThumbnailWorkerCount() { return std::max(1, platform::usableCpus() - 1); }

ThumbnailWorkers::ThumbnailWorkers(int count, MakerFactory factory, QObject* parent)
    : QObject(parent) {
    count = std::max(1, count);
    for (int i = 0; i < count; ++i) {
        threads_.emplace_back(&ThumbnailWorkers::run, this, factory());
    }
}

ThumbnailWorkers::~ThumbnailWorkers() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
    for (Result& result : results_) {
        platform::destroyIcon(result.icon);
    }
}

void ThumbnailWorkers::submit(uint64_t ticket, std::string path, platform::Size size) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        jobs_.push_back(Job{ticket, std::move(path), size});
    }
    ++pending_;
    wake_.notify_one();
}

void ThumbnailWorkers::run(std::unique_ptr<IconMaker> maker) {
    maker->prepare();
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        platform::IconHandle icon = nullptr;
        int tries = 0;
        while (!icon && tries < kThumbnailTries) {
            icon = maker->make(job.path, job.size);
            ++tries;
        }
        bool post = false;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (stopping_) {
                platform::destroyIcon(icon);
                return;
            }
            results_.push_back(Result{job.ticket, icon, tries});
            post = !deliveryPosted_;
            deliveryPosted_ = true;
        }
        // One queued call carries every result that is ready by the time it
        // runs; the results themselves stay here, so none is lost if this
        // object goes before the call runs. The call by name leaves the event
        // it posts wholly to the toolkit.
        if (post) {
            QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
        }
    }
}

void ThumbnailWorkers::deliver() {
    // A few results at a time, so that the user-interface thread gets back to
    // its other events between them.
    constexpr size_t kMostAtOnce = 8;
    std::vector<Result> ready;
    bool again = false;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        const size_t n = std::min(kMostAtOnce, results_.size());
        ready.assign(results_.begin(), results_.begin() + static_cast<std::ptrdiff_t>(n));
        results_.erase(results_.begin(), results_.begin() + static_cast<std::ptrdiff_t>(n));
        again = !results_.empty();
        deliveryPosted_ = again;
    }
    if (again) {
        QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
    }
    for (size_t i = 0; i < ready.size(); ++i) {
        --pending_;
        emit made(ready[i].ticket, reinterpret_cast<quintptr>(ready[i].icon), ready[i].tries);
    }
}

} // namespace plakora
