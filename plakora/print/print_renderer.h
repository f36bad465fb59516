// Prints a job on a printer: one document, a printer page per job page, each
// image reloaded at full size, turned to its stored rotation, resampled by
// Rastello within the resize buffer and drawn at its place. Progress, the
// labels of the progress window and the cancel request go through an
// observer, so a window, the batch command or a test can follow it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plakora/print/print_job.h"
#include "plakora/print/printer_metrics.h"
#include "platform/print_device.h"

namespace plakora {

class PrinterSetup;
class ImagePrefetch;
struct PreparedImage;

// Labels of the progress window.
constexpr int kLabelLoading = 1043; // "Loading images...", hidden while printing
constexpr int kLabelFile = 1044;    // the method and the file being printed
constexpr int kLabelPage = 1047;    // "page %d of %d"

class PrintObserver {
public:
    virtual ~PrintObserver() = default;
    virtual void labelChanged(int /*labelId*/, const std::string& /*text*/) {}
    virtual void labelHidden(int /*labelId*/) {}
    // 0 to 100 for the page being printed.
    virtual void progressChanged(int /*percent*/) {}
    // Read between images and from the resampler's progress: once true, the
    // print stops and the document is aborted.
    virtual bool cancelled() { return false; }
    // Work the caller does while printing waits: a window handles its
    // events, the batch command draws its progress bar.
    virtual void dispatchMessages() {}
};

struct PrintOptions {
    int quality = 80;          // 1 to 100: percent of the memory budget for one resampled image
    int resizeMethod = 1;      // 0 nearest, 1 linear, 2 prediction
    uint64_t memoryBudget = 0; // PrinterSetup::MemoryBudget of the job
    // 1: every image is read, resampled and drawn in turn on the calling
    // thread. Otherwise (0: as many as the process may run on) the next
    // two images are read and resampled on worker threads, one each, while
    // the current one is drawn; the pages, the progress and the outcome are
    // the same.
    int threads = 0;
};

struct PrintResult {
    bool printed = false;   // the document was printed to its end (the last page ended)
    bool cancelled = false; // the user stopped it; the document was aborted
    // Images that could not be printed (file gone or damaged, no memory);
    // the rest of their pages was printed.
    std::vector<std::string> failedImages;
    // Printed to the end and every image drawn.
    bool ok() const { return printed && failedImages.empty(); }
};

class PrintRenderer {
public:
    PrintRenderer(platform::PrintDevice& device, const PrinterMetrics& metrics,
                  PrintObserver* observer = nullptr);
    ~PrintRenderer();
    // With the set-up's device and metrics (it must have a device).
    explicit PrintRenderer(const PrinterSetup& setup, PrintObserver* observer = nullptr);

    // Prints the whole job as one document. Every failure is shown through
    // platform::showMessage with its string-table text.
    PrintResult printJob(PrintJob& job, const PrintOptions& options);
    // The same with the set-up's budget of the job.
    PrintResult printJob(PrintJob& job, int quality, int resizeMethod, const PrinterSetup& setup);

    // Prints one page of the job on the started printer page; false when the
    // user cancelled. The resize buffer is the one printJob set (or
    // setResizeBuffer's).
    bool printPage(PrintJob& job, int page);

    // Rastello's progress of the running image; true asks it to stop.
    bool ResampleProgress(int percent);

    void setResizeBuffer(uint64_t bytes) { resizeBuffer_ = bytes; }
    uint64_t resizeBuffer() const { return resizeBuffer_; }
    void setResizeMethod(int method) { method_ = method; }
    // As PrintOptions::threads, for printPage on its own.
    void setThreads(int threads) { threads_ = threads; }

    // The resampled size of an image of W x H pixels for a target of
    // targetWidth x targetHeight dots; sets *stretched when the buffer is too
    // small for the target and the printer has to stretch the result.
    static void ResampledSize(uint64_t resizeBuffer, int W, int H, double targetWidth,
                              double targetHeight, int& width, int& height, bool* stretched);

private:
    bool isCancelled();
    void progress(int percent);
    // Prints the image at `position` of the print order; the images after it
    // may be read and resampled while it is drawn.
    bool printImage(ImageEntry& entry, size_t position);
    // Tells the worker what this thread holds of the image at `position` and
    // queues the images after it that are not queued yet.
    void startNext(size_t position, bool fullHeld, size_t resampledHeld);
    // The images printJob or printPage prints, in print order.
    void setOrder(PrintJob& job, int onlyPage);
    bool pipelined() const;
    // The worker that reads ahead, or none when printing on one thread.
    std::unique_ptr<ImagePrefetch> makePrefetch() const;
    // Shows the message of a failed document or page call with the device's reason.
    void deviceFailed(int stringId);

    platform::PrintDevice& device_;
    PrinterMetrics metrics_;
    PrintObserver* observer_;
    uint64_t resizeBuffer_ = 0;
    int method_ = 1;
    int threads_ = 0;
    bool printingJob_ = false;                // printPage runs within printJob
    std::unique_ptr<ImagePrefetch> prefetch_; // while a pipelined print runs
    std::vector<const ImageEntry*> order_;    // what is printed, in order
    std::vector<size_t> pageStart_;           // position in order_ of each page's first image
    size_t queuedUpTo_ = 0;                   // positions below this were queued or printed
    int imagesDone_ = 0;
    int imagesOnPage_ = 1;
    bool cancelled_ = false;
    std::vector<std::string> failed_;
    std::string lineTitle_;
};

} // namespace plakora
