/*
 * Renders a small turned and flipped copy of an image on a worker thread and paints the latest one
 * centred in the widget. A request stores its parameters under mutex_ and wakes the worker, which
 * copies them out and transforms the thumbnail under thumbMutex_. The finished picture goes back
 * as a queued call, so picture_ and rendered_ are touched by the widget's thread alone and need no
 * lock.
 */
#include "velmora/ui/rotate_preview.h"

#include <QPainter>
#include <algorithm>

#include "velmora/doc/editor_bits.h"
#include "velmora/ops/rotate.h"
#include "velmora/ops/transform.h"

namespace velmora {

RotatePreview::RotatePreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("c146"));
    setMinimumSize(160, 160);
    // Started in the constructor's body, when all members exist; picture_ and rendered_ are
    // declared after worker_.
    worker_ = std::thread([this] { workerLoop(); });
}

RotatePreview::~RotatePreview() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        // The wait's condition looks at paintRequested_ alone, so without this the worker would
        // sleep on and join would not return.
        paintRequested_ = true;
    }
    wake_.notify_all();
    worker_.join();
    FreeEditorBits(thumbBits_);
}

void RotatePreview::SetImage(const ImageView& image, int side) {
    std::lock_guard<std::mutex> lock(thumbMutex_);
    FreeEditorBits(thumbBits_);
    thumbBits_ = nullptr;
    thumbHeader_ = nullptr;
    if (!image.bits) {
        return;
    }
    // The longer side sets the scale: 4000x3000 with a side of 200 gives 0.05, about 200x150. A
    // smaller image is enlarged.
    const double scale =
        static_cast<double>(side) / std::max(image.header->biWidth, image.header->biHeight);
    TransformImage(image.header, image.bits, &thumbHeader_, &thumbBits_,
                   Transform2x2{scale, 0, 0, scale});
}

void RotatePreview::Request(int angle, bool flipHorizontal, bool flipVertical) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        angle_ = angle;
        flipH_ = flipHorizontal;
        flipV_ = flipVertical;
        paintRequested_ = true;
    }
    wake_.notify_all();
}

void RotatePreview::workerLoop() {
    for (;;) {
        int angle;
        bool h, v;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return paintRequested_; });
            if (!running_) {
                return;
            }
            // Cleared under the same lock that copies the parameters, so a request arriving later
            // sets it again and gets its own round.
            paintRequested_ = false;
            angle = angle_;
            h = flipH_;
            v = flipV_;
        }
        // Stays null without a thumbnail or when the transform fails. It is delivered all the
        // same, and paintEvent then shows just the background.
        QImage picture;
        {
            // The thumbnail stays put while it is read: SetImage waits.
            std::lock_guard<std::mutex> lock(thumbMutex_);
            if (thumbBits_) {
                DibHeader* header = nullptr;
                DibBits* bits = nullptr;
                if (TransformImage(thumbHeader_, thumbBits_, &header, &bits,
                                   RotationTransform(angle, h, v))) {
                    const QImage rows(bits, header->biWidth, header->biHeight,
                                      static_cast<qsizetype>(dibStride24(header->biWidth)),
                                      QImage::Format_BGR888);
                    // The mirrored image has pixels of its own, while rows merely wraps bits; that
                    // is why bits can be freed next.
                    picture = rows.mirrored(false, true); // stored bottom-up
                    FreeEditorBits(bits);
                }
            }
        }
        // The picture is shown by the window's thread; the control may be
        // gone by then, which the queued call's context takes care of.
        QMetaObject::invokeMethod(
            this,
            [this, picture] {
                picture_ = picture;
                ++rendered_;
                update();
                emit pictureReady();
            },
            Qt::QueuedConnection);
    }
}

void RotatePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int side = std::min(width(), height());
    QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.fillRect(square, palette().color(QPalette::Button));
    if (picture_.isNull()) {
        return;
    }
    // A picture of 200x100 has an aspect of 0.5 and fills 160x80 of a 160 pixel square.
    const double aspect = static_cast<double>(picture_.height()) / picture_.width();
    QRectF target = square;
    if (aspect >= 1) {
        target.setWidth(square.height() / aspect);
    } else {
        target.setHeight(aspect * square.width());
    }
    target.moveCenter(square.center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}

} // namespace velmora
