/*
 * Shows an image in a framed window that can be zoomed and dragged, and lets a hook process the
 * visible part before it is painted. Attach supplies the pixels; every change of zoom then goes
 * through afterZoom, which places the window, clamps the view, runs the hook and repaints. The
 * view offsets count zoomed pixels from the picture's top left and are shared by processing,
 * painting and PixelAt, while the rows are stored bottom-up, so each of these flips vertically.
 * Below 1:1 a hook may ask for a reduced copy, which then stands in for the full-size pixels.
 */
#include "velmora/ui/preview_pane.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "velmora/doc/editor_bits.h"
#include "velmora/doc/string_table.h"
#include "velmora/ops/transform.h"
#include "velmora/ui/ui_strings.h"
#include "velmora/ui/zoom_rules.h"

namespace velmora {

namespace {

// The framed window the picture is drawn in; its mouse goes to the pane.
class ImageWindow : public QWidget {
public:
    explicit ImageWindow(PreviewPane* pane, QWidget* parent) : QWidget(parent), pane_(pane) {
        // Without tracking, moves would arrive only while a button is held, and imageMove could
        // not update the cursor on hover.
        setMouseTracking(true);
        // Qt no longer clears the background, so paintImageWindow has to cover the whole rectangle
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        pane_->paintImageWindow(painter);
    }
    void mousePressEvent(QMouseEvent* e) override { pane_->imagePress(e); }
    void mouseMoveEvent(QMouseEvent* e) override { pane_->imageMove(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { pane_->imageRelease(e); }
    void leaveEvent(QEvent*) override { pane_->imageLeave(); }

private:
    PreviewPane* pane_;
};

QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback, QWidget* w) {
    return QIcon::fromTheme(QString::fromLatin1(name), w->style()->standardIcon(fallback));
}

} // namespace

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    area_ = new QWidget(this);
    area_->setMinimumSize(200, 150);
    area_->installEventFilter(this);
    // The image window is a child of area_ but in no layout; layoutWindow sets its geometry by
    // hand.
    imageWindow_ = new ImageWindow(this, area_);
    imageWindow_->setObjectName(QStringLiteral("previewImage"));
    layout->addWidget(area_, 1);

    auto* row = new QHBoxLayout;
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("c32778"));
    toolbar_->setIconSize(QSize(24, 24));
    zoomInAction_ = toolbar_->addAction(themeIcon("zoom-in", QStyle::SP_ArrowUp, this),
                                        tr("Zoom in"), this, &PreviewPane::ZoomIn);
    zoomInAction_->setObjectName(QStringLiteral("a32772"));
    zoomOutAction_ = toolbar_->addAction(themeIcon("zoom-out", QStyle::SP_ArrowDown, this),
                                         tr("Zoom out"), this, &PreviewPane::ZoomOut);
    zoomOutAction_->setObjectName(QStringLiteral("a32773"));
    zoomLabel_ = new QLabel(this);
    zoomLabel_->setObjectName(QStringLiteral("c1059"));
    zoomLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    zoomLabel_->setMinimumWidth(
        zoomLabel_->fontMetrics().horizontalAdvance(UiString(kIdsScaleWidest)));
    row->addStretch(1);
    row->addWidget(toolbar_);
    row->addStretch(1);
    row->addWidget(zoomLabel_);
    layout->addLayout(row);
}

// Only the reduced copy belongs to the pane; the attached bits, work copy and hook are left to the
// caller.
PreviewPane::~PreviewPane() { dropReduced(); }

// The header and zoom are reset together with the pixels, because painting and PixelAt test them
// to decide whether the reduced copy is in use.
void PreviewPane::dropReduced() {
    FreeEditorBits(reducedSource_);
    reducedSource_ = nullptr;
    reducedHeader_ = nullptr;
    reducedShown_.clear();
    reducedShown_.shrink_to_fit();
    reducedZoom_ = 0;
}

// Builds the reduced copy on demand and keeps it while the zoom stays the same, so panning does
// not scale again. False sends Redraw to the full-size pixels; after a failed transform
// reducedSource_ stays null, so the next call tries again.
bool PreviewPane::reducedActive() {
    if (!hook_ || !hook_->PreviewsReduced() || !bits_ || zoom_ >= 1.0) {
        return false;
    }
    if (reducedZoom_ != zoom_ || !reducedSource_) {
        DibBits* bits = reducedSource_;
        reducedSource_ = nullptr;
        reducedHeader_ = nullptr;
        reducedShown_.clear();
        reducedZoom_ = zoom_;
        if (!TransformImage(&header_, bits_, &reducedHeader_, &bits,
                            Transform2x2{zoom_, 0, 0, zoom_})) {
            reducedHeader_ = nullptr;
            return false;
        }
        reducedSource_ = bits;
        // The hook's result gets its own buffer, leaving reducedSource_ unprocessed for the next
        // pass over the same copy.
        reducedShown_.resize(dibStride24(reducedHeader_->biWidth) *
                             static_cast<size_t>(reducedHeader_->biHeight));
    }
    return reducedSource_ != nullptr;
}

// Stores the pointers without copying, so the bits, work copy and hook must stay valid for as long
// as the pane uses them; the header is copied. The old reduced copy goes first, since it was made
// from the previous picture.
void PreviewPane::Attach(const DibBits* bits, const DibHeader& header, DibBits* workCopy,
                         PreviewHook* hook, bool startAtFit, double zoomStep) {
    dropReduced();
    bits_ = bits;
    header_ = header;
    workCopy_ = workCopy;
    hook_ = hook;
    startAtFit_ = startAtFit;
    zoomStep_ = zoomStep;
    viewX_ = viewY_ = 0;
    // The 2 is the frame, one pixel on each side; the lower bound of 1 keeps the size positive
    // while the area has none yet.
    fitZoom_ = PaneFitZoom(std::max(1, area_->width() - 2), std::max(1, area_->height() - 2),
                           header.biWidth, header.biHeight);
    zoom_ = startAtFit ? fitZoom_ : 1.0;
    fitted_ = false;
    afterZoom(1.0);
}

void PreviewPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    layoutWindow();
}

void PreviewPane::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

// The fit depends on the size the layout gives area_, so that widget's resize is watched rather
// than the pane's own.
bool PreviewPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) {
        areaResized();
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewPane::areaResized() {
    // The fit follows the area the pane is given until the user zooms.
    const double fit =
        PaneFitZoom(std::max(1, area_->width() - 2), std::max(1, area_->height() - 2),
                    header_.biWidth, header_.biHeight);
    // Must be compared before fitZoom_ is replaced. With startAtFit_, a picture shown at a fit of
    // 0.5 follows to 0.4 when the area shrinks, while one zoomed to 0.8 stays there unless the new
    // fit exceeds it.
    const bool atFit = zoom_ == fitZoom_;
    fitZoom_ = fit;
    if ((atFit && startAtFit_) || zoom_ < fitZoom_) {
        zoom_ = fitZoom_;
    }
    afterZoom(1.0);
}

QString PreviewPane::zoomText() const {
    // The cast cuts the fraction off: a zoom of 0.666 is shown as 66.
    return UiStringArg(kIdsPaneScale, static_cast<int>(zoom_ * 100));
}

void PreviewPane::ZoomIn() {
    const double old = zoom_;
    zoom_ = PaneZoomIn(zoom_, zoomStep_, fitZoom_);
    // The ratio of new to old zoom lets afterZoom keep the centre; if the zoom did not change, it
    // is 1 and the offsets stay as they were.
    afterZoom(zoom_ / old);
}

void PreviewPane::ZoomOut() {
    const double old = zoom_;
    zoom_ = PaneZoomOut(zoom_, zoomStep_, fitZoom_);
    afterZoom(zoom_ / old);
}

bool PreviewPane::CanZoomOut() const { return CanPaneZoomOut(zoom_, fitZoom_); }

void PreviewPane::afterZoom(double ratio) {
    const int w = std::max(1, area_->width()), h = std::max(1, area_->height());
    // Keeps the point at the area's centre in place. With w 200, an offset of 0 and a ratio of 2,
    // the centre moves from 100 to 200 in zoomed pixels, so the offset becomes 100.
    viewX_ = ((2 * viewX_ + w) * ratio - w) / 2;
    viewY_ = ((2 * viewY_ + h) * ratio - h) / 2;
    // The window is placed before Redraw, whose clamping and visible region depend on its size.
    layoutWindow();
    updateButtons();
    zoomLabel_->setText(zoomText());
    Redraw(false);
    emit zoomChanged(zoom_);
}

void PreviewPane::layoutWindow() {
    const int aw = area_->width(), ah = area_->height();
    // The picture's zoomed size plus the frame, limited to the area and centred in it: 1000 pixels
    // at 0.25 need 252, which in an area 400 wide starts at 74.
    const int zw = static_cast<int>(header_.biWidth * zoom_) + 2;
    const int zh = static_cast<int>(header_.biHeight * zoom_) + 2;
    const int w = std::min(aw, zw), h = std::min(ah, zh);
    imageWindow_->setGeometry((aw - w) / 2, (ah - h) / 2, w, h);
}

void PreviewPane::updateButtons() { zoomOutAction_->setEnabled(CanZoomOut()); }

void PreviewPane::clampView() {
    const int ww = imageWindow_->width() - 2, wh = imageWindow_->height() - 2;
    // The visible extent in image pixels. For a width of 1000 at zoom 2 in an inner width of 400
    // it is 200, so the offset may reach (1000 - 200) * 2 = 1600. When the whole picture fits, the
    // limit is 0.
    const double vw = std::min<double>(header_.biWidth, ww / zoom_);
    const double vh = std::min<double>(header_.biHeight, wh / zoom_);
    viewX_ = std::max(0.0, viewX_);
    viewY_ = std::max(0.0, viewY_);
    if (viewX_ / zoom_ + vw > header_.biWidth) {
        viewX_ = (header_.biWidth - vw) * zoom_;
    }
    if (viewY_ / zoom_ + vh > header_.biHeight) {
        viewY_ = (header_.biHeight - vh) * zoom_;
    }
}

// A fast redraw only repaints what was processed before; any change of offset, zoom or pixels
// needs the full one, as only the visible region is processed.
void PreviewPane::Redraw(bool fast) {
    if (!fast) {
        clampView();
        if (reducedActive()) {
            // The reduced copy at 1:1, the view offsets being its pixels.
            const int rw = reducedHeader_->biWidth, rh = reducedHeader_->biHeight;
            const int ww = imageWindow_->width() - 2, wh = imageWindow_->height() - 2;
            const int vw = std::min(rw, ww), vh = std::min(rh, wh);
            SharpenRect r;
            r.left = std::max(0, static_cast<int32_t>(viewX_));
            // Turns the offset from the top into a row counted from the bottom: with rh 300, vh
            // 100 and viewY_ 50, the region starts at row 150. The 2 extra rows and columns make
            // up for cut fractions, within the picture's bounds.
            r.top = std::max<int32_t>(0, static_cast<int32_t>(rh - vh - viewY_));
            r.right = std::min<int32_t>(rw, r.left + vw + 2);
            r.bottom = std::min<int32_t>(rh, r.top + vh + 2);
            hook_->ProcessRegion(*reducedHeader_, reducedSource_, reducedShown_.data(), r);
        } else if (hook_ && bits_) {
            const double ww = imageWindow_->width() - 2, wh = imageWindow_->height() - 2;
            const double vw = std::min<double>(header_.biWidth, ww / zoom_);
            const double vh = std::min<double>(header_.biHeight, wh / zoom_);
            SharpenRect r;
            r.left = static_cast<int32_t>(viewX_ / zoom_);
            // The same flip in image pixels, so the offset is divided by the zoom first: height
            // 1000, zoom 2, vh 200 and viewY_ 600 give 1000 - 200 - 300 = 500.
            r.top =
                std::max<int32_t>(0, static_cast<int32_t>(header_.biHeight - vh - viewY_ / zoom_));
            r.right = std::min<int32_t>(header_.biWidth, r.left + static_cast<int32_t>(vw) + 2);
            r.bottom = std::min<int32_t>(header_.biHeight, r.top + static_cast<int32_t>(vh) + 2);
            hook_->ProcessRegion(header_, bits_,
                                 workCopy_ ? workCopy_ : const_cast<DibBits*>(bits_), r);
        }
    }
    imageWindow_->update();
}

void PreviewPane::paintImageWindow(QPainter& painter) {
    const QRect all = imageWindow_->rect();
    // What the inner drawing leaves uncovered of this fill is the one-pixel frame.
    painter.fillRect(all, Qt::black);
    const QRect inner = all.adjusted(1, 1, -1, -1);
    const DibBits* shown = workCopy_ ? workCopy_ : bits_;
    // PixelAt makes the same test, so it reads from the buffer that is painted. Comparing the
    // zooms keeps a copy made for another zoom off the screen.
    if (reducedHeader_ && reducedZoom_ == zoom_ && !reducedShown_.empty()) {
        const int rw = reducedHeader_->biWidth, rh = reducedHeader_->biHeight;
        const QImage picture(reducedShown_.data(), rw, rh, static_cast<qsizetype>(dibStride24(rw)),
                             QImage::Format_BGR888);
        painter.save();
        painter.setClipRect(inner);
        painter.translate(inner.left() - viewX_, inner.top() - viewY_);
        // Mirrors the picture, then shifts it back by its height, so that stored row 0 lands on
        // the bottom line.
        painter.scale(1, -1);
        painter.translate(0, -rh);
        painter.drawImage(QPointF(0, 0), picture);
        painter.restore();
    } else if (shown && header_.biWidth > 0 && header_.biHeight > 0) {
        const QImage picture(shown, header_.biWidth, header_.biHeight,
                             static_cast<qsizetype>(dibStride24(header_.biWidth)),
                             QImage::Format_BGR888);
        painter.save();
        painter.setClipRect(inner);
        // Smooths only when shrinking; enlarged pixels keep their hard edges.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1.0);
        // The visible part: view offsets in zoomed pixels from the top left;
        // the rows are stored bottom-up, hence the flip.
        painter.translate(inner.left() - viewX_, inner.top() - viewY_);
        painter.scale(zoom_, -zoom_);
        painter.translate(0, -header_.biHeight);
        painter.drawImage(QPointF(0, 0), picture);
        painter.restore();
    }
    if (hook_) {
        painter.save();
        // The overlay's origin is the inner corner, inside the frame, and the clip is set in those
        // coordinates.
        painter.translate(1, 1);
        painter.setClipRect(QRect(0, 0, inner.width(), inner.height()));
        hook_->DrawOverlay(painter, *this);
        painter.restore();
    }
}

// Reads the colour as shown, after the hook's processing, at a point in image window coordinates.
// False outside the picture, leaving bgr untouched.
bool PreviewPane::PixelAt(const QPointF& point, uint8_t bgr[3]) const {
    if (reducedHeader_ && reducedZoom_ == zoom_ && !reducedShown_.empty()) {
        const int rw = reducedHeader_->biWidth, rh = reducedHeader_->biHeight;
        const int x = static_cast<int>(viewX_ + point.x() - 1);
        const int yTop = static_cast<int>(viewY_ + point.y() - 1);
        if (x < 0 || yTop < 0 || x >= rw || yTop >= rh) {
            return false;
        }
        const DibBits* p =
            reducedShown_.data() + static_cast<size_t>(rh - 1 - yTop) * dibStride24(rw) + x * 3;
        bgr[0] = p[0], bgr[1] = p[1], bgr[2] = p[2];
        return true;
    }
    const DibBits* shown = workCopy_ ? workCopy_ : bits_;
    // Takes off the frame, adds the offset and undoes the zoom: point 51 with offset 100 at zoom 2
    // is column (100 + 51 - 1) / 2 = 75.
    const int x = static_cast<int>((viewX_ + point.x() - 1) / zoom_);
    const int yTop = static_cast<int>((viewY_ + point.y() - 1) / zoom_);
    if (!shown || x < 0 || yTop < 0 || x >= header_.biWidth || yTop >= header_.biHeight) {
        return false;
    }
    const int y = header_.biHeight - 1 - yTop;
    const DibBits* p = shown + static_cast<size_t>(y) * dibStride24(header_.biWidth) + x * 3;
    bgr[0] = p[0], bgr[1] = p[1], bgr[2] = p[2];
    return true;
}

void PreviewPane::Pan(const QPoint& delta) {
    // Subtracting makes the picture follow the pointer: a drag 10 to the right lowers the offset
    // by 10. Redraw then clamps the result.
    viewX_ -= delta.x();
    viewY_ -= delta.y();
    Redraw(false);
}

void PreviewPane::imagePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragPoint_ = event->position().toPoint();
        imageWindow_->setCursor(Qt::ClosedHandCursor);
    }
}

void PreviewPane::imageMove(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        Pan(p - dragPoint_);
        // Each move pans by the step since the last one, so after pushing past an edge the picture
        // responds as soon as the pointer turns back.
        dragPoint_ = p;
        return;
    }
    // The open hand appears only above the fit zoom; the small tolerance absorbs rounding in the
    // comparison.
    imageWindow_->setCursor(zoom_ - fitZoom_ > 1e-7 ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void PreviewPane::imageRelease(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        // Applies whatever movement came after the last move event before the drag ends.
        Pan(event->position().toPoint() - dragPoint_);
        dragging_ = false;
        imageWindow_->setCursor(Qt::ArrowCursor);
    }
}

} // namespace velmora
