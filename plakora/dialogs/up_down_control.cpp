/*
 * Two stacked arrow buttons change the number shown in a separate line edit. A click, or each
 * repeat while a button is held down, goes to step, which reads the edit's text afresh, so no
 * number is stored here.
 */
#include "plakora/dialogs/up_down_control.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace plakora {

UpDownControl::UpDownControl(QLineEdit* buddy, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), buddy_(buddy), minimum_(minimum), maximum_(maximum) {
    up_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("up"));
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setObjectName(QStringLiteral("down"));
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    setFocusPolicy(Qt::NoFocus);
}

void UpDownControl::step(int delta) {
    bool ok = false;
    const int value = buddy_->text().toInt(&ok);
    // Text that is no integer, an empty edit included, gives the minimum. With a range of 1 to 20,
    // a typed 50 becomes 20 on either arrow.
    const int next = ok ? std::clamp(value + delta, minimum_, maximum_) : minimum_;
    buddy_->setText(QString::number(next));
}

} // namespace plakora
