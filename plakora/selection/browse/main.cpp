// navlet-browse FOLDER [--view thumbnails|large|small|list|details]: one file
// list in its Browse mode over a folder, to look at and to try by hand.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

#include "plakora/selection/browse/browse_window.h"
#include "platform/message_box.h"

// Bad arguments end with exit code 2 before a window exists; otherwise the event loop's code is
// returned. The application object comes first because the parser and the widgets need it.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("navlet-browse"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows a folder in a file list."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("the folder to show"));
    QCommandLineOption view(QStringLiteral("view"),
                            QStringLiteral("the first view: thumbnails, large, small, list or "
                                           "details"),
                            QStringLiteral("VIEW"), QStringLiteral("thumbnails"));
    parser.addOption(view);
    // On --help or an unknown option this call ends the program itself, so the code below sees
    // only options that parsed.
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: navlet-browse FOLDER [--view VIEW]\n");
        return 2;
    }
    const QString folder = QFileInfo(args[0]).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "navlet-browse: %s is not a folder\n", qPrintable(args[0]));
        return 2;
    }
    // Set before the window is built, so a message raised while it opens already has a handler.
    // With Yes and No buttons, closing the box without choosing counts as No, since only Yes gives
    // kAnswerYes.
    platform::setMessageHandler([](const platform::Message& message) {
        QMessageBox box;
        box.setText(QString::fromStdString(message.text));
        switch (message.buttons) {
        case platform::MessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            return box.exec() == QMessageBox::Yes ? int(platform::kAnswerYes)
                                                  : int(platform::kAnswerNo);
        default: box.exec(); return int(platform::kAnswerOk);
        }
    });

    plakora::BrowseWindow window;
    const QString chosen = parser.value(view);
    const std::pair<const char*, plakora::FileListView> views[] = {
        {"thumbnails", plakora::FileListView::Thumbnails},
        {"large", plakora::FileListView::LargeIcons},
        {"small", plakora::FileListView::SmallIcons},
        {"list", plakora::FileListView::List},
        {"details", plakora::FileListView::Details},
    };
    // Without --view the parser's default "thumbnails" matches the first row. A word that is not
    // in the table matches no row, so SetView is not called and the list keeps the view it was
    // built with.
    for (const auto& [name, v] : views) {
        if (chosen == QLatin1String(name)) {
            window.list()->SetView(v);
        }
    }
    window.resize(1000, 700);
    window.show();
    window.open(folder);
    return app.exec();
}
