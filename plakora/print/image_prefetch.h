// Getting one image of a print ready to draw: its full image read from the
// file already turned to its stored rotation (when the entry only holds a
// reduced copy), its printed rectangle in device dots and its pixels resampled
// by Rastello to the size the resize buffer allows. ImagePrefetch does this on
// a worker thread for the next image while the current one is drawn; the
// renderer hands every result back on its own thread in print order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "plakora/print/image_entry.h"
#include "plakora/print/printer_metrics.h"
#include "rastello/rastello.h"

namespace plakora {

// What preparing an image needs of its entry, copied on the printing thread
// so that the worker never reads the entry itself.
struct PrepareRequest {
    const ImageEntry* entry = nullptr; // identifies the entry; never read by the worker
    std::string path;
    int quarterTurns = 0;
    // Whether the entry's working pixels are a reduced copy, so the full
    // image has to be read from the file.
    bool reload = true;
    DibHeader header{};              // of the entry's pixels when they are the full image
    const DibBits* pixels = nullptr; // idem
    double left = 0, top = 0, width = 0, height = 0; // laid out, in dots of the metrics' dpi

    static PrepareRequest of(const ImageEntry& entry);
};

struct PreparedImage {
    // Of reading the file; set by the time the image is loaded.
    enum class Outcome {
        Ready,      // read (or not needed)
        Missing,    // the file is gone
        Unreadable, // the file is there but damaged or not an image
    };
    Outcome outcome = Outcome::Ready;

    // The full image read from the file (reload only); owned here until
    // handed to the entry.
    bool reloaded = false;
    DibInfo full{};
    DibBits* fullBits = nullptr;
    uint8_t fullOwned = 0; // 1: freed with free, 0: Tavix's
    int32_t fullWidth = 0, fullHeight = 0;

    // The target rectangle in device dots.
    double left = 0, top = 0, width = 0, height = 0;
    // The resampled pixels (malloc); none when there was nothing to resample.
    int resampledWidth = 0, resampledHeight = 0;
    bool stretched = false;
    DibBits* resampled = nullptr;
    size_t resampledBytes = 0;
    bool noMemory = false; // no memory for the resampled pixels

    PreparedImage() = default;
    PreparedImage(const PreparedImage&) = delete;
    PreparedImage& operator=(const PreparedImage&) = delete;
    PreparedImage(PreparedImage&& other) noexcept { *this = std::move(other); }
    PreparedImage& operator=(PreparedImage&& other) noexcept;
    ~PreparedImage() { release(); }

    // Frees what is still held here.
    void release();
    void releaseFull();
    void releaseResampled();
};

struct PrepareSettings {
    PrinterMetrics metrics;
    uint64_t resizeBuffer = 0;
    int method = kResizeLinear;
};

// Reads the full image when the request needs it and sets the target; false
// when the file could not be read (the outcome says why).
bool loadImage(const PrepareRequest& request, const PrepareSettings& settings, PreparedImage& out);
// Resamples the source (the full image read, or the entry's own) into the
// result's resampled pixels; touches only those fields and noMemory.
// `progress` is Rastello's callback; `room(resampledBytes, sourceBytes)` is
// asked before the pixels are allocated and may wait until there is room for
// them (false: give up; the result is then not used).
void resampleImage(const DibHeader& source, const DibBits* sourceBits,
                   const PrepareSettings& settings, ResizeProgress progress,
                   const std::function<bool(size_t, size_t)>& room, PreparedImage& out);

// One worker thread preparing one image at a time ahead of the printing
// thread. Every call is made on the printing thread.
class ImagePrefetch {
public:
    explicit ImagePrefetch(const PrepareSettings& settings);
    ~ImagePrefetch(); // drops what is pending and ends the thread
    ImagePrefetch(const ImagePrefetch&) = delete;
    ImagePrefetch& operator=(const ImagePrefetch&) = delete;

    // Starts preparing the request (a pending one is dropped first).
    // `fullHeld` and `resampledHeld` are what the printing thread still holds
    // of the image before it: the resampled pixels of the next one are only
    // allocated once the full image before is freed, and beside the
    // resampled pixels before only when they are no larger than their own
    // source, so at most two decoded photographs and about one resize
    // buffer exist at once.
    void start(const PrepareRequest& request, bool fullHeld, size_t resampledHeld);
    // The entry being prepared, or none.
    const ImageEntry* pending() const { return pending_; }

    // Waits until the file was read (or failed); the outcome, the full image
    // and the target of the result are then set. Returns the result, whose
    // full image the caller may take over.
    PreparedImage& waitLoaded();
    // The resampler's progress of the pending image, one report at a time as
    // it comes; false once the resample ended and every report was given.
    bool nextPercent(int& percent);
    // Waits until the pending image is ready and returns it.
    PreparedImage take();
    // Asks the worker to stop the pending image, waits for it and frees it.
    void drop();

    // What the printing thread released of the image before the pending one.
    void fullReleased();
    void resampledReleased();

private:
    void run();
    bool report(int percent);
    bool waitForRoom(size_t resampledBytes, size_t sourceBytes);
    static bool reportThunk(int32_t percent);

    PrepareSettings settings_;
    const ImageEntry* pending_ = nullptr;

    std::mutex mutex_;
    std::condition_variable changed_;
    PrepareRequest request_;
    bool requested_ = false; // a request waits for the worker
    bool loaded_ = false;
    bool done_ = true;
    bool stop_ = false;
    bool quit_ = false;
    bool fullHeld_ = false;
    size_t resampledHeld_ = 0;
    std::deque<int> percents_;
    PreparedImage result_;
    std::thread thread_;
};

// The threads printing may use: the processors this process may run on.
int usablePrintThreads();

} // namespace plakora
