#include "plakora/print/image_prefetch.h"

#include "platform/usable_cpus.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "plakora/print/print_renderer.h"
#include "plakora/selection/image_loader.h"
#include "tavix/tavix.h"

namespace plakora {

namespace {

bool fileExists(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0;
}

// The worker whose image Rastello is resampling on this thread.
thread_local ImagePrefetch* tPrefetch = nullptr;

} // namespace

PrepareRequest PrepareRequest::of(const ImageEntry& entry) {
    PrepareRequest r;
    r.entry = &entry;
    r.path = entry.path;
    r.quarterTurns = entry.rotation & 3;
    r.reload = !entry.pixels || entry.header.header.biWidth != entry.fullWidth ||
               entry.header.header.biHeight != entry.fullHeight;
    r.header = entry.header.header;
    r.pixels = entry.pixels;
    r.left = entry.left;
    r.top = entry.top;
    r.width = entry.width;
    r.height = entry.height;
    return r;
}

PreparedImage& PreparedImage::operator=(PreparedImage&& other) noexcept {
    if (this != &other) {
        release();
        outcome = other.outcome;
        reloaded = other.reloaded;
        full = other.full;
        fullBits = std::exchange(other.fullBits, nullptr);
        fullOwned = other.fullOwned;
        fullWidth = other.fullWidth;
        fullHeight = other.fullHeight;
        left = other.left;
        top = other.top;
        width = other.width;
        height = other.height;
        resampledWidth = other.resampledWidth;
        resampledHeight = other.resampledHeight;
        stretched = other.stretched;
        resampled = std::exchange(other.resampled, nullptr);
        resampledBytes = std::exchange(other.resampledBytes, 0);
        noMemory = other.noMemory;
    }
    return *this;
}

void PreparedImage::releaseFull() {
    if (fullBits) {
        if (fullOwned) {
            std::free(fullBits);
        } else {
            FreeImageBits(fullBits);
        }
    }
    fullBits = nullptr;
}

void PreparedImage::releaseResampled() {
    std::free(resampled);
    resampled = nullptr;
    resampledBytes = 0;
}

void PreparedImage::release() {
    releaseFull();
    releaseResampled();
}

bool loadImage(const PrepareRequest& request, const PrepareSettings& settings, PreparedImage& out) {
    out.left = request.left;
    out.top = request.top;
    out.width = request.width;
    out.height = request.height;
    const PrinterMetrics& m = settings.metrics;
    if (m.axisRatio != 0) {
        if (m.stretchedAxis == Axis::Vertical) {
            out.top *= m.axisRatio;
            out.height *= m.axisRatio;
        } else {
            out.left *= m.axisRatio;
            out.width *= m.axisRatio;
        }
    }
    if (!request.reload) {
        return true;
    }
    DibInfo info{};
    DibBits* bits = nullptr;
    uint8_t allocatedHere = 0;
    int32_t loadedWidth = 0, loadedHeight = 0;
    PreviewImage image;
    image.header = &info;
    image.bits = &bits;
    image.allocatedHere = &allocatedHere;
    image.fullWidth = &loadedWidth;
    image.fullHeight = &loadedHeight;
    // The full image comes already in its stored rotation: a JPEG file is
    // decoded straight into the turned block, so no unturned copy is held
    // beside it. Its size is then the current orientation's.
    if (!LoadFullImageTurned(request.path.c_str(), request.quarterTurns, image)) {
        out.outcome = fileExists(request.path.c_str()) ? PreparedImage::Outcome::Unreadable
                                                       : PreparedImage::Outcome::Missing;
        return false;
    }
    out.reloaded = true;
    out.full = info;
    out.fullBits = bits;
    out.fullOwned = allocatedHere;
    out.fullWidth = loadedWidth;
    out.fullHeight = loadedHeight;
    return true;
}

void resampleImage(const DibHeader& source, const DibBits* sourceBits,
                   const PrepareSettings& settings, ResizeProgress progress,
                   const std::function<bool(size_t, size_t)>& room, PreparedImage& out) {
    const int W = source.biWidth;
    const int H = source.biHeight;
    int rw = 0, rh = 0;
    bool stretched = false;
    PrintRenderer::ResampledSize(settings.resizeBuffer, W, H, out.width, out.height, rw, rh,
                                 &stretched);
    out.resampledWidth = rw;
    out.resampledHeight = rh;
    out.stretched = stretched;
    if (rw <= 0 || rh <= 0 || W <= 0 || H <= 0 || !sourceBits) {
        return; // nothing to draw
    }
    const size_t bytes = dibImageBytes(rw, rh, 24);
    if (room && !room(bytes, dibImageBytes(W, H, 24))) {
        out.noMemory = true;
        return;
    }
    auto* resampled = static_cast<DibBits*>(std::malloc(bytes));
    if (!resampled) {
        out.noMemory = true;
        return;
    }
    out.resampled = resampled;
    out.resampledBytes = bytes;
    ResizeImage(sourceBits, W, H, resampled, rh, rw, settings.method, progress);
}

ImagePrefetch::ImagePrefetch(const PrepareSettings& settings) : settings_(settings) {
    thread_ = std::thread([this] { run(); });
}

ImagePrefetch::~ImagePrefetch() {
    drop();
    {
        std::lock_guard<std::mutex> hold(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ImagePrefetch::start(const PrepareRequest& request, bool fullHeld, size_t resampledHeld) {
    drop();
    {
        std::lock_guard<std::mutex> hold(mutex_);
        request_ = request;
        requested_ = true;
        loaded_ = false;
        done_ = false;
        stop_ = false;
        fullHeld_ = fullHeld;
        resampledHeld_ = resampledHeld;
        percents_.clear();
        result_ = PreparedImage();
    }
    pending_ = request.entry;
    changed_.notify_all();
}

PreparedImage& ImagePrefetch::waitLoaded() {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [&] { return loaded_ || done_; });
    return result_;
}

bool ImagePrefetch::nextPercent(int& percent) {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [&] { return !percents_.empty() || done_; });
    if (percents_.empty()) {
        return false;
    }
    percent = percents_.front();
    percents_.pop_front();
    return true;
}

PreparedImage ImagePrefetch::take() {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [&] { return done_; });
    pending_ = nullptr;
    percents_.clear();
    return std::move(result_);
}

void ImagePrefetch::drop() {
    if (!pending_) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    PreparedImage dropped = take();
    dropped.release();
}

void ImagePrefetch::fullReleased() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        fullHeld_ = false;
    }
    changed_.notify_all();
}

void ImagePrefetch::resampledReleased() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        resampledHeld_ = 0;
    }
    changed_.notify_all();
}

bool ImagePrefetch::reportThunk(int32_t percent) {
    return tPrefetch ? tPrefetch->report(percent) : false;
}

bool ImagePrefetch::report(int percent) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (stop_) {
            return true;
        }
        percents_.push_back(percent);
    }
    changed_.notify_all();
    return false;
}

bool ImagePrefetch::waitForRoom(size_t resampledBytes, size_t sourceBytes) {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [&] {
        return stop_ || (!fullHeld_ && (resampledHeld_ == 0 || resampledBytes <= sourceBytes));
    });
    return !stop_;
}

void ImagePrefetch::run() {
    tPrefetch = this;
    for (;;) {
        PrepareRequest request;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            changed_.wait(hold, [&] { return requested_ || quit_; });
            if (quit_) {
                return;
            }
            requested_ = false;
            request = request_;
            if (stop_) {
                done_ = true;
                changed_.notify_all();
                continue;
            }
        }
        // The result is only the worker's until it says loaded; from then on
        // the printing thread may take its full image, so the worker keeps
        // what it resamples from in locals.
        PreparedImage loading;
        const bool read = loadImage(request, settings_, loading);
        DibHeader source = request.header;
        const DibBits* sourceBits = request.pixels;
        if (loading.reloaded) {
            source = loading.full.header;
            sourceBits = loading.fullBits;
        }
        const double width = loading.width, height = loading.height;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            result_ = std::move(loading);
            loaded_ = true;
        }
        changed_.notify_all();

        PreparedImage resampled;
        resampled.width = width;
        resampled.height = height;
        if (read) {
            resampleImage(
                source, sourceBits, settings_, reportThunk,
                [this](size_t bytes, size_t sourceBytes) {
                    return waitForRoom(bytes, sourceBytes);
                },
                resampled);
        }
        {
            std::lock_guard<std::mutex> hold(mutex_);
            result_.resampledWidth = resampled.resampledWidth;
            result_.resampledHeight = resampled.resampledHeight;
            result_.stretched = resampled.stretched;
            result_.resampled = std::exchange(resampled.resampled, nullptr);
            result_.resampledBytes = std::exchange(resampled.resampledBytes, 0);
            result_.noMemory = resampled.noMemory;
            done_ = true;
        }
        changed_.notify_all();
    }
}

int usablePrintThreads() { return platform::usableCpus(); }

} // namespace plakora
