// Runs the auto-arranger over the current page or the whole job on a worker
// thread and tells an observer what the layout page should show meanwhile:
// progress, status texts, the page label and the end of the run. The worker
// works directly on the job's images; while it runs, the window side must not
// edit the job, which it ensures by keeping its editing controls disabled as
// told.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plakora/print/auto_arranger.h"
#include "plakora/print/print_job.h"
#include "plakora/print/printer_metrics.h"
#include "plakora/print/strings.h"

namespace plakora {

// String table entries the worker shows.
constexpr int kStringThinking = kStrThinking;
constexpr int kStringImagesDontFit = kStrImagesDontFit;
constexpr int kStringPageOfPages = kStrPageLabel;

// The text of one of the strings above; empty for any other id.
const char* arrangeString(int id);
// The page label: page counted from 1.
std::string pageLabel(int page, int pageCount);

struct ArrangeOptions {
    bool optimizeSize = false;
    bool allowRotation = false;
    bool currentPageOnly = false;
    double borderInches = 0; // space kept between images
};

// What the layout page (or the batch command) does while the worker runs.
// Every call comes on the worker's thread; a window hands it to its own.
class ArrangeObserver {
public:
    virtual ~ArrangeObserver() = default;
    virtual void editingEnabled(bool /*enabled*/) {}
    virtual void progressShown(bool /*shown*/) {}
    virtual void progressChanged(int /*percent*/) {}
    virtual void statusShown(int /*stringId*/) {}
    virtual void statusHidden() {}
    virtual void pageLabelChanged(const std::string& /*text*/) {}
    virtual void currentPageChanged(int /*page*/) {}
    // The page on screen was arranged and the given image is its current
    // one: when that image is centred or fitted to the media, the page
    // switches the mode off through its command, keeping the new position,
    // and both check boxes show the image's flags.
    virtual void currentImageArranged(int /*page*/, int /*image*/) {}
    virtual void arrangeDone() {}
};

class ArrangeWorker {
public:
    ArrangeWorker(PrintJob& job, AutoArranger& arranger);
    // Stops a run that is still going and waits for it.
    ~ArrangeWorker();
    ArrangeWorker(const ArrangeWorker&) = delete;
    ArrangeWorker& operator=(const ArrangeWorker&) = delete;

    // Where the run starts: the current page, the page on screen and its
    // current image (-1: none).
    struct Position {
        int currentPage = 0;
        int shownPage = 0;
        int currentImage = -1;
    };

    // Starts a run on a new thread; false while another run is going on.
    bool start(const ArrangeOptions& options, const PrinterMetrics& metrics, Position at,
               ArrangeObserver& observer);
    // The same run on the calling thread, for callers without a window.
    void run(const ArrangeOptions& options, const PrinterMetrics& metrics, Position at,
             ArrangeObserver& observer);

    // Asks the run to end as soon as it can, leaving the page being arranged
    // as it was. Any thread may ask.
    void requestStop();
    // Set while a run goes on; cleared as its last step.
    bool running() const { return running_.load(std::memory_order_acquire); }
    // Waits for the thread of the last run to end.
    void wait();

    // How long "Images don't fit" stays before the run goes on.
    void setNoticeTime(std::chrono::milliseconds time) { noticeTime_ = time; }

private:
    enum class Outcome { Arranged, DontFit, Stopped, Empty };

    // Clears the stop requests left from before; the run counts as going on.
    void begin();
    void work(const ArrangeOptions& options, const PrinterMetrics& metrics, Position at,
              ArrangeObserver& observer);
    Outcome arrangePage(int page, bool fixedSizes);
    void showNotice(int stringId);
    bool stopRequested() const { return stopRequested_.load(std::memory_order_acquire); }

    PrintJob& job_;
    AutoArranger& arranger_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::mutex noticeMutex_;
    std::condition_variable noticeWake_;
    std::chrono::milliseconds noticeTime_{800};

    // The run's settings, fixed while it goes on.
    ArrangeOptions options_;
    PrinterMetrics metrics_;
    Position at_;
    ArrangeObserver* observer_ = nullptr;
};

} // namespace plakora
