/*
 * Shows a Message as a modal QMessageBox and turns the pressed button back into a MessageAnswer
 * value. It needs a running QApplication and blocks until the box is closed.
 */
#include "platform/message_box_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace platform {

int qtIconFor(const Message& m) {
    switch (m.icon) {
    case MessageIcon::Information:
        // Only YesNo becomes a question; YesNoCancel keeps the information icon.
        return m.buttons == MessageButtons::YesNo ? QMessageBox::Question
                                                  : QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

int execMessageBox(const Message& m, const QString& title) {
    QWidget* owner = QApplication::activeWindow();
    if (owner && !owner->isEnabled()) {
        owner = nullptr;
    }
    QMessageBox box(static_cast<QMessageBox::Icon>(qtIconFor(m)), title,
                    QString::fromStdString(m.text), QMessageBox::NoButton, owner);
    switch (m.buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Closing the box with Escape counts as its escape button, which Qt picks from the set: Cancel
    // where there is one, No for YesNo, and Ok when it stands alone. The default case covers Ok.
    switch (box.exec()) {
    case QMessageBox::Cancel: return kAnswerCancel;
    case QMessageBox::Yes: return kAnswerYes;
    case QMessageBox::No: return kAnswerNo;
    default: return kAnswerOk;
    }
}

} // namespace platform
