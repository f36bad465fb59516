// The wizard's windows under the offscreen platform: the layout page's
// fields, check boxes, mouse, keys, arranger, orientation and printing with
// its progress window, the print list and the finish page.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QWizard>

#include "plakora/print/layout_strings.h"
#include "plakora/print/print_project.h"
#include "plakora/print/strings.h"
#include "plakora/ui/files_page.h"
#include "plakora/ui/layout_page.h"
#include "plakora/ui/page_preview_widget.h"
#include "plakora/ui/printer_wizard.h"
#include "plakora/ui/ui_strings.h"
#include "platform/message_box.h"
#include "platform/raster_print_device.h"
#include "ui_test_support.h"

using namespace plakora;
using uitest::find;

namespace {

// A wizard on the raster printer (A4 at 100 dpi once set up, small pages for
// quick tests), opened on the layout page with the given photographs.
constexpr int kDpi = 100;
// A wizard and the raster printer it prints on.
struct Setup {
    // Declared first so that it is destroyed last: the wizard below goes before the folder that
    // its printer writes pages into.
    QTemporaryDir pages;
    // Borrowed: the factory below hands ownership of the device to its caller. It is null until
    // the factory has run, and points to the newest device after that.
    platform::RasterPrintDevice* printer = nullptr;
    std::unique_ptr<CPrinterWizard> wizard;

    // The settings go to disk before the wizard is made, so its constructor can already find them
    // there. The paper is 827 by 1169 dots, which at 100 dpi is 8.27 by 11.69 inches, that is A4.
    // The factory captures this, so a Setup must stay at its address; the sessions hold it by
    // unique_ptr for that.
    Setup() {
        uitest::writeSettings(false);
        wizard = std::make_unique<CPrinterWizard>([this](bool*) {
            auto device = std::make_unique<platform::RasterPrintDevice>(pages.path().toStdString(),
                                                                        kDpi, kDpi, 827, 1169);
            printer = device.get();
            return std::unique_ptr<platform::PrintDevice>(std::move(device));
        });
    }
};

// Windows are costly to make, so the tests share one wizard, which each
// session starts over with its own photographs; a fresh wizard on request.
std::unique_ptr<Setup>& shared() {
    // A function static would outlive main's QApplication, and widgets must not, so
    // cleanupTestCase empties it while the application still exists.
    static std::unique_ptr<Setup> setup;
    return setup;
}

// One test's hold on a wizard. The constructor brings the wizard to a known state, loads the
// photographs and opens it; the helpers then reach through the layout page to its editor and
// preview.
struct Session {
    // Filled only for a fresh session, whose wizard then ends with the session. A session on the
    // shared wizard leaves it standing for the next test.
    std::unique_ptr<Setup> own;
    CPrinterWizard* wizard = nullptr;
    platform::RasterPrintDevice* printer = nullptr;

    explicit Session(const std::vector<std::string>& photos, bool arranger = false,
                     bool fresh = false) {
        Setup* setup = nullptr;
        if (fresh) {
            own = std::make_unique<Setup>();
            setup = own.get();
        } else {
            if (!shared()) {
                shared() = std::make_unique<Setup>();
            }
            setup = shared().get();
            // Must come before the settings and photographs below, or it would clear what they
            // have just put in place.
            startOver(*setup->wizard);
        }
        wizard = setup->wizard.get();
        // Set on the page's settings before the images are loaded and the wizard is opened, so the
        // layout step already sees the arranger choice when it first shows.
        page()->settings().useAutoArranger = arranger ? 1 : 0;
        page()->settings().resizeType = 1;
        wizard->filesPage()->LoadStartupImages("", photos);
        // With photographs the wizard opens on the layout page, without them on the print list.
        wizard->open(!photos.empty());
        // Read only after open, because the device pointer is filled by the factory. Clearing the
        // log keeps the calls of earlier sessions out of this test's checks.
        printer = setup->printer;
        if (printer) {
            printer->clearLog();
        }
    }
    // The shared wizard as a new user would find it.
    static void startOver(CPrinterWizard& w) {
        // Undoes by hand what earlier tests change on the shared wizard. A test that changes
        // another lasting control has to be matched by a reset here.
        CLayoutPage* page = w.layoutPage();
        // The arranger works on its own thread, so it has to be finished before the job under it
        // is emptied.
        page->stopArrangerAndWait();
        w.startOverNow();
        w.startOver = w.savePrint = true;
        w.printListOutOfDate = false;
        // Turning the printer setup back does not go through the menu, so the portrait action is
        // checked separately. setChecked does not emit triggered, so no handler of that signal
        // runs a second time.
        if (page->printerSetup().landscape()) {
            page->printerSetup().SetOrientation(w.job(), false);
            find<QAction>(page, "a32794")->setChecked(true);
        }
        // The four unit boxes return to inches, since tests leave some of them on centimetres or
        // on printer dots.
        for (const char* combo : {"c1070", "c1071", "c1074", "c1075"}) {
            find<QComboBox>(page, combo)->setCurrentIndex(int(Unit::Inches));
        }
        find<QCheckBox>(page, "c1084")->setChecked(false);
    }
    CLayoutPage* page() { return wizard->layoutPage(); }
    int pageW() { return editor().metrics().pageWidth; }
    int pageH() { return editor().metrics().pageHeight; }
    LayoutEditor& editor() { return page()->editor(); }
    PagePreviewWidget* preview() { return page()->preview(); }
    // The centre of an image's preview rectangle in the preview's coordinates.
    QPoint centreOf(const ImageEntry& e) {
        // printRect scales the image from printer dots to preview pixels, counted from the page's
        // corner. Adding the page origin gives widget coordinates, which the mouse functions of
        // QTest expect.
        const IntRect r =
            e.printRect(editor().metrics().previewScaleX, editor().metrics().previewScaleY);
        return preview()->pageOrigin() + QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

// Writes n photographs, all 400 high and 600, 700, 800 and so on wide, so the first has an aspect
// of 1.5, which several tests rely on. The colours repeat after four. The file names repeat from
// test to test, so later calls overwrite the earlier files.
std::vector<std::string> photos(int n) {
    const QColor colours[] = {Qt::red, Qt::yellow, Qt::gray, Qt::cyan};
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(uitest::photo(QStringLiteral("photo%1.png").arg(i), colours[i % 4],
                                    600 + 100 * i, 400));
    }
    return out;
}

} // namespace

// Qt Test runs the private slots one after another in the order declared, and cleanupTestCase once
// after the last. Since most of them work on the same wizard, each begins with a Session that
// resets it.
class LayoutPageTest : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { shared().reset(); }
    void opensOnTheLayoutPageWithPrintAsNext();
    void typedTopBeyondThePageIsCut();
    void centredImageStaysCentredAndItsPositionIsLocked();
    void dragMovesTheImageAndTheFieldsFollow();
    void dragFramesShowThePageAsComposed();
    void keysMoveAndDeleteImages();
    void arrangerRunsOnItsWorkerAndStopsOnBack();
    void landscapeWidensThePage();
    void unitsRotationAndPagination();
    void printsEveryPageAndReachesTheFinishPage();
    void cancelHalfWayAbortsAndKeepsThePage();
    void savedImagesAreReadAgainWhenTheSelectionStepShows();
    void printListCountsAndNeedsAnImage();
    void finishWithStartOverSavesAndStartsAgain();
};

void LayoutPageTest::opensOnTheLayoutPageWithPrintAsNext() {
    Session s(photos(2));
    QCOMPARE(s.wizard->currentId(), int(CPrinterWizard::kLayoutPage));
    // On this step the wizard's Next button starts the print, which is why it carries another
    // text.
    QCOMPARE(s.wizard->button(QWizard::NextButton)->text(), QStringLiteral("&Print"));
    QVERIFY(s.wizard->button(QWizard::NextButton)->isEnabled());
    QCOMPARE(s.wizard->windowTitle(), QStringLiteral("Quorvelle Plakora v2.0 Pro "));
    QCOMPARE(find<QLabel>(s.page(), "c1046")->text(), QStringLiteral("  page 1 of 1  "));
    QCOMPARE(find<QComboBox>(s.page(), "c1070")->currentText(), QStringLiteral("inches"));
    // The tests below use index 0 as centimetres and index 2 as printer dots; inches lie between
    // them.
    QCOMPARE(find<QComboBox>(s.page(), "c1070")->count(), 3);
    // Back leads to the print list with both images.
    s.wizard->back();
    QCOMPARE(s.wizard->currentId(), int(CPrinterWizard::kFilesPage));
    QCOMPARE(find<QLabel>(s.wizard, "c1092")->text(), QStringLiteral("2 files to print"));
}

void LayoutPageTest::typedTopBeyondThePageIsCut() {
    Session s(photos(1));
    auto* top = find<QLineEdit>(s.page(), "c1003");
    // Has to exist before the typing, as it collects the messages raised while it lives.
    platform::MessageRecorder recorder;
    top->selectAll();
    // The keys arrive one at a time: "3" still lies on the page and passes, and only "30" is over
    // the 11.69 inches. So exactly one message is expected.
    QTest::keyClicks(top, "30");
    QCOMPARE(recorder.ids(), std::vector<int>{kStrValueTooLarge});
    QCOMPARE(QString::fromStdString(recorder.messages()[0].text),
             QStringLiteral(
                 "Current value of top position is too large. It should be between 0 and 11."));
    // The field is cut to the page's full height, 1169 dots at 100 dpi, although the message names
    // the limit in whole inches.
    QCOMPARE(top->text(), QStringLiteral("11.69"));
    QCOMPARE(s.editor().currentImage()->top, double(s.pageH()));
    // Letters never reach a length field.
    QTest::keyClicks(top, "x");
    QCOMPARE(top->text(), QStringLiteral("11.69"));
}

void LayoutPageTest::centredImageStaysCentredAndItsPositionIsLocked() {
    Session s(photos(1));
    auto* centre = find<QCheckBox>(s.page(), "c1079");
    // Centring fixes the position, so the top field and a unit box of the position are locked,
    // while the width can still be typed.
    centre->click();
    QVERIFY(centre->isChecked());
    QVERIFY(!find<QLineEdit>(s.page(), "c1003")->isEnabled());
    QVERIFY(!find<QComboBox>(s.page(), "c1071")->isEnabled());
    find<QComboBox>(s.page(), "c1075")->setCurrentIndex(0); // cm
    auto* width = find<QLineEdit>(s.page(), "c1015");
    width->selectAll();
    // 5.08 cm are 2 inches, so 200 dots at 100 dpi. The height follows from the 600 by 400
    // photograph: 200 / 1.5 = 133.33 dots.
    QTest::keyClicks(width, "5.08");
    const ImageEntry& e = *s.editor().currentImage();
    QVERIFY(std::abs(e.width - 200) < 1e-9);
    QVERIFY(std::abs(e.height - 400 / 3.0) < 1e-9);
    // A new size must move the corner as well. With a page 827 dots wide, an image of 200 dots has
    // its left edge at 313.5.
    QVERIFY(std::abs(e.left + e.width / 2 - s.pageW() / 2.0) < 1e-6);
    QVERIFY(std::abs(e.top + e.height / 2 - s.pageH() / 2.0) < 1e-6);
    // 100% means 300 picture pixels to the printed inch: 600 pixels make 2 inches, which is just
    // the width typed above.
    QCOMPARE(find<QLineEdit>(s.page(), "c1072")->text(), QStringLiteral("100%"));
}

void LayoutPageTest::dragMovesTheImageAndTheFieldsFollow() {
    Session s(photos(1));
    PagePreviewWidget* preview = s.preview();
    ImageEntry& e = *s.editor().currentImage();
    // Copied before the drag, because e refers to the live entry and changes with it.
    const double left = e.left, top = e.top, width = e.width;
    const QPoint from = s.centreOf(e);
    // The press lands at the image's centre, well away from the handles, so it moves the image and
    // does not resize it.
    QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(preview, from + QPoint(15, 10));
    QTest::mouseMove(preview, from + QPoint(30, 20));
    QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 20));
    const double sx = s.editor().metrics().previewScaleX, sy = s.editor().metrics().previewScaleY;
    // The mouse moves in preview pixels and the image in printer dots, so 30 pixels are 30 / sx
    // dots. The tolerance is one preview pixel, enough for rounding to whole pixels.
    QVERIFY(std::abs(e.left - (left + 30 / sx)) < 1 / sx);
    QVERIFY(std::abs(e.top - (top + 20 / sy)) < 1 / sy);
    QCOMPARE(e.width, width);
    QVERIFY(e.selected);
    QCOMPARE(find<QLineEdit>(s.page(), "c1006")->text().toStdString(),
             s.editor().metrics().showLength(e.left, Unit::Inches));

    // The bottom-right handle resizes in the image's aspect.
    const IntRect r = e.printRect(sx, sy);
    // The rectangle was read again after the move. The handle sits just outside the image's
    // corner, so the press goes 3 pixels beyond it.
    const QPoint handle = preview->pageOrigin() + QPoint(r.right + 3, r.bottom + 3);
    QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, handle);
    // The mouse moves only sideways, so the height can change only by following the width. The
    // checks below allow 5 of the 30 pixels for snapping and rounding, and expect the aspect to
    // stay close to 600 / 400 = 1.5.
    QTest::mouseMove(preview, handle + QPoint(30, 0));
    QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, handle + QPoint(30, 0));
    QVERIFY(e.width > width + 25 / sx);
    QVERIFY(std::abs(e.width / e.height - 1.5) < 0.05);
}

// While images are dragged the preview draws them over a background kept
// from the press; each frame must look as the page composed whole would,
// also when an image that stays lies above one that moves.
void LayoutPageTest::dragFramesShowThePageAsComposed() {
    struct Case {
        const char* name;
        std::vector<int> backToFront; // the z-order set before the press
        std::vector<int> selected;    // the last of backToFront is pressed
    } cases[] = {
        {"one image from the back", {1, 2, 0}, {0}},
        {"two, one beneath an image that stays", {0, 1, 2}, {0, 2}},
    };
    for (const Case& c : cases) {
        Session s(photos(3));
        PagePreviewWidget* preview = s.preview();
        LayoutEditor& editor = s.editor();
        PrintPage& page = *editor.page();
        // Each call puts its image on top of those before, so the last in the list ends in front:
        // {1, 2, 0} leaves 0 uppermost. The entries keep their indices, which the code below
        // counts on.
        for (int i : c.backToFront) {
            editor.bringToFront(i);
        }
        // Loading may have left an image selected, and any extra selection would move along with
        // the drag.
        for (ImageEntry& e : page.entries()) {
            e.selected = 0;
        }
        for (int i : c.selected) {
            page.entries()[static_cast<size_t>(i)].selected = 1;
        }
        QImage frame(preview->size(), QImage::Format_ARGB32_Premultiplied);
        // The order and the selection were changed behind the widget's back, so its picture is
        // composed anew before the press.
        preview->invalidate();
        preview->render(&frame);
        const QPoint from = s.centreOf(page.entries()[static_cast<size_t>(c.backToFront.back())]);
        // Control is held from press to release, and the images selected above must still move
        // together.
        QTest::mousePress(preview, Qt::LeftButton, Qt::ControlModifier, from);
        preview->render(&frame);
        // A copy, taken after the press has been drawn. It is compared below to show that the drag
        // frames leave the kept picture untouched.
        const std::vector<uint8_t> atPress = preview->picture().bits;
        const std::vector<IntRect> before = [&] {
            std::vector<IntRect> r;
            for (const ImageEntry& e : page.entries()) {
                r.push_back(
                    e.printRect(editor.metrics().previewScaleX, editor.metrics().previewScaleY));
            }
            return r;
        }();
        // The steps are offsets from the press point, not from one another, so the whole drag is
        // 40 pixels right and 31 down.
        for (const QPoint step : {QPoint(7, 4), QPoint(25, 18), QPoint(40, 31)}) {
            QTest::mouseMove(preview, from + step, -1);
            preview->render(&frame);
            // The reference: a second preview of the same page, composed whole.
            PagePreviewWidget reference(editor);
            // The reference shares the editor but has no drag of its own. With the same size and
            // page rectangle, and the same image format, the two frames can be compared pixel for
            // pixel.
            reference.resize(preview->size());
            reference.setPageRect(preview->pageRect());
            QImage whole(preview->size(), QImage::Format_ARGB32_Premultiplied);
            reference.render(&whole);
            QVERIFY2(frame == whole, qPrintable(QStringLiteral("%1, step %2,%3")
                                                    .arg(QLatin1String(c.name))
                                                    .arg(step.x())
                                                    .arg(step.y())));
        }
        // Every selected image moved, and the page was not composed whole
        // during the drag; the release composes it.
        for (int i : c.selected) {
            const ImageEntry& e = page.entries()[static_cast<size_t>(i)];
            QVERIFY(e.printRect(editor.metrics().previewScaleX, editor.metrics().previewScaleY) !=
                    before[static_cast<size_t>(i)]);
        }
        QVERIFY(preview->picture().bits == atPress);
        QTest::mouseRelease(preview, Qt::LeftButton, Qt::ControlModifier, from + QPoint(40, 31));
        preview->render(&frame);
        QVERIFY(preview->picture().bits != atPress);
    }
}

void LayoutPageTest::keysMoveAndDeleteImages() {
    Session s(photos(2));
    PagePreviewWidget* preview = s.preview();
    preview->setFocus();
    ImageEntry* e = s.editor().currentImage();
    const double left = e->left;
    QTest::keyClick(preview, Qt::Key_Right, Qt::ShiftModifier);
    // Shift with an arrow moves the image by 10 preview pixels, which are 10 / previewScaleX
    // printer dots.
    QVERIFY(std::abs(e->left - (left + 10 / s.editor().metrics().previewScaleX)) < 1e-6);
    // Tab stays in the preview and passes the current image on.
    const int before = s.editor().currentIndex();
    QTest::keyClick(preview, Qt::Key_Tab);
    // The offscreen platform may give no widget the focus at all; what must not happen is that Tab
    // hands it to another control.
    QVERIFY(preview->hasFocus() || !QApplication::focusWidget());
    QVERIFY(s.editor().currentIndex() != before);
    // Deletes the image Tab has just made current. The pointer e is not used from here on, since
    // removing an entry may invalidate it.
    QTest::keyClick(preview, Qt::Key_Delete);
    QCOMPARE(s.wizard->job().totalImages(), 1);
    // The flag tells the print list that its rows no longer match the job. Going back shows the
    // list with the one image left.
    QVERIFY(s.wizard->printListOutOfDate);
    s.wizard->back();
    QCOMPARE(find<QListWidget>(s.wizard, "c1019")->count(), 1);
    QCOMPARE(find<QLabel>(s.wizard, "c1092")->text(), QStringLiteral("1 file to print"));
}

void LayoutPageTest::arrangerRunsOnItsWorkerAndStopsOnBack() {
    Session s(photos(3), true);
    QSignalSpy done(s.page(), &CLayoutPage::arrangeFinished);
    // With so few images the worker may have finished before the spy was connected. Waiting is
    // therefore done only while it runs; otherwise the signal would never come and the wait would
    // use up its ten seconds.
    if (s.page()->arranging()) {
        QVERIFY(!find<QLineEdit>(s.page(), "c1003")->isEnabled());
        QVERIFY(done.wait(10000));
    }
    QVERIFY(!s.page()->arranging());
    // Arranged: no two images overlap and all are on the page.
    const auto& entries = s.editor().page()->entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const ImageEntry& a = entries[i];
        // Half a dot of slack on each edge absorbs rounding in the positions.
        QVERIFY(a.left >= -0.5 && a.top >= -0.5);
        QVERIFY(a.left + a.width <= s.pageW() + 0.5 && a.top + a.height <= s.pageH() + 0.5);
        for (size_t j = i + 1; j < entries.size(); ++j) {
            const ImageEntry& b = entries[j];
            // Two rectangles are apart when one ends before the other begins on at least one axis,
            // so one true term of the four is enough.
            const bool apart = a.left + a.width <= b.left + 0.5 ||
                               b.left + b.width <= a.left + 0.5 ||
                               a.top + a.height <= b.top + 0.5 || b.top + b.height <= a.top + 0.5;
            QVERIFY(apart);
        }
    }
    QVERIFY(find<QLineEdit>(s.page(), "c1003")->isEnabled());
    // Started again, Back stops it and waits for it.
    s.page()->toggleArrange();
    s.wizard->back();
    // Checked straight after back, with no waiting: leaving the page has to return only once the
    // worker has stopped.
    QVERIFY(!s.page()->arranging());
    QCOMPARE(s.wizard->currentId(), int(CPrinterWizard::kFilesPage));
}

void LayoutPageTest::landscapeWidensThePage() {
    Session s(photos(1));
    const int w = s.pageW(), h = s.pageH();
    // The premise of the test: the session starts in portrait, whatever an earlier test left
    // behind.
    QVERIFY(w < h);
    QAction* landscape = find<QAction>(s.page(), "a32792");
    QVERIFY(landscape);
    QVERIFY(find<QAction>(s.page(), "a32794")->isChecked());
    landscape->trigger();
    QVERIFY(landscape->isChecked());
    QVERIFY(!find<QAction>(s.page(), "a32794")->isChecked());
    // The sides change places exactly, and the preview's page rectangle has to follow the new
    // shape.
    QCOMPARE(s.pageW(), h);
    QCOMPARE(s.pageH(), w);
    const QRect r = s.preview()->pageRect();
    QVERIFY(r.width() > r.height());
}

void LayoutPageTest::unitsRotationAndPagination() {
    Session s(photos(3));
    ImageEntry& e = *s.editor().currentImage();
    // Another unit rewrites the field in it.
    e.top = 2 * kDpi;
    // The entry was written directly, past the field, so the change of unit must read the value
    // from the image: 200 dots are 2 inches, shown as 5.08 in centimetres and as 200 in dots.
    find<QComboBox>(s.page(), "c1070")->setCurrentIndex(0);
    QCOMPARE(find<QLineEdit>(s.page(), "c1003")->text(), QStringLiteral("5.08"));
    find<QComboBox>(s.page(), "c1070")->setCurrentIndex(2);
    QCOMPARE(find<QLineEdit>(s.page(), "c1003")->text(), QStringLiteral("200"));
    // The scale field gets its "%" back when the typing ends.
    auto* scale = find<QLineEdit>(s.page(), "c1072");
    scale->setFocus();
    // Selecting everything also replaces the "%", so the field holds a bare 50 until Return ends
    // the typing.
    scale->selectAll();
    QTest::keyClicks(scale, "50");
    QTest::keyClick(scale, Qt::Key_Return);
    QCOMPARE(scale->text(), QStringLiteral("50%"));
    // Enter ends the typing and prints nothing.
    QCOMPARE(s.wizard->currentId(), int(CPrinterWizard::kLayoutPage));
    // A default button would be clicked by Enter, and here that would start the print.
    QVERIFY(!static_cast<QPushButton*>(s.wizard->button(QWizard::NextButton))->isDefault());
    // At 100% the scale is 100 / 300 dots for each picture pixel, so 50% is a sixth, and the 600
    // pixels print 100 dots wide.
    QVERIFY(std::abs(e.scale - kDpi / 300.0 / 2) < 1e-9);

    // A quarter turn clockwise exchanges the printed sides.
    const double w = e.width, h = e.height;
    find<QAction>(s.page(), "a32790")->trigger();
    QCOMPARE(e.rotation, 1);
    QCOMPARE(e.width, h);
    QCOMPARE(e.height, w);

    // One image a page: three pages, and the arrows walk them.
    auto* perPage = find<QSpinBox>(s.page(), "c1044");
    QVERIFY(find<QLineEdit>(perPage, "c1030"));
    // The spin box holds the number of images a page; the pages are counted after the action below
    // has been triggered.
    perPage->setValue(1);
    find<QAction>(s.page(), "a1023")->trigger();
    auto* label = find<QLabel>(s.page(), "c1046");
    QCOMPARE(label->text(), QStringLiteral("  page 1 of 3  "));
    QAction* next = find<QAction>(s.page(), "a32805");
    QAction* previous = find<QAction>(s.page(), "a32804");
    // On the first page only the way forward is open, and on the last only the way back.
    QVERIFY(next->isEnabled() && !previous->isEnabled());
    next->trigger();
    next->trigger();
    QCOMPARE(label->text(), QStringLiteral("  page 3 of 3  "));
    QVERIFY(!next->isEnabled() && previous->isEnabled());
}

void LayoutPageTest::printsEveryPageAndReachesTheFinishPage() {
    Session s(photos(3));
    // Two images a page make two pages of the three photographs, the number expected from the
    // printer below.
    s.editor().repaginate(2);
    bool sawDialog = false;
    QTimer watch;
    // The print runs inside the click, so the progress window can be seen only from its event
    // loop. A timer of zero fires whenever that loop is idle. The flag is gathered with |= because
    // the window is gone again by later ticks.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            sawDialog |= w->objectName() == QLatin1String("d140") && w->isVisible();
        }
    });
    watch.start(0);
    s.wizard->button(QWizard::NextButton)->click();
    watch.stop();
    QVERIFY(sawDialog);
    QCOMPARE(s.wizard->currentId(), int(CPrinterWizard::kFinishPage));
    QCOMPARE(int(s.printer->writtenPages().size()), 2);
    QVERIFY(s.wizard->isEnabled());
    // topLevelWidgets also lists hidden windows, so this asks for the progress window to be
    // destroyed, not just closed.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        QVERIFY(w->objectName() != QLatin1String("d140"));
    }
}

void LayoutPageTest::cancelHalfWayAbortsAndKeepsThePage() {
    Session s(photos(2));
    // The name of the second photograph in the progress window means that the first has been dealt
    // with, so the cancel comes in the middle of the page.
    QString second = QStringLiteral("photo1.png");
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("d140")) {
                continue;
            }
            // findChild is called directly, as uitest::find would log a warning on each tick that
            // misses. In this window c1044 is a label, while on the layout page the same name
            // belongs to a spin box.
            auto* file = w->findChild<QLabel*>(QStringLiteral("c1044"));
            auto* cancel = w->findChild<QPushButton*>(QStringLiteral("c1023"));
            if (file && cancel && cancel->isEnabled() && file->text().endsWith(second)) {
                // Closing the wizard meanwhile is refused; Cancel stops the print.
                s.wizard->close();
                s.wizard->reject();
                cancel->click();
            }
        }
    });
    watch.start(0);
    s.wizard->button(QWizard::NextButton)->click();
    watch.stop();
    QCOMPARE(s.wizard->currentId(), int(CPrinterWizard::kLayoutPage));
    // Both images share one page, so a cancelled document must leave no page behind, and the
    // device must have been told to abort.
    QVERIFY(s.printer->writtenPages().empty());
    QVERIFY(!s.printer->calls(platform::RasterPrintDevice::Call::AbortDoc).empty());
    // The first image has its working copy back.
    const ImageEntry& first = s.wizard->job().pages()[0].entries()[0];
    // The photograph is 600 pixels wide, so a width of at most 400 shows that the reduced copy is
    // back in place of the full picture read for printing.
    QVERIFY(first.header.header.biWidth <= 400);
    QVERIFY(s.wizard->isEnabled());
    QVERIFY(s.wizard->isVisible());
    QVERIFY(find<QLineEdit>(s.page(), "c1003")->isEnabled());
}

void LayoutPageTest::savedImagesAreReadAgainWhenTheSelectionStepShows() {
    Session s(photos(1));
    // Used only while the layout page is up. After back the entry is looked up afresh, so the test
    // does not depend on the old reference still being valid.
    const ImageEntry& e = s.wizard->job().pages()[0].entries()[0];
    s.wizard->imageSaved();
    QVERIFY(e.pixels != nullptr); // the layout step keeps what it shows
    s.wizard->back();
    // Back on the print list the saved image has dropped its pixels, and next has to read them
    // from the file again.
    QVERIFY(s.wizard->job().pages()[0].entries()[0].pixels == nullptr);
    s.wizard->next();
    QCOMPARE(s.wizard->currentId(), int(CPrinterWizard::kLayoutPage));
    QVERIFY(s.wizard->job().pages()[0].entries()[0].pixels != nullptr);
}

void LayoutPageTest::printListCountsAndNeedsAnImage() {
    Session s({});
    QCOMPARE(s.wizard->currentId(), int(CPrinterWizard::kFilesPage));
    auto* count = find<QLabel>(s.wizard, "c1092");
    QCOMPARE(count->text(), QStringLiteral("No files to print"));
    QVERIFY(!s.wizard->button(QWizard::NextButton)->isEnabled());
    {
        platform::MessageRecorder recorder;
        // Called directly, since the disabled Next button would never get as far as this check.
        QVERIFY(!s.wizard->filesPage()->validatePage());
        QCOMPARE(recorder.ids(), std::vector<int>{kStrNoImages});
        QCOMPARE(QString::fromStdString(recorder.messages()[0].text),
                 QStringLiteral("You should choose images to print"));
    }
    const std::vector<std::string> p = photos(2);
    // Stands in for the file dialog and returns two pictures and a path that is no picture, which
    // must not be counted. It captures p by reference, so it is taken out again right after use.
    CFilesPage::setFileAsker([&](QWidget*, const QString&) {
        return QStringList{QString::fromStdString(p[0]), QString::fromStdString(p[1]),
                           QStringLiteral("/not/an/image.txt")};
    });
    find<QAction>(s.wizard, "a32776")->trigger();
    CFilesPage::setFileAsker({});
    QCOMPARE(count->text(), QStringLiteral("2 files to print"));
    auto* list = find<QListWidget>(s.wizard, "c1019");
    // Removing a row of the list must also remove the image from the job, which is why both counts
    // are checked.
    list->item(0)->setSelected(true);
    find<QAction>(s.wizard, "a32777")->trigger();
    QCOMPARE(count->text(), QStringLiteral("1 file to print"));
    QCOMPARE(s.wizard->job().totalImages(), 1);
    // Next loads the image and shows the layout page.
    s.wizard->button(QWizard::NextButton)->click();
    QCOMPARE(s.wizard->currentId(), int(CPrinterWizard::kLayoutPage));
    QVERIFY(s.wizard->job().pages()[0].entries()[0].pixels != nullptr);
}

void LayoutPageTest::finishWithStartOverSavesAndStartsAgain() {
    Session s(photos(1));
    s.wizard->button(QWizard::NextButton)->click();
    QCOMPARE(s.wizard->currentId(), int(CPrinterWizard::kFinishPage));
    auto* startOver = find<QCheckBox>(s.wizard, "c1049");
    auto* save = find<QCheckBox>(s.wizard, "c1048");
    QVERIFY(startOver->isChecked() && save->isChecked());
    const QDir lastPrints(QString::fromStdString(LastPrintsFolder()));
    // The folder is shared by all the tests of this run, and earlier ones may have saved there, so
    // only the increase is tested.
    const int before = int(lastPrints.entryList({QStringLiteral("*.prp")}, QDir::Files).size());
    s.wizard->button(QWizard::FinishButton)->click();
    // The restart may come only after the click has returned, so the check is repeated until it
    // holds or times out.
    QTRY_COMPARE(s.wizard->currentId(), int(CPrinterWizard::kFilesPage));
    QVERIFY(s.wizard->isVisible());
    QCOMPARE(int(lastPrints.entryList({QStringLiteral("*.prp")}, QDir::Files).size()), before + 1);
    QCOMPARE(find<QListWidget>(s.wizard, "c1019")->count(), 0);
    QCOMPARE(s.wizard->job().totalImages(), 0);

    // Both cleared: Finish closes the wizard and saves nothing.
    Session t(photos(1), false, true);
    // This session has a wizard of its own, because Finish closes it here and the shared one has
    // to stay usable.
    t.wizard->button(QWizard::NextButton)->click();
    find<QCheckBox>(t.wizard, "c1049")->click();
    find<QCheckBox>(t.wizard, "c1048")->click();
    QSignalSpy finished(t.wizard, &QWizard::finished);
    t.wizard->button(QWizard::FinishButton)->click();
    // Finish must end the wizard exactly once, and the number of saved projects must stay where
    // the first half left it.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(int(lastPrints.entryList({QStringLiteral("*.prp")}, QDir::Files).size()), before + 1);
}

// The macro's main sets the environment before it makes the QApplication, which reads the platform
// name as it starts. The moc file is included because the class with Q_OBJECT is defined in this
// source file.
UITEST_MAIN(LayoutPageTest)
#include "layout_page_test.moc"
