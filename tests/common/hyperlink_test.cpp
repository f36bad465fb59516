// The hyperlink control and the About dialog: the address and text, the
// colours through hover and visits, the fitted size, and what a click opens
// or reports.
#include <QPushButton>
#include <QtTest>
#include <vector>

#include "common/about_dialog.h"
#include "common/hyperlink_static.h"
#include "offscreen_main.h"
#include "platform/message_box.h"

using quorvelle::CAboutDlg;
using quorvelle::CHyperlinkStatic;

namespace {

// Records what would have been opened, answering `answer`.
struct FakeOpener {
    // The lambda captures this, so the object has to stay where it was built while its opener is
    // installed. setOpener hands back the opener it replaces, which is kept in previous.
    explicit FakeOpener(bool answer) {
        previous = CHyperlinkStatic::setOpener([this, answer](const QUrl& url) {
            opened.push_back(url);
            return answer;
        });
    }
    // Puts the earlier opener back, so that no later click calls a lambda whose object is gone.
    ~FakeOpener() { CHyperlinkStatic::setOpener(previous); }
    std::vector<QUrl> opened;
    CHyperlinkStatic::Opener previous;
};

// QLabel draws plain text with the WindowText role, so the palette tells the colour without
// painting anything.
QColor textColour(const QLabel& label) { return label.palette().color(QPalette::WindowText); }

} // namespace

class HyperlinkTest : public QObject {
    Q_OBJECT
private slots:
    void addressAndTextStandInForEachOther();
    void clickOpensAndTurnsVisited();
    void hoverShowsTheHighlightUntilTheMouseLeaves();
    void failureWarnsWithTheAddress();
    void underlineAndSizeFollowTheText();
    void aboutDialogShowsItsPieces();
};

// A link made from a text alone uses it as the address too, and a link given only an address shows
// that address. When both are set, each keeps its own value.
void HyperlinkTest::addressAndTextStandInForEachOther() {
    CHyperlinkStatic fromText(QStringLiteral("https://quorvelle.example/"));
    QCOMPARE(fromText.address(), QString("https://quorvelle.example/"));
    QCOMPARE(fromText.toolTip(), QString("https://quorvelle.example/"));

    CHyperlinkStatic fromAddress;
    fromAddress.SetAddress(QStringLiteral("https://quorvelle.example/news"));
    QCOMPARE(fromAddress.text(), QString("https://quorvelle.example/news"));

    // With a text already there, SetAddress leaves it alone. The address then shows only in the
    // tool tip.
    CHyperlinkStatic both(QStringLiteral("Our web site"));
    both.SetAddress(QStringLiteral("https://quorvelle.example/"));
    QCOMPARE(both.text(), QString("Our web site"));
    QCOMPARE(both.toolTip(), QString("https://quorvelle.example/"));
    QCOMPARE(both.cursor().shape(), Qt::PointingHandCursor);
}

void HyperlinkTest::clickOpensAndTurnsVisited() {
    // Installed before the click, so no browser is started. Its answer of true is what makes the
    // link count as visited.
    FakeOpener opener(true);
    CHyperlinkStatic link(QStringLiteral("https://quorvelle.example/"));
    link.show();
    QCOMPARE(textColour(link), QColor(0, 0, 238));
    QSignalSpy opened(&link, &CHyperlinkStatic::opened);
    QTest::mouseClick(&link, Qt::LeftButton);
    QCOMPARE(opener.opened, std::vector<QUrl>{QUrl("https://quorvelle.example/")});
    QCOMPARE(opened.count(), 1);
    // The first argument of the first signal is the opener's answer.
    QCOMPARE(opened[0][0].toBool(), true);
    QVERIFY(link.visited());
    QCOMPARE(textColour(link), QColor(85, 26, 139));
    // Other buttons open nothing.
    QTest::mouseClick(&link, Qt::RightButton);
    // Still one entry, the one from the left click.
    QCOMPARE(opener.opened.size(), size_t{1});
}

void HyperlinkTest::hoverShowsTheHighlightUntilTheMouseLeaves() {
    CHyperlinkStatic link(QStringLiteral("https://quorvelle.example/"));
    link.show();
    // Read from the application palette, as the highlight depends on the style and is no fixed
    // colour of the link.
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    // The events are sent straight to the label instead of moving a pointer. sendEvent delivers at
    // once, so the state can be checked on the next line.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&link, &enter);
    QVERIFY(link.hovering());
    QCOMPARE(textColour(link), highlight);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    QVERIFY(!link.hovering());
    // The link was never opened, so it goes back to the unvisited blue.
    QCOMPARE(textColour(link), QColor(0, 0, 238));
}

void HyperlinkTest::failureWarnsWithTheAddress() {
    FakeOpener opener(false);
    CHyperlinkStatic link(QStringLiteral("https://quorvelle.example/"));
    // Has to exist before open() runs, since the warning is read back from it afterwards.
    platform::MessageRecorder recorder;
    QVERIFY(!link.open());
    // Comparing the whole vector also proves that there was just one message.
    QCOMPARE(recorder.ids(), std::vector<int>{124});
    QCOMPARE(recorder.messages()[0].icon, platform::MessageIcon::Warning);
    QCOMPARE(QString::fromStdString(recorder.messages()[0].text),
             QString("Unable to open hyperlink:\n\nhttps://quorvelle.example/"));
    // Only a successful open turns the link visited; after a failure both the flag and the colour
    // stay as they were.
    QVERIFY(!link.visited());
    QCOMPARE(textColour(link), QColor(0, 0, 238));
}

void HyperlinkTest::underlineAndSizeFollowTheText() {
    QWidget dialog;
    auto* left = new CHyperlinkStatic(QStringLiteral("short"), &dialog);
    left->move(40, 10);
    QVERIFY(left->font().underline());
    // Measured with the link's own font, so the expected widths hold for whatever font the machine
    // has.
    const QFontMetrics metrics(left->font());
    QCOMPARE(left->width(), metrics.horizontalAdvance(QStringLiteral("short")));
    left->setText(QStringLiteral("a much longer text"));
    // The text is not empty, so the address does not replace it and the width must still be that
    // of the text.
    left->SetAddress(QStringLiteral("https://quorvelle.example/"));
    QCOMPARE(left->width(), metrics.horizontalAdvance(QStringLiteral("a much longer text")));
    QCOMPARE(left->x(), 40); // a left-aligned link keeps its left edge

    auto* right = new CHyperlinkStatic(&dialog);
    right->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Fitting is off while the box is set, so that the 200 pixels are kept until there is a text
    // to fit.
    right->setAdjustSize(false);
    right->setGeometry(100, 10, 200, 20);
    right->setAdjustSize(true);
    right->setText(QStringLiteral("right"));
    right->SetAddress(QStringLiteral("https://quorvelle.example/"));
    // QRect::right() is left + width - 1, so the box ended at 100 + 200 - 1 = 299. Fitting the
    // shorter text must move the left edge and leave this one.
    QCOMPARE(right->geometry().right(), 299);

    left->SetUnderline(false);
    QVERIFY(!left->font().underline());
    // A font the dialog gives it keeps the link's underline.
    right->setFont(QFont(right->font().family(), 14));
    // The QFont passed in has no underline, so the link must have added it again.
    QVERIFY(right->font().underline());
}

void HyperlinkTest::aboutDialogShowsItsPieces() {
    FakeOpener opener(true);
    // One solid colour, so that a single pixel is enough to recognise the picture in the dialog.
    QPixmap icon(32, 32);
    icon.fill(Qt::red);
    CAboutDlg about({QStringLiteral("About Plakora"), QIcon(icon),
                     QStringLiteral("Quorvelle Plakora v2.0 Pro"),
                     QStringLiteral("https://quorvelle.example/"), QString()});
    about.show();
    QCOMPARE(about.windowTitle(), QString("About Plakora"));
    auto* link = about.findChild<CHyperlinkStatic*>(QStringLiteral("c1053"));
    QVERIFY(link);
    QCOMPARE(link->text(), QString("https://quorvelle.example/"));
    auto* product = about.findChild<QLabel*>(QStringLiteral("product"));
    QCOMPARE(product->text(), QString("Quorvelle Plakora v2.0 Pro"));
    auto* picture = about.findChild<QLabel*>(QStringLiteral("icon"));
    QCOMPARE(picture->pixmap().toImage().pixel(5, 5), qRgb(255, 0, 0));
    // The link in the dialog uses the same static opener, so the fake one sees this click.
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(opener.opened.size(), size_t{1});
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("c1"));
    QVERIFY(ok->isDefault());
    QTest::mouseClick(ok, Qt::LeftButton);
    // The button closes the dialog through accept, which sets this result; show() was used instead
    // of exec(), so nothing blocks the test.
    QCOMPARE(about.result(), int(QDialog::Accepted));
}

QUORVELLE_OFFSCREEN_MAIN(HyperlinkTest, )
#include "hyperlink_test.moc"
