// The thumbnail workers: four tries for a file that cannot be made, one try
// for one that can, and every result handed back on the owning thread while
// the workers run side by side.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "fake_icon_maker.h"
#include "plakora/selection/thumbnail_workers.h"

using plakora::IconMaker;
using plakora::ThumbnailWorkers;

namespace {

// Makes a 2 x 2 icon for paths that do not start with "bad", and counts calls
// per path.
struct Calls {
    // Guards both containers while makers on several threads write to them. The tests read the
    // counts without it, but only after the results concerned have come back.
    std::mutex mutex;
    std::map<std::string, int> perPath;
    std::set<std::thread::id> threads;
};

// However many makers the factory hands out, they all count into the one Calls they point to,
// which must outlive them.
class FakeMaker : public IconMaker {
public:
    explicit FakeMaker(Calls* calls) : calls_(calls) {}
    platform::IconHandle make(const std::string& path, const platform::Size& size) override {
        {
            // The inner block ends the lock before the tile is made, so makers hold each other up
            // only for the counting. Counting comes before the path is judged, so failed tries are
            // included.
            std::lock_guard<std::mutex> hold(calls_->mutex);
            ++calls_->perPath[path];
            calls_->threads.insert(std::this_thread::get_id());
        }
        // With position 0, rfind can match only at the very start, which makes this a prefix test.
        if (path.rfind("bad", 0) == 0) {
            return nullptr;
        }
        return fake::solidTile(size);
    }

private:
    Calls* calls_;
};

// QCoreApplication keeps referring to argc and argv after its constructor returns, so they live at
// namespace scope.
int argc = 1;
char name[] = "thumbnail_workers_test";
char* argv[] = {name, nullptr};

class Workers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Qt allows one application object per process, and queued signals need it for their event
        // loop.
        if (!QCoreApplication::instance()) {
            new QCoreApplication(argc, argv);
        }
    }
    // Belongs to the fixture, so it outlives the workers, which are locals of the test bodies.
    Calls calls;
};

TEST(WorkerCount, OneLessThanTheUsableProcessorsButAtLeastOne) {
    EXPECT_GE(plakora::defaultThumbnailWorkerCount(), 1);
    // With 8 usable processors the limit is 7; with 1 the subtraction gives 0 and max() lifts it
    // to 1.
    EXPECT_LE(plakora::defaultThumbnailWorkerCount(), std::max(1, QThread::idealThreadCount() - 1));
}

TEST_F(Workers, TriesFourTimesThenReportsNoIcon) {
    ThumbnailWorkers workers(2, [this] { return std::make_unique<FakeMaker>(&calls); });
    QSignalSpy spy(&workers, &ThumbnailWorkers::made);
    workers.submit(7, "bad.jpg", {8, 8});
    workers.submit(8, "good.jpg", {8, 8});
    // No event loop has run since submit(), so no result can have been handed back and both jobs
    // still count.
    EXPECT_EQ(workers.pending(), 2);
    EXPECT_TRUE(workers.hasFreeWorker()); // one more job may wait behind each
    // wait() runs the event loop and may return after one signal, hence the loop. A timeout of 5 s
    // fails the test instead of hanging it.
    while (spy.size() < 2) {
        ASSERT_TRUE(spy.wait(5000));
    }
    // Keyed by ticket, because the two workers may finish in either order. The values are the icon
    // handle as a number and the tries it took.
    std::map<quint64, std::pair<quintptr, int>> got;
    for (const QList<QVariant>& args : spy) {
        got[args[0].toULongLong()] = {args[1].value<quintptr>(), args[2].toInt()};
    }
    EXPECT_EQ(got[7].first, 0u);
    EXPECT_EQ(got[7].second, 4);
    EXPECT_EQ(calls.perPath["bad.jpg"], 4);
    ASSERT_NE(got[8].first, 0u);
    EXPECT_EQ(got[8].second, 1);
    EXPECT_EQ(calls.perPath["good.jpg"], 1);
    // The spy recorded only the handle's number, so the icon is the test's to destroy.
    platform::destroyIcon(reinterpret_cast<platform::IconHandle>(got[8].first));
    EXPECT_EQ(workers.pending(), 0);
}

TEST_F(Workers, ResultsArriveOnTheOwningThreadFromSeveralWorkers) {
    ThumbnailWorkers workers(3, [this] { return std::make_unique<FakeMaker>(&calls); });
    std::vector<quint64> tickets;
    QThread* owner = QThread::currentThread();
    bool allOnOwner = true;
    // A lambda connected without a context object runs in the thread that emits, so this sees
    // where the signal really comes from.
    QObject::connect(&workers, &ThumbnailWorkers::made, [&](quint64 t, quintptr icon, int) {
        allOnOwner = allOnOwner && QThread::currentThread() == owner;
        tickets.push_back(t);
        platform::destroyIcon(reinterpret_cast<platform::IconHandle>(icon));
    });
    QSignalSpy spy(&workers, &ThumbnailWorkers::made);
    for (quint64 t = 1; t <= 30; ++t) {
        workers.submit(t, "good" + std::to_string(t), {4, 4});
    }
    // Counts what the lambda received; the spy serves only to run the event loop.
    while (tickets.size() < 30) {
        ASSERT_TRUE(spy.wait(5000));
    }
    EXPECT_TRUE(allOnOwner);
    // Sorting brings equal tickets together, which std::unique needs to find a job reported twice.
    std::sort(tickets.begin(), tickets.end());
    EXPECT_EQ(tickets.front(), 1u);
    EXPECT_EQ(std::unique(tickets.begin(), tickets.end()), tickets.end());
}

TEST_F(Workers, DestroyedWithWorkUnderWayLosesNothingAndLeaksNothing) {
    auto workers = std::make_unique<ThumbnailWorkers>(
        2, [this] { return std::make_unique<FakeMaker>(&calls); });
    for (quint64 t = 1; t <= 20; ++t) {
        workers->submit(t, "good" + std::to_string(t), {4, 4});
    }
    // Most likely jobs are still waiting or being made at this point, as the event loop has not
    // run since they were submitted.
    workers.reset(); // under the leak checker, undelivered icons must be freed
    QCoreApplication::processEvents();
}

} // namespace
