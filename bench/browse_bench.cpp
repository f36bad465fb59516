// The file list against Qt's own file system model in a list view, in one run:
//
// - time from navigation to the first painted rows, on a folder of photographs
//   and on a folder of many small files (ours: a CFileListCtrl in its Browse
//   mode over Navlet; peer: QFileSystemModel in a QListView in icon mode), the
//   fastest of three rounds each;
// - thumbnails a second until every tile of the photographs is made, beside
//   the goal: 0.9 times this machine's rate of GetItemIcon on one core (the
//   thumbnail benchmark's tiles: each distinct photograph once, timed here
//   first) times the workers;
// - beside it, the same tiles made by as many single-threaded processes as
//   there are workers, all at once: what the machine's busy cores give;
// - the user-interface thread's longest stall while thumbnails are made: a
//   zero-interval timer measuring its own lateness;
// - resident memory of the small files' folder held with all its tiles, above
//   the program's start.
//
//   browse_bench --photos=FOLDER --small=FOLDER
//
// Each of the three measures runs in a process of its own (the program starts
// itself with --part=paint, thumbnails or memory), so that none inherits the
// memory or the warm caches of another.
//
// Run it under taskset to choose the cores; the workers are one per usable
// CPU less one. QT_QPA_PLATFORM=offscreen is set when no platform is.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QListView>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "plakora/selection/thumbnail_workers.h"
#include "plakora/selection/ui/file_list_ctrl.h"
#include "tavix/tavix.h"

namespace {

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') {
                out.push_back(folder + "/" + e->d_name);
            }
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Runs the event loop until done() holds or the time runs out.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Milliseconds from the call to the end of the first paint of the viewport
// that shows rows.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* viewport, std::function<int()> rows)
        : viewport_(viewport), rows_(std::move(rows)) {
        viewport_->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == viewport_ && event->type() == QEvent::Paint && rows_() > 0 && !done_) {
            // The paint runs here, so that its end is what is timed.
            viewport_->removeEventFilter(this);
            QCoreApplication::sendEvent(viewport_, event);
            ms_ = clock_.nsecsElapsed() / 1e6;
            done_ = true;
            return true;
        }
        return false;
    }
    bool done() const { return done_; }
    void start() { clock_.start(); }
    double ms() const { return ms_; }

private:
    QWidget* viewport_;
    std::function<int()> rows_;
    bool done_ = false;
    QElapsedTimer clock_;
    double ms_ = 0;
};

double oursFirstPaint(const QString& folder) {
    plakora::CFileListCtrl list;
    list.Initialise(plakora::ListMode::Browse);
    list.resize(1000, 700);
    list.show();
    QCoreApplication::processEvents();
    FirstPaint watch(list.currentView()->viewport(), [&] { return list.count(); });
    watch.start();
    list.model()->NavigateToPath(folder);
    waitUntil([&] { return watch.done(); }, 60000);
    const double ms = watch.ms();
    list.model()->DropUnkept();
    return ms;
}

double peerFirstPaint(const QString& folder) {
    QFileSystemModel model;
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(1000, 700);
    view.show();
    QCoreApplication::processEvents();
    FirstPaint watch(view.viewport(), [&] { return model.rowCount(view.rootIndex()); });
    watch.start();
    view.setRootIndex(model.setRootPath(folder));
    waitUntil([&] { return watch.done(); }, 60000);
    return watch.ms();
}

// GetItemIcon on one core, one file after the other: tiles a second.
double perCoreRate(const std::vector<std::string>& photos) {
    // Every distinct photograph once, as the thumbnail benchmark times them:
    // the folder's files are links that repeat the same photographs, and a
    // slice of the first few would weigh some photographs and not others.
    std::vector<std::string> distinct;
    for (const std::string& photo : photos) {
        char resolved[PATH_MAX];
        if (realpath(photo.c_str(), resolved)) {
            distinct.emplace_back(resolved);
        }
    }
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const platform::Size size{71, 71};
    if (distinct.empty()) {
        return 0;
    }
    platform::destroyIcon(GetItemIcon(distinct.front().c_str(), &size)); // the library warmed up
    // Whole passes until two seconds have gone, as a benchmark repeats them.
    QElapsedTimer clock;
    clock.start();
    size_t made = 0;
    do {
        for (const std::string& photo : distinct) {
            platform::destroyIcon(GetItemIcon(photo.c_str(), &size));
        }
        made += distinct.size();
    } while (clock.elapsed() < 2000);
    return made / (clock.nsecsElapsed() / 1e9);
}

struct ThumbnailRun {
    double seconds = 0;
    int made = 0;
    double longestStallMs = 0;
    long residentKb = 0;
    long loadedKb = 0; // once every row is read, before the thumbnails
    long emptyKb = 0;  // the list shown, before the folder is opened
};

// Opens the folder and waits for every thumbnail, timing the loop's lateness.
ThumbnailRun makeAll(const QString& folder) {
    ThumbnailRun run;
    plakora::CFileListCtrl list;
    list.Initialise(plakora::ListMode::Browse);
    list.resize(1000, 700);
    list.show();
    QCoreApplication::processEvents();
    run.emptyKb = residentKilobytes();
    QElapsedTimer tick;
    QTimer stall;
    stall.setInterval(0);
    QObject::connect(&stall, &QTimer::timeout, [&] {
        const double late = tick.nsecsElapsed() / 1e6;
        run.longestStallMs = std::max(run.longestStallMs, late);
        tick.restart();
    });
    QElapsedTimer clock;
    clock.start();
    list.model()->NavigateToPath(folder);
    waitUntil([&] { return list.count() > 0; }, 60000);
    waitUntil([&] { return !list.isLoading(); }, 60000);
    run.loadedKb = residentKilobytes();
    if (qEnvironmentVariableIsSet("BROWSE_BENCH_HEAP")) {
        const struct mallinfo2 heap = mallinfo2();
        std::printf("heap in use %.1f MB, free in the heap %.1f MB, mapped %.1f MB\n",
                    heap.uordblks / 1048576.0, heap.fordblks / 1048576.0, heap.hblkhd / 1048576.0);
    }
    tick.start();
    stall.start();
    waitUntil([&] { return !list.model()->busy(); }, 600000);
    stall.stop();
    run.seconds = clock.nsecsElapsed() / 1e9;
    for (int row = 0; row < list.count(); ++row) {
        run.made += list.entry(row).thumbDone ? 1 : 0;
    }
    run.residentKb = residentKilobytes();
    return run;
}

} // namespace

int main(int argc, char** argv) {
    const long startKb = residentKilobytes();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::string photos, small, part;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--part=", 7) == 0) {
            part = argv[i] + 7;
        }
        if (std::strncmp(argv[i], "--photos=", 9) == 0) {
            photos = argv[i] + 9;
        } else if (std::strncmp(argv[i], "--small=", 8) == 0) {
            small = argv[i] + 8;
        }
    }
    if (photos.empty() || small.empty()) {
        std::fprintf(stderr, "usage: browse_bench --photos=FOLDER --small=FOLDER\n");
        return 2;
    }
    if (part.empty()) {
        int status = 0;
        for (const char* each : {"paint", "thumbnails", "memory"}) {
            std::fflush(stdout);
            status |= QProcess::execute(QString::fromLocal8Bit(argv[0]),
                                        {QString::fromStdString("--photos=" + photos),
                                         QString::fromStdString("--small=" + small),
                                         QStringLiteral("--part=") + each});
        }
        return status == 0 ? 0 : 1;
    }
    QApplication app(argc, argv);
    InitDllData();
    const std::vector<std::string> photoFiles = filesIn(photos);
    const size_t smallCount = filesIn(small).size();
    const int workers = plakora::defaultThumbnailWorkerCount();
    if (part == "paint") {
        std::printf("folders: %zu photographs, %zu small files; %d thumbnail workers\n",
                    photoFiles.size(), smallCount, workers);
    }

    if (part == "memory") {
        const ThumbnailRun held = makeAll(QString::fromStdString(small));
        const double heldMb = (held.residentKb - startKb) / 1024.0;
        std::printf("small files held with %d tiles: %.1f MB above the start (goal under 150): "
                    "%s; %.1f MB with the empty list shown, %.1f MB with the rows read\n",
                    held.made, heldMb, heldMb < 150 ? "ok" : "ABOVE",
                    (held.emptyKb - startKb) / 1024.0, (held.loadedKb - startKb) / 1024.0);
        return 0;
    }
    if (part == "rate") {
        std::printf("%.3f\n", perCoreRate(photoFiles));
        return 0;
    }
    if (part == "thumbnails") {
        const double rate = perCoreRate(photoFiles);
        const ThumbnailRun run = makeAll(QString::fromStdString(photos));
        const double ours = run.made / run.seconds;
        const double goal = 0.9 * rate * workers;
        std::printf("\nthumbnails: %d made in %.2f s: %.1f a second; one core %.1f a second, "
                    "goal 0.9 x %.1f x %d = %.1f: %s\n",
                    run.made, run.seconds, ours, rate, rate, workers, goal,
                    ours >= goal ? "ok" : "BELOW");
        if (workers > 1) {
            // What the machine gives when as many single-threaded processes
            // as there are workers make the same tiles at once, with nothing
            // handed over: the ceiling for the workers together, since cores
            // that are all busy do not each run at one busy core's rate.
            std::vector<std::unique_ptr<QProcess>> copies;
            for (int i = 0; i < workers; ++i) {
                auto copy = std::make_unique<QProcess>();
                copy->start(QString::fromLocal8Bit(argv[0]),
                            {QString::fromStdString("--photos=" + photos),
                             QString::fromStdString("--small=" + small),
                             QStringLiteral("--part=rate")});
                copies.push_back(std::move(copy));
            }
            double together = 0;
            for (auto& copy : copies) {
                copy->waitForFinished(600000);
                together += copy->readAllStandardOutput().trimmed().toDouble();
            }
            std::printf("the same tiles in %d processes at once, nothing handed over: %.1f a "
                        "second (%.2f of one core each); ours %.2f of that\n",
                        workers, together, together / workers / rate, ours / together);
        }
        std::printf("longest stall of the user-interface thread: %.1f ms (goal under 30): %s\n",
                    run.longestStallMs, run.longestStallMs < 30 ? "ok" : "ABOVE");
        return 0;
    }
    std::printf("\n%-28s %12s %12s %8s\n", "first painted rows (ms)", "ours", "peer", "ours/peer");
    for (const auto& [label, folder] :
         {std::pair<const char*, std::string>{"photographs", photos}, {"small files", small}}) {
        double ours = 1e30, peer = 1e30;
        for (int round = 0; round < 3; ++round) {
            ours = std::min(ours, oursFirstPaint(QString::fromStdString(folder)));
            peer = std::min(peer, peerFirstPaint(QString::fromStdString(folder)));
        }
        std::printf("%-28s %12.1f %12.1f %8.2f %s\n", label, ours, peer, ours / peer,
                    ours <= peer ? "ok" : "SLOWER");
    }

    return 0;
}
