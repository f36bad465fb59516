/*
 * Builds a dialog whose text is loaded once, at construction, from a Qt resource compiled into the
 * program. When that resource cannot be opened or is empty, the pane shows a plain message
 * instead, so the window opens either way.
 */
#include "add/news_window.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace add {

NewsWindow::NewsWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddWindow"));
    setWindowTitle(tr("What's new"));
    // Closing destroys the object, so it must be created with new, and a holder needs a pointer
    // that notices the deletion, like the QPointer in add.cpp.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* notes = new QTextBrowser(this);
    notes->setObjectName(QStringLiteral("notes"));
    // Links in the notes leave for the desktop's browser.
    notes->setOpenExternalLinks(true);
    const QString html = releaseNotes();
    if (html.isEmpty()) {
        notes->setPlainText(tr("The release notes are missing from this installation."));
    } else {
        notes->setHtml(html);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("close"));
    // The Close button has the reject role, so the box reports it through rejected, never
    // accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notes);
    layout->addWidget(buttons);
    resize(520, 420);
}

QString NewsWindow::releaseNotes() {
    QFile file(QStringLiteral(":/add/release-notes.html"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace add
