// Red-eye painting: a round brush whose stamps replace the red channel by a
// mix of green and blue (eye-colour mode) or tint the pixels with a chosen
// colour scaled to their brightness (custom-colour mode), with a soft or hard
// edge; and the stroke history that undoes and redoes whole strokes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dib.h"

namespace velmora {

// The 24-bit bottom-up padded rows being painted.
struct PaintImage {
    DibBits* bits = nullptr;
    int32_t width = 0, height = 0;
    size_t stride() const { return dibStride24(width); }
    size_t byteSize() const {
        return width > 0 && height > 0 ? stride() * static_cast<size_t>(height) : 0;
    }
};

// The brush as the dialog's sliders and radio buttons set it.
struct RedEyeBrush {
    bool customColor = false; // false: eye-colour mode
    uint32_t color = 0;       // custom colour, red in the low byte
    double hue = 1.0;         // hue slider ÷ 100
    int sharpness = 50;       // 0..100
    int brushSize = 20;       // diameter in image pixels
};

struct BrushPoint {
    int x = 0, y = 0; // column, and stored row counted from the bottom
};

// The image pixel under a point of the pane: its view origin and zoom and the
// point in the image window's client coordinates.
BrushPoint BrushCentre(double viewX, double viewY, double zoom, double pointX, double pointY,
                       int imageHeight);

// Recolours one B, G, R pixel at squared distance d (in units of the brush
// radius) from the brush centre.
void BlendPixel(uint8_t* pixel, double d, const RedEyeBrush& brush);

// One stamp centred at centre; nothing when the brush square would reach
// outside the image. True when the stamp was applied.
bool StampBrush(const PaintImage& image, const RedEyeBrush& brush, BrushPoint centre);

// A rectangle of stored rows, right and bottom exclusive.
struct StrokeRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct StrokeRecord {
    StrokeRect rect;
    std::vector<uint8_t> before; // the rectangle's rows before the stroke
    std::vector<uint8_t> after;  // and after it; rows padded to 4 bytes
};

class StrokeHistory {
public:
    // Button down: drops the strokes that were undone, keeps a copy of the
    // image and starts the dirty rectangle around the first stamp.
    void BeginStroke(const PaintImage& image, int brushSize, BrushPoint centre);
    void ExtendStroke(BrushPoint centre);
    // Button up: records the pixels the stroke changed.
    void EndStroke(const PaintImage& image);
    void UndoStroke(const PaintImage& image);
    void RedoStroke(const PaintImage& image);

    bool CanUndo() const { return valid(undoIndex_); }
    bool CanRedo() const { return valid(redoIndex_); }
    bool active() const { return active_; }
    int undoIndex() const { return undoIndex_; }
    int redoIndex() const { return redoIndex_; }
    const std::vector<StrokeRecord>& records() const { return records_; }

private:
    bool valid(int index) const { return index >= 0 && index < static_cast<int>(records_.size()); }
    void widen(BrushPoint centre);

    std::vector<uint8_t> snapshot_;
    int32_t width_ = 0, height_ = 0;
    int brushSize_ = 0;
    int undoIndex_ = -1;
    int redoIndex_ = -1;
    std::vector<StrokeRecord> records_;
    StrokeRect dirty_;
    bool active_ = false;
};

} // namespace velmora
