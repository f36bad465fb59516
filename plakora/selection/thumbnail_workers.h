// Worker threads that make thumbnail tiles. The user-interface thread hands
// each free worker one job (a ticket, a path and a size); the worker calls its
// icon maker up to four times in a row while it answers no icon, and the
// result comes back on the thread that owns this object through the made
// signal. Workers only ever see paths and sizes: they touch neither the
// folder plug-in nor any widget.
#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plakora/selection/icon_maker.h"
#include "platform/icon.h"

namespace plakora {

// Tries of one thumbnail before it is given up.
constexpr int kThumbnailTries = 4;

// One worker per usable CPU less one (the user-interface thread keeps one), at
// least one.
int defaultThumbnailWorkerCount();

class ThumbnailWorkers : public QObject {
    Q_OBJECT
public:
    using MakerFactory = std::function<std::unique_ptr<IconMaker>()>;

    ThumbnailWorkers(int count, MakerFactory factory, QObject* parent = nullptr);
    // Stops the workers after the jobs they are on; results not yet handed
    // out are destroyed.
    ~ThumbnailWorkers() override;

    int count() const { return static_cast<int>(threads_.size()); }
    // Jobs handed out and not yet reported back through made.
    int pending() const { return pending_; }
    // Each worker may have one job waiting behind the one it is on, so that it
    // never waits for the user-interface thread between two tiles.
    bool hasFreeWorker() const { return pending_ < 2 * count(); }

    void submit(uint64_t ticket, std::string path, platform::Size size);

signals:
    // icon is a platform::IconHandle that the receiver owns (null when every
    // try failed); tries is how many times the maker was called.
    void made(quint64 ticket, quintptr icon, int tries);

private:
    struct Job {
        uint64_t ticket;
        std::string path;
        platform::Size size;
    };
    struct Result {
        uint64_t ticket;
        platform::IconHandle icon;
        int tries;
    };
    void run(std::unique_ptr<IconMaker> maker);
    // Hands out every result that is ready; queued from the workers.
    Q_INVOKABLE void deliver();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Result> results_;
    bool stopping_ = false;
    bool deliveryPosted_ = false;
    int pending_ = 0; // user-interface thread only
};

} // namespace plakora
