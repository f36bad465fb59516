#include "plakora/print/print_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

#include "plakora/print/image_prefetch.h"
#include "plakora/print/printer_setup.h"
#include "plakora/print/strings.h"
#include "plakora/selection/image_loader.h"
#include "platform/message_box.h"
#include "rastello/rastello.h"

namespace plakora {

namespace {

// Rastello takes a plain function: the renderer whose image is being
// resampled on this thread answers it.
thread_local PrintRenderer* tActiveRenderer = nullptr;

bool resampleProgressThunk(int32_t percent) {
    return tActiveRenderer ? tActiveRenderer->ResampleProgress(percent) : false;
}

struct ActiveRenderer {
    explicit ActiveRenderer(PrintRenderer* r) : previous(tActiveRenderer) { tActiveRenderer = r; }
    ~ActiveRenderer() { tActiveRenderer = previous; }
    PrintRenderer* previous;
};

const char* methodName(int method) {
    switch (method) {
    case kResizeNearest: return loadString(kStrMethodNearest);
    case kResizePrediction: return loadString(kStrMethodPrediction);
    default: return loadString(kStrMethodLinear);
    }
}

std::string fileName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

PrintRenderer::PrintRenderer(platform::PrintDevice& device, const PrinterMetrics& metrics,
                             PrintObserver* observer)
    : device_(device), metrics_(metrics), observer_(observer) {}

PrintRenderer::PrintRenderer(const PrinterSetup& setup, PrintObserver* observer)
    : PrintRenderer(*setup.device(), setup.metrics(), observer) {}

PrintRenderer::~PrintRenderer() = default;

bool PrintRenderer::pipelined() const {
    const int threads = threads_ > 0 ? threads_ : usablePrintThreads();
    return threads > 1;
}

std::unique_ptr<ImagePrefetch> PrintRenderer::makePrefetch() const {
    if (!pipelined()) {
        return nullptr;
    }
    try {
        // Two images at once even on two processors: reading a photograph
        // waits on memory as much as on the processor.
        return std::make_unique<ImagePrefetch>(PrepareSettings{metrics_, resizeBuffer_, method_},
                                               2);
    } catch (const std::exception&) {
        // No thread to be had: every image is printed on this one.
        return nullptr;
    }
}

void PrintRenderer::ResampledSize(uint64_t resizeBuffer, int W, int H, double targetWidth,
                                  double targetHeight, int& width, int& height, bool* stretched) {
    const double targetBytes = std::trunc(targetWidth * targetHeight * 3);
    const bool fit = static_cast<double>(resizeBuffer) < targetBytes && W > 0 && H > 0;
    if (fit) {
        // About a third of the buffer's bytes in pixels, with the image's
        // aspect; the printer stretches it onto the target.
        const double s =
            std::sqrt(static_cast<double>(resizeBuffer) * (static_cast<double>(W) / H) * 0.333) / W;
        width = static_cast<int>(W * s);
        height = static_cast<int>(H * s);
    } else {
        width = static_cast<int>(targetWidth);
        height = static_cast<int>(targetHeight);
    }
    if (stretched) {
        *stretched = fit;
    }
}

bool PrintRenderer::isCancelled() {
    if (!cancelled_ && observer_ && observer_->cancelled()) {
        cancelled_ = true;
    }
    return cancelled_;
}

void PrintRenderer::progress(int percent) {
    if (observer_) {
        observer_->progressChanged(percent);
    }
}

bool PrintRenderer::ResampleProgress(int percent) {
    if (isCancelled()) {
        return true;
    }
    progress((percent + imagesDone_ * 100) / imagesOnPage_);
    if (observer_) {
        observer_->dispatchMessages();
    }
    return false;
}

PrintResult PrintRenderer::printJob(PrintJob& job, int quality, int resizeMethod,
                                    const PrinterSetup& setup) {
    PrintOptions options;
    options.quality = quality;
    options.resizeMethod = resizeMethod;
    options.memoryBudget = setup.MemoryBudget(job);
    return printJob(job, options);
}

PrintResult PrintRenderer::printJob(PrintJob& job, const PrintOptions& options) {
    PrintResult result;
    cancelled_ = false;
    failed_.clear();
    method_ = options.resizeMethod;
    threads_ = options.threads;
    const int quality = std::clamp(options.quality, 1, 100);
    resizeBuffer_ =
        static_cast<uint64_t>(quality / 100.0 * static_cast<double>(options.memoryBudget));

    if (observer_) {
        // The progress window opens on its loading text; printing shows the
        // file line in its place.
        observer_->labelChanged(kLabelLoading, loadString(kStrLoadingImages));
        observer_->labelHidden(kLabelLoading);
        observer_->progressChanged(0);
    }

    if (!device_.startDoc(loadString(kStrDocumentName))) {
        deviceFailed(kStrStartDocFailed);
        if (!device_.endDoc()) {
            deviceFailed(kStrEndDocFailed);
        }
        return result;
    }

    // The next image is prepared across the page ends too; whatever is still
    // pending when the document stops is dropped.
    struct JobScope {
        PrintRenderer& r;
        ~JobScope() {
            r.prefetch_.reset();
            r.printingJob_ = false;
        }
    } scope{*this};
    printingJob_ = true;
    mapLargeBlocksApart();
    setOrder(job, -1);
    prefetch_ = makePrefetch();
    queuedUpTo_ = 0;
    startNext(0, false, 0);

    bool lastPageEnded = false;
    for (int p = 0; p < job.pageCount(); ++p) {
        if (!device_.startPage()) {
            prefetch_.reset();
            deviceFailed(kStrStartPageFailed);
            device_.abortDoc();
            result.failedImages = failed_;
            return result;
        }
        if (!printPage(job, p)) {
            device_.abortDoc();
            result.cancelled = true;
            result.failedImages = failed_;
            return result;
        }
        lastPageEnded = device_.endPage();
        if (!lastPageEnded) {
            deviceFailed(kStrEndPageFailed);
        }
    }
    // A document that could not be finished was not printed, whatever its
    // pages did: its file or its queue never got it.
    const bool ended = device_.endDoc();
    if (!ended) {
        deviceFailed(kStrEndDocFailed);
    }
    result.printed = lastPageEnded && ended;
    result.failedImages = failed_;
    return result;
}

void PrintRenderer::deviceFailed(int stringId) {
    std::string reason = device_.lastError();
    if (reason.empty()) {
        reason = loadString(kStrPrinterGaveNoReason);
    }
    platform::showMessage(stringId, formatString(stringId, reason.c_str()));
}

bool PrintRenderer::printPage(PrintJob& job, int pageIndex) {
    if (pageIndex < 0 || pageIndex >= job.pageCount()) {
        return !isCancelled();
    }
    mapLargeBlocksApart();
    // A page printed on its own prepares ahead only within itself.
    const bool ownPrefetch = !printingJob_ && !prefetch_ && pipelined();
    if (!printingJob_) {
        setOrder(job, pageIndex);
    }
    if (ownPrefetch) {
        prefetch_ = makePrefetch();
        queuedUpTo_ = 0;
        startNext(0, false, 0);
    }
    PrintPage& page = job.pages()[static_cast<size_t>(pageIndex)];
    lineTitle_ =
        std::string(loadString(page.size() == 1 ? kStrResizingImage : kStrResizingImages)) +
        methodName(method_) + "...   ";
    imagesDone_ = 0;
    imagesOnPage_ = std::max<int>(1, static_cast<int>(page.size()));
    if (!isCancelled()) {
        progress(0);
        if (observer_) {
            observer_->dispatchMessages();
        }
    }
    for (size_t i = 0; i < page.size(); ++i) {
        ImageEntry& entry = page.entries()[i];
        if (isCancelled()) {
            break;
        }
        if (observer_) {
            observer_->labelChanged(kLabelFile, lineTitle_ + fileName(entry.path));
            if (job.pageCount() > 1) {
                observer_->labelChanged(
                    kLabelPage, formatString(kStrPrintPageOf, pageIndex + 1, job.pageCount()));
            }
        }
        printImage(entry, pageStart_[static_cast<size_t>(pageIndex)] + i);
        if (cancelled_) {
            break;
        }
        if (observer_) {
            observer_->dispatchMessages();
        }
    }
    progress(0);
    const bool cancelled = isCancelled();
    if (prefetch_ && (cancelled || ownPrefetch)) {
        // What was read ahead is not needed any more.
        prefetch_->drop();
    }
    if (ownPrefetch) {
        prefetch_.reset();
    }
    return !cancelled;
}

void PrintRenderer::setOrder(PrintJob& job, int onlyPage) {
    order_.clear();
    pageStart_.assign(static_cast<size_t>(std::max(0, job.pageCount())), 0);
    for (int p = 0; p < job.pageCount(); ++p) {
        pageStart_[static_cast<size_t>(p)] = order_.size();
        if (onlyPage < 0 || p == onlyPage) {
            for (const ImageEntry& e : job.pages()[static_cast<size_t>(p)].entries()) {
                order_.push_back(&e);
            }
        }
    }
}

void PrintRenderer::startNext(size_t position, bool fullHeld, size_t resampledHeld) {
    if (!prefetch_) {
        return;
    }
    prefetch_->holding(fullHeld, resampledHeld);
    // Images are queued in print order, as many ahead as there are workers.
    queuedUpTo_ = std::max(queuedUpTo_, position);
    while (queuedUpTo_ < order_.size() &&
           prefetch_->queued() < static_cast<size_t>(prefetch_->workers())) {
        prefetch_->start(PrepareRequest::of(*order_[queuedUpTo_++]));
    }
}

bool PrintRenderer::printImage(ImageEntry& entry, size_t position) {
    const size_t next = position + 1;
    auto imageFailed = [&](int stringId) {
        platform::showMessage(stringId, formatString(stringId, entry.path),
                              platform::MessageIcon::Error);
        failed_.push_back(entry.path);
        ++imagesDone_;
        progress(imagesDone_ * 100 / imagesOnPage_);
    };

    const PrepareSettings settings{metrics_, resizeBuffer_, method_};
    // An image read ahead is taken as it comes; any other one read here and now.
    const bool ahead = prefetch_ && prefetch_->pending() == &entry;
    if (prefetch_ && !ahead) {
        // What was queued is not what is printed now: this one is read here.
        prefetch_->drop();
        queuedUpTo_ = next;
    }
    PreparedImage here;
    PreparedImage* loaded = &here;
    if (ahead) {
        loaded = &prefetch_->waitLoaded();
    } else {
        loadImage(PrepareRequest::of(entry), settings, here);
    }

    // A file that is gone or damaged leaves the entry exactly as it was.
    if (loaded->outcome != PreparedImage::Outcome::Ready) {
        const bool missing = loaded->outcome == PreparedImage::Outcome::Missing;
        if (ahead) {
            here = prefetch_->take();
        }
        startNext(next, false, 0);
        imageFailed(missing ? kStrFileMissing : kStrImageUnreadable);
        return false;
    }

    // A reduced working copy is set aside while the full image is printed.
    const bool reduced = loaded->reloaded;
    const size_t fullBytes = loaded->fullBytes;
    ImageEntry kept;
    if (reduced) {
        entry.freePreview();
        kept = entry;
        entry.header = loaded->full;
        entry.pixels = std::exchange(loaded->fullBits, nullptr);
        entry.pixelsOwned = loaded->fullOwned;
        entry.fullWidth = loaded->fullWidth;
        entry.fullHeight = loaded->fullHeight;
        entry.pixelSize = pixelBytes(entry.header.header);
        entry.aspect = kept.aspect;
    }
    auto restore = [&] {
        if (reduced) {
            entry.freePixels();
            entry = kept;
        }
    };

    PreparedImage prepared;
    bool stopped = false;
    if (ahead) {
        // The resampler's reports of the image read ahead, in the order it
        // gave them, as if it ran now: a cancel stops it at the same point.
        int percent = 0;
        while (prefetch_->nextPercent(percent)) {
            if (ResampleProgress(percent)) {
                stopped = true;
                prefetch_->drop();
                break;
            }
        }
        if (!stopped) {
            prepared = prefetch_->take();
        }
    } else {
        prepared = std::move(here);
        ActiveRenderer active(this);
        resampleImage(entry.header.header, entry.pixels, settings, resampleProgressThunk, nullptr,
                      prepared);
    }
    if (prepared.noMemory) {
        restore();
        startNext(next, false, 0);
        imageFailed(kStrImageNoMemory);
        return false;
    }
    if ((stopped || prepared.resampled) && isCancelled()) {
        // Not drawn; the entry keeps the full image it holds now.
        prepared.release();
        if (reduced) {
            kept.freePixels();
        }
        return false;
    }

    // The next image is read and resampled while this one is drawn.
    startNext(next, reduced, prepared.resampledBytes);
    DibInfo header = entry.header;
    // The full image's block goes back to the read-ahead, which may read the
    // next photograph into it.
    DibBits* fullBlock = reduced && prefetch_ ? std::exchange(entry.pixels, nullptr) : nullptr;
    restore();
    if (prefetch_) {
        prefetch_->fullReleased(fullBlock, fullBytes);
    }
    bool drawn = true;
    if (prepared.resampled) {
        const int rw = prepared.resampledWidth, rh = prepared.resampledHeight;
        dibMake24Bit(header.header, rw, rh);
        const int left = static_cast<int>(prepared.left), top = static_cast<int>(prepared.top);
        if (prepared.stretched) {
            drawn = device_.stretchDib(left, top, static_cast<int>(prepared.width),
                                       static_cast<int>(prepared.height), header.header,
                                       prepared.resampled);
        } else {
            drawn = device_.setDib(left, top, header.header, prepared.resampled);
        }
        if (prefetch_) {
            const size_t bytes = prepared.resampledBytes;
            prepared.resampledBytes = 0;
            prefetch_->resampledReleased(std::exchange(prepared.resampled, nullptr), bytes);
        } else {
            prepared.releaseResampled();
        }
    }
    if (!drawn) {
        // The printer refused the picture: the page goes out without it, and
        // the result says so.
        failed_.push_back(entry.path);
    }
    ++imagesDone_;
    progress(imagesDone_ * 100 / imagesOnPage_);
    return drawn;
}

} // namespace plakora
