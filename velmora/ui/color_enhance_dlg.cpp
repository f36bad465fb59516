/*
 * Lets the user adjust an image's colours while a pane shows the outcome. ColorEnhanceState holds
 * the values; the controls only report to it and are set from it again by refresh(). A slider move
 * goes to OnSliderScroll(), comes back through the state's callback as a queued call, and there
 * changes the parameter and redraws the pane. The pane in turn calls ProcessRegion() for the
 * pixels it needs. updating_ keeps refresh() from being taken for the user's own moves.
 */
#include "velmora/ui/color_enhance_dlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace velmora {

CColorEnhanceDlg::CColorEnhanceDlg(const ImageView& image, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("d130"));
    setWindowTitle(tr("Image colors enhancement"));
    const int w = image.header->biWidth, h = image.header->biHeight;
    // Slider moves come back as posted messages, handled in order.
    state_ = std::make_unique<ColorEnhanceState>(w, h, image.bits, [this](int param, int pos) {
        // The queued call runs from the event loop, after the slider's handler has returned. With
        // this as its context, Qt drops the call if the dialog is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, param, pos] {
                state_->OnColorParam(param, pos);
                refresh(true);
            },
            Qt::QueuedConnection);
    });
    // Leaves the dialog without controls: pane_ and the widget arrays stay null, so a caller must
    // test valid() before showing it.
    if (!state_->valid()) {
        return;
    }

    pane_ = new PreviewPane(this);
    pane_->setObjectName(QStringLiteral("c1021"));
    pane_->setMinimumSize(360, 300);

    auto* controls = new QVBoxLayout;
    const int labelIds[3] = {1036, 1038, 1040}, sliderIds[3] = {1037, 1039, 1041},
              resetIds[3] = {1043, 1044, 1045};
    for (int p = 0; p < 3; ++p) {
        labels_[p] = new QLabel(this);
        labels_[p]->setObjectName(QStringLiteral("c%1").arg(labelIds[p]));
        sliders_[p] = new QSlider(Qt::Horizontal, this);
        sliders_[p]->setObjectName(QStringLiteral("c%1").arg(sliderIds[p]));
        sliders_[p]->setRange(kColorSliderMin, kColorSliderMax);
        sliders_[p]->setPageStep(10);
        auto* reset = new QPushButton(tr("Reset"), this);
        reset->setObjectName(QStringLiteral("c%1").arg(resetIds[p]));
        auto* row = new QHBoxLayout;
        row->addWidget(sliders_[p], 1);
        row->addWidget(reset);
        controls->addWidget(labels_[p]);
        controls->addLayout(row);
        // Keyboard, wheel and page steps arrive here as well, and all are reported as thumb
        // tracking.
        connect(sliders_[p], &QSlider::valueChanged, this, [this, p](int value) {
            if (!updating_) {
                state_->OnSliderScroll(p, ScrollCode::ThumbTrack, value, value);
            }
        });
        connect(reset, &QPushButton::clicked, this, [this, p] {
            state_->OnReset(p);
            refresh(false);
        });
    }
    autoButton_ = new QPushButton(this);
    autoButton_->setObjectName(QStringLiteral("c1042"));
    connect(autoButton_, &QPushButton::clicked, this, [this] {
        state_->OnAutoLevels();
        refresh(true);
    });
    controls->addWidget(autoButton_);

    auto* group = new QGroupBox(tr("Current channel"), this);
    auto* radios = new QHBoxLayout(group);
    // In the order shown on screen. The object numbers do not follow it, so each handler captures
    // its channel and not its index.
    const struct {
        int id, channel;
        const char* text;
    } channelButtons[4] = {{1055, kChannelRed, "&Red"},
                           {1057, kChannelGreen, "&Green"},
                           {1056, kChannelBlue, "&Blue"},
                           {1058, kChannelAll, "&All"}};
    for (int i = 0; i < 4; ++i) {
        channels_[i] = new QRadioButton(tr(channelButtons[i].text), group);
        channels_[i]->setObjectName(QStringLiteral("c%1").arg(channelButtons[i].id));
        radios->addWidget(channels_[i]);
        const int channel = channelButtons[i].channel;
        connect(channels_[i], &QRadioButton::toggled, this, [this, channel](bool on) {
            // toggled also fires for the button being switched off; testing on gives one channel
            // change for each choice.
            if (on && !updating_) {
                state_->OnChannel(channel);
                refresh(false);
            }
        });
    }
    // Runs the handler above at once, so the state starts with all channels. refresh() then
    // touches the sliders, the labels and the automatic levels button, which must exist by now;
    // the pane is not attached yet, and refresh(false) leaves it alone.
    channels_[3]->setChecked(true);
    controls->addWidget(group);
    controls->addStretch(1);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("c1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("c2"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Set before accept() ends the modal loop, so TakeResult() works as soon as the caller
        // gets control back. Cancel leaves it false.
        accepted_ = true;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(pane_, 1);
    layout->addLayout(controls);
    layout->addWidget(buttons);

    DibHeader header = *image.header;
    pane_->Attach(state_->source(), header, state_->previewBuffer(), this, true);
    refresh(false);
}

void CColorEnhanceDlg::refresh(bool redraw) {
    // setValue() emits valueChanged at once; without the flag each refresh would be reported to
    // the state as a new slider move.
    updating_ = true;
    for (int p = 0; p < 3; ++p) {
        sliders_[p]->setValue(state_->sliderPosition(p));
        labels_[p]->setText(QString::fromStdString(state_->labelText(p)));
    }
    autoButton_->setText(QString::fromStdString(state_->autoButtonText()));
    updating_ = false;
    if (redraw) {
        pane_->Redraw(false);
    }
    emit previewUpdated();
}

void CColorEnhanceDlg::ProcessRegion(const DibHeader& header, const DibBits* source,
                                     DibBits* target, const SharpenRect& rect) {
    // The size comes from the header passed in, not from the dialog's image, because the pane may
    // be working on its reduced copy.
    ColorProcessor processor;
    processor.width = header.biWidth;
    processor.height = header.biHeight;
    processor.ApplyTables(state_->channelTables(), target, source, rect.left, rect.top, rect.right,
                          rect.bottom);
}

DibBits* CColorEnhanceDlg::TakeResult() {
    return accepted_ && state_ ? state_->TakeResult() : nullptr;
}

} // namespace velmora
