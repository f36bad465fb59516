// The program as a user starts it: photographs and their folder on the
// command line open the layout page arranged; an image dragged and a width
// typed in cm; printed to the PDF printer, whose page holds the images where
// the preview shows them. Also the Help menu, the editor's image-saved
// message and the command's own options.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QWizard>
#include <algorithm>
#include <map>

#include "plakora/app/image_saved_receiver.h"
#include "plakora/app/plakora_app.h"
#include "plakora/print/page_preview.h"
#include "plakora/ui/files_page.h"
#include "plakora/ui/layout_page.h"
#include "plakora/ui/page_preview_widget.h"
#include "plakora/ui/printer_wizard.h"
#include "plakora/ui/ui_strings.h"
#include "platform/message_box.h"
#include "platform/qt_print_device.h"
#include "ui_test_support.h"

using namespace plakora;
using uitest::find;

namespace {

// The defaults are inside out (left 1, right 0), so the first min and max against a real pixel
// replace all four edges. A box that got no pixel stays inside out, which empty() tests for.
struct Box {
    double left = 1, top = 1, right = 0, bottom = 0; // fractions of the page
    bool empty() const { return right < left; }
};

// The bounding box of each colour's pixels, as fractions of the picture.
std::map<QRgb, Box> colourBoxes(const QImage& image, const std::vector<QColor>& colours) {
    // A colour gets an entry only once one of its pixels is found, so callers have to check with
    // count() before reading it.
    std::map<QRgb, Box> boxes;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            for (const QColor& want : colours) {
                // Each channel may be off by up to 39, which lets in slightly blended edge pixels.
                // Two wanted colours must differ by 80 or more in some channel, or one pixel could
                // count for both.
                if (std::abs(c.red() - want.red()) < 40 &&
                    std::abs(c.green() - want.green()) < 40 &&
                    std::abs(c.blue() - want.blue()) < 40) {
                    Box& b = boxes[want.rgb()];
                    b.left = std::min(b.left, double(x) / image.width());
                    b.top = std::min(b.top, double(y) / image.height());
                    // The right and bottom edges use the far side of the pixel. In a picture 100
                    // pixels wide, columns 0 to 99 give 0 to 1, not 0 to 0.99.
                    b.right = std::max(b.right, double(x + 1) / image.width());
                    b.bottom = std::max(b.bottom, double(y + 1) / image.height());
                }
            }
        }
    }
    return boxes;
}

// All four edges are compared separately, so a box of the right size in the wrong place fails as
// well as one of the wrong size.
bool near(const Box& a, const Box& b, double tolerance) {
    return std::abs(a.left - b.left) <= tolerance && std::abs(a.top - b.top) <= tolerance &&
           std::abs(a.right - b.right) <= tolerance && std::abs(a.bottom - b.bottom) <= tolerance;
}

QString describe(const Box& b) {
    return QStringLiteral("[%1 %2 %3 %4]").arg(b.left).arg(b.top).arg(b.right).arg(b.bottom);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. The tests keep no members; what
// outlives a test is the static hooks they set on the application classes, so each hook is cleared
// again at the end. The class is defined in a source file, which is why its moc output is included
// at the bottom.
class AppTest : public QObject {
    Q_OBJECT
private slots:
    void photosOnTheCommandLineArrangeDragTypeAndPrintToPdf();
    void helpMenuOpensInstalledPagesAndMailFallsBackToAMessage();
    void imageSavedMessageReachesTheWizard();
    void helpAndVersionOptions();
};

void AppTest::photosOnTheCommandLineArrangeDragTypeAndPrintToPdf() {
    uitest::writeSettings(true);
    // The same index links a colour, a file name and a size in the arrays below. Red, yellow and
    // grey differ by at least 127 in some channel, so colourBoxes cannot confuse them.
    const std::vector<QColor> colours{QColor(255, 0, 0), QColor(255, 255, 0),
                                      QColor(128, 128, 128)};
    QDir folder(uitest::environment().filePath(QStringLiteral("shots")));
    folder.mkpath(QStringLiteral("."));
    const char* names[] = {"a.png", "b.png", "c.png"};
    // Landscape, square and portrait: exchanging width and height anywhere on the way would show
    // in the boxes.
    const QSize sizes[] = {{1200, 800}, {900, 900}, {800, 1200}};
    for (int i = 0; i < 3; ++i) {
        QImage image(sizes[i], QImage::Format_RGB888);
        image.fill(colours[size_t(i)]);
        QVERIFY(image.save(folder.filePath(QString::fromLatin1(names[i]))));
    }
    const QString pdf = uitest::environment().filePath(QStringLiteral("out.pdf"));
    // The hook answers with the fixed path instead of asking the user. It refers to the local pdf,
    // so it is cleared before this function ends.
    CLayoutPage::setPdfFileAsker([&](QWidget*, const QString&) { return pdf; });

    // The built-in PDF printer at a low resolution keeps the test quick.
    CPlakoraApp app({"a.png", "b.png", "c.png", folder.path().toStdString() + "/"},
                    [](bool*) -> std::unique_ptr<platform::PrintDevice> {
                        // The path given here is not where the result is looked for; the checks
                        // below read the file named by the asker.
                        return platform::QtPrintDevice::openPdf(
                            "PDF file", uitest::environment().filePath("unused.pdf").toStdString(),
                            150);
                    });
    QVERIFY(app.InitInstance());
    CPrinterWizard* wizard = app.wizard();
    QCOMPARE(wizard->currentId(), int(CPrinterWizard::kLayoutPage));
    CLayoutPage* page = wizard->layoutPage();
    // The spy is set up only while arranging is still running. Had it already finished, the wait
    // would have no signal to catch and would fail after ten seconds.
    if (page->arranging()) {
        QSignalSpy done(page, &CLayoutPage::arrangeFinished);
        QVERIFY(done.wait(10000));
    }
    LayoutEditor& editor = page->editor();
    QCOMPARE(int(editor.page()->size()), 3);
    const PrinterMetrics m = editor.metrics();

    // The current image 4 cm wide, then dragged to a free place.
    find<QComboBox>(page, "c1075")->setCurrentIndex(0);
    auto* width = find<QLineEdit>(page, "c1015");
    // Selecting the old text makes the typed digit replace it instead of joining it.
    width->selectAll();
    QTest::keyClicks(width, "4");
    // This is a reference into the page's entries and the overlap test compares addresses, so the
    // entries must stay where they are until the drag has been checked.
    ImageEntry& moved = *editor.currentImage();
    // The width has to follow the typing at once, with no Enter key. At 150 dpi, 4 cm is 4 * 150 /
    // 2.54, about 236.2 dots.
    QVERIFY(std::abs(moved.width - 4 * m.dpi / 2.54) < 0.01);
    // True when the moved image, put at this place, would come closer than 20 dots to another
    // image on both axes, or would run over the right or bottom edge of the page.
    const auto overlaps = [&](double l, double t) {
        for (const ImageEntry& o : editor.page()->entries()) {
            if (&o != &moved && l < o.left + o.width + 20 && o.left < l + moved.width + 20 &&
                t < o.top + o.height + 20 && o.top < t + moved.height + 20) {
                return true;
            }
        }
        return l + moved.width > m.pageWidth || t + moved.height > m.pageHeight;
    };
    // Minus one means nothing found yet. Candidates start at 0, so it cannot be mistaken for a
    // real place.
    double goalLeft = -1, goalTop = -1;
    // Tries a grid of 40 by 40 places row by row and takes the first free one. The inner break
    // leaves only the row; the test on goalLeft ends the outer loop.
    for (double t = 0; t < m.pageHeight && goalLeft < 0; t += m.pageHeight / 40.0) {
        for (double l = 0; l < m.pageWidth; l += m.pageWidth / 40.0) {
            if (!overlaps(l, t)) {
                goalLeft = l;
                goalTop = t;
                break;
            }
        }
    }
    QVERIFY2(goalLeft >= 0, "no free place on the page");
    PagePreviewWidget* preview = page->preview();
    const IntRect r = moved.printRect(m.previewScaleX, m.previewScaleY);
    // The middle of the image is grabbed so that the press moves it rather than catching a resize
    // handle at its edge. The rectangle is relative to the page, so the page's origin in the
    // widget is added.
    const QPoint grab =
        preview->pageOrigin() + QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const QPoint shift(int((goalLeft - moved.left) * m.previewScaleX),
                       int((goalTop - moved.top) * m.previewScaleY));
    QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(preview, grab + shift / 2);
    QTest::mouseMove(preview, grab + shift);
    QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, grab + shift);
    // The shift was cut to whole preview pixels, so the image can stop short of the goal. The
    // tolerance is two preview pixels, turned back into dots.
    QVERIFY(std::abs(moved.left - goalLeft) < 2 / m.previewScaleX);
    QVERIFY(std::abs(moved.top - goalTop) < 2 / m.previewScaleY);

    // What the preview shows, and where the layout puts each image.
    preview->repaint();
    const PreviewPicture shown = preview->picture();
    QVERIFY(!shown.empty());
    // The QImage only wraps the bytes of shown and does not copy them. Rows of a DIB are padded
    // and hold blue first, hence the explicit stride and the BGR format.
    QImage previewImage(shown.bits.data(), shown.width(), shown.height(),
                        int(dibStride24(shown.width())), QImage::Format_BGR888);
    // The rows are stored bottom up, so the picture is flipped vertically. The result is a new
    // image with its own pixels.
    previewImage = previewImage.mirrored(false, true);
    // Setting the variable to a folder keeps the preview picture for inspection; it does not
    // affect the result of the test.
    if (qEnvironmentVariableIsSet("PLAKORA_TEST_SHOTS")) {
        previewImage.save(qEnvironmentVariable("PLAKORA_TEST_SHOTS") +
                          QStringLiteral("/preview.png"));
    }
    // Taken after the drag and as fractions of the page, so the layout in dots can be compared
    // with pictures of any resolution.
    std::map<QRgb, Box> expected;
    for (const ImageEntry& e : editor.page()->entries()) {
        // The editor need not keep the order of the command line, so the file name leads back to
        // the colour. An unknown name gives 3, which is refused before it is used as an index.
        const int i = int(std::find(std::begin(names), std::end(names),
                                    QFileInfo(QString::fromUtf8(e.path)).fileName()) -
                          std::begin(names));
        QVERIFY(i < 3);
        expected[colours[size_t(i)].rgb()] = {e.left / m.pageWidth, e.top / m.pageHeight,
                                              (e.left + e.width) / m.pageWidth,
                                              (e.top + e.height) / m.pageHeight};
    }

    // Nothing waits between the click and the checks, so printing must be complete when the click
    // returns.
    wizard->button(QWizard::NextButton)->click();
    QCOMPARE(wizard->currentId(), int(CPrinterWizard::kFinishPage));
    QVERIFY(QFileInfo(pdf).size() > 0);

    QProcess render;
    const QString prefix = uitest::environment().filePath(QStringLiteral("render"));
    // With -singlefile, pdftoppm adds no page number to the name, so the picture is exactly the
    // prefix plus .png. At 50 dpi a page 8 inches wide has 400 pixels, and the tolerance of 0.01
    // used below is 4 of them.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, prefix});
    // This also fails when pdftoppm cannot be started, so the test needs it to be installed.
    QVERIFY(render.waitForFinished(20000));
    QCOMPARE(render.exitCode(), 0);
    const QImage printed(prefix + QStringLiteral(".png"));
    QVERIFY(!printed.isNull());
    const std::map<QRgb, Box> onPaper =
        colourBoxes(printed.convertToFormat(QImage::Format_RGB888), colours);
    const std::map<QRgb, Box> onScreen = colourBoxes(previewImage, colours);
    for (const QColor& c : colours) {
        const Box want = expected[c.rgb()];
        // A colour that was not found becomes the inside-out default box, which matches no image
        // on the page and is reported as [1 1 0 0].
        const Box paper = onPaper.count(c.rgb()) ? onPaper.at(c.rgb()) : Box{};
        const Box screen = onScreen.count(c.rgb()) ? onScreen.at(c.rgb()) : Box{};
        QVERIFY2(
            near(paper, want, 0.01),
            qPrintable(describe(paper) + QStringLiteral(" printed, laid out ") + describe(want)));
        QVERIFY2(
            near(screen, want, 0.01),
            qPrintable(describe(screen) + QStringLiteral(" shown, laid out ") + describe(want)));
    }
    CLayoutPage::setPdfFileAsker({});
    app.ExitInstance();
}

void AppTest::helpMenuOpensInstalledPagesAndMailFallsBackToAMessage() {
    CPlakoraApp app({});
    QVERIFY(app.InitInstance());
    std::vector<QUrl> opened;
    bool mailProgram = false;
    // Records each address instead of opening it. Only mailto addresses can be refused, and
    // mailProgram is read at the time of the call, so changing it later switches the answer.
    CPlakoraApp::setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return url.scheme() != QLatin1String("mailto") || mailProgram;
    });
    QMenu* menu = app.helpMenu();
    // Checked before any of them is triggered, since findChild returns null for a missing action.
    for (const char* id : {"a32791", "a32805", "a32793", "a32795", "a32804", "a32796"}) {
        QVERIFY2(menu->findChild<QAction*>(QString::fromLatin1(id)), id);
    }
    platform::MessageRecorder recorder;
    menu->findChild<QAction*>(QStringLiteral("a32791"))->trigger();
    menu->findChild<QAction*>(QStringLiteral("a32805"))->trigger();
    menu->findChild<QAction*>(QStringLiteral("a32793"))->trigger();
    // Both outcomes are accepted: either all three addresses were opened in the order of the
    // triggers, or the first message says that the help is missing.
    if (recorder.messages().empty()) { // the pages are installed beside the program
        QCOMPARE(int(opened.size()), 3);
        QCOMPARE(QFileInfo(opened[0].toLocalFile()).fileName(), QStringLiteral("index.html"));
        QCOMPARE(QFileInfo(opened[1].toLocalFile()).fileName(), QStringLiteral("tutorial.html"));
        QVERIFY(QFileInfo::exists(opened[1].toLocalFile()));
    } else {
        QCOMPARE(recorder.ids().front(), int(kStrHelpMissing));
    }
    // Holds in both cases, because the support page was triggered last and does not depend on
    // installed files.
    QCOMPARE(opened.back(), QUrl(uiString(kStrSupportPage)));

    // A mail program takes the message; without one the user reads where to write.
    opened.clear();
    recorder.clear();
    mailProgram = true;
    app.mailSupport();
    QCOMPARE(opened.back().scheme(), QStringLiteral("mailto"));
    QVERIFY(recorder.messages().empty());
    mailProgram = false;
    app.mailSupport();
    // Comparing the whole list also proves that there was exactly one message.
    QCOMPARE(recorder.ids(), std::vector<int>{kStrNoMailProgram});
    QVERIFY(
        QString::fromStdString(recorder.messages()[0].text).contains(uiString(kStrSupportAddress)));
    CPlakoraApp::setUrlOpener({});
}

void AppTest::imageSavedMessageReachesTheWizard() {
    ImageSavedReceiver receiver;
    QVERIFY(receiver.listen(4242));
    // The spy must exist before the message is posted, or the signal could be missed.
    QSignalSpy saved(&receiver, &ImageSavedReceiver::imageSaved);
    // The socket is the user's alone.
    const QFileInfo socket(ImageSavedSocketPath(4242));
    QVERIFY(socket.exists());
    QVERIFY(!(socket.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther)));
    QVERIFY(PostImageSaved(4242));
    // Waiting runs the event loop, which the receiver needs because it lives in this same thread.
    QVERIFY(saved.wait(5000));
    // Nobody listens under this number, so posting has to report failure.
    QVERIFY(!PostImageSaved(4243, 100));
}

void AppTest::helpAndVersionOptions() {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/plakora");
    if (!QFileInfo::exists(program)) {
        QSKIP("plakora is not built beside the tests");
    }
    for (const char* option : {"--help", "--version"}) {
        QProcess p;
        p.start(program, {QString::fromLatin1(option)});
        // The options must print and end by themselves; a program that stayed open would fail here
        // after ten seconds.
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("plakora"));
    }
}

UITEST_MAIN(AppTest)
#include "app_test.moc"
