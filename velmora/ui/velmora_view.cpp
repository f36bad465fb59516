/*
 * Shows the document's image in a scroll area and runs the editing commands on it. The pixels stay
 * in the document: frame_ wraps them, and reduced_ holds a smaller copy for zooms below 1.
 * Commands ask IsBusy first, then commit a result directly or go through RunLongOperation, where a
 * worker computes and a queued call commits on the window's thread. The worker_ pointer is the one
 * slot for background work, and operationRunning_ is the flag Esc clears to stop it. The crop
 * rectangle is kept in image pixels and mapped through imagePlacement.
 */
#include "velmora/ui/velmora_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/message_box.h"
#include "velmora/doc/editor_bits.h"
#include "velmora/doc/string_table.h"
#include "velmora/ops/ops_strings.h"
#include "velmora/ops/rotate.h"
#include "velmora/ops/sharpen.h"
#include "velmora/ops/transform.h"
#include "velmora/ui/color_enhance_dlg.h"
#include "velmora/ui/dialog_runner.h"
#include "velmora/ui/red_eye_dlg.h"
#include "velmora/ui/resize_dlg.h"
#include "velmora/ui/rotate_dlg.h"
#include "velmora/ui/sharpen_dlg.h"
#include "velmora/ui/status_bar_with_progress.h"
#include "velmora/ui/ui_strings.h"
#include "velmora/ui/zoom_rules.h"

namespace velmora {

namespace {

// Handles are drawn this wide, but handleAt accepts this distance on either side of the middle, so
// the area to hit is about twice as wide.
constexpr int kHandleSize = 7;

} // namespace

CVelmoraView::CVelmoraView(CVelmoraDoc* doc, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc) {
    setObjectName(QStringLiteral("velmoraView"));
    setFocusPolicy(Qt::StrongFocus);
    // Move events are needed without a pressed button too, for the cursor shapes over handles and
    // picture.
    viewport()->setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the margins itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(10);
    verticalScrollBar()->setSingleStep(10);
    setFrameShape(QFrame::NoFrame);
}

CVelmoraView::~CVelmoraView() {
    // The worker's callbacks use this object, so the work is ended before any member goes.
    SetClosing();
    FreeEditorBits(reducedBits_);
}

void CVelmoraView::SetClosing() {
    // Set before the wait: the progress callback then answers -1, and finishBackground passes
    // false on, so a result is freed instead of committed.
    closing_ = true;
    operationRunning_ = false;
    if (worker_) {
        // When the wait is over, the worker has posted its call to finishBackground. The call
        // below delivers it at once, which deletes the worker and frees the result while this
        // object is still whole.
        worker_->wait();
        // The queued end of the operation never runs now: the result goes.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

// ------------------------------------------------------------ layout

void CVelmoraView::OnInitialUpdate() {
    if (batchList_) {
        const std::vector<std::string>* list = batchList_();
        // The batch is opened only while the document has no position in a list, so a later layout
        // does not load it again.
        if (list && !list->empty() && doc_->listIndex() < 0) {
            doc_->OpenPaths(*list);
        }
    }
    // From here on OnUpdate no longer calls this function.
    laidOut_ = true;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 768;
    const ImageView image = doc_->GetImage();
    // Six tenths of the screen's height, 648 on a screen of 1080, serves as the side of the target
    // area.
    const int a = static_cast<int>(screenHeight * 0.6);
    QMainWindow* frame = qobject_cast<QMainWindow*>(window());
    if (!image.bits) {
        zoom_ = 1.0;
        // Without an image the window is at least 648 by 598 on such a screen, and it is sized
        // only before it is first shown.
        if (frame && !frame->isMaximized() && !frame->isVisible()) {
            const QSize free = screen ? screen->availableGeometry().size() : QSize(a, a);
            frame->resize(
                std::max(a, static_cast<int>(free.width() * kFrameScreenShare)),
                std::max({300, a - 50, static_cast<int>(free.height() * kFrameScreenShare)}));
        }
        refreshImage();
        UpdateStatus(false);
        return;
    }
    const int w = image.header->biWidth, h = image.header->biHeight;
    zoom_ = InitialViewZoom(screenHeight, w, h);
    int targetW = a, targetH = a;
    // At a zoom of exactly 1 the square target stays. Otherwise it is the scaled picture:
    // 4000x3000 at 0.2 gives 800x600.
    if (zoom_ != 1.0) {
        targetW = static_cast<int>(w * zoom_);
        targetH = static_cast<int>(h * zoom_);
    }
    previousZoom_ = zoom_;
    zoomStep_ = kViewZoomStep;
    // Zooming out ends at a fifth of the first zoom: a start at 0.5 allows 0.1.
    minZoom_ = zoom_ / 5;
    dragPoint_ = {};
    if (frame && !frame->isVisible() && !frame->isMaximized() && !frame->isFullScreen()) {
        // Before the window is first shown: around a viewport of the target
        // size, and at least kFrameScreenShare of the screen's free area, within
        // it. A shown window keeps the size it has.
        // Menu, toolbars and status bar above and below the view.
        int above = frame->menuBar() ? frame->menuBar()->sizeHint().height() : 0;
        int wide = 0;
        // The heights of the toolbars add up, while the widest one sets the least width of the
        // window.
        for (const QToolBar* bar : frame->findChildren<QToolBar*>()) {
            above += bar->sizeHint().height();
            wide = std::max(wide, bar->sizeHint().width());
        }
        const int below = frame->statusBar() ? frame->statusBar()->sizeHint().height() : 0;
        const QSize chrome(2 * frameWidth() + 2, above + below + 2 * frameWidth() + 2);
        QSize want(std::max({300, targetW + chrome.width(), wide}),
                   std::max(300, targetH) + chrome.height());
        if (screen) {
            // Room for the window manager's frame, which Qt learns only once shown.
            const QSize decoration =
                frame->isVisible() ? frame->frameGeometry().size() - frame->size() : QSize(8, 32);
            const QSize free = screen->availableGeometry().size();
            want = want.expandedTo(QSize(static_cast<int>(free.width() * kFrameScreenShare),
                                         static_cast<int>(free.height() * kFrameScreenShare)));
            // The limit comes after the enlargements, so the screen wins over the wish: with 8 by
            // 32 set aside, a free area of 1920x1040 caps the window at 1912x1008.
            want = want.boundedTo(free - decoration);
        }
        frame->resize(want);
    }
    refreshImage();
    UpdateStatus(false);
    emit zoomChanged(zoom_);
}

void CVelmoraView::OnUpdate(int hint) {
    // The first update makes the initial layout, in case nobody has asked for it yet.
    if (!laidOut_) {
        OnInitialUpdate();
    }
    // Comes before the repaint, because frame_ may still wrap the pixels of the previous image.
    refreshImage();
    if (hint == kHintFullLayout) {
        UpdateStatus(true);
    } else {
        updateScrollBars();
    }
    viewport()->update();
}

void CVelmoraView::UpdateStatus(bool relayout) {
    const ImageView image = doc_->GetImage();
    if (statusBar_) {
        if (image.bits) {
            statusBar_->setPaneText(0, QString::fromStdString(doc_->current().fileName));
            statusBar_->setPaneText(1, QStringLiteral("%1x%2x%3")
                                           .arg(image.header->biWidth)
                                           .arg(image.header->biHeight)
                                           .arg(image.header->biBitCount));
            // The percentage is cut, not rounded: a zoom of 0.666 shows 66.
            statusBar_->setPaneText(2, UiStringArg(kIdsScale, static_cast<int>(zoom_ * 100)));
        } else {
            for (int i = 0; i < 3; ++i) {
                statusBar_->setPaneText(i, QString());
            }
        }
        // The batch position depends on the list alone, so it is shown even when the current entry
        // has no image. The index counts from 0: the first of five gives 1 and 5.
        const auto& list = doc_->imageList();
        statusBar_->setPaneText(3, list.empty()
                                       ? QString()
                                       : UiStringArg(kIdsImageOfCount, doc_->listIndex() + 1,
                                                     static_cast<int>(list.size())));
    }
    updateScrollBars();
    (void)relayout;
    viewport()->update();
}

void CVelmoraView::updateScrollBars() {
    const ImageView image = doc_->GetImage();
    const QSize client = viewport()->size();
    int zw = 0, zh = 0;
    if (image.bits) {
        // Cut to whole pixels exactly as in imagePlacement, so that the scroll range and the drawn
        // size agree.
        zw = static_cast<int>(image.header->biWidth * zoom_);
        zh = static_cast<int>(image.header->biHeight * zoom_);
    }
    // Compared with the viewport as it is now. When a bar appears and narrows it, resizeEvent
    // leads back here and the flags are worked out again.
    hScrollNeeded_ = client.width() < zw;
    vScrollNeeded_ = client.height() < zh;
    // The range ends where the picture's far edge meets the window's: 1500 scaled pixels in a
    // viewport of 800 give 0 to 700.
    horizontalScrollBar()->setRange(0, std::max(0, zw - client.width()));
    horizontalScrollBar()->setPageStep(std::max(1, client.width()));
    verticalScrollBar()->setRange(0, std::max(0, zh - client.height()));
    verticalScrollBar()->setPageStep(std::max(1, client.height()));
}

void CVelmoraView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateStatus(true);
}

// ------------------------------------------------------------ picture

void CVelmoraView::refreshImage() {
    const ImageView image = doc_->GetImage();
    // The address of the pixels tells whether the image was replaced. The size is compared as
    // well, since a new buffer can get the address of a freed one.
    if (image.bits != shownBits_ || (image.bits && (frame_.width() != image.header->biWidth ||
                                                    frame_.height() != image.header->biHeight))) {
        shownBits_ = image.bits;
        // reduced_ wraps reducedBits_, so it is dropped before the buffer is freed.
        reduced_ = QImage();
        FreeEditorBits(reducedBits_);
        reducedBits_ = nullptr;
        // Marks the reduction as missing, as displayImage compares this with the current zoom.
        reducedZoom_ = 0;
        if (image.bits) {
            const int w = image.header->biWidth, h = image.header->biHeight;
            // No pixels are copied: the image is valid only as long as the document keeps this
            // buffer.
            frame_ = QImage(image.bits, w, h, static_cast<qsizetype>(dibStride24(w)),
                            QImage::Format_BGR888);
        } else {
            frame_ = QImage();
        }
    }
}

// Below a zoom of 1 the picture is reduced once per zoom by the editor's own
// engine (box averages for strong reductions), turned top-down on the way.
// The first frame at a new zoom samples the full picture directly; the
// reduction is made right after it and replaces it.
const QImage& CVelmoraView::displayImage() {
    if (zoom_ >= 1.0 || frame_.isNull()) {
        return frame_;
    }
    if (reducedZoom_ != zoom_) {
        // Several paints before the timer fires lead to one reduction, made for the zoom in force
        // at that moment.
        if (!reductionPending_) {
            reductionPending_ = true;
            QTimer::singleShot(0, this, [this] {
                reductionPending_ = false;
                buildReduction();
            });
        }
        return frame_;
    }
    return reduced_.isNull() ? frame_ : reduced_;
}

void CVelmoraView::buildReduction() {
    // Asked again because zoom or image may have changed between the paint that set the timer and
    // now.
    if (zoom_ >= 1.0 || frame_.isNull() || reducedZoom_ == zoom_) {
        return;
    }
    // The wrapper goes before the old buffer is handed to TransformImage. The member is cleared
    // too and set again only on success.
    reduced_ = QImage();
    DibHeader* header = nullptr;
    DibBits* bits = reducedBits_;
    reducedBits_ = nullptr;
    const ImageView image = doc_->GetImage();
    if (image.bits && TransformImage(image.header, image.bits, &header, &bits,
                                     Transform2x2{zoom_, 0, 0, -zoom_})) {
        reducedBits_ = bits;
        reduced_ =
            QImage(bits, header->biWidth, header->biHeight,
                   static_cast<qsizetype>(dibStride24(header->biWidth)), QImage::Format_BGR888);
    }
    // Recorded after a failure as well: displayImage then stays with the full picture and does not
    // try again at every paint.
    reducedZoom_ = zoom_;
    viewport()->update();
}

QPoint CVelmoraView::scrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QRect CVelmoraView::imagePlacement() const {
    const ImageView image = doc_->GetImage();
    if (!image.bits) {
        return {};
    }
    const int zw = static_cast<int>(image.header->biWidth * zoom_);
    const int zh = static_cast<int>(image.header->biHeight * zoom_);
    const QSize client = viewport()->size();
    // A picture narrower than the window is centred, 400 in 800 giving x = 200; a wider one is
    // moved left by the scroll value, so 300 gives x = -300. The vertical direction follows the
    // same rule.
    const int x = zw < client.width() ? (client.width() - zw) / 2 : -horizontalScrollBar()->value();
    const int y = zh < client.height() ? (client.height() - zh) / 2 : -verticalScrollBar()->value();
    return {x, y, zw, zh};
}

void CVelmoraView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QColor face = palette().color(QPalette::Window);
    const QRect place = imagePlacement();
    // Empty without an image, and also when a side shrinks to less than one pixel.
    if (place.isEmpty()) {
        painter.fillRect(event->rect(), face);
        return;
    }
    // The margins around a picture smaller than the window.
    QRegion margin(event->rect());
    margin -= QRegion(place);
    for (const QRect& r : margin) {
        painter.fillRect(r, face);
    }
    painter.setClipRect(event->rect() & place);
    const QImage& picture = displayImage();
    // The address tells which image came back. reduced_ is already top-down and at its final size,
    // so it is drawn as it is, while frame_ needs the flip and the scale.
    if (&picture == &reduced_) {
        painter.drawImage(place.topLeft(), picture);
    } else {
        // Rows are stored bottom-up: drawn through a flip, scaled as the zoom says.
        const double z = zoom_;
        // These steps act on a point in reverse order. With a height of 100 and a zoom of 2,
        // stored row 0 goes to -100, then to 200, the bottom edge, while row 100 lands at the top.
        painter.translate(place.left(), place.top());
        painter.scale(z, -z);
        painter.translate(0, -picture.height());
        painter.drawImage(QPointF(0, 0), picture);
        painter.resetTransform();
    }
    // Handles on the picture's border reach beyond it, so the clip must go before they are drawn.
    painter.setClipping(false);
    // Right after StartCrop the rectangle is empty, and no frame is drawn until one has been
    // dragged.
    if (cropMode_ && cropRect_.right > cropRect_.left && cropRect_.bottom > cropRect_.top) {
        const QRectF t = trackerRect();
        // A solid white line under a dashed black one stays visible on dark and on light pictures.
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter.drawRect(t.adjusted(-1, -1, 0, 0));
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(t.adjusted(-1, -1, 0, 0));
        const QPointF handles[8] = {t.topLeft(),     {t.center().x(), t.top()},
                                    t.topRight(),    {t.right(), t.center().y()},
                                    t.bottomRight(), {t.center().x(), t.bottom()},
                                    t.bottomLeft(),  {t.left(), t.center().y()}};
        painter.setPen(Qt::black);
        for (const QPointF& h : handles) {
            painter.fillRect(QRectF(h.x() - kHandleSize / 2.0, h.y() - kHandleSize / 2.0,
                                    kHandleSize, kHandleSize),
                             Qt::black);
        }
    }
}

void CVelmoraView::scrollContentsBy(int, int) {
    dragging_ = true;
    // No pixels are moved here; imagePlacement reads the bars again at the next paint.
    viewport()->update();
}

// ------------------------------------------------------------ busy state

bool CVelmoraView::IsBusy() {
    // This question has a side effect: it tells the user what is in the way. It belongs at the
    // start of a command, not in code that enables buttons, which can use CanZoomIn and
    // CanZoomOut.
    if (operationRunning_) {
        ShowUiMessage(kIdsWaitOperation);
        return true;
    }
    if (cropMode_) {
        ShowUiMessage(kIdsFinishCropping);
        return true;
    }
    return false;
}

void CVelmoraView::RunLongOperation(LongWork work) {
    // The result travels from the worker to the window's thread here.
    struct Result {
        DibHeader header{};
        DibBits* bits = nullptr;
    };
    auto result = std::make_shared<Result>();
    RunInBackground(
        [work = std::move(work), result](const ProgressCallback& progress) {
            DibHeader* header = nullptr;
            const bool ok = work(progress, &header, &result->bits);
            if (ok && header) {
                // The header is copied by value because the work may point to one of its own.
                // Sharpen does, and its function is gone with the worker before the result is
                // committed.
                result->header = *header;
            }
            return ok && header;
        },
        [this, result](bool ok) {
            bool committed = false;
            if (ok && result->bits) {
                // The document receives the bits here. In the other branch, after a stop or a
                // failure, whatever was left behind is freed, so no pointer remains in result.
                committed = doc_->Commit(result->header, result->bits);
            } else {
                FreeEditorBits(result->bits);
            }
            result->bits = nullptr;
            // During closing neither the status bar nor the listeners are touched.
            if (!closing_) {
                UpdateStatus(true);
                emit operationFinished(committed);
            }
        });
}

void CVelmoraView::RunInBackground(std::function<bool(const ProgressCallback&)> work,
                                   std::function<void(bool)> done) {
    // One piece of work at a time: a call made while a worker exists is dropped, and its done is
    // not called.
    if (worker_) {
        return;
    }
    if (statusBar_) {
        statusBar_->SetProgress(0);
        statusBar_->ShowProgress(true);
    }
    operationRunning_ = true;
    // Starts at -1 so that 0 percent counts as a change. It is shared because copies of the
    // callback must see the same value.
    auto lastPercent = std::make_shared<std::atomic<int>>(-1);
    // The engine calls back on the worker, once a column: the percentage goes
    // to the window's thread only when it changes; Esc or closing answer stop.
    ProgressCallback progress = [this, lastPercent](int percent) {
        if (!operationRunning_ || closing_) {
            return -1;
        }
        if (lastPercent->exchange(percent) != percent) {
            QMetaObject::invokeMethod(
                this,
                [this, percent] {
                    // Asked again on delivery, since Esc may have been pressed after the
                    // percentage was posted.
                    if (statusBar_ && operationRunning_) {
                        statusBar_->SetProgress(percent);
                    }
                },
                Qt::QueuedConnection);
        }
        return 0;
    };
    // The work runs on the new thread, while done is only carried along and called later by
    // finishBackground on the window's thread.
    worker_ = QThread::create([this, work = std::move(work), done = std::move(done), progress] {
        const bool ok = work(progress);
        QMetaObject::invokeMethod(
            this, [this, ok, done] { finishBackground(ok, done); }, Qt::QueuedConnection);
    });
    worker_->start();
}

void CVelmoraView::finishBackground(bool ok, const std::function<void(bool)>& done) {
    if (worker_) {
        // The call that leads here was posted from inside the thread, which may still be on its
        // way out. Deleting a running QThread would abort the program.
        worker_->wait();
        delete worker_;
        // Emptied before done is called, because done may start the next piece of work, as Sharpen
        // does; RunInBackground would otherwise refuse it.
        worker_ = nullptr;
    }
    // Esc stops the interpolating paths at their next column (the engine then
    // fails); what the engine finished is used unless the window closes.
    operationRunning_ = false;
    if (statusBar_ && !closing_) {
        statusBar_->ShowProgress(false);
    }
    done(ok && !closing_);
}

// ------------------------------------------------------------ zoom

bool CVelmoraView::CanZoomIn() const { return doc_->HasImage() && CanViewZoomIn(zoom_); }
bool CVelmoraView::CanZoomOut() const {
    return doc_->HasImage() && CanViewZoomOut(zoom_, minZoom_);
}

void CVelmoraView::afterZoom() {
    // Keep the middle of the window on the same part of the picture.
    const QSize client = viewport()->size();
    // Callers set previousZoom_ before they change zoom_, and the bars still stand at their old
    // values here. With a viewport of 800 and a scroll value of 200, going from zoom 1 to 2 keeps
    // point 600 in the middle: 1200 - 400 = 800.
    const double cx = (horizontalScrollBar()->value() + client.width() / 2.0) / previousZoom_;
    const double cy = (verticalScrollBar()->value() + client.height() / 2.0) / previousZoom_;
    // Sets the new scroll ranges first; otherwise the values below would be cut off at the old
    // maximum.
    UpdateStatus(true);
    horizontalScrollBar()->setValue(static_cast<int>(cx * zoom_ - client.width() / 2.0));
    verticalScrollBar()->setValue(static_cast<int>(cy * zoom_ - client.height() / 2.0));
    viewport()->update();
    emit zoomChanged(zoom_);
}

void CVelmoraView::ZoomIn() {
    if (IsBusy() || !CanZoomIn()) {
        return;
    }
    previousZoom_ = zoom_;
    zoom_ = ViewZoomIn(zoom_, zoomStep_);
    afterZoom();
}

void CVelmoraView::ZoomOut() {
    if (IsBusy() || !CanZoomOut()) {
        return;
    }
    previousZoom_ = zoom_;
    zoom_ = ViewZoomOut(zoom_, zoomStep_, minZoom_);
    afterZoom();
}

// Does not ask IsBusy, so it also works while cropping; the crop rectangle is in image pixels and
// follows the new zoom. BestFit and setZoom behave the same way.
void CVelmoraView::ActualPixels() {
    if (!doc_->HasImage()) {
        return;
    }
    previousZoom_ = zoom_;
    zoom_ = 1.0;
    afterZoom();
}

void CVelmoraView::BestFit() {
    const ImageView image = doc_->GetImage();
    if (!image.bits) {
        return;
    }
    // The area the picture may fill once it no longer needs scroll bars.
    int w = viewport()->width(), h = viewport()->height();
    if (vScrollNeeded_ && verticalScrollBar()->isVisible()) {
        w += verticalScrollBar()->width();
    }
    if (hScrollNeeded_ && horizontalScrollBar()->isVisible()) {
        h += horizontalScrollBar()->height();
    }
    previousZoom_ = zoom_;
    zoom_ = BestFitZoom(w, h, image.header->biWidth, image.header->biHeight);
    zoomStep_ = kViewZoomStep;
    // The lower limit may fall but not rise here: with a limit of 0.1, a best fit of 0.2 brings it
    // down to 0.04.
    minZoom_ = std::min(minZoom_, zoom_ / 5);
    dragPoint_ = {};
    dragging_ = false;
    afterZoom();
}

void CVelmoraView::setZoom(double zoom) {
    previousZoom_ = zoom_;
    // The lower bound keeps the zoom above 0, as toImage and afterZoom divide by it.
    zoom_ = std::clamp(zoom, 1e-4, kViewMaxZoom);
    afterZoom();
}

// ------------------------------------------------------------ mouse and keys

QPointF CVelmoraView::toImage(const QPointF& p) const {
    const QRect place = imagePlacement();
    // The result may be negative or beyond the picture when the pointer is outside it;
    // mouseMoveEvent clamps it.
    return {(p.x() - place.left()) / zoom_, (p.y() - place.top()) / zoom_};
}

// The crop rectangle in viewport coordinates, the reverse of toImage; painting and hit testing
// share it.
QRectF CVelmoraView::trackerRect() const {
    const QRect place = imagePlacement();
    return QRectF(place.left() + cropRect_.left * zoom_, place.top() + cropRect_.top * zoom_,
                  (cropRect_.right - cropRect_.left) * zoom_,
                  (cropRect_.bottom - cropRect_.top) * zoom_);
}

// Answers 0 to 7 for the handles, clockwise from the top left corner, 8 for the inside and -1 for
// anything else. Handles are tried before the inside, so near a corner resizing wins over moving;
// where they overlap on a small rectangle, the lowest number wins.
int CVelmoraView::handleAt(const QPointF& p) const {
    const QRectF t = trackerRect();
    const QPointF handles[8] = {
        t.topLeft(),     {t.center().x(), t.top()},    t.topRight(),   {t.right(), t.center().y()},
        t.bottomRight(), {t.center().x(), t.bottom()}, t.bottomLeft(), {t.left(), t.center().y()}};
    for (int i = 0; i < 8; ++i) {
        if (std::abs(p.x() - handles[i].x()) <= kHandleSize &&
            std::abs(p.y() - handles[i].y()) <= kHandleSize) {
            return i;
        }
    }
    return t.contains(p) ? 8 : -1;
}

void CVelmoraView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (cropMode_) {
        const QRect place = imagePlacement();
        // Handles on the border reach beyond the picture, so a press just outside still counts
        // when it hits one.
        if (!place.contains(event->position().toPoint()) && handleAt(event->position()) < 0) {
            return;
        }
        // An empty rectangle has nothing to grab, so the press starts a new one.
        cropHandle_ = cropRect_.right > cropRect_.left ? handleAt(event->position()) : -1;
        cropAnchor_ = toImage(event->position());
        // Each move is worked out from the rectangle as it was at the press, so rounding does not
        // add up and dragging back restores it.
        cropStart_ = cropRect_;
        if (cropHandle_ < 0) {
            cropHandle_ = 9; // a new rubber band from here
            const int x = static_cast<int>(cropAnchor_.x()), y = static_cast<int>(cropAnchor_.y());
            cropRect_ = {x, y, x, y};
            cropStart_ = cropRect_;
        }
        return;
    }
    // With the whole picture in view there is nothing to drag.
    if (hScrollNeeded_ || vScrollNeeded_) {
        dragPoint_ = event->position().toPoint();
        dragging_ = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
}

void CVelmoraView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (cropMode_) {
        if (cropHandle_ >= 0 && (event->buttons() & Qt::LeftButton)) {
            const ImageView image = doc_->GetImage();
            const int w = image.header->biWidth, h = image.header->biHeight;
            const QPointF at = toImage(event->position());
            // The upper bound is w itself, not w - 1, because right and bottom lie one past the
            // last pixel.
            const int x = std::clamp(static_cast<int>(at.x()), 0, w);
            const int y = std::clamp(static_cast<int>(at.y()), 0, h);
            CropRect r = cropStart_;
            if (cropHandle_ == 8) {
                // The shift is limited, not the edges, so the size stays the same. From 10 to 60
                // in a width of 100, dx may run from -10 to 40.
                const int dx = std::clamp(static_cast<int>(at.x() - cropAnchor_.x()),
                                          -cropStart_.left, w - cropStart_.right);
                const int dy = std::clamp(static_cast<int>(at.y() - cropAnchor_.y()),
                                          -cropStart_.top, h - cropStart_.bottom);
                r = {cropStart_.left + dx, cropStart_.top + dy, cropStart_.right + dx,
                     cropStart_.bottom + dy};
            } else if (cropHandle_ == 9) {
                // The band grows to either side of its starting point: begun at 50 with the
                // pointer at 20, it covers 20 to 50.
                r = {std::min(cropStart_.left, x), std::min(cropStart_.top, y),
                     std::max(cropStart_.left, x), std::max(cropStart_.top, y)};
            } else {
                // Handles clockwise from the top left corner.
                const int hnd = cropHandle_;
                if (hnd == 0 || hnd == 6 || hnd == 7)
                    r.left = x;
                if (hnd == 2 || hnd == 3 || hnd == 4)
                    r.right = x;
                if (hnd == 0 || hnd == 1 || hnd == 2)
                    r.top = y;
                if (hnd == 4 || hnd == 5 || hnd == 6)
                    r.bottom = y;
                // An edge dragged past its opposite changes places with it: the left one at 80
                // with the right at 60 gives 60 to 80. Other code relies on left not exceeding
                // right.
                if (r.left > r.right)
                    std::swap(r.left, r.right);
                if (r.top > r.bottom)
                    std::swap(r.top, r.bottom);
            }
            cropRect_ = r;
            viewport()->update();
            return;
        }
        const int hnd = cropRect_.right > cropRect_.left ? handleAt(event->position()) : -1;
        // Indexed by the answer of handleAt, so the order must match its numbering; the last entry
        // is for moving the whole rectangle.
        static const Qt::CursorShape shapes[9] = {
            Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
            Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
            Qt::SizeBDiagCursor, Qt::SizeHorCursor,   Qt::SizeAllCursor};
        viewport()->setCursor(hnd >= 0                       ? shapes[hnd]
                              : imagePlacement().contains(p) ? Qt::CrossCursor
                                                             : Qt::ArrowCursor);
        return;
    }
    if ((event->buttons() & Qt::LeftButton) && dragging_ && (hScrollNeeded_ || vScrollNeeded_)) {
        const QPoint d = p - dragPoint_;
        if (hScrollNeeded_) {
            // The value falls when the pointer moves right, so the picture follows the hand.
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - d.x());
        }
        if (vScrollNeeded_) {
            verticalScrollBar()->setValue(verticalScrollBar()->value() - d.y());
        }
        // The next move is measured from here, as the scroll value has already taken up this one.
        dragPoint_ = p;
        return;
    }
    const bool over = (hScrollNeeded_ || vScrollNeeded_) && imagePlacement().contains(p);
    viewport()->setCursor(over ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void CVelmoraView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (cropMode_) {
        // Only the grip is released. The rectangle stays and can be adjusted until Enter or Esc.
        cropHandle_ = -1;
        viewport()->update();
        return;
    }
    dragPoint_ = {};
    dragging_ = false;
    viewport()->setCursor(Qt::ArrowCursor);
}

void CVelmoraView::wheelEvent(QWheelEvent* event) {
    // Ctrl with the wheel zooms; the wheel alone scrolls.
    if (event->modifiers() & Qt::ControlModifier) {
        // One event is one zoom step, however large its delta.
        if (event->angleDelta().y() > 0) {
            ZoomIn();
        } else if (event->angleDelta().y() < 0) {
            ZoomOut();
        }
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void CVelmoraView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // The worker sees this at its next progress call and is told to stop. worker_ stays set
        // until finishBackground has run, so no new work starts before that.
        operationRunning_ = false;
        if (cropMode_) {
            CancelCrop();
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Outside crop mode Enter goes on to the base class.
        if (cropMode_) {
            PerformCrop();
            return;
        }
        break;
    default: break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// ------------------------------------------------------------ commands

void CVelmoraView::Rotate(double angle, bool flipHorizontal, bool flipVertical) {
    if (IsBusy() || !doc_->HasImage()) {
        return;
    }
    // The view is captured by value, but its pixels are still the document's. They must stay in
    // place until the worker is done, which is why commands ask IsBusy first.
    const ImageView image = doc_->GetImage();
    const Transform2x2 t = RotationTransform(angle, flipHorizontal, flipVertical);
    RunLongOperation(
        [image, t](const ProgressCallback& progress, DibHeader** header, DibBits** bits) {
            return TransformImage(image.header, image.bits, header, bits, t, progress);
        });
}

void CVelmoraView::Resize() {
    if (IsBusy() || !doc_->HasImage()) {
        return;
    }
    const ImageView image = doc_->GetImage();
    const int w = image.header->biWidth, h = image.header->biHeight;
    CResizeDlg dialog(w, h, this);
    if (RunDialog(&dialog) != QDialog::Accepted) {
        return;
    }
    // The dialog's values are cut to whole pixels before the matrix is made from them.
    const Transform2x2 t = ResizeTransform(w, h, static_cast<int>(dialog.state().newWidth()),
                                           static_cast<int>(dialog.state().newHeight()));
    RunLongOperation(
        [image, t](const ProgressCallback& progress, DibHeader** header, DibBits** bits) {
            return TransformImage(image.header, image.bits, header, bits, t, progress);
        });
}

void CVelmoraView::setCropRect(const CropRect& rect) {
    cropRect_ = rect;
    viewport()->update();
}

void CVelmoraView::StartCrop() {
    if (IsBusy() || !doc_->HasImage()) {
        return;
    }
    cropMode_ = true;
    // The user draws the first rectangle; until then PerformCrop reports that nothing lies inside
    // the image.
    cropRect_ = {};
    viewport()->setCursor(Qt::CrossCursor);
    setFocus();
    viewport()->update();
    emit cropModeChanged(true);
}

void CVelmoraView::CropOtherOrientation() {
    // Asks only about a running operation, as IsBusy would also refuse during cropping, and here a
    // rectangle being drawn is simply replaced.
    if (operationRunning_) {
        ShowUiMessage(kIdsWaitOperation);
        return;
    }
    const ImageView image = doc_->GetImage();
    if (!image.bits) {
        return;
    }
    // The signal is sent only on entering the mode, not when a second call replaces the rectangle.
    if (!cropMode_) {
        cropMode_ = true;
        emit cropModeChanged(true);
    }
    cropRect_ = ProposeOtherOrientationCrop(image.header->biWidth, image.header->biHeight);
    setFocus();
    viewport()->update();
}

void CVelmoraView::CancelCrop() {
    if (!cropMode_) {
        return;
    }
    cropMode_ = false;
    cropHandle_ = -1;
    viewport()->setCursor(Qt::ArrowCursor);
    viewport()->update();
    emit cropModeChanged(false);
}

void CVelmoraView::PerformCrop() {
    if (!cropMode_) {
        return;
    }
    const ImageView image = doc_->GetImage();
    CropRect r = cropRect_;
    // setCropRect accepts any rectangle, so it is cut to the picture here: -20 to 150 in a width
    // of 100 becomes 0 to 100.
    r.left = std::max(0, r.left);
    r.top = std::max(0, r.top);
    r.right = std::min(image.header->biWidth, r.right);
    r.bottom = std::min(image.header->biHeight, r.bottom);
    // The mode stays on after the message, so the user can draw another rectangle.
    if (r.right <= r.left || r.bottom <= r.top) {
        platform::showMessage(kIdsCropOutsideImage, LoadOpsString(kIdsCropOutsideImage),
                              platform::MessageIcon::Information);
        return;
    }
    // Ends the mode before the commit, because the rectangle's coordinates belong to the old
    // picture. The local r keeps the values needed below.
    CancelCrop();
    DibHeader* header = nullptr;
    DibBits* bits = nullptr;
    if (CropImage(image.header, image.bits, r, &header, &bits)) {
        doc_->Commit(*header, bits);
    }
    UpdateStatus(true);
}

void CVelmoraView::EnhanceColors() {
    if (IsBusy() || !doc_->HasImage()) {
        return;
    }
    const ImageView image = doc_->GetImage();
    CColorEnhanceDlg dialog(image, this);
    if (!dialog.valid() || RunDialog(&dialog) != QDialog::Accepted) {
        return;
    }
    // A null result leaves the document as it is. The old header is committed with the new pixels,
    // so their size and format must be unchanged.
    if (DibBits* result = dialog.TakeResult()) {
        doc_->Commit(*image.header, result);
    }
}

void CVelmoraView::Sharpen() {
    if (IsBusy() || !doc_->HasImage()) {
        return;
    }
    // The sharpened copy is made on the worker, the dialog shown after it,
    // and the whole image blended on the worker again.
    const ImageView image = doc_->GetImage();
    // Shared by the three stages, which run one after another on different threads; it goes when
    // the last function holding it is gone.
    auto processor = std::make_shared<SharpenProcessor>();
    RunInBackground(
        [processor, image](const ProgressCallback&) {
            // This stage passes no progress on, so the bar stays at 0 until the blend.
            return processor->ComputeSharp(image.header->biWidth, image.header->biHeight,
                                           image.bits);
        },
        [this, processor, image](bool ok) {
            if (!ok) {
                return;
            }
            {
                CSharpenDlg dialog(image, processor.get(), this);
                // Runs on the window's thread with the worker already gone, so the blend below
                // finds the slot free.
                if (RunDialog(&dialog) != QDialog::Accepted) {
                    return;
                }
            }
            // The blend keeps the picture's size. The lambda is mutable because it gives out the
            // address of its own copy of this header, which RunLongOperation copies in turn.
            DibHeader header = *image.header;
            RunLongOperation([processor, image, header](const ProgressCallback& progress,
                                                        DibHeader** resultHeader,
                                                        DibBits** resultBits) mutable {
                *resultHeader = &header;
                const bool done =
                    processor->BlendSharp(image.header->biWidth, image.header->biHeight, image.bits,
                                          resultBits, nullptr, progress);
                // The sharpened copy is no longer needed once the blend has ended, whether it
                // succeeded or was stopped.
                processor->Release();
                return done;
            });
        });
}

void CVelmoraView::RedEye() {
    if (IsBusy() || !doc_->HasImage()) {
        return;
    }
    const ImageView image = doc_->GetImage();
    CRedEyeDlg dialog(image, this);
    // A dialog that could not prepare itself is not shown, and the command ends without a change.
    if (!dialog.valid() || RunDialog(&dialog) != QDialog::Accepted) {
        return;
    }
    if (DibBits* result = dialog.TakeResult()) {
        doc_->Commit(*image.header, result);
    }
}

void CVelmoraView::CustomAngle() {
    if (IsBusy() || !doc_->HasImage()) {
        return;
    }
    int angle = 0;
    // The choices are copied out so that the dialog can go at the end of the block. Its preview
    // joins its thread there, before Rotate starts a worker of its own.
    bool h = false, v = false;
    {
        CRotatePP dialog(doc_->GetImage(), this);
        if (RunDialog(&dialog) != QDialog::Accepted) {
            return;
        }
        angle = dialog.angle();
        h = dialog.flipHorizontal();
        v = dialog.flipVertical();
    }
    // Rotate asks IsBusy again and fetches the image anew, so nothing from the dialog is still
    // referred to.
    Rotate(angle, h, v);
}

} // namespace velmora
