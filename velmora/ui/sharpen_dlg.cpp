/*
 * Lets the user set a blend amount with a slider while a preview pane shows its effect. The slider
 * writes the amount straight into the caller's SharpenProcessor and has the pane redraw;
 * ProcessRegion, the hook handed to the pane, blends one rectangle with it. The caller reads the
 * choice from the processor, which must outlive the dialog.
 */
#include "velmora/ui/sharpen_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cstring>

namespace velmora {

CSharpenDlg::CSharpenDlg(const ImageView& image, SharpenProcessor* processor, QWidget* parent)
    : QDialog(parent), processor_(processor) {
    setObjectName(QStringLiteral("d143"));
    setWindowTitle(tr("Image sharpening / blurring"));
    const int w = image.header->biWidth, h = image.header->biHeight;
    // The pane is given a pointer into this copy, so display_ must not be resized afterwards.
    display_.assign(image.bits, image.bits + dibStride24(w) * static_cast<size_t>(h));

    pane_ = new PreviewPane(this);
    pane_->setObjectName(QStringLiteral("c1010"));
    pane_->setMinimumSize(420, 320);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("c1007"));
    slider_->setRange(0, 200);
    slider_->setPageStep(10);
    // The position is the amount plus 100: -30 starts at 70. It is set before the handler is
    // connected, which needs the label.
    slider_->setValue(processor_->amount + 100);
    label_ = new QLabel(QString::fromStdString(SharpenAmountLabel(processor_->amount)), this);
    label_->setObjectName(QStringLiteral("c1009"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("c1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("c2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pane_, 1);
    layout->addWidget(label_);
    layout->addWidget(slider_);
    layout->addWidget(buttons);

    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        processor_->amount = SharpenAmountFromSlider(position);
        label_->setText(QString::fromStdString(SharpenAmountLabel(processor_->amount)));
        pane_->Redraw(false);
    });
    pane_->Attach(image.bits, *image.header, display_.data(), this, false);
}

void CSharpenDlg::ProcessRegion(const DibHeader& header, const DibBits* source, DibBits* target,
                                const SharpenRect& rect) {
    // The rectangle limits the work to what the pane asks for; CVelmoraView::Sharpen passes null
    // there to blend the whole image.
    processor_->BlendSharp(header.biWidth, header.biHeight, source, &target, &rect);
}

} // namespace velmora
