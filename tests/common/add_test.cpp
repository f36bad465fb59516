// The news window: shown at start only for a version not shown before, always
// on request, with the release notes; CloseAdd closes it.
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

#include "add/add.h"
#include "offscreen_main.h"

namespace {

QWidget* newsWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("AddWindow") && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

} // namespace

class AddTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        CloseAdd();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void startShowsEachVersionOnce();
    void whatsNewAlwaysShowsTheNotes();
    void closingTwiceIsHarmless();
};

void AddTest::startShowsEachVersionOnce() {
    // (product, version, shown?) in order: the state carries from row to row.
    const struct {
        int product, version;
        bool shown;
    } kStarts[] = {{7, 200, true}, {7, 200, false}, {8, 200, true},
                   {7, 201, true}, {7, 200, true},  {7, 200, false}};
    for (const auto& s : kStarts) {
        ShowAdd(s.product, s.version, 0);
        QCOMPARE(newsWindow() != nullptr, s.shown);
        CloseAdd();
        QVERIFY(!newsWindow());
    }
}

void AddTest::whatsNewAlwaysShowsTheNotes() {
    ShowAdd(9, 300, 0);
    CloseAdd();
    ShowAdd(9, 300, 1);
    QWidget* window = newsWindow();
    QVERIFY(window);
    auto* notes = window->findChild<QTextBrowser*>(QStringLiteral("notes"));
    QVERIFY(notes);
    QVERIFY(notes->toPlainText().contains(QStringLiteral("What's new")));
    QVERIFY(notes->openExternalLinks());
    // Asking again keeps one window.
    ShowAdd(9, 300, 1);
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        windows += w->objectName() == QLatin1String("AddWindow");
    }
    QCOMPARE(windows, 1);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
    QVERIFY(!newsWindow());
}

void AddTest::closingTwiceIsHarmless() {
    CloseAdd();
    ShowAdd(10, 1, 1);
    CloseAdd();
    CloseAdd();
    QVERIFY(!newsWindow());
}

QUORVELLE_OFFSCREEN_MAIN(AddTest, )
#include "add_test.moc"
