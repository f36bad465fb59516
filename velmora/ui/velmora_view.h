// The editor's client area: the image at a zoom, centred while smaller than
// the window, scrolled by the scroll bars, by dragging and by the wheel; the
// crop tracker; and the commands that edit the image. Long operations run on
// a worker thread while the view shows their progress and stays responsive;
// Esc cancels them.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <atomic>
#include <functional>
#include <memory>

#include "imaging/transform_engine.h"
#include "velmora/doc/velmora_doc.h"
#include "velmora/ops/crop.h"

class QThread;

namespace velmora {

class CStatusBarWithProgress;

class CVelmoraView : public QAbstractScrollArea {
    Q_OBJECT
public:
    CVelmoraView(CVelmoraDoc* doc, QWidget* parent = nullptr);
    ~CVelmoraView() override;

    void setStatusBar(CStatusBarWithProgress* bar) { statusBar_ = bar; }
    // Batch mode as the application knows it, and its file list, which the
    // first layout hands to the document.
    void setBatchSource(std::function<const std::vector<std::string>*()> list) {
        batchList_ = std::move(list);
    }

    // The first layout of a document: its zoom, the window's size, the status.
    void OnInitialUpdate();
    // The document changed; hint kHintFullLayout also refreshes the status.
    void OnUpdate(int hint);
    void UpdateStatus(bool relayout);

    // True, after saying why, while an operation runs or the crop is open.
    bool IsBusy();
    bool operationRunning() const { return operationRunning_; }
    bool cropMode() const { return cropMode_; }
    // The main window is closing: a running operation is stopped and waited for.
    void SetClosing();

    // Zoom commands.
    void ZoomIn();
    void ZoomOut();
    void ActualPixels();
    void BestFit();
    bool CanZoomIn() const;
    bool CanZoomOut() const;
    double zoom() const { return zoom_; }
    double minZoom() const { return minZoom_; }
    void setZoom(double zoom); // for a caller that sets the zoom directly

    // Editing commands.
    void Rotate(double angle, bool flipHorizontal, bool flipVertical);
    void Resize();
    void StartCrop();
    void CropOtherOrientation();
    void PerformCrop();
    void CancelCrop();
    void EnhanceColors();
    void Sharpen();
    void RedEye();
    void CustomAngle();
    // Runs work on a worker thread with the progress bar; its result is
    // committed when it succeeds and the view was not closed or cancelled.
    using LongWork = std::function<bool(const ProgressCallback&, DibHeader**, DibBits**)>;
    void RunLongOperation(LongWork work);
    // Runs work on the worker with the progress bar shown and the view busy;
    // done gets its answer on the window's thread (false when the window
    // closed meanwhile) once the view is idle again.
    void RunInBackground(std::function<bool(const ProgressCallback&)> work,
                         std::function<void(bool ok)> done);

    const CropRect& cropRect() const { return cropRect_; }
    void setCropRect(const CropRect& rect);
    // Where the image is drawn, in viewport coordinates.
    QRect imagePlacement() const;
    QPoint scrollPosition() const;
    bool hScrollNeeded() const { return hScrollNeeded_; }
    bool vScrollNeeded() const { return vScrollNeeded_; }

signals:
    // A long operation ended: committed is true when its result became the image.
    void operationFinished(bool committed);
    void zoomChanged(double zoom);
    void cropModeChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    void refreshImage();
    const QImage& displayImage();
    void buildReduction();
    void afterZoom();
    // The image pixel (display rows, from the top) under a viewport point.
    QPointF toImage(const QPointF& p) const;
    QRectF trackerRect() const; // the crop rectangle in viewport coordinates
    int handleAt(const QPointF& p) const;
    void finishBackground(bool ok, const std::function<void(bool)>& done);

    CVelmoraDoc* doc_;
    CStatusBarWithProgress* statusBar_ = nullptr;
    std::function<const std::vector<std::string>*()> batchList_;
    bool laidOut_ = false;

    double zoom_ = 1.0;
    double previousZoom_ = 1.0;
    double minZoom_ = 0.2;
    double zoomStep_ = 0.25;
    QPoint dragPoint_;
    bool hScrollNeeded_ = false, vScrollNeeded_ = false;
    bool dragging_ = false;

    bool cropMode_ = false;
    CropRect cropRect_;
    int cropHandle_ = -1; // the handle being dragged: 0..7, 8 moves, 9 a new band
    QPointF cropAnchor_;  // image point where the drag began
    CropRect cropStart_;

    std::atomic<bool> operationRunning_{false};
    std::atomic<bool> closing_{false};
    QThread* worker_ = nullptr;

    // The picture as shown: the document's rows (no copy), and below a zoom of
    // 1 a reduced copy made once per zoom.
    const DibBits* shownBits_ = nullptr;
    QImage frame_;
    QImage reduced_;
    DibBits* reducedBits_ = nullptr;
    double reducedZoom_ = 0;
    bool reductionPending_ = false;
};

} // namespace velmora
