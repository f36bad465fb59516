/*
 * Builds a small note with a single OK button, a link label whose target is the address given to
 * the constructor, and a check box. Nothing is saved here: the caller reads the box through
 * dontShowAgain().
 */
#include "velmora/ui/print_note_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/hyperlink_static.h"

namespace velmora {

CPrintNoteDlg::CPrintNoteDlg(const QString& address, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("d144"));
    setWindowTitle(tr("Note"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("To get high quality printing we recommend you"), this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("to use  "), this));
    auto* link = new quorvelle::CHyperlinkStatic(QStringLiteral("Quorvelle Plakora"), this);
    link->setObjectName(QStringLiteral("c1012"));
    link->SetAddress(address);
    link->SetUnderline(true);
    row->addWidget(link);
    row->addStretch(1);
    layout->addLayout(row);
    dontShow_ = new QCheckBox(tr("Don't show this message again"), this);
    dontShow_->setObjectName(QStringLiteral("c1011"));
    layout->addWidget(dontShow_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("c1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// The box is a child of the dialog, so ask while the dialog still exists. The tick counts however
// the dialog was closed, Esc included, since the result code is not looked at.
bool CPrintNoteDlg::dontShowAgain() const { return dontShow_->isChecked(); }

} // namespace velmora
