/*
 * Recolours pixels under a round brush and keeps the strokes so that they can be undone and
 * redone. BrushCentre turns a window point into a pixel, StampBrush walks the brush square around
 * it, and BlendPixel changes the pixels inside the circle. StrokeHistory works beside the stamps:
 * BeginStroke must run before the first one, ExtendStroke takes each later centre, and EndStroke
 * turns the touched rectangle into a record. Two indexes into the record list then say which
 * stroke undo and redo use next.
 */
#include "velmora/ops/red_eye.h"

#include <algorithm>
#include <cstring>

namespace velmora {

BrushPoint BrushCentre(double viewX, double viewY, double zoom, double pointX, double pointY,
                       int imageHeight) {
    BrushPoint p;
    // With zoom 2 and a summed x of 100 this gives 100 / 2 - 1 = 49. The zoom must not be 0.
    p.x = static_cast<int>((viewX + pointX) / zoom - 1);
    // The subtraction flips window rows, which run downward, into stored rows: height 200, zoom 2
    // and a summed y of 100 give 200 - 50 - 1 = 149.
    p.y = static_cast<int>(imageHeight - (viewY + pointY) / zoom - 1);
    return p;
}

void BlendPixel(uint8_t* pixel, double d, const RedEyeBrush& brush) {
    const int b = pixel[0], g = pixel[1];
    int target[3];
    int first = 0; // the channels changed: red only, or all three
    if (!brush.customColor) {
        // Hue slides the new red along the line through blue and green: 1/3 gives blue, 2/3 gives
        // green, and values beyond extrapolate, hence the clamp. Hue 1 with blue 40 and green 60
        // gives 2 * 60 - 40 = 80.
        const double t = 3 * brush.hue - 1;
        target[2] = static_cast<int>(std::clamp(t * g + (1 - t) * b, 0.0, 255.0));
        first = 2;
    } else {
        // The colour holds red in its low byte while pixels are stored B, G, R, so the bytes are
        // picked in reverse.
        const int c[3] = {static_cast<int>((brush.color >> 16) & 0xFF),
                          static_cast<int>((brush.color >> 8) & 0xFF),
                          static_cast<int>(brush.color & 0xFF)};
        // Brightness is measured by blue plus green alone. For a colour with blue and green 100
        // (sum 200), a pixel sum of 100 halves the colour to 50, while a sum of 355 gives 255 -
        // 156 * 155 / 311, stored as 177.
        const int lp = b + g;
        const int lc = c[1] + c[0];
        for (int k = 0; k < 3; ++k) {
            // Darker pixels than the colour scale it down; brighter ones mix it
            // toward white. Neither divisor can be 0 (lc < lp ≤ 510 when lp ≥ lc).
            target[k] = lp < lc ? static_cast<int>(static_cast<double>(c[k]) * lp / lc)
                                : static_cast<int>(255 - static_cast<double>(511 - lp) *
                                                             (255 - c[k]) / (511 - lc));
        }
    }
    // Up to 50 the sharpness sets the strength at the centre, fading to 0 at the rim; 0 changes
    // nothing. Above 50 a solid core grows: 75 gives p = 0.5, full colour for d below 0.5, and
    // weight 0.5 at d = 0.75. At 100 the whole circle is hard, which also keeps 1 - p from being a
    // zero divisor.
    const int a = brush.sharpness;
    const double p = a <= 50 ? 2.0 * a / 100 : 2.0 * a / 100 - 1;
    const bool hard = a >= 100 || (a > 50 && d < p);
    const double w = hard ? 1.0 : (a <= 50 ? (1 - d) * p : (1 - d) / (1 - p));
    for (int k = first; k < 3; ++k) {
        if (hard) {
            pixel[k] = static_cast<uint8_t>(target[k]);
        } else {
            pixel[k] = static_cast<uint8_t>(w * target[k] + (1 - w) * pixel[k]);
        }
    }
}

bool StampBrush(const PaintImage& image, const RedEyeBrush& brush, BrushPoint centre) {
    const int s = brush.brushSize;
    if (!image.bits || s <= 0) {
        return false;
    }
    const int x0 = centre.x - s / 2;
    const int y0 = centre.y - s / 2;
    // The whole square must fit, not just the circle: a brush of 20 needs a centre column of at
    // least 10, and of at most 90 in an image 100 wide.
    if (x0 < 0 || y0 < 0 || x0 + s > image.width || y0 + s > image.height) {
        return false;
    }
    const size_t stride = image.stride();
    // The distance formula below would give d = 0.5 / 0.25 = 2 for a single pixel and paint
    // nothing, so this size is handled as a centre hit.
    if (s == 1) {
        BlendPixel(image.bits + static_cast<size_t>(y0) * stride + static_cast<size_t>(x0) * 3, 0,
                   brush);
        return true;
    }
    const double radius2 = s * s * 0.25;
    for (int i = 0; i < s; ++i) {
        uint8_t* row = image.bits + static_cast<size_t>(y0 + i) * stride;
        for (int j = 0; j < s; ++j) {
            // This is (i - s/2)² + (j - s/2)² multiplied out, over the squared radius. For s = 20,
            // i = j = 10 gives 0, and i = 0, j = 10 gives exactly 1, which still counts as inside.
            const double d =
                (s * s * 0.5 + i * i + j * j - static_cast<double>(s) * (i + j)) / radius2;
            if (d <= 1) {
                BlendPixel(row + static_cast<size_t>(x0 + j) * 3, d, brush);
            }
        }
    }
    return true;
}

namespace {

size_t rectStride(const StrokeRect& r) { return dibStride24(r.width()); }

// The rectangle must already lie inside the image. Its rows are packed with their own padding,
// zeroed by assign.
void copyOut(const uint8_t* image, size_t imageStride, const StrokeRect& r,
             std::vector<uint8_t>& out) {
    const size_t stride = rectStride(r);
    out.assign(stride * static_cast<size_t>(r.height()), 0);
    for (int y = r.top; y < r.bottom; ++y) {
        std::memcpy(out.data() + static_cast<size_t>(y - r.top) * stride,
                    image + static_cast<size_t>(y) * imageStride + static_cast<size_t>(r.left) * 3,
                    static_cast<size_t>(r.width()) * 3);
    }
}

// Writes back just the rectangle's pixel bytes, leaving the neighbours and the image's row padding
// alone.
void copyIn(const PaintImage& image, const StrokeRect& r, const std::vector<uint8_t>& in) {
    const size_t stride = rectStride(r);
    for (int y = r.top; y < r.bottom; ++y) {
        std::memcpy(image.bits + static_cast<size_t>(y) * image.stride() +
                        static_cast<size_t>(r.left) * 3,
                    in.data() + static_cast<size_t>(y - r.top) * stride,
                    static_cast<size_t>(r.width()) * 3);
    }
}

} // namespace

void StrokeHistory::BeginStroke(const PaintImage& image, int brushSize, BrushPoint centre) {
    // With three records and two undone, redoIndex_ is 1, so records 1 and 2 go and undoIndex_
    // becomes 0. An index of -1 or one past the end drops nothing.
    if (valid(redoIndex_)) {
        records_.erase(records_.begin() + redoIndex_, records_.end());
    }
    redoIndex_ = -1;
    undoIndex_ = static_cast<int>(records_.size()) - 1;
    width_ = image.width;
    height_ = image.height;
    const size_t bytes = image.byteSize();
    if (snapshot_.size() != bytes) {
        snapshot_.assign(bytes, 0);
    }
    if (image.bits && bytes != 0) {
        std::memcpy(snapshot_.data(), image.bits, bytes);
    }
    brushSize_ = brushSize;
    const int h = brushSize_ / 2;
    // The margin of 2 covers the extra column and row of odd sizes, since right and bottom are
    // exclusive: size 21 reaches centre + 10 and the edge lies at centre + 12.
    dirty_ = {centre.x - h - 2, centre.y - h - 2, centre.x + h + 2, centre.y + h + 2};
    active_ = true;
}

void StrokeHistory::widen(BrushPoint centre) {
    const int h = brushSize_ / 2;
    dirty_.left = std::min(dirty_.left, centre.x - h - 2);
    dirty_.top = std::min(dirty_.top, centre.y - h - 2);
    dirty_.right = std::max(dirty_.right, centre.x + h + 2);
    dirty_.bottom = std::max(dirty_.bottom, centre.y + h + 2);
}

// Every later stamp must be reported here, because changes outside the rectangle are not recorded
// and undo would leave them in place.
void StrokeHistory::ExtendStroke(BrushPoint centre) {
    if (active_) {
        widen(centre);
    }
}

void StrokeHistory::EndStroke(const PaintImage& image) {
    if (!active_) {
        return;
    }
    // Cleared before the checks, so the stroke is over even when nothing gets recorded.
    active_ = false;
    // The snapshot has the size seen at the start; with other dimensions its rows would no longer
    // line up with the image.
    if (!image.bits || image.width != width_ || image.height != height_) {
        return;
    }
    StrokeRect r = dirty_;
    // The margin may reach past the image edges, and copyOut does no clipping itself.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width_);
    r.bottom = std::min(r.bottom, height_);
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    StrokeRecord record;
    record.rect = r;
    copyOut(snapshot_.data(), image.stride(), r, record.before);
    copyOut(image.bits, image.stride(), r, record.after);
    records_.push_back(std::move(record));
    undoIndex_ = static_cast<int>(records_.size()) - 1;
    redoIndex_ = -1;
}

void StrokeHistory::UndoStroke(const PaintImage& image) {
    if (!valid(undoIndex_) || !image.bits || image.width != width_ || image.height != height_) {
        return;
    }
    const StrokeRecord& record = records_[static_cast<size_t>(undoIndex_)];
    copyIn(image, record.rect, record.before);
    // The stroke just undone becomes the next to redo. Undoing record 0 leaves undoIndex_ at -1,
    // which valid() rejects.
    redoIndex_ = undoIndex_;
    --undoIndex_;
}

void StrokeHistory::RedoStroke(const PaintImage& image) {
    if (!valid(redoIndex_) || !image.bits || image.width != width_ || image.height != height_) {
        return;
    }
    const StrokeRecord& record = records_[static_cast<size_t>(redoIndex_)];
    copyIn(image, record.rect, record.after);
    undoIndex_ = redoIndex_;
    // After the last record this equals the record count, so CanRedo turns false and a new stroke
    // drops nothing.
    ++redoIndex_;
}

} // namespace velmora
