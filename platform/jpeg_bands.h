// A picture cut into horizontal bands, each compressed as a JPEG file of its
// own on several threads at once. The bands overlap (see kBandOverlapRows) so
// that a reader that draws them one above the other shows no hairline where
// they meet. Every band is compressed with the same settings and nothing of
// one band depends on another, so the bytes are the same whatever the number
// of threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dib.h"

namespace platform {

// About this many pixels a band: band rows = max(1, kBandPixels / width).
// Each band but the last is kBandOverlapRows taller and reaches into the next
// one, which is drawn over it; the last band has the rows that are left.
constexpr int64_t kBandPixels = int64_t{1} << 19;
constexpr int kBandOverlapRows = 16;

// The quality pictures are compressed at unless a printer asks for another.
constexpr int kDefaultJpegQuality = 94;

struct JpegBand {
    int firstRow = 0; // counted from the top of the picture
    int rows = 0;
    // The compressed file (std::malloc); owned here until handed on.
    uint8_t* data = nullptr;
    size_t size = 0;

    JpegBand() = default;
    JpegBand(const JpegBand&) = delete;
    JpegBand& operator=(const JpegBand&) = delete;
    JpegBand(JpegBand&& other) noexcept { *this = std::move(other); }
    JpegBand& operator=(JpegBand&& other) noexcept;
    ~JpegBand();
    // Gives the compressed bytes away; the band then holds none.
    uint8_t* release();
};

// The bands of a picture of `height` rows and `width` pixels: first row and
// row count of each, from the top.
std::vector<std::pair<int, int>> bandLayout(int width, int height);

// Compresses one band of a 24-bit bottom-up padded picture: rows
// [firstRow, firstRow + rows) counted from the top, as a baseline JPEG with
// 2 x 2 chroma subsampling at the quality (1 to 100). False when the
// compressor failed or memory ran out.
bool compressBand(const DibHeader& header, const DibBits* bits, int firstRow, int rows, int quality,
                  JpegBand& out);

// Threads that compress the bands of one picture at a time; the calling
// thread works on them too.
class JpegBandEncoder {
public:
    // threads: how many compress at once, the caller included (at least 1).
    JpegBandEncoder(int threads, int quality);
    ~JpegBandEncoder();
    JpegBandEncoder(const JpegBandEncoder&) = delete;
    JpegBandEncoder& operator=(const JpegBandEncoder&) = delete;

    // Every band of the picture, in order from the top; false (and no bands)
    // when any of them could not be compressed.
    bool encode(const DibHeader& header, const DibBits* bits, std::vector<JpegBand>& bands);

    int quality() const { return quality_; }

private:
    void work();
    // Compresses bands of the current job until none are left to take; the
    // lock is held on entry and on return.
    void takeBands(std::unique_lock<std::mutex>& hold);

    int quality_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool quit_ = false;
    // The job: set by encode while it runs.
    const DibHeader* header_ = nullptr;
    const DibBits* bits_ = nullptr;
    std::vector<std::pair<int, int>> layout_;
    std::vector<JpegBand>* out_ = nullptr;
    bool failed_ = false;
    size_t nextBand_ = 0;
    size_t bandsDone_ = 0;
};

} // namespace platform
