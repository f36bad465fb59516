/*
 * Runs the arranger over one page or all pages of a job, on a thread of its own (start) or on the
 * caller's (run), and reports to an observer. Both ways go through begin, which resets the flags,
 * and then work, which hands pages to arrangePage. A stop travels by two routes: a flag read
 * between pages and during a notice, and a request to the arranger that cuts short a search in
 * progress.
 */
#include "plakora/print/arrange_worker.h"


namespace plakora {

const char* arrangeString(int id) {
    switch (id) {
    case kStringThinking:
    case kStringImagesDontFit:
    case kStringPageOfPages: return loadString(id);
    default: return "";
    }
}

std::string pageLabel(int page, int pageCount) {
    return formatString(kStringPageOfPages, page, pageCount);
}

namespace {

// Turns the size search's passes into the progress bar's percentage.
class PassProgress : public ArrangeProgress {
public:
    explicit PassProgress(ArrangeObserver& observer) : observer_(observer) {}
    void arrangeProgress(int finished, int steps) override {
        // Guards the division; pass 3 of 8 shows as 37.
        if (steps > 0) {
            observer_.progressChanged(finished * 100 / steps);
        }
    }

private:
    ArrangeObserver& observer_;
};

} // namespace

ArrangeWorker::ArrangeWorker(PrintJob& job, AutoArranger& arranger)
    : job_(job), arranger_(arranger) {}

ArrangeWorker::~ArrangeWorker() {
    requestStop();
    wait();
}

bool ArrangeWorker::start(const ArrangeOptions& options, const PrinterMetrics& metrics, Position at,
                          ArrangeObserver& observer) {
    if (running()) {
        return false;
    }
    // A finished run leaves its thread joinable, and assigning over a joinable std::thread ends
    // the program.
    wait();
    // Set here rather than on the worker, so that a caller seeing start
    // return also sees the run going on.
    begin();
    // The settings are copied into the thread, but the observer is held by reference and must
    // outlive the run.
    thread_ = std::thread(
        [this, options, metrics, at, &observer] { work(options, metrics, at, observer); });
    return true;
}

void ArrangeWorker::run(const ArrangeOptions& options, const PrinterMetrics& metrics, Position at,
                        ArrangeObserver& observer) {
    begin();
    work(options, metrics, at, observer);
}

// start calls this before the new thread exists, so a stop asked for after start returns is not
// wiped out by these resets.
void ArrangeWorker::begin() {
    running_.store(true, std::memory_order_release);
    stopRequested_.store(false, std::memory_order_release);
    arranger_.clearStop();
}

void ArrangeWorker::requestStop() {
    {
        // Under the lock, so that a notice being waited out sees it at once.
        std::lock_guard<std::mutex> lock(noticeMutex_);
        stopRequested_.store(true, std::memory_order_release);
    }
    // Comes after the flag, so that the page loop, back from a search cut short, finds the stop
    // and does not begin the next page.
    arranger_.requestStop();
    noticeWake_.notify_all();
}

void ArrangeWorker::wait() {
    // An observer called on the worker's thread may end up here, and a thread cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

void ArrangeWorker::showNotice(int stringId) {
    observer_->progressShown(false);
    observer_->statusShown(stringId);
    {
        std::unique_lock<std::mutex> lock(noticeMutex_);
        // The predicate keeps a spurious wake from ending the notice early, and skips the wait
        // when a stop came before it.
        noticeWake_.wait_for(lock, noticeTime_, [this] { return stopRequested(); });
    }
    observer_->statusHidden();
    observer_->progressShown(true);
}

ArrangeWorker::Outcome ArrangeWorker::arrangePage(int pageIndex, bool fixedSizes) {
    PrintPage& page = job_.pages()[static_cast<size_t>(pageIndex)];
    ArrangeObserver& observer = *observer_;
    observer.editingEnabled(false);
    if (page.empty()) {
        return Outcome::Empty; // nothing to place, nothing to tell
    }
    // With fixed sizes the arranger makes a single search and reports no passes, so work moves the
    // bar page by page instead.
    if (!fixedSizes) {
        observer.progressChanged(1);
    }
    // The search sees every image as its file has it; the turns it chooses
    // replace the user's.
    std::vector<int32_t> savedRotations;
    if (options_.allowRotation) {
        savedRotations = page.saveAndResetRotations();
    }
    const double scaleAt100 = metrics_.scaleAt100();
    for (ImageEntry& e : page.entries()) {
        // A scale of -1.0 is a marker, not a size. It must be replaced before the search, which
        // multiplies the full sizes by the scale and would get negative cells.
        if (e.scale == -1.0) {
            e.scale = scaleAt100;
            e.width = e.fullWidth * e.scale;
            e.height = e.fullHeight * e.scale;
        }
    }
    const int border = static_cast<int>(metrics_.dpi * options_.borderInches);
    PassProgress progress(observer);
    // Each cell carries the border on its right and bottom, so the area grows by one border to let
    // the outermost ones hang over the page edge. On a page 2400 wide with a border of 30, two
    // images of 1185 make cells of 1215, which together fill 2430 exactly.
    const bool arranged =
        arranger_.arrange(page, metrics_.pageWidth + border, metrics_.pageHeight + border, border,
                          fixedSizes, options_.allowRotation, &progress);
    if (arranged) {
        std::vector<ImageEntry>& entries = page.entries();
        if (options_.allowRotation) {
            for (ImageEntry& e : entries) {
                e.rotation = e.arrangerRotated ? 1 : 0;
            }
            page.reapplyRotations(savedRotations);
        }
        const bool onScreen = pageIndex == at_.shownPage;
        // On a page that is not on screen, -1 matches no index, so every image loses its flags. On
        // the shown page the current image keeps them for the observer to deal with.
        const int current = onScreen ? at_.currentImage : -1;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (static_cast<int>(i) != current) {
                entries[i].centered = 0;
                entries[i].fitToMedia = 0;
            }
        }
        if (current >= 0 && current < static_cast<int>(entries.size())) {
            observer.currentImageArranged(pageIndex, current);
        }
        return Outcome::Arranged;
    }
    if (options_.allowRotation) {
        page.restoreRotations(savedRotations);
    }
    // arrange returns false both for a stop and for images that do not fit; only the second is
    // worth a notice.
    if (arranger_.stopped()) {
        return Outcome::Stopped;
    }
    showNotice(kStringImagesDontFit);
    return Outcome::DontFit;
}

void ArrangeWorker::work(const ArrangeOptions& options, const PrinterMetrics& metrics, Position at,
                         ArrangeObserver& observer) {
    options_ = options;
    metrics_ = metrics;
    at_ = at;
    observer_ = &observer;
    const int pageCount = job_.pageCount();

    // A one-page job at fixed sizes has no steps to show, so it gets a text instead of the bar.
    if (options.optimizeSize || pageCount > 1) {
        observer.statusHidden();
        observer.progressChanged(0);
        observer.progressShown(true);
    } else {
        observer.statusShown(kStringThinking);
    }

    if (options.currentPageOnly) {
        // A page out of range arranges nothing, but the closing calls below are still made.
        if (at.currentPage >= 0 && at.currentPage < pageCount) {
            arrangePage(at.currentPage, !options.optimizeSize);
        }
        // Also after a stop the page is usable again: the controls come back
        // and the bars go; only the end of a completed run is announced.
        observer.editingEnabled(true);
        observer.progressShown(false);
        observer.statusHidden();
        if (!stopRequested()) {
            observer.arrangeDone();
        }
        running_.store(false, std::memory_order_release);
        return;
    }

    for (int i = 0; i < pageCount && !stopRequested(); ++i) {
        observer.currentPageChanged(i);
        observer.pageLabelChanged(pageLabel(i + 1, pageCount));
        bool fixedSizes = !options.optimizeSize;
        PrintPage& first = job_.pages().front();
        // A partly filled last page keeps the size the full pages got.
        if (i == pageCount - 1 && options.optimizeSize && pageCount > 1 && !first.empty() &&
            job_.allSameSize()) {
            // Pages are taken in order, so the first one has been through the arranger by now.
            // With ten equal images at four to a page, the last two take its scale instead of
            // growing to fill the sheet.
            job_.pages()[static_cast<size_t>(i)].setScaleAll(first.entries().front().scale);
            fixedSizes = true;
        }
        arrangePage(i, fixedSizes);
        if (!options.optimizeSize && pageCount > 1) {
            // After page 2 of 3 this gives 66.
            observer.progressChanged((i + 1) * 100 / pageCount);
        }
    }
    stopRequested_.store(false, std::memory_order_release);

    // The loop moved the view from page to page, so it is put back where the run started.
    observer.currentPageChanged(at.currentPage);
    observer.editingEnabled(true);
    observer.progressShown(false);
    observer.statusHidden();
    observer.arrangeDone();
    // Stays last: a caller that sees running() turn false may take it that no more observer calls
    // come from this run.
    running_.store(false, std::memory_order_release);
}

} // namespace plakora
