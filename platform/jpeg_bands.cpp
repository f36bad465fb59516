/*
 * Cuts a 24-bit bitmap into horizontal bands and has libjpeg compress each into a malloc'ed block.
 * encode publishes a job under one mutex, wakes the helper threads and then takes bands itself; a
 * thread claims the next index under the lock, compresses with the lock released and counts the
 * band as done. The job points at encode's arguments and at a local vector, so encode waits for
 * the last band and clears those pointers before it returns. A libjpeg error leaves compressBand
 * by longjmp and comes back as false.
 */
#include "platform/jpeg_bands.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace platform {

namespace {

// pub must stay the first member: libjpeg knows only the jpeg_error_mgr pointer, and errorExit
// casts it back to the whole struct to reach jump.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces libjpeg's default, which ends the process. The library counts on this function not
// returning.
[[noreturn]] void errorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Left empty because libjpeg's default prints its messages to standard error.
void outputMessage(j_common_ptr) {}

// The compressed bytes in one growing block of our own, so that a failure
// half-way frees exactly what was allocated.
struct Destination {
    // First for the same reason as in ErrorManager: cinfo->dest is cast back to Destination.
    jpeg_destination_mgr pub;
    uint8_t* data;
    size_t capacity;
    size_t used; // bytes before the compressor's current buffer
    bool full;   // memory ran out
};

void initDestination(j_compress_ptr) {}

// Doubling keeps the earlier bytes in place: a full block of 4096 becomes 8192, and writing goes
// on at offset 4096 with 4096 free.
boolean emptyBuffer(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    // Called when the whole buffer is full.
    const size_t grown = d->capacity * 2;
    // realloc leaves the old block untouched when it fails, so data is overwritten only after
    // success.
    auto* bigger = static_cast<uint8_t*>(std::realloc(d->data, grown));
    if (!bigger) {
        d->full = true;
        errorExit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    d->data = bigger;
    d->pub.next_output_byte = bigger + d->capacity;
    d->pub.free_in_buffer = grown - d->capacity;
    d->capacity = grown;
    return TRUE;
}

// jpeg_finish_compress calls this after the last byte. The capacity less the free tail is the
// file's length: 8192 with 1000 free gives 7192.
void termDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->used = d->capacity - d->pub.free_in_buffer;
}

} // namespace

// The source is left with null data, so its destructor frees nothing. The move constructor comes
// here with data still null, which std::free accepts.
JpegBand& JpegBand::operator=(JpegBand&& other) noexcept {
    if (this != &other) {
        std::free(data);
        firstRow = other.firstRow;
        rows = other.rows;
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

JpegBand::~JpegBand() { std::free(data); }

// The caller must std::free the result.
uint8_t* JpegBand::release() {
    size = 0;
    return std::exchange(data, nullptr);
}

std::vector<std::pair<int, int>> bandLayout(int width, int height) {
    std::vector<std::pair<int, int>> bands;
    if (width <= 0 || height <= 0) {
        return bands;
    }
    // The max matters for widths above 524288, where the division gives 0 and first would never
    // advance.
    const int bandRows = static_cast<int>(std::max<int64_t>(1, kBandPixels / width));
    for (int first = 0; first < height;) {
        const int remaining = height - first;
        // For 4000 x 300, bandRows is 131 and a full band has 147 rows: the result is (0, 147),
        // (131, 147), (262, 38), the last because 38 is less than 147.
        const bool last = remaining < bandRows + kBandOverlapRows;
        const int rows = last ? remaining : bandRows + kBandOverlapRows;
        bands.emplace_back(first, rows);
        first += last ? rows : bandRows;
    }
    return bands;
}

bool compressBand(const DibHeader& header, const DibBits* bits, int firstRow, int rows, int quality,
                  JpegBand& out) {
    const int width = header.biWidth;
    const int height = header.biHeight;
    // A negative height, which marks a top-down bitmap, is refused: the row arithmetic below needs
    // bottom-up storage. Only the band's rows are held to libjpeg's limit, so the picture itself
    // may be taller.
    if (!bits || header.biBitCount != 24 || width <= 0 || height <= 0 || firstRow < 0 ||
        rows <= 0 || firstRow + rows > height || width > JPEG_MAX_DIMENSION ||
        rows > JPEG_MAX_DIMENSION) {
        return false;
    }
    const size_t stride = dibStride24(width);
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    Destination destination{};
    // A twelfth of the raw bytes holds most photographs at high quality.
    destination.capacity = std::max<size_t>(4096, static_cast<size_t>(width) * rows * 3 / 12);
    // malloc rather than new, because emptyBuffer uses realloc and JpegBand frees with std::free.
    destination.data = static_cast<uint8_t*>(std::malloc(destination.capacity));
    if (!destination.data) {
        return false;
    }
    // Set before jpeg_create_compress, which can already report an error through cinfo.err.
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = errorExit;
    errors.pub.output_message = outputMessage;
    // Nothing below may need a destructor: errors come back through longjmp.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(destination.data);
        return false;
    }
    jpeg_create_compress(&cinfo);
    destination.pub.init_destination = initDestination;
    destination.pub.empty_output_buffer = emptyBuffer;
    destination.pub.term_destination = termDestination;
    destination.pub.next_output_byte = destination.data;
    destination.pub.free_in_buffer = destination.capacity;
    cinfo.dest = &destination.pub;
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(rows);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR; // the bitmap's own byte order
    // Needs in_color_space, from which it derives the file's colour space and sampling; it also
    // resets the quality, so jpeg_set_quality comes after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    constexpr int kRowsAtOnce = 16;
    JSAMPROW rowPointers[kRowsAtOnce];
    while (cinfo.next_scanline < cinfo.image_height) {
        const int done = static_cast<int>(cinfo.next_scanline);
        // A band of 147 rows goes in as nine groups of 16 and one of 3.
        const int count = std::min(kRowsAtOnce, rows - done);
        for (int i = 0; i < count; ++i) {
            // Rows are stored bottom-up: row r from the top is row height-1-r.
            const int fromTop = firstRow + done + i;
            // With height 300, picture row 131 is stored row 168. JSAMPROW has no const, hence the
            // cast.
            rowPointers[i] =
                const_cast<JSAMPROW>(bits + static_cast<size_t>(height - 1 - fromTop) * stride);
        }
        jpeg_write_scanlines(&cinfo, rowPointers, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // out is changed only after success, and takes over the block here.
    std::free(out.data);
    out.firstRow = firstRow;
    out.rows = rows;
    out.data = destination.data;
    out.size = destination.used;
    return true;
}

// Counts from 1 because encode's caller is a worker too: 4 starts three helpers.
JpegBandEncoder::JpegBandEncoder(int threads, int quality) : quality_(quality) {
    for (int i = 1; i < threads; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::exception&) {
            break; // fewer helpers: the bands are the same, only slower
        }
    }
}

JpegBandEncoder::~JpegBandEncoder() {
    {
        // Set under the mutex, so a helper about to sleep cannot miss the wake-up.
        std::lock_guard<std::mutex> hold(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
}

void JpegBandEncoder::takeBands(std::unique_lock<std::mutex>& hold) {
    while (out_ && nextBand_ < layout_.size()) {
        // Each index is handed out once, so threads fill different bands without holding the lock.
        const size_t index = nextBand_++;
        const auto [first, rows] = layout_[index];
        const DibHeader& header = *header_;
        const DibBits* bits = bits_;
        JpegBand& band = (*out_)[index];
        hold.unlock();
        const bool made = compressBand(header, bits, first, rows, quality_, band);
        hold.lock();
        // A failed band counts as done too, or encode would wait for ever.
        failed_ = failed_ || !made;
        ++bandsDone_;
        if (bandsDone_ == layout_.size()) {
            changed_.notify_all();
        }
    }
}

void JpegBandEncoder::work() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        // A helper that wakes after the last band was taken goes back to sleep.
        changed_.wait(hold, [&] { return quit_ || (out_ && nextBand_ < layout_.size()); });
        if (quit_) {
            return;
        }
        takeBands(hold);
    }
}

bool JpegBandEncoder::encode(const DibHeader& header, const DibBits* bits,
                             std::vector<JpegBand>& bands) {
    bands.clear();
    std::vector<std::pair<int, int>> layout = bandLayout(header.biWidth, header.biHeight);
    if (layout.empty() || !bits) {
        return false;
    }
    std::vector<JpegBand> made(layout.size());
    {
        std::unique_lock<std::mutex> hold(mutex_);
        header_ = &header;
        bits_ = bits;
        layout_ = std::move(layout);
        out_ = &made;
        failed_ = false;
        nextBand_ = 0;
        bandsDone_ = 0;
        if (!threads_.empty() && layout_.size() > 1) {
            changed_.notify_all();
        }
        takeBands(hold);
        // Helpers may still be compressing when no band is left to take; returning now would
        // destroy made under them.
        changed_.wait(hold, [&] { return bandsDone_ == layout_.size(); });
        out_ = nullptr;
        header_ = nullptr;
        bits_ = nullptr;
        if (failed_) {
            return false;
        }
    }
    bands = std::move(made);
    return true;
}

} // namespace platform
