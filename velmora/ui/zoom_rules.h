// The zoom steps of the editor's view and of the dialogs' preview pane, as
// plain functions of the zoom values so that the widgets only apply them.
#pragma once

namespace velmora {

constexpr double kViewZoomStep = 0.25;
constexpr double kViewMaxZoom = 10.0;
// The share of the screen's free area (in each direction) the main window
// opens at, at least.
constexpr double kFrameScreenShare = 0.8;

// The view's zoom when an image is first shown: screen height × 0.6 over the
// image's larger side when that side is longer, else 1.
double InitialViewZoom(int screenHeight, int imageWidth, int imageHeight);

// View zoom in: doubling while below twice the step, then whole steps (from
// an odd value, to the next multiple of the step); never above 10.
double ViewZoomIn(double zoom, double step);
// View zoom out: one step down while above the step, else halving while the
// half stays above minZoom; otherwise unchanged.
double ViewZoomOut(double zoom, double step, double minZoom);
bool CanViewZoomIn(double zoom);
bool CanViewZoomOut(double zoom, double minZoom);

// Best fit: the zoom at which the image fits the client area.
double BestFitZoom(int clientWidth, int clientHeight, int imageWidth, int imageHeight);

// The preview pane: its fit zoom, and its steps, which have no upper limit
// and never go below the fit zoom.
double PaneFitZoom(int windowWidth, int windowHeight, int imageWidth, int imageHeight);
double PaneZoomIn(double zoom, double step, double fitZoom);
double PaneZoomOut(double zoom, double step, double fitZoom);
bool CanPaneZoomOut(double zoom, double fitZoom);

} // namespace velmora
