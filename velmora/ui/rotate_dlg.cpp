/*
 * Lets the user pick a whole-degree angle and two flips, and keeps a spin box, a dial and a
 * thumbnail in step. Changes of the controls end in readControls, which takes the angle from the
 * spin box, stores it and passes it on to the dial and the preview. The dial writes into the spin
 * box instead of being read itself. The ready_ flag holds readControls back while the constructor
 * is still at work and while the spin box is being corrected.
 */
#include "velmora/ui/rotate_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/message_box.h"
#include "velmora/ui/angle_dial.h"
#include "velmora/ui/rotate_preview.h"

namespace velmora {

namespace {
constexpr int kThumbnailSide = 200;
}

CRotatePP::CRotatePP(const ImageView& image, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("d145"));
    setWindowTitle(tr("Image rotation / flip"));
    preview_ = new RotatePreview(this);
    preview_->setMinimumSize(kThumbnailSide, kThumbnailSide);

    dial_ = new AngleDial(this);
    auto* dialBox = new QGridLayout;
    auto* top = new QLabel(QStringLiteral("0"), this);
    auto* right = new QLabel(QStringLiteral("90"), this);
    auto* bottom = new QLabel(QStringLiteral("180"), this);
    auto* left = new QLabel(QStringLiteral("270"), this);
    dialBox->addWidget(top, 0, 1, Qt::AlignHCenter);
    dialBox->addWidget(left, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    dialBox->addWidget(dial_, 1, 1);
    dialBox->addWidget(right, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    dialBox->addWidget(bottom, 2, 1, Qt::AlignHCenter);

    // The edit takes more than a turn so that an entry of 360 or more can be
    // reported and folded back into a turn.
    edit_ = new QSpinBox(this);
    edit_->setObjectName(QStringLiteral("c149"));
    edit_->setRange(0, 999);
    edit_->setWrapping(false);
    auto* angleLabel = new QLabel(tr("&Angle:"), this);
    angleLabel->setBuddy(edit_);
    flipH_ = new QCheckBox(tr("&Horizontal"), this);
    flipH_->setObjectName(QStringLiteral("c150"));
    flipV_ = new QCheckBox(tr("&Vertical"), this);
    flipV_->setObjectName(QStringLiteral("c151"));
    auto* flips = new QGroupBox(tr("Flip"), this);
    auto* flipLayout = new QVBoxLayout(flips);
    flipLayout->addWidget(flipH_);
    flipLayout->addWidget(flipV_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("c1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("c2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* controls = new QVBoxLayout;
    controls->addLayout(dialBox);
    auto* angleRow = new QHBoxLayout;
    angleRow->addWidget(angleLabel);
    angleRow->addWidget(edit_, 1);
    controls->addLayout(angleRow);
    controls->addWidget(flips);
    controls->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(preview_, 1);
    body->addLayout(controls);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);

    connect(edit_, &QSpinBox::valueChanged, this, [this] { readControls(); });
    connect(flipH_, &QCheckBox::toggled, this, [this] { readControls(); });
    connect(flipV_, &QCheckBox::toggled, this, [this] { readControls(); });
    // QSpinBox emits valueChanged only when the value differs, so an angle it already holds ends
    // the round here.
    connect(dial_, &AngleDial::angleChanged, this, [this](int a) { edit_->setValue(a); });
    connect(dial_, &AngleDial::released, this, [this] { readControls(); });

    // The thumbnail has to be in place before the first request. The flag must be up before
    // readControls is called, or that call would return at once and the dialog would open without
    // a picture.
    preview_->SetImage(image, kThumbnailSide);
    ready_ = true;
    readControls();
}

bool CRotatePP::flipHorizontal() const { return flipH_->isChecked(); }
bool CRotatePP::flipVertical() const { return flipV_->isChecked(); }

void CRotatePP::readControls() {
    if (!ready_) {
        return;
    }
    int a = edit_->value();
    // The spin box stops at 999, so 360 to 999 end up here: 450 becomes 90 and 720 becomes 0.
    if (a >= 360) {
        platform::showMessage(0, "Please enter an integer between 0 and 359.",
                              platform::MessageIcon::Warning);
        a %= 360;
        // Writing the folded value fires valueChanged, which enters this function again. With the
        // flag down that inner call returns at once, and the steps below run a single time, with
        // the folded angle.
        ready_ = false;
        edit_->setValue(a);
        ready_ = true;
    }
    angle_ = a;
    dial_->setAngle(a);
    preview_->Request(angle_, flipHorizontal(), flipVertical());
}

} // namespace velmora
