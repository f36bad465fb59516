// The "Red eye editing" dialog: a round brush painted over the pupils in a
// zoomable preview, eye-colour or custom-colour mode, and stroke undo/redo.
#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "velmora/doc/velmora_doc.h"
#include "velmora/ops/red_eye.h"
#include "velmora/ui/preview_pane.h"

class QSlider;
class QLabel;
class QRadioButton;
class QAction;
class QToolBar;

namespace velmora {

// The preview pane that paints: brush or drag mode, Space for a temporary
// drag, picking the custom colour from the image, and the stroke history.
class RedEyePane : public PreviewPane, public PreviewHook {
    Q_OBJECT
public:
    explicit RedEyePane(QWidget* parent = nullptr);
    void AttachImage(DibBits* work, const DibHeader& header);

    RedEyeBrush brush;
    bool brushMode = false;
    bool dragOverride = false;
    bool picking = false;
    StrokeHistory history;

    void imagePress(QMouseEvent* event) override;
    void imageMove(QMouseEvent* event) override;
    void imageRelease(QMouseEvent* event) override;
    void imageLeave() override;
    void DrawOverlay(QPainter& painter, PreviewPane& pane) override;
    void Undo();
    void Redo();
    PaintImage image() const { return image_; }

signals:
    void stateChanged();
    void colorPicked(uint32_t color);

private:
    BrushPoint centreAt(const QPointF& p) const;
    PaintImage image_;
    QPointF brushPoint_{-1000, -1000};
    bool stroking_ = false;
};

class CRedEyeDlg : public QDialog {
    Q_OBJECT
public:
    CRedEyeDlg(const ImageView& image, QWidget* parent = nullptr);
    bool valid() const { return !work_.empty(); }
    // The painted image after OK, as an editor buffer; null otherwise.
    DibBits* TakeResult();
    RedEyePane* pane() const { return pane_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void readSliders();
    void updateButtons();

    std::vector<DibBits> work_;
    RedEyePane* pane_ = nullptr;
    QSlider* size_ = nullptr;
    QSlider* sharpness_ = nullptr;
    QSlider* hue_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QLabel* sharpnessLabel_ = nullptr;
    QRadioButton* eyeMode_ = nullptr;
    QRadioButton* customMode_ = nullptr;
    QLabel* swatch_ = nullptr;
    QAction* drag_ = nullptr;
    QAction* brushAction_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* palette_ = nullptr;
    QAction* pick_ = nullptr;
    QPointer<QDialog> tips_;
    bool accepted_ = false;
};

} // namespace velmora
