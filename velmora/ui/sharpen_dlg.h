// The "Image sharpening / blurring" dialog: one slider from blurring to full
// sharpening, and a preview that computes only its visible part.
#pragma once

#include <QDialog>
#include <vector>

#include "velmora/doc/velmora_doc.h"
#include "velmora/ops/sharpen.h"
#include "velmora/ui/preview_pane.h"

class QSlider;
class QLabel;

namespace velmora {

class CSharpenDlg : public QDialog, private PreviewHook {
    Q_OBJECT
public:
    // processor has computed its sharpened copy of image.
    CSharpenDlg(const ImageView& image, SharpenProcessor* processor, QWidget* parent = nullptr);
    PreviewPane* pane() const { return pane_; }
    QSlider* slider() const { return slider_; }

private:
    void ProcessRegion(const DibHeader& header, const DibBits* source, DibBits* target,
                       const SharpenRect& rect) override;

    SharpenProcessor* processor_;
    std::vector<DibBits> display_;
    PreviewPane* pane_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* label_ = nullptr;
};

} // namespace velmora
