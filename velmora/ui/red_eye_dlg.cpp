/*
 * Lets the user paint with a round brush on a private copy of an image and hands the result back
 * only after OK. The pane is both the preview and its own hook: mouse events become stamps written
 * straight into the copy, and the brush outline is drawn over the picture afterwards. The dialog
 * feeds slider, mode and colour choices into the pane's public brush and flags, and the pane
 * reports back by signals that refresh the buttons and the swatch.
 */
#include "velmora/ui/red_eye_dlg.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cstring>

#include "velmora/doc/editor_bits.h"
#include "velmora/doc/string_table.h"
#include "velmora/ui/dialog_runner.h"
#include "velmora/ui/ui_strings.h"

namespace velmora {

// ------------------------------------------------------------ the pane

RedEyePane::RedEyePane(QWidget* parent) : PreviewPane(parent) {}

// The pane paints in place: the buffer it shows is the one the brush changes, so no work copy is
// passed. Only the pointer is kept, so the owner must keep the buffer alive and unmoved.
void RedEyePane::AttachImage(DibBits* work, const DibHeader& header) {
    image_ = PaintImage{work, header.biWidth, header.biHeight};
    Attach(work, header, nullptr, this, true, 0.5);
}

BrushPoint RedEyePane::centreAt(const QPointF& p) const {
    return BrushCentre(viewX(), viewY(), zoom(), p.x(), p.y(), imageHeight());
}

void RedEyePane::imagePress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Panning comes before picking, so holding Space while a colour is being picked still moves
    // the image and leaves the pick pending.
    if (dragOverride || (!brushMode && !picking)) {
        PreviewPane::imagePress(event);
        return;
    }
    if (picking) {
        uint8_t bgr[3];
        if (PixelAt(event->position(), bgr)) {
            // PixelAt gives B, G, R, while the brush keeps red in the low byte. For bgr = {10, 20,
            // 200} the result is 200 | 20 << 8 | 10 << 16 = 0x0A14C8.
            brush.color = uint32_t{bgr[2]} | uint32_t{bgr[1]} << 8 | uint32_t{bgr[0]} << 16;
            emit colorPicked(brush.color);
        }
        picking = false;
        emit stateChanged();
        return;
    }
    brushPoint_ = event->position();
    const BrushPoint c = centreAt(brushPoint_);
    // The history must get the image before the first stamp changes it. The same centre goes to
    // both, so the recorded stroke starts where the paint does.
    history.BeginStroke(image_, brush.brushSize, c);
    StampBrush(image_, brush, c);
    stroking_ = true;
    Redraw(false);
}

void RedEyePane::imageMove(QMouseEvent* event) {
    // A pan in progress is recognised by dragging_, so letting go of Space in mid-drag does not
    // turn the rest of the movement into brush work.
    if (dragging_ || dragOverride || (!brushMode && !picking)) {
        PreviewPane::imageMove(event);
        return;
    }
    if (picking) {
        imageWindow()->setCursor(Qt::CrossCursor);
        return;
    }
    imageWindow()->setCursor(Qt::BlankCursor);
    brushPoint_ = event->position();
    if (stroking_ && (event->buttons() & Qt::LeftButton)) {
        // Stamps only while the whole brush lies inside the window.
        const double r = brush.brushSize * zoom();
        // The centre must stay r away from each edge: size 20 at zoom 2 gives r = 40, so in a
        // window 400 wide x may run from 40 to 360. Beyond that the stroke stays open and only the
        // outline follows the mouse.
        const QRectF inside = QRectF(imageWindow()->rect());
        const QPointF p = brushPoint_;
        if (inside.contains(p + QPointF(r, 0)) && inside.contains(p - QPointF(r, 0)) &&
            inside.contains(p + QPointF(0, r)) && inside.contains(p - QPointF(0, r))) {
            const BrushPoint c = centreAt(p);
            StampBrush(image_, brush, c);
            history.ExtendStroke(c);
            Redraw(false);
            return;
        }
    }
    // No pixel changed on this path, so the cached picture is enough for moving the outline; a
    // stamp above needs the full render.
    Redraw(true);
}

// An open stroke is closed whatever the mode flags say now, so pressing Space in mid-stroke does
// not keep the release from ending it. stateChanged follows EndStroke because the listener asks
// the history whether undo and redo are possible.
void RedEyePane::imageRelease(QMouseEvent* event) {
    if (stroking_ && event->button() == Qt::LeftButton) {
        history.EndStroke(image_);
        stroking_ = false;
        emit stateChanged();
        Redraw(false);
        return;
    }
    PreviewPane::imageRelease(event);
}

// Moves the outline far off, as it would otherwise stay drawn where the mouse left. An open stroke
// is not ended here.
void RedEyePane::imageLeave() {
    brushPoint_ = {-1000, -1000};
    Redraw(true);
}

void RedEyePane::DrawOverlay(QPainter& painter, PreviewPane&) {
    if (!brushMode || dragOverride || picking) {
        return;
    }
    // The circle's diameter is the brush size scaled to the screen: size 20 at zoom 1.5 gives a
    // radius of 15. Dotted black goes over solid white so that the outline shows on dark and
    // bright pixels alike.
    const double r = brush.brushSize * zoom() / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawEllipse(brushPoint_ - QPointF(1, 1), r, r);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawEllipse(brushPoint_ - QPointF(1, 1), r, r);
}

// The picking check is needed here as well as in the buttons, because the Z key calls this
// directly. Undoing changes the shown buffer itself, hence the full render.
void RedEyePane::Undo() {
    if (!picking) {
        history.UndoStroke(image_);
        emit stateChanged();
        Redraw(false);
    }
}

void RedEyePane::Redo() {
    if (!picking) {
        history.RedoStroke(image_);
        emit stateChanged();
        Redraw(false);
    }
}

// ------------------------------------------------------------ the dialog

namespace {

// Small pictures of the pane's own tools, drawn for this dialog.
QIcon drawnIcon(int kind) {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    QPen pen(QColor(40, 40, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    switch (kind) {
    case 0: { // drag: arrows to the four sides
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        const QPointF tips[4][3] = {{{9, 6}, {12, 3}, {15, 6}},
                                    {{9, 18}, {12, 21}, {15, 18}},
                                    {{6, 9}, {3, 12}, {6, 15}},
                                    {{18, 9}, {21, 12}, {18, 15}}};
        for (const auto& t : tips) {
            p.drawPolyline(t, 3);
        }
        break;
    }
    case 1: // brush: a round brush with its soft edge
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QPointF(12, 12), 5, 5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(40, 40, 40), 1.5, Qt::DotLine));
        p.drawEllipse(QPointF(12, 12), 9, 9);
        break;
    case 2: // pick from palette: three colour squares
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(QColor(220, 50, 50));
        p.drawRect(QRectF(2, 2, 9, 9));
        p.setBrush(QColor(50, 170, 60));
        p.drawRect(QRectF(13, 2, 9, 9));
        p.setBrush(QColor(50, 80, 210));
        p.drawRect(QRectF(2, 13, 9, 9));
        p.setBrush(QColor(240, 210, 60));
        p.drawRect(QRectF(13, 13, 9, 9));
        break;
    default: // pick from the image: a dropper
        p.drawLine(QPointF(4, 20), QPointF(15, 9));
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QPointF(17, 7), 4, 4);
        break;
    }
    p.end();
    return QIcon(pixmap);
}

QString swatchStyle(uint32_t color) {
    return QStringLiteral("background-color: rgb(%1, %2, %3); border: 1px solid black;")
        .arg(color & 0xff)
        .arg((color >> 8) & 0xff)
        .arg((color >> 16) & 0xff);
}

QSlider* makeSlider(QWidget* parent, int id, int lo, int hi, int pos) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QStringLiteral("c%1").arg(id));
    // The range comes before the value because QSlider clamps to the current range: with its
    // default maximum of 99, a start of 100 would end up as 99.
    s->setRange(lo, hi);
    s->setPageStep(10);
    s->setValue(pos);
    return s;
}

} // namespace

CRedEyeDlg::CRedEyeDlg(const ImageView& image, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("d146"));
    setWindowTitle(tr("Red eye editing"));
    const size_t size =
        dibStride24(image.header->biWidth) * static_cast<size_t>(image.header->biHeight);
    // Painting goes to this copy, so the caller's image stays untouched on Cancel. The size
    // calculation takes biHeight as a positive number of rows.
    work_.assign(image.bits, image.bits + size);

    pane_ = new RedEyePane(this);
    pane_->setObjectName(QStringLiteral("c1021"));
    pane_->setMinimumSize(420, 340);
    QToolBar* tools = pane_->toolbar();
    auto icon = [this](const char* name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(name), style()->standardIcon(fallback));
    };
    drag_ = tools->addAction(drawnIcon(0), tr("Drag image"));
    drag_->setObjectName(QStringLiteral("a32799"));
    brushAction_ = tools->addAction(drawnIcon(1), tr("Use brush"));
    brushAction_->setObjectName(QStringLiteral("a32790"));
    drag_->setCheckable(true);
    brushAction_->setCheckable(true);
    undo_ = tools->addAction(icon("edit-undo", QStyle::SP_ArrowBack), tr("Undo"));
    undo_->setObjectName(QStringLiteral("a32794"));
    redo_ = tools->addAction(icon("edit-redo", QStyle::SP_ArrowForward), tr("Redo"));
    redo_->setObjectName(QStringLiteral("a32795"));
    // A click toggles a checkable action by itself, so clicking the active tool would uncheck it.
    // updateButtons() then sets both marks again from brushMode.
    connect(drag_, &QAction::triggered, this, [this] {
        pane_->brushMode = false;
        updateButtons();
    });
    connect(brushAction_, &QAction::triggered, this, [this] {
        pane_->brushMode = true;
        updateButtons();
    });
    connect(undo_, &QAction::triggered, pane_, &RedEyePane::Undo);
    connect(redo_, &QAction::triggered, pane_, &RedEyePane::Redo);
    connect(pane_, &RedEyePane::stateChanged, this, &CRedEyeDlg::updateButtons);

    sizeLabel_ = new QLabel(this);
    sizeLabel_->setObjectName(QStringLiteral("c32791"));
    size_ = makeSlider(this, 1014, 4, 100, 20);
    sharpnessLabel_ = new QLabel(this);
    sharpnessLabel_->setObjectName(QStringLiteral("c32793"));
    sharpness_ = makeSlider(this, 1016, 0, 100, 50);
    eyeMode_ = new QRadioButton(this);
    eyeMode_->setObjectName(QStringLiteral("c1018"));
    eyeMode_->setChecked(true);
    hue_ = makeSlider(this, 1015, 0, 100, 100);
    customMode_ = new QRadioButton(tr("Custom brush color"), this);
    customMode_->setObjectName(QStringLiteral("c1019"));
    swatch_ = new QLabel(this);
    swatch_->setObjectName(QStringLiteral("c1020"));
    swatch_->setFixedSize(40, 20);
    swatch_->setStyleSheet(swatchStyle(pane_->brush.color));
    auto* colorTools = new QToolBar(this);
    colorTools->setObjectName(QStringLiteral("colorToolbar"));
    colorTools->setIconSize(QSize(16, 16));
    palette_ = colorTools->addAction(drawnIcon(2), tr("Pick color from palette"));
    palette_->setObjectName(QStringLiteral("a32797"));
    pick_ = colorTools->addAction(drawnIcon(3), tr("Pick color from image"));
    pick_->setObjectName(QStringLiteral("a32798"));
    pick_->setCheckable(true);
    connect(palette_, &QAction::triggered, this, [this] {
        const uint32_t c = pane_->brush.color;
        QColorDialog dialog(QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff), this);
        if (RunDialog(&dialog) == QDialog::Accepted) {
            const QColor chosen = dialog.selectedColor();
            pane_->brush.color = uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 |
                                 uint32_t(chosen.blue()) << 16;
            swatch_->setStyleSheet(swatchStyle(pane_->brush.color));
        }
    });
    connect(pick_, &QAction::triggered, this, [this] {
        pane_->picking = true;
        updateButtons();
    });
    connect(pane_, &RedEyePane::colorPicked, this,
            [this](uint32_t c) { swatch_->setStyleSheet(swatchStyle(c)); });
    connect(eyeMode_, &QRadioButton::toggled, this, [this](bool on) {
        pane_->brush.customColor = !on;
        hue_->setEnabled(on);
        updateButtons();
    });
    // These settings matter to the outline and to stamps still to come, not to pixels already
    // painted, so the cached picture will do.
    for (QSlider* s : {size_, sharpness_, hue_}) {
        connect(s, &QSlider::valueChanged, this, [this] {
            readSliders();
            pane_->Redraw(true);
        });
    }

    auto* tipsButton = new QPushButton(tr("Tips"), this);
    tipsButton->setObjectName(QStringLiteral("c3"));
    connect(tipsButton, &QPushButton::clicked, this, [this] {
        if (tips_) {
            tips_->deleteLater();
            tips_ = nullptr;
            return;
        }
        tips_ = new QDialog(this, Qt::Tool | Qt::FramelessWindowHint);
        tips_->setObjectName(QStringLiteral("d152"));
        auto* l = new QVBoxLayout(tips_);
        for (const char* t :
             {"- Zoom in area with red eye. Press brush button and adjust brush size using slider "
              "or mouse wheel according to the red spot size, make a stroke",
              " - If you get unwanted eye color you can change it's hue using  eye color "
              "adjustment slider or use custom brush color, that can be picked from palette or "
              "image.",
              "- When in brush mode you can press <Space> to drag the image. Use <Z>/<X> keys to "
              "undo/redo your brush strokes. "}) {
            auto* label = new QLabel(QString::fromUtf8(t), tips_);
            label->setWordWrap(true);
            // Plain text keeps the key names in angle brackets visible; as rich text they would be
            // taken for tags.
            label->setTextFormat(Qt::PlainText);
            l->addWidget(label);
        }
        auto* close = new QPushButton(tr("Close"), tips_);
        connect(close, &QPushButton::clicked, tips_, &QDialog::close);
        l->addWidget(close, 0, Qt::AlignRight);
        tips_->setFixedWidth(260);
        tips_->move(frameGeometry().topRight());
        tips_->show();
    });

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("c1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("c2"));
    buttons->addButton(tipsButton, QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        accepted_ = true;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* controls = new QVBoxLayout;
    controls->addWidget(sizeLabel_);
    controls->addWidget(size_);
    controls->addWidget(sharpnessLabel_);
    controls->addWidget(sharpness_);
    controls->addWidget(eyeMode_);
    controls->addWidget(hue_);
    controls->addWidget(customMode_);
    auto* swatchRow = new QHBoxLayout;
    swatchRow->addWidget(swatch_);
    swatchRow->addSpacing(5);
    swatchRow->addWidget(colorTools);
    swatchRow->addStretch(1);
    controls->addLayout(swatchRow);
    controls->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(pane_, 1);
    layout->addLayout(controls);
    layout->addWidget(buttons);

    // The pane now points into work_, so work_ must not be resized after this. The sliders got
    // their start values before their signals were connected, which is why readSliders() is called
    // by hand to fill the brush and the labels.
    pane_->AttachImage(work_.data(), *image.header);
    readSliders();
    updateButtons();
}

// The size label is given one less than the value used: the slider's 4 to 100 reads as 3 to 99,
// while the brush gets the slider value. Hue is scaled to 0..1, so 75 becomes 0.75, and sharpness
// is passed on as 0 to 100.
void CRedEyeDlg::readSliders() {
    pane_->brush.brushSize = size_->value();
    sizeLabel_->setText(UiStringArg(kIdsBrushSize, size_->value() - 1));
    pane_->brush.hue = hue_->value() / 100.0;
    eyeMode_->setText(UiStringArg(kIdsEyeColor, hue_->value()));
    pane_->brush.sharpness = sharpness_->value();
    sharpnessLabel_->setText(UiStringArg(kIdsBrushSharpness, sharpness_->value()));
}

// Derives the button states from the pane's flags, brush and history, so call it after changing
// them. Space in brush mode shows Drag as checked, but brushMode itself is kept, so releasing
// Space brings the brush back. setChecked() does not emit triggered, so the handlers that call
// this are not run again.
void CRedEyeDlg::updateButtons() {
    const bool picking = pane_->picking;
    brushAction_->setChecked(pane_->brushMode && !pane_->dragOverride);
    drag_->setChecked(!(pane_->brushMode && !pane_->dragOverride));
    brushAction_->setEnabled(!picking);
    drag_->setEnabled(!picking);
    undo_->setEnabled(pane_->history.CanUndo() && !picking);
    redo_->setEnabled(pane_->history.CanRedo() && !picking);
    palette_->setEnabled(pane_->brush.customColor);
    pick_->setEnabled(pane_->brush.customColor);
    pick_->setChecked(picking);
}

void CRedEyeDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
        if (!event->isAutoRepeat()) {
            pane_->dragOverride = true;
            pane_->imageWindow()->setCursor(Qt::OpenHandCursor);
            updateButtons();
        }
        return;
    case Qt::Key_Z: pane_->Undo(); return;
    case Qt::Key_X: pane_->Redo(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void CRedEyeDlg::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        pane_->dragOverride = false;
        updateButtons();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void CRedEyeDlg::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units and moves the size by 2; 240 gives 4, and the integer division
    // turns anything under 120 into 0. setValue() clamps, so 99 plus one notch stops at 100, and
    // its signal updates the brush and outline.
    size_->setValue(size_->value() + event->angleDelta().y() / 120 * 2);
    event->accept();
}

// Each call after OK allocates a new buffer, to which the dialog keeps no pointer. Null can also
// mean that the allocation failed, so it does not prove that the user cancelled.
DibBits* CRedEyeDlg::TakeResult() {
    if (!accepted_ || work_.empty()) {
        return nullptr;
    }
    DibBits* result = AllocateEditorBits(work_.size());
    if (result) {
        std::memcpy(result, work_.data(), work_.size());
    }
    return result;
}

} // namespace velmora
