// Getting one image of a print ready to draw: its full image read from the
// file already turned to its stored rotation (when the entry only holds a
// reduced copy), its printed rectangle in device dots and its pixels resampled
// by Rastello to the size the resize buffer allows. ImagePrefetch does this on
// worker threads for the next images while the current one is drawn; the
// renderer hands every result back on its own thread in print order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    size_t fullBytes = 0;  // of the block, which may be larger than the image
    int32_t fullWidth = 0, fullHeight = 0;

    // The target rectangle in device dots.
    double left = 0, top = 0, width = 0, height = 0;
    // The resampled pixels (malloc); none when there was nothing to resample.
    int resampledWidth = 0, resampledHeight = 0;
    bool stretched = false;
    DibBits* resampled = nullptr;
    size_t resampledBytes = 0; // of the block, which may be larger than the pixels
    bool noMemory = false;     // no memory for the resampled pixels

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

// A block given back to be used again for a picture of the same kind (see
// ImagePrefetch): it is freed with std::free when not used.
struct LentBlock {
    DibBits* block = nullptr;
    size_t bytes = 0;
};

// Reads the full image when the request needs it and sets the target; false
// when the file could not be read (the outcome says why). A JPEG file read
// without the image library is decoded into `lent` when that is large
// enough; the block is the result's then, or freed.
bool loadImage(const PrepareRequest& request, const PrepareSettings& settings, PreparedImage& out,
               LentBlock lent = {});
// Resamples the source (the full image read, or the entry's own) into the
// result's resampled pixels; touches only those fields and noMemory.
// `progress` is Rastello's callback; `room(resampledBytes, sourceBytes, lent)`
// is asked before the pixels are allocated and may wait until there is room
// for them (false: give up; the result is then not used); it may lend a block
// of at least resampledBytes for them.
void resampleImage(const DibHeader& source, const DibBits* sourceBits,
                   const PrepareSettings& settings, ResizeProgress progress,
                   const std::function<bool(size_t, size_t, LentBlock&)>& room, PreparedImage& out);

// Worker threads preparing the next images ahead of the printing thread, in
// print order: one, or two at once, each reading and resampling an image of
// its own. Every call is made on the printing thread; the results are taken in
// the order the requests were given.
//
// Memory is bounded by counting what exists of the pictures: a full image
// from the moment its reading starts until it is released, resampled pixels
// from their allocation. At most two full images exist at once; resampled
// pixels are allocated only when no other resampled pixels exist, or when the
// only other full image is their own source and they are no larger than it;
// and an image is only started while fewer than three pictures exist in all.
// So at most two decoded photographs and about one resize buffer exist at
// once. Images are started and given their pixels in print order, so the
// image the printing thread waits for is never held back by a later one.
//
// The blocks of a full image and of resampled pixels that the printing
// thread is done with come back here while an image still to be started (or
// given its pixels) may take them: a block used again is not faulted in and
// cleared by the system once more. Such a block counts as a picture of its
// kind until it is taken, and the image that takes it adds none.
class ImagePrefetch {
public:
    // workers: how many images are prepared at once (1 or 2).
    ImagePrefetch(const PrepareSettings& settings, int workers = 1);
    ~ImagePrefetch(); // drops what is pending and ends the threads
    ImagePrefetch(const ImagePrefetch&) = delete;
    ImagePrefetch& operator=(const ImagePrefetch&) = delete;

    // Queues the request after those pending.
    void start(const PrepareRequest& request);
    // The entry whose result is taken next, or none.
    const ImageEntry* pending() const;
    // How many requests are queued and not yet taken.
    size_t queued() const { return queued_; }
    int workers() const { return static_cast<int>(threads_.size()); }

    // What the printing thread holds of the image it prints now, whether it
    // came from here or was read by itself: the full image read from the file,
    // and resampled pixels of that many bytes.
    void holding(bool full, size_t resampledBytes);
    // What the printing thread released of it: the block (std::free) of so
    // many bytes, kept to be used again or freed here; null when it freed
    // its block itself.
    void fullReleased(DibBits* block = nullptr, size_t bytes = 0);
    void resampledReleased(DibBits* block = nullptr, size_t bytes = 0);

    // Waits until the file of the pending image was read (or failed); the
    // outcome, the full image and the target of the result are then set.
    // Returns the result, whose full image the caller takes over.
    PreparedImage& waitLoaded();
    // The resampler's progress of the pending image, one report at a time as
    // it comes; false once the resample ended and every report was given.
    bool nextPercent(int& percent);
    // Waits until the pending image is ready and takes it; its resampled
    // pixels are then the printing thread's.
    PreparedImage take();
    // Asks the workers to stop every queued image, waits for them and frees
    // what they made.
    void drop();

private:
    struct Job;
    void run();
    bool report(Job& job, int percent);
    // Counted under the lock.
    int fullImages() const;
    int resampledImages() const;
    bool earlierStarted(const Job& job) const;
    bool earlierAllocated(const Job& job) const;
    bool mayStart(const Job& job) const;
    bool mayAllocate(const Job& job, size_t resampledBytes, size_t sourceBytes) const;
    static bool reportThunk(int32_t percent);

    PrepareSettings settings_;
    size_t queued_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Job>> jobs_; // in print order; the front is pending
    bool quit_ = false;
    bool mainFull_ = false; // what the printing thread holds (see holding)
    bool mainResampled_ = false;
    LentBlock spareFull_; // blocks given back, not yet taken (see fullReleased)
    LentBlock spareResampled_;
    std::vector<std::thread> threads_;
};

// Has blocks of several megabytes mapped by themselves, so that each goes back
// to the system as soon as it is freed. Called before printing; lasts for the
// process.
void mapLargeBlocksApart();

// The threads printing may use: the processors this process may run on.
int usablePrintThreads();

} // namespace plakora
