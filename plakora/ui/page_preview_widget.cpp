/*
 * Draws one printer page with its images into the widget and turns mouse and key input into calls
 * on the layout editor. Handlers that change the layout call invalidate() and emit changed(); the
 * picture itself is rebuilt at the next paint. That paint takes one of two paths: compose() for
 * the whole page, or prepareDragLayer() followed by paintDragLayer() during a tracked drag. A
 * press sets the drag mode, start point and press rectangles that the later moves, paints and
 * release depend on. Pictures are built in device pixels, while mouse points, trackers and hit
 * tests stay in logical page coordinates.
 */
#include "plakora/ui/page_preview_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

namespace plakora {

namespace {

// A picture of bottom-up 24-bit rows as the screen's top-down 32-bit image,
// converted here in one pass: the library's own turn and conversion take
// several times as long. An image of the same size is written over, which
// spares the fresh memory's page faults.
void toScreenImage(const uint8_t* bits, int width, int height, QImage& out) {
    // QImage::size() counts pixels whatever the device pixel ratio, so an image already marked for
    // a 2x screen still matches and is reused. If the allocation fails, out is left null, which
    // callers can test.
    if (out.size() != QSize(width, height) || out.format() != QImage::Format_RGB32) {
        out = QImage(width, height, QImage::Format_RGB32);
        if (out.isNull()) {
            return;
        }
    }
    const size_t stride = dibStride24(width);
    for (int y = 0; y < height; ++y) {
        // Source rows run from the bottom up: with a height of 3, screen row 0 reads source row 2
        // and row 2 reads source row 0.
        const uint8_t* src = bits + static_cast<size_t>(height - 1 - y) * stride;
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x, src += 3) {
            // The source bytes come as blue, green, red. Bytes 0x10, 0x20, 0x30 become 0xFF302010,
            // with the top byte set to opaque as RGB32 expects.
            dst[x] = 0xFF000000u | (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
        }
    }
}

QImage screenImage(const uint8_t* bits, int width, int height) {
    QImage out;
    toScreenImage(bits, width, height, out);
    return out;
}

} // namespace

PagePreviewWidget::PagePreviewWidget(LayoutEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("c1078"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is down, and the cursor could not
    // follow the handles on hover.
    setMouseTracking(true);
    setMinimumSize(160, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Page preview"));
}

void PagePreviewWidget::setPageRect(const QRect& rect) {
    pageRect_ = rect;
    invalidate();
}

// update() merely schedules a paint, so several calls within one event end in one rebuild. The
// flag stays set until compose() clears it.
void PagePreviewWidget::invalidate() {
    dirty_ = true;
    update();
}

// Freezing in mid-drag abandons the drag: the mode goes back to None without applyGeometry(), and
// the later button release then finds nothing to finish. The picture stays marked dirty while
// frozen, so the first paint after thawing composes it anew.
void PagePreviewWidget::setFrozen(bool frozen) {
    frozen_ = frozen;
    if (frozen) {
        drag_ = Drag::None;
        dropDragLayer();
        if (band_) {
            band_->hide();
        }
    }
    invalidate();
}

void PagePreviewWidget::compose() {
    // Cleared before the early returns, so that an empty page or a rectangle too small to draw is
    // not worked through again at every paint.
    dirty_ = false;
    // The page rectangle includes a frame one pixel wide on each side: 202 pixels across leave 200
    // for the picture.
    const int w = pageRect_.width() - 2;
    const int h = pageRect_.height() - 2;
    PrintPage* page = editor_.page();
    if (w <= 0 || h <= 0) {
        composed_ = QImage();
        return;
    }
    if (!page || page->empty()) {
        composed_ = QImage(w, h, QImage::Format_RGB32);
        composed_.fill(Qt::white);
        // The stored picture is emptied too, so that picture() does not go on handing out images
        // that have left the page.
        picture_ = PreviewPicture();
        return;
    }
    // Composed in device pixels, so that the page is sharp on a screen at 2x.
    const qreal ratio = devicePixelRatioF();
    const int dw = qRound(w * ratio), dh = qRound(h * ratio);
    const std::vector<int> z = editor_.zOrder();
    picture_ = PaintPagePreview(*page, editor_.backToFront(), z.empty() ? -1 : z.front(), dw, dh,
                                editor_.metrics().previewScaleX * ratio,
                                editor_.metrics().previewScaleY * ratio);
    if (picture_.empty()) {
        composed_ = QImage(w, h, QImage::Format_RGB32);
        composed_.fill(Qt::white);
        return;
    }
    // Kept as an image in the screen's format: drawn as it is, with no
    // conversion at each paint.
    toScreenImage(picture_.bits.data(), picture_.width(), picture_.height(), composed_);
    // Lets the painter place the picture in logical units: at a ratio of 2, a page 200 wide is
    // composed 400 pixels wide and still covers 200.
    composed_.setDevicePixelRatio(ratio);
}

// Uses the same scales as compose() and the background, so these rectangles line up with the
// painted pixels and can be compared between the press and a later paint.
IntRect PagePreviewWidget::deviceRect(const ImageEntry& e) const {
    const qreal ratio = devicePixelRatioF();
    return e.printRect(editor_.metrics().previewScaleX * ratio,
                       editor_.metrics().previewScaleY * ratio);
}

void PagePreviewWidget::dropDragLayer() {
    // The background's memory is kept for the next drag.
    backgroundValid_ = false;
    // With the press rectangles gone, prepareDragLayer() refuses any page that has images until
    // the next press records them again.
    pressRects_.clear();
    backgroundOrder_.clear();
    backgroundRects_.clear();
    layer_.clear();
    layerFront_ = -1;
}

// Splits the paint order in two: images below the split go into a cached background, the rest into
// layer_. With a back-to-front order of 2, 0, 1 and image 0 being dragged, the background holds 2
// and the layer holds 0 and 1. Image 1 must be in the layer although it stays still, because it
// lies over the moving one.
bool PagePreviewWidget::prepareDragLayer() {
    PrintPage* page = editor_.page();
    const int w = pageRect_.width() - 2;
    const int h = pageRect_.height() - 2;
    // A count that differs from the press means the recorded rectangles no longer belong to these
    // entries, as after a deletion during the drag. The caller then composes the whole page.
    if (!page || page->empty() || w <= 0 || h <= 0 || pressRects_.size() != page->size()) {
        return false;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize size(qRound(w * ratio), qRound(h * ratio));
    const std::vector<int> order = editor_.backToFront();
    const std::vector<int> z = editor_.zOrder();
    const int front = z.empty() ? -1 : z.front();
    const int current = editor_.currentIndex();
    auto entry = [&](int i) -> ImageEntry& { return page->entries()[static_cast<size_t>(i)]; };
    // The background ends below the lowest image that moved since the press
    // and below the one being dragged.
    size_t split = order.size();
    // The loop runs on after the split is found, because it also checks every index that entry()
    // will use further down.
    for (size_t k = 0; k < order.size(); ++k) {
        const int i = order[k];
        if (i < 0 || static_cast<size_t>(i) >= page->size()) {
            return false;
        }
        if (split == order.size() &&
            (i == current || deviceRect(entry(i)) != pressRects_[static_cast<size_t>(i)])) {
            split = k;
        }
    }
    const std::vector<int> below(order.begin(), order.begin() + static_cast<long>(split));
    std::vector<IntRect> rects;
    for (int i : below) {
        rects.push_back(deviceRect(entry(i)));
    }
    // The background is reused while the same images lie below at the same rectangles, with the
    // same page size and front image. In a plain move this holds from one paint to the next, and
    // just the layer is drawn afresh.
    if (!backgroundValid_ || below != backgroundOrder_ || rects != backgroundRects_ ||
        size != backgroundSize_ || front != layerFront_) {
        // Cleared before the rebuild, so that a failure on the way leaves no stale or
        // half-replaced background for the next paint to accept.
        backgroundValid_ = false;
        const PreviewPicture bg = PaintPagePreview(*page, below, front, size.width(), size.height(),
                                                   editor_.metrics().previewScaleX * ratio,
                                                   editor_.metrics().previewScaleY * ratio);
        if (bg.empty()) {
            return false;
        }
        toScreenImage(bg.bits.data(), bg.width(), bg.height(), background_);
        if (background_.isNull()) {
            return false;
        }
        background_.setDevicePixelRatio(ratio);
        backgroundOrder_ = below;
        backgroundRects_ = std::move(rects);
        backgroundSize_ = size;
        layerFront_ = front;
        backgroundValid_ = true;
    }
    // The images above it, each taken into the screen's format once.
    const std::vector<int> above(order.begin() + static_cast<long>(split), order.end());
    std::vector<LayerImage> layer;
    for (int i : above) {
        ImageEntry& e = entry(i);
        // A missing preview is built at the image's present size. One that exists is kept even if
        // the size has changed, and is stretched when painted.
        if (!e.preview) {
            const IntRect r = deviceRect(e);
            if (r.right - r.left > 0 && r.bottom - r.top > 0) {
                BuildEntryPreview(e, r.right - r.left, r.bottom - r.top);
            }
        }
        LayerImage made{i, e.preview, QImage()};
        // Pixels converted for an earlier paint are moved over rather than converted again. The
        // source pointer is just compared, not read through, and the size must match as well,
        // since a new buffer could have the old address.
        for (LayerImage& old : layer_) {
            if (old.index == i && old.source == e.preview && e.preview &&
                old.pixels.size() == QSize(e.previewWidth, e.previewHeight)) {
                made.pixels = std::move(old.pixels);
                break;
            }
        }
        if (made.pixels.isNull() && e.preview && e.previewWidth > 0 && e.previewHeight > 0) {
            made.pixels = screenImage(e.preview, e.previewWidth, e.previewHeight);
        }
        layer.push_back(std::move(made));
    }
    // Replaced at the very end: all the returns that report failure come before the loop that
    // moves pixels out of the old layer.
    layer_ = std::move(layer);
    return true;
}

void PagePreviewWidget::paintDragLayer(QPainter& p) {
    PrintPage* page = editor_.page();
    const qreal ratio = devicePixelRatioF();
    p.drawImage(pageOrigin(), background_);
    p.save();
    p.translate(pageOrigin());
    // Undoes the screen's scaling so that the device rectangles can be used as they are: at a
    // ratio of 2, device x 300 lands at logical 150.
    p.scale(1 / ratio, 1 / ratio);
    // Cuts off images dragged past the page's edge. The size is in device pixels, so the clip has
    // to be set after the scaling.
    p.setClipRect(QRect(QPoint(0, 0), backgroundSize_));
    for (const LayerImage& l : layer_) {
        const ImageEntry& e = page->entries()[static_cast<size_t>(l.index)];
        const IntRect r = deviceRect(e);
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (w <= 0 || h <= 0) {
            continue;
        }
        if (!l.pixels.isNull()) {
            // A resized image is stretched until the release builds its
            // pixels at the new size.
            if (l.pixels.size() == QSize(w, h)) {
                p.drawImage(QPoint(r.left, r.top), l.pixels);
            } else {
                p.drawImage(QRect(r.left, r.top, w, h), l.pixels);
            }
        }
        // The front image is framed in green and the others in blue. The four strips lie inside
        // the rectangle because right and bottom are exclusive: left 10 and right 60 give a last
        // column of 59.
        const QColor frame = l.index == layerFront_ ? QColor(0, 255, 0) : QColor(0, 0, 255);
        p.fillRect(QRect(r.left, r.top, w, 1), frame);
        p.fillRect(QRect(r.left, r.bottom - 1, w, 1), frame);
        p.fillRect(QRect(r.left, r.top, 1, h), frame);
        p.fillRect(QRect(r.right - 1, r.top, 1, h), frame);
    }
    p.restore();
}

void PagePreviewWidget::paintEvent(QPaintEvent*) {
    // A layered paint leaves dirty_ set, so repaints during the drag come this way again. If the
    // layer cannot be prepared, the next test composes the whole page within the same paint.
    const bool layered = drag_ == Drag::Track && !frozen_ && dirty_ && prepareDragLayer();
    if (!layered && dirty_ && !frozen_) {
        compose();
    }
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (pageRect_.isEmpty()) {
        return;
    }
    p.setPen(QPen(palette().color(QPalette::Dark), 1));
    // drawRect() with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // hence the reduction by one.
    p.drawRect(pageRect_.adjusted(0, 0, -1, -1));
    const QPoint origin = pageOrigin();
    if (layered) {
        paintDragLayer(p);
    } else if (!composed_.isNull()) {
        p.drawImage(origin, composed_);
    }
    PrintPage* page = editor_.page();
    if (frozen_ || !page) {
        return;
    }
    // Clipped to the widget and not to the page, so that handles of an image at the page's edge
    // still show in the margin. From here on the coordinates are logical page units.
    p.setClipRect(rect());
    p.translate(origin);
    const double sx = editor_.metrics().previewScaleX, sy = editor_.metrics().previewScaleY;
    for (const ImageEntry& e : page->entries()) {
        if (!e.selected) {
            continue;
        }
        const IntRect r = e.printRect(sx, sy);
        const QRect q(r.left, r.top, r.right - r.left, r.bottom - r.top);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(q.adjusted(0, 0, -1, -1));
        CImageTracker t;
        t.setRect(r);
        const int s = CImageTracker::kHandleSize;
        const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
        // The handles stand outside the image and touch its edge. If s were 6, an image with its
        // left edge at 100 would have its left handles on columns 94 to 99.
        const QPoint corners[] = {{r.left - s, r.top - s},   {r.right, r.top - s},
                                  {r.right, r.bottom},       {r.left - s, r.bottom},
                                  {midX - s / 2, r.top - s}, {r.right, midY - s / 2},
                                  {midX - s / 2, r.bottom},  {r.left - s, midY - s / 2}};
        for (const QPoint& c : corners) {
            p.fillRect(QRect(c, QSize(s, s)), Qt::black);
        }
    }
}

// The far edges are exclusive: a page rectangle 202 wide accepts x from 0 to 199.
bool PagePreviewWidget::insidePage(const QPoint& pp) const {
    return pp.x() >= 0 && pp.y() >= 0 && pp.x() < pageRect_.width() - 2 &&
           pp.y() < pageRect_.height() - 2;
}

void PagePreviewWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || frozen_ || pageRect_.isEmpty()) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pp = toPage(e->position().toPoint());
    if (!insidePage(pp)) {
        // Beside the page: nothing stays selected.
        editor_.pressOutside();
        invalidate();
        emit changed();
        return;
    }
    const LayoutEditor::PressResult r =
        editor_.press(pp.x(), pp.y(), (e->modifiers() & Qt::ControlModifier) != 0);
    startPoint_ = pp;
    if (r.what == LayoutEditor::Press::Track) {
        drag_ = Drag::Track;
        handle_ = r.handle;
        startRect_ = editor_.tracker().rect;
        // Must come before the loop, which appends: rectangles left from an earlier press would
        // spoil the count and the index match. The new ones are taken after the editor has handled
        // the press, so they describe the images as the drag begins.
        dropDragLayer();
        for (const ImageEntry& each : editor_.page()->entries()) {
            pressRects_.push_back(deviceRect(each));
        }
    } else if (r.what == LayoutEditor::Press::RubberBand) {
        drag_ = Drag::Band;
        // Made at the first band selection, then hidden and reused. The widget is its parent, so
        // Qt deletes it.
        if (!band_) {
            band_ = new QRubberBand(QRubberBand::Rectangle, this);
        }
        band_->setGeometry(QRect(e->position().toPoint(), QSize()));
        band_->show();
    }
    invalidate();
    emit changed();
}

void PagePreviewWidget::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pp = toPage(e->position().toPoint());
    if (frozen_) {
        return;
    }
    if (drag_ == Drag::Track) {
        const QPoint d = pp - startPoint_;
        ImageEntry* cur = editor_.currentImage();
        // The current image can vanish during a drag, since keyPressEvent() accepts Delete while
        // the button is held.
        if (!cur) {
            return;
        }
        CImageTracker& t = editor_.tracker();
        // Worked out from the rectangle at the press and the total distance, not from the previous
        // move, so rounding and clamping do not add up over the drag.
        const IntRect moved = CImageTracker::dragged(startRect_, handle_, d.x(), d.y());
        IntRect adjusted = t.adjust(moved, handle_, cur->centered != 0, cur->fitToMedia != 0);
        if (handle_ == TrackerHit::Middle) {
            // A move keeps the size even where the page's edge pins it.
            adjusted.right = adjusted.left + (startRect_.right - startRect_.left);
            adjusted.bottom = adjusted.top + (startRect_.bottom - startRect_.top);
        }
        if (adjusted == t.rect) {
            return;
        }
        // Stored before trackerChanged(), which is given no rectangle of its own.
        t.rect = adjusted;
        editor_.trackerChanged();
        invalidate();
        emit changed();
    } else if (drag_ == Drag::Band && band_) {
        // The start point is kept in page coordinates and is shifted back to the widget's.
        // normalized() allows the band to be pulled up or to the left.
        band_->setGeometry(QRect(startPoint_ + pageOrigin(), e->position().toPoint()).normalized());
    } else {
        updateCursor(pp);
    }
}

void PagePreviewWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        return;
    }
    const QPoint pp = toPage(e->position().toPoint());
    if (drag_ == Drag::Track) {
        // The geometry is applied while the tracker still holds the dragged rectangle; the tracker
        // is reset afterwards.
        editor_.applyGeometry();
        editor_.resetTracker();
    } else if (drag_ == Drag::Band) {
        if (band_) {
            band_->hide();
        }
        editor_.selectInside({startPoint_.x(), startPoint_.y(), pp.x(), pp.y()});
    }
    // Remembered before the mode is cleared: a release that ends no drag, as after a press beside
    // the page or a freeze, causes no repaint and no signal. Clearing the mode sends the next
    // paint to compose().
    const bool was = drag_ != Drag::None;
    drag_ = Drag::None;
    dropDragLayer();
    if (was) {
        invalidate();
        emit changed();
    }
}

void PagePreviewWidget::updateCursor(const QPoint& pp) {
    PrintPage* page = editor_.page();
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (page && insidePage(pp)) {
        // The images are tried in z-order and the first selected one that the pointer hits decides
        // the shape.
        for (int i : editor_.zOrder()) {
            const ImageEntry& e = page->entries()[static_cast<size_t>(i)];
            if (!e.selected) {
                continue;
            }
            CImageTracker t;
            t.setRect(
                e.printRect(editor_.metrics().previewScaleX, editor_.metrics().previewScaleY));
            switch (t.hitTest(pp.x(), pp.y())) {
            case TrackerHit::TopLeft:
            case TrackerHit::BottomRight: shape = Qt::SizeFDiagCursor; break;
            case TrackerHit::TopRight:
            case TrackerHit::BottomLeft: shape = Qt::SizeBDiagCursor; break;
            case TrackerHit::Top:
            case TrackerHit::Bottom: shape = Qt::SizeVerCursor; break;
            case TrackerHit::Left:
            case TrackerHit::Right: shape = Qt::SizeHorCursor; break;
            case TrackerHit::Middle: shape = Qt::SizeAllCursor; break;
            // This continue belongs to the for loop and goes on to the next image, while the break
            // after the switch ends the search.
            case TrackerHit::None: continue;
            }
            break;
        }
    }
    setCursor(shape);
}

// Tab and the arrow keys belong to the page's images, not to the focus chain.
bool PagePreviewWidget::event(QEvent* e) {
    // QWidget::event() would use Tab to move the focus before keyPressEvent() saw it, so it is
    // caught here. With a modifier held, Tab still goes to the base class.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab && k->modifiers() == Qt::NoModifier) {
            keyPressEvent(k);
            return true;
        }
    }
    return QWidget::event(e);
}

void PagePreviewWidget::keyPressEvent(QKeyEvent* e) {
    if (frozen_ || !editor_.currentImage()) {
        // The base class ignores the key, which lets Qt offer it to the parent widget. Keys with
        // no case in the switch go the same way.
        QWidget::keyPressEvent(e);
        return;
    }
    LayoutKey key;
    switch (e->key()) {
    case Qt::Key_Tab: key = LayoutKey::Tab; break;
    case Qt::Key_Left: key = LayoutKey::Left; break;
    case Qt::Key_Up: key = LayoutKey::Up; break;
    case Qt::Key_Right: key = LayoutKey::Right; break;
    case Qt::Key_Down: key = LayoutKey::Down; break;
    case Qt::Key_Plus: key = LayoutKey::Plus; break;
    case Qt::Key_Minus: key = LayoutKey::Minus; break;
    case Qt::Key_Delete: key = LayoutKey::Delete; break;
    case Qt::Key_A: key = LayoutKey::SelectAll; break;
    default: QWidget::keyPressEvent(e); return;
    }
    const bool shift = (e->modifiers() & Qt::ShiftModifier) != 0;
    // A false result ends the handling with no repaint and no signal.
    if (!editor_.key(key, shift)) {
        return;
    }
    invalidate();
    // The signals go out in a fixed order: the deletion, then the emptied page, then the general
    // change, so changed() reaches its listeners last.
    if (key == LayoutKey::Delete) {
        emit imagesDeleted();
    }
    if (!editor_.currentImage()) {
        emit pageEmptied();
    }
    emit changed();
}

// The page rectangle is not touched here; a new one arrives through setPageRect(), which also
// requests the new picture.
void PagePreviewWidget::resizeEvent(QResizeEvent*) { emit sizeChanged(); }

} // namespace plakora
