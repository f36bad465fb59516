/*
 * Places one image's rectangle in a page preview and works out what a mouse drag does to it. A
 * drag runs through hitTest, which names the part under a point, dragged, which shifts the sides
 * that part controls, and adjust, which restores the aspect and the page limits. None of these
 * three writes rect; setRect does, and it also fixes the aspect that later drags keep.
 * FitAndCenter works in dots, so adjust converts its pixels to dots and back around that call.
 */
#include "plakora/print/image_tracker.h"

#include <algorithm>
#include <cmath>

namespace plakora {

// Fitting comes first because centring uses the fitted size. A 400 by 200 rectangle on a 1000 by
// 800 page has aspect 2 against 1.25, so it takes the full width and becomes 500 high; centring
// then puts its top at (800 - 500) / 2 = 150. A zero height skips the fit, which would divide by
// it.
DotRect FitAndCenter(DotRect r, bool fitted, bool centered, double pageWidth, double pageHeight,
                     double minWidth, double minHeight) {
    if (fitted && r.height() != 0 && pageHeight != 0) {
        const float a = static_cast<float>(r.width() / r.height());
        if (a > pageWidth / pageHeight) {
            r.left = 0;
            r.right = pageWidth;
            r.bottom = r.top + pageWidth / a;
        } else {
            r.top = 0;
            r.bottom = pageHeight;
            r.right = r.left + a * pageHeight;
        }
    }
    if (centered) {
        const double w = std::max(r.width(), minWidth);
        const double h = std::max(r.height(), minHeight);
        r.left = (pageWidth - w) / 2;
        r.top = (pageHeight - h) / 2;
        r.right = r.left + w;
        r.bottom = r.top + h;
    }
    return r;
}

void CImageTracker::setUp(double pw, double ph, double sx, double sy) {
    pageWidth = pw;
    pageHeight = ph;
    scaleX = sx;
    scaleY = sy;
}

void CImageTracker::setRect(const IntRect& r) {
    rect = previous = r;
    const int h = r.bottom - r.top;
    aspect = h != 0 ? static_cast<float>(r.right - r.left) / static_cast<float>(h) : 1.0f;
    remembered_.reset();
}

TrackerHit CImageTracker::hitTest(int x, int y) const {
    const int s = kHandleSize;
    const int midX = (rect.left + rect.right) / 2;
    const int midY = (rect.top + rect.bottom) / 2;
    // Handles sit just outside the frame: their inner corner touches it.
    struct Box {
        TrackerHit hit;
        int left, top;
    };
    // The first match wins, so where boxes overlap on a tiny rectangle a corner is preferred to an
    // edge. With rect.left at 100 the left-hand boxes cover x from 93 to 99.
    const Box boxes[] = {
        {TrackerHit::TopLeft, rect.left - s, rect.top - s},
        {TrackerHit::TopRight, rect.right, rect.top - s},
        {TrackerHit::BottomRight, rect.right, rect.bottom},
        {TrackerHit::BottomLeft, rect.left - s, rect.bottom},
        {TrackerHit::Top, midX - s / 2, rect.top - s},
        {TrackerHit::Right, rect.right, midY - s / 2},
        {TrackerHit::Bottom, midX - s / 2, rect.bottom},
        {TrackerHit::Left, rect.left - s, midY - s / 2},
    };
    for (const Box& b : boxes) {
        if (x >= b.left && x < b.left + s && y >= b.top && y < b.top + s) {
            return b.hit;
        }
    }
    if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) {
        return TrackerHit::Middle;
    }
    return TrackerHit::None;
}

// No limit is applied here, so opposite sides may even cross; the result has to go through adjust
// before it is used.
IntRect CImageTracker::dragged(const IntRect& start, TrackerHit handle, int dx, int dy) {
    IntRect r = start;
    switch (handle) {
    case TrackerHit::Middle:
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
        break;
    case TrackerHit::TopLeft:
        r.left += dx;
        r.top += dy;
        break;
    case TrackerHit::TopRight:
        r.right += dx;
        r.top += dy;
        break;
    case TrackerHit::BottomRight:
        r.right += dx;
        r.bottom += dy;
        break;
    case TrackerHit::BottomLeft:
        r.left += dx;
        r.bottom += dy;
        break;
    case TrackerHit::Top: r.top += dy; break;
    case TrackerHit::Right: r.right += dx; break;
    case TrackerHit::Bottom: r.bottom += dy; break;
    case TrackerHit::Left: r.left += dx; break;
    case TrackerHit::None: break;
    }
    return r;
}

IntRect CImageTracker::adjust(IntRect r, TrackerHit handle, bool centered, bool fitted) {
    // Some part of the image always stays on the page.
    r.right = std::max(r.right, 0);
    r.bottom = std::max(r.bottom, 0);
    r.left = std::min(r.left, static_cast<int>(pageWidth * scaleX));
    r.top = std::min(r.top, static_cast<int>(pageHeight * scaleY));

    // A rectangle both fitted and centred depends only on the aspect and the page, so the first
    // result is reused and pixel rounding cannot shift it during a drag. setUp does not drop it,
    // so setRect has to follow a change of page or scale.
    if (centered && fitted && remembered_) {
        return *remembered_;
    }
    if (handle != TrackerHit::Middle && handle != TrackerHit::None && aspect > 0) {
        const bool leftSide = handle == TrackerHit::TopLeft || handle == TrackerHit::BottomLeft ||
                              handle == TrackerHit::Left;
        const int width = std::max(kMinSize, r.right - r.left);
        if (leftSide) {
            r.left = r.right - width;
        } else {
            r.right = r.left + width;
        }
        // The width leads except for the Top and Bottom handles, and the side opposite the dragged
        // corner stays put. With aspect 1.5, a width of 90 gives a height of 60, measured up from
        // the bottom for the two top corners and down from the top otherwise.
        if (handle == TrackerHit::TopLeft || handle == TrackerHit::TopRight) {
            r.top = r.bottom - static_cast<int>(width / aspect);
        } else if (handle == TrackerHit::Top || handle == TrackerHit::Bottom) {
            r.right = r.left + static_cast<int>(aspect * std::max(kMinSize, r.bottom - r.top));
        } else {
            r.bottom = r.top + static_cast<int>(width / aspect);
        }
    }
    if ((fitted || centered) && scaleX > 0 && scaleY > 0) {
        DotRect d{r.left / scaleX, r.top / scaleY, r.right / scaleX, r.bottom / scaleY};
        d = FitAndCenter(d, fitted, centered, pageWidth, pageHeight, kMinSize / scaleX,
                         kMinSize / scaleY);
        r = IntRect{static_cast<int>(d.left * scaleX), static_cast<int>(d.top * scaleY),
                    static_cast<int>(d.right * scaleX), static_cast<int>(d.bottom * scaleY)};
        if (fitted && centered) {
            remembered_ = r;
        }
    }
    return r;
}

} // namespace plakora
