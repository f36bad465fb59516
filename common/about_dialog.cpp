/*
 * Builds a small fixed-size box from the caller's AboutInfo: icon on the left, product line and
 * link beside it, and an Ok button below that closes it, with every widget owned by the dialog
 * through Qt parenting.
 */
#include "common/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/hyperlink_static.h"

namespace quorvelle {

CAboutDlg::CAboutDlg(const AboutInfo& info, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("d100"));
    setWindowTitle(info.caption);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    const QPixmap pixmap = info.icon.pixmap(32, 32);
    icon->setPixmap(pixmap);
    // The icon may yield a smaller pixmap than asked for, or none; the fixed size keeps the column
    // 32 wide regardless.
    icon->setFixedSize(QSize(32, 32));

    auto* product = new QLabel(info.productLine, this);
    product->setObjectName(QStringLiteral("product"));
    // Without this, QLabel's automatic detection could render markup-like text in the product line
    // as rich text.
    product->setTextFormat(Qt::PlainText);

    link_ = new CHyperlinkStatic(info.linkText, this);
    link_->setObjectName(QStringLiteral("c1053"));
    link_->SetAddress(info.address);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("c1"));
    ok->setDefault(true);
    // The button box only emits accepted; closing the dialog needs this connection.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(product);
    texts->addWidget(link_, 0, Qt::AlignLeft);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ok->setFocus();
}

} // namespace quorvelle
