/*
 * Copies a rectangle of an image into a new 24-bit block and works out which rectangle to copy.
 * CropRectFromTracker converts a selection in the view to image pixels, and
 * ProposeOtherOrientationCrop suggests a centred one. CropImage takes rows counted from the top,
 * flips them to the bottom-up order of the stored rows and copies row by row.
 */
#include "velmora/ops/crop.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "velmora/doc/convert_24bit.h"
#include "velmora/doc/editor_bits.h"
#include "velmora/ops/ops_strings.h"

namespace velmora {

namespace {

CropRect Normalised(CropRect r) {
    if (r.left > r.right) {
        std::swap(r.left, r.right);
    }
    if (r.top > r.bottom) {
        std::swap(r.top, r.bottom);
    }
    return r;
}

// A rectangle wholly outside collapses onto an edge: columns 120 to 150 of a 100-pixel width
// become 100 to 100, which Empty then rejects.
CropRect Clipped(CropRect r, int width, int height) {
    r.left = std::clamp(r.left, 0, width);
    r.right = std::clamp(r.right, 0, width);
    r.top = std::clamp(r.top, 0, height);
    r.bottom = std::clamp(r.bottom, 0, height);
    return r;
}

bool Empty(const CropRect& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

bool CropImage(const DibHeader* sourceHeader, const DibBits* sourceBits, const CropRect& rect,
               DibHeader** resultHeader, DibBits** resultBits, const ProgressCallback& progress) {
    // Runs before the checks, so a failed call also leaves null results. The source bits must not
    // belong to the block freed here.
    if (resultBits) {
        FreeEditorBits(*resultBits);
        *resultBits = nullptr;
    }
    if (resultHeader) {
        *resultHeader = nullptr;
    }
    if (!sourceHeader || !sourceBits || !resultHeader || !resultBits ||
        sourceHeader->biWidth <= 0 || sourceHeader->biHeight <= 0) {
        return false;
    }
    const int width = sourceHeader->biWidth, height = sourceHeader->biHeight;
    // Rows counted from the top become stored (bottom-up) rows; 64-bit so that
    // no rectangle overflows on the way.
    const int64_t top = int64_t{height} - rect.bottom, bottom = int64_t{height} - rect.top;
    // Flipping swaps the roles of top and bottom: rows 10 to 30 of a 100-row image are stored rows
    // 70 to 90. Limiting to one row beyond the image makes the values fit 32 bits while keeping
    // outside rows outside.
    CropRect stored{rect.left, static_cast<int32_t>(std::clamp<int64_t>(top, -1, height + 1)),
                    rect.right, static_cast<int32_t>(std::clamp<int64_t>(bottom, -1, height + 1))};
    stored = Clipped(Normalised(stored), width, height);
    if (Empty(stored)) {
        return false;
    }

    const Pixels24 source(*sourceHeader, sourceBits);
    if (!source.bits()) {
        return false;
    }
    const DibBits* bits = source.bits();
    const int w = stored.right - stored.left, h = stored.bottom - stored.top;
    const size_t stride = dibStride24(w), sourceStride = dibStride24(width);
    // No failure return follows this allocation, so there is no later path that has to free out.
    DibBits* out = AllocateEditorBits(stride * static_cast<size_t>(h));
    if (!out) {
        return false;
    }
    // Copies w × 3 bytes per row; the padding up to stride keeps what the allocation held.
    for (int row = 0; row < h; ++row) {
        std::memcpy(out + static_cast<size_t>(row) * stride,
                    bits + static_cast<size_t>(stored.top + row) * sourceStride +
                        static_cast<size_t>(stored.left) * 3,
                    static_cast<size_t>(w) * 3);
        if (progress) {
            // The last call stays below 100: four rows report 0, 25, 50 and 75.
            progress(row * 100 / h);
        }
    }
    DibHeader header = source.header();
    dibMake24Bit(header, w, h);
    DibHeader* front = EditorHeaderOf(out);
    std::memcpy(front, &header, sizeof header);
    *resultHeader = front;
    *resultBits = out;
    return true;
}

int OtherOrientationTextId(int width, int height) {
    return width > height ? kIdsCropToPortrait : kIdsCropToLandscape;
}

// For 4000 × 3000, c is 2250 and x0 is 875, giving columns 875 to 3125. Both edges lose the same
// fraction, so the width stays exactly c. A square image takes the second branch.
CropRect ProposeOtherOrientationCrop(int width, int height) {
    if (width > height) {
        const int c = static_cast<int>(height * 0.75);
        const double x0 = (width - c) / 2.0;
        return {static_cast<int32_t>(x0), 0, static_cast<int32_t>(c + x0), height};
    }
    const int c = static_cast<int>(width * 0.75);
    const double y0 = (height - c) / 2.0;
    return {0, static_cast<int32_t>(y0), width, static_cast<int32_t>(c + y0)};
}

// A 600-pixel image in an 800-pixel client area starts at 100. Unscrolled, a tracker from 150 to
// 350 covers 50 to 250 of the zoomed image, which at zoom 0.5 is image columns 100 to 500.
std::optional<CropRect> CropRectFromTracker(const CropRect& tracker, const CropViewGeometry& view) {
    const int offsetX =
        view.zoomedWidth < view.clientWidth ? (view.clientWidth - view.zoomedWidth) / 2 : 0;
    const int offsetY =
        view.zoomedHeight < view.clientHeight ? (view.clientHeight - view.zoomedHeight) / 2 : 0;
    const int dx = view.scrollX - offsetX, dy = view.scrollY - offsetY;
    CropRect r{tracker.left + dx, tracker.top + dy, tracker.right + dx, tracker.bottom + dy};
    r = Clipped(Normalised(r), view.zoomedWidth, view.zoomedHeight);
    // Written as a negated test so that a NaN zoom is turned away along with zero and negative
    // ones before the division.
    if (Empty(r) || !(view.zoom > 0)) {
        return std::nullopt;
    }
    r = {static_cast<int32_t>(r.left / view.zoom), static_cast<int32_t>(r.top / view.zoom),
         static_cast<int32_t>(r.right / view.zoom), static_cast<int32_t>(r.bottom / view.zoom)};
    // Division can empty a small selection: at zoom 8, 9 to 15 truncates to 1 and 1.
    if (Empty(r)) {
        return std::nullopt;
    }
    return r;
}

} // namespace velmora
