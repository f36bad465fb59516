/*
 * Sharpens or softens 24-bit pixels in two steps. ComputeSharp fills the sharp copy and remembers
 * its size; BlendSharp then mixes source and copy by the current amount, so a new amount needs
 * only the second step. Both split the rows into pieces of 16 and hand them to RunOrdered, each
 * piece writing only its own rows. The slider and label helpers supply the amount and its text.
 */
#include "velmora/ops/sharpen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "velmora/doc/editor_bits.h"
#include "velmora/ops/ops_strings.h"
#include "imaging/ordered_parallel.h"

namespace velmora {

namespace {

constexpr int64_t kRowsPerPiece = 16;

// One blended byte; the table of the fast path is filled by this same function.
inline uint8_t Blend(int source, int sharp, float k) {
    const float v = static_cast<float>(source) + static_cast<float>(sharp - source) * k;
    // The limits are tested before the cast because converting an out-of-range float to a byte is
    // undefined. Source 100 and sharp 140 give 120 at k = 0.5 and 84 at k = -0.4.
    if (v >= 255) {
        return 255;
    }
    if (v <= 0) {
        return 0;
    }
    return static_cast<uint8_t>(v);
}

} // namespace

bool SharpenProcessor::ComputeSharp(int32_t width, int32_t height, const DibBits* source) {
    if (!source || width <= 0 || height <= 0) {
        return false;
    }
    const size_t stride = dibStride24(width);
    try {
        sharp.assign(stride * static_cast<size_t>(height), 0);
    } catch (...) {
        // An empty copy makes BlendSharp refuse to run, so the size left from an earlier call
        // cannot be matched with missing pixels.
        Release();
        return false;
    }
    width_ = width;
    height_ = height;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    uint8_t* out = sharp.data();
    auto rows = [&](int64_t piece) {
        const int64_t y1 = std::min<int64_t>((piece + 1) * kRowsPerPiece, height);
        for (int64_t y = piece * kRowsPerPiece; y < y1; ++y) {
            const uint8_t* c = source + static_cast<size_t>(y) * stride;
            uint8_t* o = out + static_cast<size_t>(y) * stride;
            // The first and last rows lack a neighbour on one side; copying them keeps the up and
            // down pointers from being read outside the source.
            if (y == 0 || y == height - 1 || width < 3) {
                std::memcpy(o, c, rowBytes);
                continue;
            }
            const uint8_t* down = c - stride;
            const uint8_t* up = c + stride;
            std::memcpy(o, c, 3);
            // The loop runs over bytes, so an offset of 3 is the same channel in the next pixel.
            // Flat areas stay as they are (5c - 4c), while 100 among four neighbours of 90 becomes
            // 500 - 360 = 140.
            for (size_t j = 3; j < rowBytes - 3; ++j) {
                const int l = 5 * c[j] - c[j - 3] - c[j + 3] - up[j] - down[j];
                o[j] = static_cast<uint8_t>(std::clamp(l, 0, 255));
            }
            std::memcpy(o + rowBytes - 3, c + rowBytes - 3, 3);
        }
    };
    // Rounds up so that a short last piece is included: 33 rows make 3 pieces.
    const int64_t pieces = (height + kRowsPerPiece - 1) / kRowsPerPiece;
    quorvelle_parallel::RunOrdered(
        pieces, quorvelle_parallel::ChooseThreads(int64_t{width} * height, pieces), rows,
        [](int64_t) { return true; });
    return true;
}

bool SharpenProcessor::BlendSharp(int32_t width, int32_t height, const DibBits* source,
                                  DibBits** target, const SharpenRect* rect,
                                  const ProgressCallback& progress, int threads) const {
    // Only the size ties the copy to the source, so ComputeSharp must run again after the pixels
    // change.
    if (!source || !target || width <= 0 || height <= 0 || width != width_ || height != height_ ||
        sharp.empty()) {
        return false;
    }
    SharpenRect area{0, 0, width, height};
    if (rect) {
        // Corners may come in either order: left 50 and right -10 in an image 40 wide become 0 to
        // 40.
        area.left = std::clamp(std::min(rect->left, rect->right), 0, width);
        area.right = std::clamp(std::max(rect->left, rect->right), 0, width);
        area.top = std::clamp(std::min(rect->top, rect->bottom), 0, height);
        area.bottom = std::clamp(std::max(rect->top, rect->bottom), 0, height);
    }
    const size_t stride = dibStride24(width);
    if (!*target) {
        *target = AllocateEditorBits(stride * static_cast<size_t>(height));
        if (!*target) {
            return false;
        }
    }
    const int64_t rows = area.bottom - area.top;
    const size_t begin = static_cast<size_t>(area.left) * 3;
    const size_t end = static_cast<size_t>(area.right) * 3;
    // An empty area counts as success. The buffer is allocated before this test, so a null *target
    // has been filled even then.
    if (rows <= 0 || end <= begin) {
        return true;
    }
    const float k = static_cast<float>(amount) / 100.0f;
    // For a large area one table of every (source, sharp) pair is cheaper
    // than the arithmetic per byte, and gives the same bytes.
    const int64_t bytes = rows * static_cast<int64_t>(end - begin);
    std::vector<uint8_t> table;
    // The limit is four times the table's 65536 entries: an area of 300 × 300 pixels has 270000
    // bytes and uses the table.
    if (bytes > 4 * 65536) {
        // Without memory for it the blend is worked out byte by byte instead.
        try {
            table.resize(65536);
        } catch (const std::bad_alloc&) {
        }
    }
    if (!table.empty()) {
        for (int s = 0; s < 256; ++s) {
            for (int t = 0; t < 256; ++t) {
                // The source byte is the high half of the index and the sharp byte the low half,
                // so the pair 2, 5 sits at 517. The table is complete before the pieces start and
                // is only read by them.
                table[static_cast<size_t>(s) << 8 | static_cast<size_t>(t)] = Blend(s, t, k);
            }
        }
    }
    DibBits* out = *target;
    // Each output byte depends only on the source and sharp bytes at the same position, so
    // blending in place, with *target equal to source, works too.
    auto piece = [&](int64_t p) {
        const int64_t y1 = std::min<int64_t>(area.top + (p + 1) * kRowsPerPiece, area.bottom);
        for (int64_t y = area.top + p * kRowsPerPiece; y < y1; ++y) {
            const size_t row = static_cast<size_t>(y) * stride;
            const uint8_t* s = source + row;
            const uint8_t* h = sharp.data() + row;
            uint8_t* o = out + row;
            if (!table.empty()) {
                for (size_t j = begin; j < end; ++j) {
                    o[j] = table[static_cast<size_t>(s[j]) << 8 | h[j]];
                }
            } else {
                for (size_t j = begin; j < end; ++j) {
                    o[j] = Blend(s[j], h[j], k);
                }
            }
        }
    };
    const int64_t pieces = (rows + kRowsPerPiece - 1) / kRowsPerPiece;
    if (threads <= 0) {
        threads = quorvelle_parallel::ChooseThreads(bytes / 3, pieces);
    }
    quorvelle_parallel::RunOrdered(pieces, threads, piece, [&](int64_t p) {
        if (progress) {
            const int64_t r1 = std::min<int64_t>((p + 1) * kRowsPerPiece, rows);
            for (int64_t r = p * kRowsPerPiece; r < r1; ++r) {
                // Rows count from the top of the area, and the last value stays below 100: 50 rows
                // end at 98. The callback's result is not used, so it cannot stop the blend.
                progress(static_cast<int>(r * 100 / rows));
            }
        }
        return true;
    });
    return true;
}

int32_t SharpenAmountFromSlider(int position) {
    int32_t amount = position - 100;
    if (amount < 0) {
        // Position 50 gives -50 / 2.5 = -20. Truncation makes 98 and 99 give 0, just as 100 does.
        amount = static_cast<int32_t>(amount / 2.5);
    }
    return amount;
}

std::string SharpenAmountLabel(int32_t amount) {
    char text[64];
    std::snprintf(text, sizeof text, LoadOpsString(kIdsSharpenAmount), amount);
    return text;
}

} // namespace velmora
