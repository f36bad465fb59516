// The preview of the colour, sharpen and red-eye dialogs: the image at its own
// zoom with drag-to-pan, zoom buttons and a zoom label. The pane never owns
// the pixels; a hook of the owning dialog may compute the visible part before
// each repaint and draw an overlay after it.
#pragma once

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <vector>

#include "platform/dib.h"
#include "velmora/ops/sharpen.h"

class QLabel;
class QToolBar;
class QAction;
class QPainter;

namespace velmora {

class PreviewPane;

class PreviewHook {
public:
    virtual ~PreviewHook() = default;
    // Computes the visible rectangle (stored rows) of target from source.
    virtual void ProcessRegion(const DibHeader& header, const DibBits* source, DibBits* target,
                               const SharpenRect& rect) {
        (void)header, (void)source, (void)target, (void)rect;
    }
    // True when the visible part may be computed from a reduced copy of the
    // source while the zoom is below 1 (a per-pixel adjustment, whose preview
    // need not be made at full size and scaled down).
    virtual bool PreviewsReduced() const { return false; }
    // Draws over the rendered picture, in the image window's coordinates.
    virtual void DrawOverlay(QPainter& painter, PreviewPane& pane) { (void)painter, (void)pane; }
};

class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent = nullptr);
    ~PreviewPane() override;

    // bits is shown (or is the hook's source, with workCopy shown); startAtFit
    // false starts at 100 %.
    void Attach(const DibBits* bits, const DibHeader& header, DibBits* workCopy = nullptr,
                PreviewHook* hook = nullptr, bool startAtFit = true, double zoomStep = 0.25);
    // fast: the cached picture again (only the overlay changed); else a new
    // render from the image.
    void Redraw(bool fast = false);

    void ZoomIn();
    void ZoomOut();
    bool CanZoomOut() const;

    double zoom() const { return zoom_; }
    double fitZoom() const { return fitZoom_; }
    double viewX() const { return viewX_; }
    double viewY() const { return viewY_; }
    QString zoomText() const;
    QToolBar* toolbar() const { return toolbar_; }
    QWidget* imageWindow() const { return imageWindow_; }
    int imageWidth() const { return header_.biWidth; }
    int imageHeight() const { return header_.biHeight; }
    // The pixel shown under a point of the image window (B, G, R), if any.
    bool PixelAt(const QPointF& point, uint8_t bgr[3]) const;
    // Moves the view by a mouse movement (the image follows the mouse).
    void Pan(const QPoint& delta);

    // The image window's mouse, for panes that paint with it.
    virtual void imagePress(QMouseEvent* event);
    virtual void imageMove(QMouseEvent* event);
    virtual void imageRelease(QMouseEvent* event);
    virtual void imageLeave() {}

    void paintImageWindow(QPainter& painter);

signals:
    void zoomChanged(double zoom);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void updateButtons();
    bool dragging_ = false;
    QPoint dragPoint_;

private:
    void clampView();
    void areaResized();
    void layoutWindow();
    void afterZoom(double ratio);
    // The hook's reduced copy is in use at this zoom (made when needed).
    bool reducedActive();
    void dropReduced();

    PreviewHook* hook_ = nullptr;
    DibBits* workCopy_ = nullptr;
    const DibBits* bits_ = nullptr;
    DibHeader header_{};
    QWidget* area_ = nullptr;
    QWidget* imageWindow_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* zoomInAction_ = nullptr;
    QAction* zoomOutAction_ = nullptr;
    double zoom_ = 1, fitZoom_ = 1, zoomStep_ = 0.25;
    double viewX_ = 0, viewY_ = 0;
    // Below a zoom of 1, for a hook that previews reduced: the source reduced
    // to the zoom once, and the hook's result on it, which is what is shown.
    DibHeader* reducedHeader_ = nullptr;
    DibBits* reducedSource_ = nullptr;
    std::vector<DibBits> reducedShown_;
    double reducedZoom_ = 0;
    bool startAtFit_ = true;
    bool fitted_ = false;
};

} // namespace velmora
