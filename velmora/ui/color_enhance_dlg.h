// The "Image colors enhancement" dialog: brightness, contrast and gamma per
// channel or for all three, automatic levels, and the preview of the result.
#pragma once

#include <QDialog>
#include <memory>

#include "velmora/doc/velmora_doc.h"
#include "velmora/ops/color_enhance_state.h"

class QSlider;
class QLabel;
class QPushButton;
class QRadioButton;

namespace velmora {

class PreviewPane;

class CColorEnhanceDlg : public QDialog {
    Q_OBJECT
public:
    CColorEnhanceDlg(const ImageView& image, QWidget* parent = nullptr);
    bool valid() const { return state_ && state_->valid(); }
    // The adjusted image after OK, an editor buffer; null before.
    DibBits* TakeResult();
    ColorEnhanceState* state() const { return state_.get(); }
    PreviewPane* pane() const { return pane_; }

signals:
    // The preview shows the latest change.
    void previewUpdated();

private:
    void refresh(bool redraw);

    std::unique_ptr<ColorEnhanceState> state_;
    PreviewPane* pane_ = nullptr;
    QSlider* sliders_[3] = {};
    QLabel* labels_[3] = {};
    QPushButton* autoButton_ = nullptr;
    QRadioButton* channels_[4] = {};
    bool updating_ = false;
    bool accepted_ = false;
};

} // namespace velmora
