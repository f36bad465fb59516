#include "plakora/print/image_prefetch.h"

#include "platform/large_pages.h"
#include "platform/usable_cpus.h"

#include <malloc.h>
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
        fullBytes = other.fullBytes;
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

namespace {

// A lent block for Tavix's direct read: given when it is large enough, freed
// first when not, so that the two never exist at once.
struct Lending {
    LentBlock lent;
    bool taken = false;
    size_t bytes = 0; // of the block the picture got
};

void* lendBlock(size_t bytes, void* context) {
    auto* lending = static_cast<Lending*>(context);
    lending->bytes = bytes;
    if (lending->lent.block && lending->lent.bytes >= bytes) {
        lending->taken = true;
        lending->bytes = lending->lent.bytes;
        return lending->lent.block;
    }
    std::free(std::exchange(lending->lent.block, nullptr));
    return nullptr;
}

} // namespace

bool loadImage(const PrepareRequest& request, const PrepareSettings& settings, PreparedImage& out,
               LentBlock lent) {
    Lending lending{lent};
    struct FreeUnused {
        Lending& l;
        ~FreeUnused() {
            if (!l.taken) {
                std::free(l.lent.block);
            }
        }
    } freeUnused{lending};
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
    // beside it. Its size is then the current orientation's. Such a file is
    // read without the image library, so two of them may be read at once;
    // any other goes through the library under its lock.
    DibHeader direct{};
    size_t blockBytes = 0;
    if (ReadImageTurnedDirectInto(request.path.c_str(), request.quarterTurns, lendBlock, &lending,
                                  &direct, &bits) &&
        bits) {
        info.header = direct;
        loadedWidth = direct.biWidth;
        loadedHeight = direct.biHeight;
        blockBytes = lending.bytes;
    } else if (!LoadFullImageTurned(request.path.c_str(), request.quarterTurns, image)) {
        out.outcome = fileExists(request.path.c_str()) ? PreparedImage::Outcome::Unreadable
                                                       : PreparedImage::Outcome::Missing;
        return false;
    }
    out.reloaded = true;
    out.full = info;
    out.fullBits = bits;
    out.fullOwned = allocatedHere;
    out.fullBytes = blockBytes ? blockBytes : dibImageBytes(loadedWidth, loadedHeight, 24);
    out.fullWidth = loadedWidth;
    out.fullHeight = loadedHeight;
    return true;
}

void resampleImage(const DibHeader& source, const DibBits* sourceBits,
                   const PrepareSettings& settings, ResizeProgress progress,
                   const std::function<bool(size_t, size_t, LentBlock&)>& room,
                   PreparedImage& out) {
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
    LentBlock lent;
    if (room && !room(bytes, dibImageBytes(W, H, 24), lent)) {
        std::free(lent.block);
        out.noMemory = true;
        return;
    }
    if (lent.block && lent.bytes < bytes) {
        std::free(std::exchange(lent.block, nullptr));
    }
    auto* resampled =
        lent.block ? lent.block : static_cast<DibBits*>(platform::allocateLargeBlock(bytes));
    if (!resampled) {
        out.noMemory = true;
        return;
    }
    out.resampled = resampled;
    out.resampledBytes = lent.block ? lent.bytes : bytes;
    ResizeImage(sourceBits, W, H, resampled, rh, rw, settings.method, progress);
}

struct ImagePrefetch::Job {
    PrepareRequest request;
    bool picked = false;    // a worker took it
    bool started = false;   // it may hold a full image from now on
    bool allocated = false; // its resampled pixels were allocated, or never will be
    bool loaded = false;
    bool done = false;
    bool stop = false;
    bool fullCounted = false;      // a full image of it exists and is not the printing thread's
    bool resampledCounted = false; // idem for its resampled pixels
    std::deque<int> percents;
    int lastPercent = -1; // the last one queued
    PreparedImage result;
};

namespace {

// From this size on, blocks are mapped by themselves (see ImagePrefetch).
constexpr int kMappedBlockBytes = 8 << 20;

// The job whose image Rastello is resampling on this thread.
thread_local ImagePrefetch* tPrefetchOwner = nullptr;
thread_local void* tPrefetchJob = nullptr;

} // namespace

void mapLargeBlocksApart() {
    // Photographs and their working buffers are tens of megabytes each and
    // are allocated on one thread and freed on another. The heap would keep
    // each freed one with the thread that allocated it, a photograph's worth
    // for every worker; blocks of that size go back to the system instead.
    // On one thread too: left to itself, the heap raises its threshold to
    // the size of the first such block freed and keeps the later ones, which
    // then pile up behind smaller blocks it cannot give back.
    static std::once_flag mapped;
    std::call_once(mapped, [] { mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes); });
}

ImagePrefetch::ImagePrefetch(const PrepareSettings& settings, int workers) : settings_(settings) {
    mapLargeBlocksApart();
    const int count = std::clamp(workers, 1, 2);
    try {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this] { run(); });
        }
    } catch (...) {
        if (threads_.empty()) {
            throw; // no thread at all: the caller prints on its own
        }
    }
}

ImagePrefetch::~ImagePrefetch() {
    drop();
    {
        std::lock_guard<std::mutex> hold(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
    std::free(spareFull_.block);
    std::free(spareResampled_.block);
}

int ImagePrefetch::fullImages() const {
    int n = (mainFull_ ? 1 : 0) + (spareFull_.block ? 1 : 0);
    for (const auto& job : jobs_) {
        n += job->fullCounted ? 1 : 0;
    }
    return n;
}

int ImagePrefetch::resampledImages() const {
    int n = (mainResampled_ ? 1 : 0) + (spareResampled_.block ? 1 : 0);
    for (const auto& job : jobs_) {
        n += job->resampledCounted ? 1 : 0;
    }
    return n;
}

bool ImagePrefetch::earlierStarted(const Job& job) const {
    for (const auto& other : jobs_) {
        if (other.get() == &job) {
            return true;
        }
        if (!other->started) {
            return false;
        }
    }
    return true;
}

bool ImagePrefetch::earlierAllocated(const Job& job) const {
    for (const auto& other : jobs_) {
        if (other.get() == &job) {
            return true;
        }
        if (!other->allocated) {
            return false;
        }
    }
    return true;
}

bool ImagePrefetch::mayStart(const Job& job) const {
    if (!earlierStarted(job)) {
        return false;
    }
    if (!job.request.reload) {
        return true; // nothing is read
    }
    // Started, the image takes the spare block, if there is one, or adds one.
    const int full = fullImages() + (spareFull_.block ? 0 : 1);
    return full <= 2 && full + resampledImages() <= 3;
}

bool ImagePrefetch::mayAllocate(const Job& job, size_t resampledBytes, size_t sourceBytes) const {
    if (!earlierAllocated(job)) {
        return false;
    }
    // A spare block becomes this image's (or is freed first).
    const int resampled = resampledImages() - (spareResampled_.block ? 1 : 0);
    if (resampled == 0) {
        return true;
    }
    // Beside other resampled pixels only in the place of a full image: the
    // one other full image there may be is this one's own source.
    const int others = fullImages() - (job.fullCounted || job.request.reload ? 1 : 0);
    return resampled == 1 && others <= 0 && resampledBytes <= sourceBytes;
}

void ImagePrefetch::start(const PrepareRequest& request) {
    auto job = std::make_unique<Job>();
    job->request = request;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        jobs_.push_back(std::move(job));
        queued_ = jobs_.size();
    }
    changed_.notify_all();
}

const ImageEntry* ImagePrefetch::pending() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return jobs_.empty() ? nullptr : jobs_.front()->request.entry;
}

void ImagePrefetch::holding(bool full, size_t resampledBytes) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        mainFull_ = full;
        mainResampled_ = resampledBytes > 0;
    }
    changed_.notify_all();
}

void ImagePrefetch::fullReleased(DibBits* block, size_t bytes) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        mainFull_ = false;
        // Kept only for an image that is still to read its file.
        const bool wanted = std::any_of(jobs_.begin(), jobs_.end(), [](const auto& job) {
            return !job->started && !job->stop && job->request.reload;
        });
        if (block && wanted && !spareFull_.block) {
            spareFull_ = {std::exchange(block, nullptr), bytes};
        }
    }
    std::free(block);
    changed_.notify_all();
}

void ImagePrefetch::resampledReleased(DibBits* block, size_t bytes) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        mainResampled_ = false;
        const bool wanted = std::any_of(jobs_.begin(), jobs_.end(), [](const auto& job) {
            return !job->allocated && !job->stop;
        });
        if (block && wanted && !spareResampled_.block) {
            spareResampled_ = {std::exchange(block, nullptr), bytes};
        }
    }
    std::free(block);
    changed_.notify_all();
}

PreparedImage& ImagePrefetch::waitLoaded() {
    std::unique_lock<std::mutex> hold(mutex_);
    Job& job = *jobs_.front();
    changed_.wait(hold, [&] { return job.loaded || job.done; });
    if (job.fullCounted) {
        // The caller takes the full image over; the worker only reads it.
        job.fullCounted = false;
        mainFull_ = true;
    }
    return job.result;
}

bool ImagePrefetch::nextPercent(int& percent) {
    std::unique_lock<std::mutex> hold(mutex_);
    Job& job = *jobs_.front();
    changed_.wait(hold, [&] { return !job.percents.empty() || job.done; });
    if (job.percents.empty()) {
        return false;
    }
    percent = job.percents.front();
    job.percents.pop_front();
    return true;
}

PreparedImage ImagePrefetch::take() {
    std::unique_lock<std::mutex> hold(mutex_);
    Job& job = *jobs_.front();
    changed_.wait(hold, [&] { return job.done; });
    if (job.fullCounted) {
        mainFull_ = true;
    }
    if (job.resampledCounted) {
        mainResampled_ = true;
    }
    PreparedImage result = std::move(job.result);
    jobs_.pop_front();
    queued_ = jobs_.size();
    hold.unlock();
    changed_.notify_all();
    return result;
}

void ImagePrefetch::drop() {
    std::deque<std::unique_ptr<Job>> dropped;
    {
        std::unique_lock<std::mutex> hold(mutex_);
        if (jobs_.empty()) {
            return;
        }
        for (auto& job : jobs_) {
            job->stop = true;
        }
        changed_.notify_all();
        changed_.wait(hold, [&] {
            for (const auto& job : jobs_) {
                if (job->picked && !job->done) {
                    return false;
                }
            }
            return true;
        });
        dropped.swap(jobs_);
        queued_ = 0;
    }
    changed_.notify_all();
    for (auto& job : dropped) {
        job->result.release();
    }
}

bool ImagePrefetch::reportThunk(int32_t percent) {
    return tPrefetchOwner ? tPrefetchOwner->report(*static_cast<Job*>(tPrefetchJob), percent)
                          : false;
}

bool ImagePrefetch::report(Job& job, int percent) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (job.stop) {
            return true;
        }
        job.percents.push_back(percent);
        changed = percent != job.lastPercent;
        job.lastPercent = percent;
    }
    // The resampler reports every column or row, most of them with the
    // percentage before; waking the printing thread for each of those cost
    // more than the resample. A repeated one waits in the queue for the next
    // new percentage or the end of the resample, which wake it.
    if (changed) {
        changed_.notify_all();
    }
    return false;
}

void ImagePrefetch::run() {
    tPrefetchOwner = this;
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        Job* job = nullptr;
        changed_.wait(hold, [&] {
            if (quit_) {
                return true;
            }
            for (auto& j : jobs_) {
                if (!j->picked) {
                    job = j.get();
                    return true;
                }
            }
            return false;
        });
        if (quit_) {
            return;
        }
        job->picked = true;
        changed_.wait(hold, [&] { return job->stop || mayStart(*job); });
        job->started = true;
        if (job->stop) {
            job->allocated = true;
            job->done = true;
            changed_.notify_all();
            continue;
        }
        job->fullCounted = job->request.reload;
        LentBlock lentFull;
        if (job->request.reload) {
            lentFull = std::exchange(spareFull_, {});
        }
        const PrepareRequest request = job->request;
        hold.unlock();
        changed_.notify_all();

        // The result is only the worker's until it says loaded; from then on
        // the printing thread may take its full image, so the worker keeps
        // what it resamples from in locals.
        PreparedImage loading;
        const bool read = loadImage(request, settings_, loading, lentFull);
        DibHeader source = request.header;
        const DibBits* sourceBits = request.pixels;
        if (loading.reloaded) {
            source = loading.full.header;
            sourceBits = loading.fullBits;
        }
        const double width = loading.width, height = loading.height;

        hold.lock();
        job->fullCounted = job->fullCounted && loading.reloaded;
        job->result = std::move(loading);
        job->loaded = true;
        if (!read) {
            job->allocated = true;
        }
        hold.unlock();
        changed_.notify_all();

        PreparedImage resampled;
        resampled.width = width;
        resampled.height = height;
        if (read) {
            tPrefetchJob = job;
            resampleImage(
                source, sourceBits, settings_, reportThunk,
                [&](size_t bytes, size_t sourceBytes, LentBlock& lent) {
                    std::unique_lock<std::mutex> room(mutex_);
                    changed_.wait(
                        room, [&] { return job->stop || mayAllocate(*job, bytes, sourceBytes); });
                    const bool go = !job->stop;
                    if (go) {
                        lent = std::exchange(spareResampled_, {});
                    }
                    job->allocated = true;
                    job->resampledCounted = go;
                    room.unlock();
                    changed_.notify_all();
                    return go;
                },
                resampled);
            tPrefetchJob = nullptr;
        }
        hold.lock();
        job->result.resampledWidth = resampled.resampledWidth;
        job->result.resampledHeight = resampled.resampledHeight;
        job->result.stretched = resampled.stretched;
        job->result.resampled = std::exchange(resampled.resampled, nullptr);
        job->result.resampledBytes = std::exchange(resampled.resampledBytes, 0);
        job->result.noMemory = resampled.noMemory;
        job->resampledCounted = job->result.resampled != nullptr;
        job->allocated = true;
        job->done = true;
        changed_.notify_all();
    }
}

int usablePrintThreads() { return platform::usableCpus(); }

} // namespace plakora
