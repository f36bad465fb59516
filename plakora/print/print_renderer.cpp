#include "plakora/print/print_renderer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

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

bool fileExists(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0;
}

} // namespace

PrintRenderer::PrintRenderer(platform::PrintDevice& device, const PrinterMetrics& metrics,
                             PrintObserver* observer)
    : device_(device), metrics_(metrics), observer_(observer) {}

PrintRenderer::PrintRenderer(const PrinterSetup& setup, PrintObserver* observer)
    : PrintRenderer(*setup.device(), setup.metrics(), observer) {}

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

    bool lastPageEnded = false;
    for (int p = 0; p < job.pageCount(); ++p) {
        if (!device_.startPage()) {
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
    for (ImageEntry& entry : page.entries()) {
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
        printImage(job, entry, pageIndex);
        if (cancelled_) {
            break;
        }
        if (observer_) {
            observer_->dispatchMessages();
        }
    }
    progress(0);
    return !isCancelled();
}

bool PrintRenderer::printImage(PrintJob& /*job*/, ImageEntry& entry, int /*pageIndex*/) {
    auto imageFailed = [&](int stringId) {
        platform::showMessage(stringId, formatString(stringId, entry.path),
                              platform::MessageIcon::Error);
        failed_.push_back(entry.path);
        ++imagesDone_;
        progress(imagesDone_ * 100 / imagesOnPage_);
    };

    // A reduced working copy is set aside while the full image is printed.
    // The file is read before anything of the entry changes, so a file that
    // is gone or damaged leaves the entry exactly as it was.
    const bool reduced = !entry.pixels || entry.header.header.biWidth != entry.fullWidth ||
                         entry.header.header.biHeight != entry.fullHeight;
    ImageEntry kept;
    if (reduced) {
        DibInfo info{};
        DibBits* bits = nullptr;
        uint8_t allocatedHere = 0;
        int32_t loadedWidth = 0, loadedHeight = 0;
        PreviewImage out;
        out.header = &info;
        out.bits = &bits;
        out.allocatedHere = &allocatedHere;
        out.fullWidth = &loadedWidth;
        out.fullHeight = &loadedHeight;
        // The full image comes already in its stored rotation: a JPEG file is
        // decoded straight into the turned block, so no unturned copy is held
        // beside it. Its size is then the current orientation's.
        if (!LoadFullImageTurned(entry.path, entry.rotation & 3, out)) {
            imageFailed(fileExists(entry.path) ? kStrImageUnreadable : kStrFileMissing);
            return false;
        }
        entry.freePreview();
        kept = entry;
        entry.header = info;
        entry.pixels = bits;
        entry.pixelsOwned = allocatedHere;
        entry.fullWidth = loadedWidth;
        entry.fullHeight = loadedHeight;
        entry.pixelSize = pixelBytes(entry.header.header);
        entry.aspect = kept.aspect;
    }
    auto restore = [&] {
        if (reduced) {
            entry.freePixels();
            entry = kept;
        }
    };

    double left = entry.left, top = entry.top, width = entry.width, height = entry.height;
    if (metrics_.axisRatio != 0) {
        if (metrics_.stretchedAxis == Axis::Vertical) {
            top *= metrics_.axisRatio;
            height *= metrics_.axisRatio;
        } else {
            left *= metrics_.axisRatio;
            width *= metrics_.axisRatio;
        }
    }

    const int W = entry.header.header.biWidth;
    const int H = entry.header.header.biHeight;
    int rw = 0, rh = 0;
    bool stretched = false;
    ResampledSize(resizeBuffer_, W, H, width, height, rw, rh, &stretched);

    bool drawn = true;
    if (rw > 0 && rh > 0 && W > 0 && H > 0) {
        auto* resampled = static_cast<DibBits*>(std::malloc(dibImageBytes(rw, rh, 24)));
        if (!resampled) {
            restore();
            imageFailed(kStrImageNoMemory);
            return false;
        }
        {
            ActiveRenderer active(this);
            ResizeImage(entry.pixels, W, H, resampled, rh, rw, method_, resampleProgressThunk);
        }
        if (isCancelled()) {
            // Not drawn; the entry keeps the full image it holds now.
            std::free(resampled);
            if (reduced) {
                kept.freePixels();
            }
            return false;
        }
        DibInfo header = entry.header;
        dibMake24Bit(header.header, rw, rh);
        if (stretched) {
            drawn = device_.stretchDib(static_cast<int>(left), static_cast<int>(top),
                                       static_cast<int>(width), static_cast<int>(height),
                                       header.header, resampled);
        } else {
            drawn = device_.setDib(static_cast<int>(left), static_cast<int>(top), header.header,
                                   resampled);
        }
        std::free(resampled);
    }
    if (!drawn) {
        // The printer refused the picture: the page goes out without it, and
        // the result says so.
        failed_.push_back(entry.path);
    }
    ++imagesDone_;
    progress(imagesDone_ * 100 / imagesOnPage_);
    restore();
    return drawn;
}

} // namespace plakora
