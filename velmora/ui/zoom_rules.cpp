/*
 * Computes zoom factors for an image view and a preview pane from sizes and current zoom values.
 * No state is kept: the caller passes in the current zoom and stores the result. View steps are
 * capped at kViewMaxZoom, while pane steps are anchored to the fit zoom that the caller passes
 * back in.
 */
#include "velmora/ui/zoom_rules.h"

#include <algorithm>

namespace velmora {

double InitialViewZoom(int screenHeight, int imageWidth, int imageHeight) {
    const int a = static_cast<int>(screenHeight * 0.6);
    const int b = std::max(imageWidth, imageHeight);
    if (b <= 0 || a >= b) {
        return 1.0;
    }
    return static_cast<float>(a) / static_cast<float>(b);
}

double ViewZoomIn(double zoom, double step) {
    double z;
    // Doubling at small zooms mirrors the halving in ViewZoomOut: with step 0.25, 0.125 goes to
    // 0.25, then 0.5.
    if (2 * step > zoom) {
        z = zoom * 2;
    } else if (static_cast<long long>(zoom * 100) % static_cast<long long>(step * 100) == 0) {
        z = zoom + step;
    } else {
        // Moves an off-grid zoom up to the next multiple: 0.6 with step 0.25 gives 0.25 * (2 + 1)
        // = 0.75.
        z = step * (static_cast<long long>(zoom / step) + 1);
    }
    return std::min(z, kViewMaxZoom);
}

double ViewZoomOut(double zoom, double step, double minZoom) {
    if (zoom > step) {
        return zoom - step;
    }
    if (zoom / 2 > minZoom) {
        return zoom / 2;
    }
    return zoom;
}

bool CanViewZoomIn(double zoom) { return zoom < kViewMaxZoom; }
bool CanViewZoomOut(double zoom, double minZoom) { return zoom / 2 > minZoom; }

double BestFitZoom(int clientWidth, int clientHeight, int imageWidth, int imageHeight) {
    if (imageWidth <= 0 || imageHeight <= 0 || clientWidth <= 0 || clientHeight <= 0) {
        return 1.0;
    }
    const float imageAspect = static_cast<float>(imageWidth) / static_cast<float>(imageHeight);
    const float clientAspect = static_cast<float>(clientWidth) / static_cast<float>(clientHeight);
    // A relatively wider image is limited by width: 1600x900 in 800x600 gives 0.5.
    if (imageAspect > clientAspect) {
        return static_cast<double>(clientWidth) / imageWidth;
    }
    return static_cast<double>(clientHeight) / imageHeight;
}

double PaneFitZoom(int windowWidth, int windowHeight, int imageWidth, int imageHeight) {
    if (imageWidth <= 0 || imageHeight <= 0) {
        return 1.0;
    }
    // By the image's longer side, but never so large that the other side
    // overflows a window of another shape: at the fit zoom all is visible.
    const double byWidth = static_cast<double>(windowWidth) / imageWidth;
    const double byHeight = static_cast<double>(windowHeight) / imageHeight;
    // The floor keeps the zoom positive even for a zero-sized window; doubling 0 would never leave
    // 0.
    return std::max(1e-4, std::min(byWidth, byHeight));
}

double PaneZoomIn(double zoom, double step, double fitZoom) {
    if (2 * step > zoom) {
        return zoom * 2;
    }
    // Exact comparison works after zooming out because PaneZoomOut returns fitZoom itself.
    if (zoom != fitZoom) {
        return zoom + step;
    }
    return step * (static_cast<long long>(zoom / step) + 1);
}

double PaneZoomOut(double zoom, double step, double fitZoom) {
    const double z = zoom - step;
    // The tolerance absorbs rounding left by repeated steps; CanPaneZoomOut uses the same one.
    if (z < fitZoom || z - fitZoom < 1e-7) {
        return fitZoom;
    }
    return z;
}

bool CanPaneZoomOut(double zoom, double fitZoom) { return zoom - fitZoom > 1e-7; }

} // namespace velmora
