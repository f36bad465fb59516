// The selection rectangle of one image in the layout page's preview: a dotted
// frame with resize handles outside it, and the rules that keep a dragged
// rectangle on the page, in the image's aspect, centred or fitted as the image
// asks. Everything is in preview pixels unless said otherwise.
#pragma once

#include <optional>

#include "plakora/print/image_entry.h"

namespace plakora {

// What a point of the preview hits: a handle, the inside (moves the image) or
// nothing. The corner handles come first, then the edges.
enum class TrackerHit {
    None = -1,
    TopLeft = 0,
    TopRight,
    BottomRight,
    BottomLeft,
    Top,
    Right,
    Bottom,
    Left,
    Middle
};

class CImageTracker {
public:
    static constexpr int kMinSize = 8;    // smallest side in preview pixels
    static constexpr int kHandleSize = 7; // side of a resize handle

    // The page in dots and the preview pixels per dot.
    void setUp(double pageWidth, double pageHeight, double scaleX, double scaleY);
    // A new rectangle: its aspect is taken from it and it is also the
    // previous one; a remembered centred-and-fitted rectangle is dropped.
    void setRect(const IntRect& r);

    TrackerHit hitTest(int x, int y) const;
    // Where a handle dragged by (dx, dy) from the start rectangle puts the
    // rectangle, before adjust.
    static IntRect dragged(const IntRect& start, TrackerHit handle, int dx, int dy);
    // Keeps a dragged rectangle on the page and in the image's aspect, and
    // centred or fitted to the page when the image is.
    IntRect adjust(IntRect r, TrackerHit handle, bool centered, bool fitted);

    IntRect rect;
    IntRect previous;
    float aspect = 1.0f;
    double pageWidth = 0, pageHeight = 0;
    double scaleX = 1, scaleY = 1;

private:
    std::optional<IntRect> remembered_;
};

// The rectangle placed as the layout page places an image: fitted to the page
// keeping its aspect, then centred (each side taken as at least minSide).
// All in dots.
struct DotRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};
DotRect FitAndCenter(DotRect r, bool fitted, bool centered, double pageWidth, double pageHeight,
                     double minWidth, double minHeight);

} // namespace plakora
