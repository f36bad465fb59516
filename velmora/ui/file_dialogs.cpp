#include "velmora/ui/file_dialogs.h"

#include <QFileDialog>
#include <QStringList>

#include "velmora/doc/string_table.h"
#include "velmora/ui/ui_strings.h"

namespace velmora {

namespace {
OpenFilesAnswer& openAnswer() {
    static OpenFilesAnswer a;
    return a;
}
SaveFileAnswer& saveAnswer() {
    static SaveFileAnswer a;
    return a;
}
} // namespace

// Takes the parts in pairs of name and patterns. "JPEG (*.jpg)|*.jpg;*.jpeg||" becomes "JPEG
// (*.jpg *.jpeg)": the name loses its own bracket, and the patterns are joined by spaces.
QString QtFilter(const QString& tableFilter) {
    const QStringList parts = tableFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // The closing "||" yields an empty name, which ends the list.
        if (parts[i].isEmpty()) {
            break;
        }
        QString name = parts[i];
        const int paren = name.indexOf(QLatin1Char('('));
        // A name that begins with a bracket is kept whole, as cutting it would leave nothing.
        if (paren > 0) {
            name = name.left(paren).simplified();
        }
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        filters << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

std::vector<std::string> AskOpenFiles(QWidget* parent) {
    if (openAnswer()) {
        return openAnswer()();
    }
    const QStringList names = QFileDialog::getOpenFileNames(parent, QObject::tr("Open"), QString(),
                                                            QtFilter(UiString(kIdsOpenFilter)));
    std::vector<std::string> paths;
    for (const QString& n : names) {
        paths.push_back(n.toStdString());
    }
    return paths;
}

bool AskSaveFile(QWidget* parent, const std::string& proposed, std::string& chosen) {
    if (saveAnswer()) {
        return saveAnswer()(proposed, chosen);
    }
    QFileDialog dialog(parent, QObject::tr("Save As"), QString::fromStdString(proposed),
                       QtFilter(UiString(kIdsSaveFilter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    // The format follows the extension: a name with one of its own keeps it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!proposed.empty()) {
        dialog.selectFile(QString::fromStdString(proposed));
    }
    // On Cancel chosen keeps the value the caller gave it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    chosen = dialog.selectedFiles().first().toStdString();
    return true;
}

OpenFilesAnswer SetOpenFilesAnswer(OpenFilesAnswer a) {
    OpenFilesAnswer old = std::move(openAnswer());
    openAnswer() = std::move(a);
    return old;
}

SaveFileAnswer SetSaveFileAnswer(SaveFileAnswer a) {
    SaveFileAnswer old = std::move(saveAnswer());
    saveAnswer() = std::move(a);
    return old;
}

} // namespace velmora
