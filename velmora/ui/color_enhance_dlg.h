// The "Image colors enhancement" dialog: brightness, contrast and gamma per
// channel or for all three, automatic levels, and the preview of the result.
#pragma once

#include <QDialog>
#include <memory>

#include "velmora/doc/velmora_doc.h"
#include "velmora/ops/color_enhance_state.h"
#include "velmora/ui/preview_pane.h"

class QSlider;
class QLabel;
class QPushButton;
class QRadioButton;

namespace velmora {

class CColorEnhanceDlg : public QDialog, private PreviewHook {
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
    // The preview: the state's channel tables over the part shown, of the
    // image or of the pane's reduced copy; the whole image is adjusted only
    // for the result.
    void ProcessRegion(const DibHeader& header, const DibBits* source, DibBits* target,
                       const SharpenRect& rect) override;
    bool PreviewsReduced() const override { return true; }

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
