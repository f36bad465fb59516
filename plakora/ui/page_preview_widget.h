// The layout page's preview: the printer page scaled into the control with
// its images, the trackers of the selected images, and the mouse and keys
// that move, resize and select them. The page picture is composed from the
// images' cached preview pixels only when something changed, and never while
// a worker owns the images.
//
// While images are dragged the page is not composed a frame at a time: the
// images that stay where they were, up to the lowest one that moves, are
// composed once into a background, and each paint draws that and the images
// above it, whose pixels were taken into the screen's format at the drag's
// start. The release composes the whole page again.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <vector>

#include "plakora/print/image_tracker.h"
#include "plakora/print/layout_editor.h"
#include "plakora/print/page_preview.h"

class QRubberBand;

namespace plakora {

class PagePreviewWidget : public QWidget {
    Q_OBJECT
public:
    PagePreviewWidget(LayoutEditor& editor, QWidget* parent = nullptr);

    // Where the page sits in the control (its frame; the page is 1 inside).
    void setPageRect(const QRect& rect);
    QRect pageRect() const { return pageRect_; }
    // The page's origin in widget coordinates.
    QPoint pageOrigin() const { return pageRect_.topLeft() + QPoint(1, 1); }
    // Recompose the picture at the next paint.
    void invalidate();
    // While frozen the last picture is shown and input is ignored.
    void setFrozen(bool frozen);
    bool frozen() const { return frozen_; }
    // The last composed page picture (the saved print's picture).
    const PreviewPicture& picture() const { return picture_; }

signals:
    // The images moved, were resized or the selection changed; the fields
    // follow.
    void changed();
    // A key emptied the page.
    void pageEmptied();
    // Delete removed images from the job.
    void imagesDeleted();
    void sizeChanged();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void compose();
    // The drag's background and layer brought up to date; false when the
    // page cannot be drawn that way and is composed whole instead.
    bool prepareDragLayer();
    void paintDragLayer(QPainter& p);
    void dropDragLayer();
    IntRect deviceRect(const ImageEntry& e) const;
    QPoint toPage(const QPoint& p) const { return p - pageOrigin(); }
    bool insidePage(const QPoint& pagePoint) const;
    void updateCursor(const QPoint& pagePoint);

    LayoutEditor& editor_;
    QRect pageRect_;
    QImage composed_;
    PreviewPicture picture_;
    bool dirty_ = true;
    bool frozen_ = false;

    enum class Drag { None, Track, Band } drag_ = Drag::None;
    TrackerHit handle_ = TrackerHit::None;
    IntRect startRect_;
    QPoint startPoint_;
    QRubberBand* band_ = nullptr;

    // The drag's layers: the rectangles (device pixels) each image had at
    // the press, the background of the images below the lowest moving one
    // with the rectangles it was composed at, and the images above it.
    struct LayerImage {
        int index = -1;
        const uint8_t* source = nullptr; // the preview pixels it was taken from
        QImage pixels;
    };
    std::vector<IntRect> pressRects_;
    QImage background_;
    bool backgroundValid_ = false;
    std::vector<int> backgroundOrder_;
    std::vector<IntRect> backgroundRects_;
    QSize backgroundSize_;
    std::vector<LayerImage> layer_;
    int layerFront_ = -1;
};

} // namespace plakora
