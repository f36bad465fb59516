/*
 * Asks for a new image size in percent or pixels. A change of unit, width or height goes into
 * state_, and refresh() then writes the state back to the widgets, so that one field can follow
 * the other. On OK, done() asks the state whether the dialog may close.
 */
#include "velmora/ui/resize_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/message_box.h"
#include "velmora/ops/ops_strings.h"

namespace velmora {

CResizeDlg::CResizeDlg(int width, int height, QWidget* parent)
    : QDialog(parent), state_(width, height) {
    setObjectName(QStringLiteral("d136"));
    setWindowTitle(tr("Resize image"));
    auto* grid = new QGridLayout;
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("c137"));
    mode_->addItem(QString::fromUtf8(LoadOpsString(kIdsPercents)));
    mode_->addItem(QString::fromUtf8(LoadOpsString(kIdsPixels)));
    auto* units = new QLabel(tr("&Units:"), this);
    units->setBuddy(mode_);
    grid->addWidget(units, 0, 0);
    grid->addWidget(mode_, 0, 1, 1, 2);
    width_ = new QLineEdit(this);
    width_->setObjectName(QStringLiteral("c139"));
    width_->setValidator(new QIntValidator(0, 1000000, width_));
    widthLabel_ = new QLabel(this);
    widthLabel_->setObjectName(QStringLiteral("c140"));
    auto* w = new QLabel(tr("&Width:"), this);
    w->setBuddy(width_);
    grid->addWidget(w, 1, 0);
    grid->addWidget(width_, 1, 1);
    grid->addWidget(widthLabel_, 1, 2);
    height_ = new QLineEdit(this);
    height_->setObjectName(QStringLiteral("c142"));
    height_->setValidator(new QIntValidator(0, 1000000, height_));
    heightLabel_ = new QLabel(this);
    heightLabel_->setObjectName(QStringLiteral("c144"));
    auto* h = new QLabel(tr("&Height:"), this);
    h->setBuddy(height_);
    grid->addWidget(h, 2, 0);
    grid->addWidget(height_, 2, 1);
    grid->addWidget(heightLabel_, 2, 2);
    lock_ = new QCheckBox(tr("&Keep aspect ratio"), this);
    lock_->setObjectName(QStringLiteral("c143"));
    lock_->setChecked(state_.lockAspect());
    grid->addWidget(lock_, 3, 0, 1, 3);
    widthLabel_->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("%   (000000 pixels)")));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("c1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("c2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // Unlike textEdited below, this signal also fires when refresh() sets the index, so updating_
    // keeps that from being taken as the user's choice.
    connect(mode_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!updating_) {
            state_.SetMode(index == 1 ? ResizeMode::Pixels : ResizeMode::Percents);
            refresh();
        }
    });
    // Cleared text converts to 0, and refresh() then shows whatever the state made of it.
    connect(width_, &QLineEdit::textEdited, this, [this](const QString& t) {
        state_.SetWidthValue(t.toLongLong());
        refresh();
    });
    connect(height_, &QLineEdit::textEdited, this, [this](const QString& t) {
        state_.SetHeightValue(t.toLongLong());
        refresh();
    });
    connect(lock_, &QCheckBox::toggled, this, [this](bool on) { state_.SetLockAspect(on); });
    refresh();
    if (const int id = state_.InitMessageId()) {
        // Delayed until the event loop runs, as the dialog is not yet on screen during
        // construction. With the dialog as context, the call is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, this, [id] {
            platform::showMessage(id, LoadOpsString(id), platform::MessageIcon::Warning);
        });
    }
}

void CResizeDlg::refresh() {
    updating_ = true;
    // The cast needs percents to be 0 and pixels 1, the order in which the items were added.
    mode_->setCurrentIndex(static_cast<int>(state_.mode()));
    const QString wv = QString::number(state_.widthValue());
    const QString hv = QString::number(state_.heightValue());
    // Text is set only if it differs, because setText() moves the cursor to the end and would
    // disturb typing in the middle of a number. If 050 is typed and the state holds 50, the texts
    // differ and the field is rewritten as 50.
    if (width_->text() != wv) {
        width_->setText(wv);
    }
    if (height_->text() != hv) {
        height_->setText(hv);
    }
    widthLabel_->setText(QString::fromStdString(state_.WidthLabel()));
    heightLabel_->setText(QString::fromStdString(state_.HeightLabel()));
    updating_ = false;
}

// accept() and reject() both end here, so the check covers OK and the Enter key alike. A non-zero
// message id refuses the size: returning without QDialog::done() keeps the dialog open for another
// try. Cancelling skips the check.
void CResizeDlg::done(int result) {
    if (result == QDialog::Accepted) {
        if (const int id = state_.AcceptMessageId()) {
            platform::showMessage(id, LoadOpsString(id), platform::MessageIcon::Warning);
            return;
        }
    }
    QDialog::done(result);
}

} // namespace velmora
