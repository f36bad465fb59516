// The editor's windows under the offscreen platform, with message boxes,
// dialogs and file dialogs recorded and answered: the view's zoom and status,
// long operations on the worker with Esc and closing, the question before
// discarding changes, the dialogs, a whole editing session checked with an
// independent decoder, a save onto a full disk, printing and the hand-off
// with Plakora both ways, against Plakora's own receiver.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "plakora/app/image_saved_receiver.h"
#include "platform/message_box.h"
#include "tavix/tavix.h"
#include "test_support.h"
#include "velmora/doc/editor_bits.h"
#include "velmora/doc/string_table.h"
#include "velmora/ops/color_processor.h"
#include "velmora/ops/ops_strings.h"
#include "velmora/ui/action_registry.h"
#include "velmora/ui/angle_dial.h"
#include "velmora/ui/color_enhance_dlg.h"
#include "velmora/ui/command_ids.h"
#include "velmora/ui/dialog_runner.h"
#include "velmora/ui/file_dialogs.h"
#include "velmora/ui/main_frame.h"
#include "velmora/ui/plakora_handoff.h"
#include "velmora/ui/preview_pane.h"
#include "velmora/ui/red_eye_dlg.h"
#include "velmora/ui/resize_dlg.h"
#include "velmora/ui/rotate_dlg.h"
#include "velmora/ui/rotate_preview.h"
#include "velmora/ui/sharpen_dlg.h"
#include "velmora/ui/status_bar_with_progress.h"
#include "velmora/ui/velmora_app.h"
#include "velmora/ui/velmora_view.h"

using namespace velmora;
namespace ts = testing_support;

namespace {

// Writes a smooth picture of the given size through Tavix.
std::string writePhoto(const QTemporaryDir& dir, const char* name, int w, int h) {
    // Builds the path under the shared temporary directory, where the file stays until the whole
    // test class is done. Each test therefore needs file names of its own, or it would overwrite a
    // picture that another test uses.
    const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
    const ts::Dib d = ts::makeSmoothPicture(w, h);
    // A failed write gives an empty path and not a test failure here, so the trouble shows up
    // later, when the session given that path has no picture to work on.
    if (!WriteImage(path.c_str(), &d.info.header, d.bits.data())) {
        return {};
    }
    return path;
}

// The document's image as top-down R, G, B bytes, as a decoder gives them.
std::vector<uint8_t> documentRgb(CVelmoraDoc* doc) {
    // Turns the DIB layout into the layout decoders use, so that the result can be compared with
    // == against decoded files. Both the row order and the channel order are reversed, and the
    // padding at the end of a row is left out.
    const ImageView v = doc->GetImage();
    const int w = v.header->biWidth, h = v.header->biHeight;
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(w) * h * 3);
    // A DIB with positive height stores its bottom row first, so the walk starts at h - 1, the top
    // row of the picture. The stride can be longer than 3 * w: a row 5 pixels wide has 15 bytes of
    // colour but takes 16.
    for (int y = h - 1; y >= 0; --y) {
        const DibBits* row = v.bits + static_cast<size_t>(y) * dibStride24(w);
        for (int x = 0; x < w; ++x) {
            rgb.push_back(row[3 * x + 2]);
            rgb.push_back(row[3 * x + 1]);
            rgb.push_back(row[3 * x]);
        }
    }
    return rgb;
}

// Runs dialogs with the given answers in turn; each gets the dialog and
// answers its result.
struct DialogScript {
    // Steps are used up from the front, one for each dialog that opens, so they must be pushed
    // before the command that opens the dialog and in the order in which the dialogs appear.
    std::vector<std::function<int(QDialog*)>> steps;
    std::vector<QString> seen;
    DialogRunner previous;
    DialogScript() {
        // The runner holds a pointer to this object, so the script has to outlive each dialog it
        // answers and must not be copied or moved. The runner it replaces is kept so that the
        // destructor can put it back.
        previous = SetDialogRunner([this](QDialog* d) {
            // The name is noted before the script is looked at, so seen also lists dialogs for
            // which no step was left.
            seen.push_back(d->objectName());
            // A dialog nobody planned for is cancelled at once. The test then fails on its result,
            // where waiting for an answer would block the run.
            if (steps.empty()) {
                return int(QDialog::Rejected);
            }
            // The step is copied and removed before it runs. If it opens a second dialog, that
            // dialog gets the next step and not the same one again, and the function being run is
            // not destroyed by the erase.
            auto step = steps.front();
            steps.erase(steps.begin());
            // The dialog is shown and its pending events are handled first, so the step finds
            // widgets that have been laid out and can take clicks and keys.
            d->show();
            QCoreApplication::processEvents();
            return step(d);
        });
    }
    ~DialogScript() { SetDialogRunner(previous); }
};

// Answers with the result the dialog itself reached, not with a fixed Accepted. If the dialog
// refuses its input and stays open, result() is still 0, which equals Rejected, and the caller
// sees that OK did not go through.
int clickOk(QDialog* d) {
    QPushButton* ok = d->findChild<QPushButton*>("c1");
    if (!ok) {
        return QDialog::Rejected;
    }
    ok->click();
    QCoreApplication::processEvents();
    return d->result();
}

// Starts a whole application from a command line. InitInstance runs in the constructor, so files
// named in args are already opened when the constructor returns. A test that wants the messages of
// that opening must create its MessageRecorder before the Session.
struct Session {
    explicit Session(std::vector<std::string> args) : app(std::move(args)) {
        app.InitInstance();
        frame = app.frame();
    }
    CVelmoraApp app;
    CMainFrame* frame = nullptr;
    CVelmoraDoc* doc() const { return frame->document(); }
    CVelmoraView* view() const { return frame->view(); }
    QString pane(int i) const { return frame->statusBarWithProgress()->paneText(i); }
    // Goes through the action registry, as a menu or toolbar does, and returns what trigger
    // reports. Calling a method of the view directly skips this layer, which some tests do on
    // purpose.
    bool run(int id) { return frame->actions()->trigger(id); }
    // Waits for a long operation started by the last command.
    bool finished(QSignalSpy& spy) { return !spy.isEmpty() || spy.wait(20000); }
};

} // namespace

// The slots run in the order they are declared. Each builds its own Session, but they share the
// directory and the configuration below it, so settings stored by one test are there for the next.
class VelmoraWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        // A failure here makes Qt Test skip all the tests. The two variables must be set before
        // the first Session, so that settings and runtime files go to the temporary directory and
        // not to those of the user running the tests.
        QVERIFY(dir_.isValid());
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        qputenv("XDG_RUNTIME_DIR", dir_.path().toUtf8());
        InitDllData();
    }

    void viewZoomStatusAndBusyState() {
        const std::string photo = writePhoto(dir_, "view.png", 640, 480);
        Session s({photo});
        QCOMPARE(s.pane(0), QString("view.png"));
        QCOMPARE(s.pane(1), QString("640x480x24"));
        QVERIFY(s.pane(3).isEmpty());
        // The opening zoom depends on the screen, so the steps start from a known 100%. One step
        // in gives 1.25, and two steps out give 1.0 and then 0.75.
        QVERIFY(s.run(kCmdActualPixels));
        QCOMPARE(s.pane(2), QString("Scale 100%"));
        QVERIFY(s.run(kCmdZoomIn));
        QCOMPARE(s.view()->zoom(), 1.25);
        QVERIFY(s.run(kCmdZoomOut));
        QVERIFY(s.run(kCmdZoomOut));
        QCOMPARE(s.view()->zoom(), 0.75);
        QCOMPARE(s.pane(2), QString("Scale 75%"));

        // Best fit inside a window of known size, and the picture centred.
        s.frame->resize(900, 700);
        QCoreApplication::processEvents();
        QVERIFY(s.run(kCmdBestFit));
        const QRect place = s.view()->imagePlacement();
        const QSize client = s.view()->viewport()->size();
        QVERIFY(place.width() <= client.width() && place.height() <= client.height());
        // One side must match the client area exactly and the other may be shorter. Without this
        // check, a picture that is merely small enough would pass as a best fit.
        QVERIFY(place.width() == client.width() || place.height() == client.height());
        // The tolerance of one pixel covers integer rounding. A picture filling columns 0 to 799
        // has its centre at 399, while half of a client width of 800 is 400.
        QVERIFY(std::abs(place.center().x() - client.width() / 2) <= 1);
        QVERIFY(!s.view()->hScrollNeeded() && !s.view()->vScrollNeeded());

        // While the crop is open, editing and zooming are refused with a reason.
        platform::MessageRecorder messages;
        QVERIFY(s.run(kCmdCrop));
        QVERIFY(s.view()->cropMode());
        const double zoom = s.view()->zoom();
        // ZoomIn is called on the view itself and the rotation comes as a command, so both ways in
        // are tried. Each must add one message, which is why the same id is expected twice.
        s.view()->ZoomIn();
        s.run(kCmdRotate90);
        QCOMPARE(s.view()->zoom(), zoom);
        QCOMPARE(messages.ids(), (std::vector<int>{kIdsFinishCropping, kIdsFinishCropping}));
        // Esc leaves the crop without applying it, so the document must still count as unmodified.
        QTest::keyClick(s.view(), Qt::Key_Escape);
        QVERIFY(!s.view()->cropMode());
        QVERIFY(!s.doc()->IsModified());
    }

    void aFileThatDoesNotOpenIsSaidSo() {
        const std::string broken = dir_.filePath("broken.jpg").toStdString();
        // A JPEG stream begins with the bytes FF D8. Five hundred bytes of 0x5a have no such
        // start, so the file exists and can be read but cannot be decoded.
        ts::writeFile(broken, std::vector<uint8_t>(500, 0x5a));
        platform::MessageRecorder messages;
        Session s({broken});
        QCOMPARE(messages.messages().size(), size_t(1));
        QVERIFY(messages.messages()[0].text.find(broken) != std::string::npos);
        QVERIFY(!s.doc()->HasImage());
        // With no image loaded, the commands that need one are disabled while Open stays
        // available, so the user can go on from the failed start.
        QVERIFY(!s.frame->actions()->action(kCmdSave)->isEnabled());
        QVERIFY(!s.frame->actions()->action(kCmdEnhanceColors)->isEnabled());
        QVERIFY(s.frame->actions()->action(kCmdOpen)->isEnabled());
        QVERIFY(s.pane(1).isEmpty());
    }

    void dragScrollsTheZoomedPicture() {
        const std::string photo = writePhoto(dir_, "drag.png", 1000, 800);
        Session s({photo});
        // The window is smaller than the 1000 by 800 picture in both directions. At 100% both
        // scroll bars are needed, and there is room to drag along both axes.
        s.frame->resize(600, 500);
        QCoreApplication::processEvents();
        QVERIFY(s.run(kCmdActualPixels));
        QVERIFY(s.view()->hScrollNeeded() && s.view()->vScrollNeeded());
        const QPoint before = s.view()->scrollPosition();
        QWidget* vp = s.view()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(300, 300));
        // The event is built by hand to state exactly what a drag reports: no button caused the
        // move, but the left one is held down. Without the held button it would be a plain hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(250, 260), vp->mapToGlobal(QPointF(250, 260)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(250, 260));
        // The picture follows the pointer, so the scroll position moves the opposite way. From
        // (300, 300) to (250, 260) the pointer goes 50 left and 40 up, and the position grows by
        // (50, 40).
        QCOMPARE(s.view()->scrollPosition(), before + QPoint(50, 40));
    }

    void longOperationsCommitOnTheWorkerAndSwapTheUndoPicture() {
        const std::string photo = writePhoto(dir_, "turn.png", 300, 200);
        Session s({photo});
        // The spy is created before the command. finished() accepts a signal that has already
        // arrived, so an operation that ends early is not missed.
        QSignalSpy done(s.view(), &CVelmoraView::operationFinished);
        QVERIFY(s.run(kCmdRotate90));
        // No events are processed between the command and these checks. They count on the
        // operation still being marked as running at this point.
        QVERIFY(s.view()->operationRunning());
        QVERIFY(s.frame->statusBarWithProgress()->progressShown());
        {
            // A second command while the first runs is refused with a reason.
            platform::MessageRecorder messages;
            s.view()->Rotate(180, false, false);
            QCOMPARE(messages.ids(), std::vector<int>{kIdsWaitOperation});
        }
        QVERIFY(s.finished(done));
        // The signal's argument tells a committed operation from a cancelled one. The size of
        // 200x300 then shows that the first rotation was applied and the refused half turn left no
        // trace.
        QCOMPARE(done.first().first().toBool(), true);
        QVERIFY(!s.frame->statusBarWithProgress()->progressShown());
        QCOMPARE(s.pane(1), QString("200x300x24"));
        QVERIFY(s.doc()->IsModified());
        QCoreApplication::processEvents(); // the posted undo state
        QVERIFY(s.frame->undoPictureShown());
        QAction* undo = s.frame->actions()->action(kCmdUndo);
        QCOMPARE(undo->text(), QString("Undo \tCtrl+Z"));
        // Undo swaps the current picture with the kept one, so the same action turns into Redo and
        // keeps its shortcut. Going back to the picture as loaded also clears the modified state.
        QVERIFY(s.run(kCmdUndo));
        QCoreApplication::processEvents();
        QCOMPARE(s.pane(1), QString("300x200x24"));
        QVERIFY(!s.frame->undoPictureShown());
        QCOMPARE(undo->toolTip(), QString("Redo"));
        QCOMPARE(undo->text(), QString("Redo \tCtrl+Z"));
        QVERIFY(!s.doc()->IsModified());
    }

    void escCancelsARotationAndClosingStopsOne() {
        // The picture is large so that a rotation by a free angle is still running when Esc or the
        // close arrives. A small one could be finished first.
        const std::string photo = writePhoto(dir_, "cancel.png", 1500, 1000);
        Session s({photo});
        // This keeps the address of the pixels, not a copy of them. The later comparisons of bits
        // thus check that the document holds the very same buffer again, not just equal pixels.
        const ImageView before = s.doc()->GetImage();
        QSignalSpy done(s.view(), &CVelmoraView::operationFinished);
        QVERIFY(s.run(kCmdRotate90)); // a rotation, undone: the image is the original again
        QVERIFY(s.finished(done));
        QVERIFY(s.run(kCmdUndo));
        // The signal of the quarter turn is still in the spy. Without clearing it, finished()
        // would return at once and first() would show the old result, true, in place of the
        // cancelled one.
        done.clear();
        s.view()->Rotate(7, false, false); // bilinear: cancellable per column
        QTest::keyClick(s.view(), Qt::Key_Escape);
        QVERIFY(s.finished(done));
        QCOMPARE(done.first().first().toBool(), false);
        QCOMPARE(s.doc()->GetImage().bits, before.bits);
        QCOMPARE(s.pane(1), QString("1500x1000x24"));

        // Closing while a rotation runs: it stops, nothing is asked (the
        // document holds no unsaved change of its own) and the window closes.
        QVERIFY(!s.doc()->IsModified());
        s.view()->Rotate(7, false, false);
        platform::MessageRecorder messages;
        QVERIFY(s.frame->close());
        // The operation must already be stopped when close() returns, not at some later event,
        // because the picture the worker reads belongs to the document being closed.
        QVERIFY(!s.view()->operationRunning());
        QVERIFY(messages.ids().empty());
        QCOMPARE(s.doc()->GetImage().bits, before.bits);
    }

    void closingAsksBeforeDiscardingChanges() {
        const std::string photo = writePhoto(dir_, "ask.png", 120, 80);
        const std::vector<uint8_t> original = ts::readFile(photo);
        Session s({photo});
        QSignalSpy done(s.view(), &CVelmoraView::operationFinished);
        QVERIFY(s.run(kCmdFlipHorizontal));
        QVERIFY(s.finished(done));
        {
            // The recorder answers No and lives in its own block, so it is gone before the second
            // half sets up one that answers Yes.
            platform::MessageRecorder no(platform::kAnswerNo);
            QVERIFY(s.frame->close());
            QCOMPARE(no.ids(), std::vector<int>{kIdsSaveChanges});
        }
        QCOMPARE(ts::readFile(photo), original); // declined: nothing written

        // The first session wrote nothing, so the second starts from the same file and makes the
        // same change. The answer to the question is the one thing that differs.
        Session t({photo});
        QSignalSpy done2(t.view(), &CVelmoraView::operationFinished);
        QVERIFY(t.run(kCmdFlipHorizontal));
        QVERIFY(t.finished(done2));
        platform::MessageRecorder yes(platform::kAnswerYes);
        QVERIFY(t.frame->close());
        QVERIFY(ts::readFile(photo) != original); // saved in place
    }

    void resizeDialogModesAndLimits() {
        const std::string photo = writePhoto(dir_, "resize.png", 400, 300);
        Session s({photo});
        DialogScript script;
        script.steps.push_back([](QDialog* d) {
            auto* mode = d->findChild<QComboBox*>("c137");
            auto* width = d->findChild<QLineEdit*>("c139");
            auto* height = d->findChild<QLineEdit*>("c142");
            // Three backspaces empty a field holding a three-digit percentage. Real key strokes
            // are used because the height has to follow what is typed into the width.
            QTest::keyClick(width, Qt::Key_Backspace);
            QTest::keyClick(width, Qt::Key_Backspace);
            QTest::keyClick(width, Qt::Key_Backspace);
            QTest::keyClicks(width, "50");
            // QVERIFY returns without a value, so it cannot be used in a function that returns
            // int. A failed check answers Rejected, no resize starts, and the test fails when
            // finished() runs out of time.
            if (height->text() != "50") {
                return int(QDialog::Rejected);
            }
            mode->setCurrentIndex(1); // pixels show the starting size, not half of it
            if (width->text() != "400" || height->text() != "300") {
                return int(QDialog::Rejected);
            }
            mode->setCurrentIndex(0);
            width->clear();
            QTest::keyClicks(width, "0");
            platform::MessageRecorder refused;
            d->findChild<QPushButton*>("c1")->click();
            // A size of 0 must bring the message and leave the dialog unaccepted, with result()
            // still 0, so that the same dialog can be corrected and confirmed below.
            if (refused.ids() != std::vector<int>{kIdsSizeUndefined} || d->result() != 0) {
                return int(QDialog::Rejected);
            }
            width->clear();
            // Fifty percent of 400 by 300 gives the 200x150 expected in the status bar.
            QTest::keyClicks(width, "50");
            return clickOk(d);
        });
        QSignalSpy done(s.view(), &CVelmoraView::operationFinished);
        QVERIFY(s.run(kCmdResize));
        QVERIFY(s.finished(done));
        QCOMPARE(s.pane(1), QString("200x150x24"));
    }

    void rotationDialogAngleDialAndThreadedPreview() {
        const std::string photo = writePhoto(dir_, "dial.png", 300, 200);
        Session s({photo});
        // The dialog works on the document's own pixels. It is declared after the session and so
        // destroyed before it, which keeps the image alive until the preview worker has ended.
        CRotatePP dialog(s.doc()->GetImage(), s.frame);
        dialog.show();
        RotatePreview* preview = dialog.preview();
        QSignalSpy ready(preview, &RotatePreview::pictureReady);
        QVERIFY(ready.wait(5000));
        QCOMPARE(preview->picture().width(), 200);  // the longer side fills the square
        // The scale is 200 / 300, so the shorter side is 200 * 200 / 300 = 133.3, which becomes
        // 134.
        QCOMPARE(preview->picture().height(), 134); // 133.3, rounded up as the engine does

        {
            platform::MessageRecorder messages;
            // Angles wrap at a full turn: 400 - 360 = 40. Writing the corrected value back into
            // the edit must not raise a second message, hence the count of exactly one.
            dialog.angleEdit()->setValue(400);
            QCOMPARE(messages.messages().size(), size_t(1));
            QCOMPARE(dialog.angle(), 40);
            QCOMPARE(dialog.angleEdit()->value(), 40);
        }
        // Pressing beside the dial's centre sets the angle and the edit.
        AngleDial* dial = dialog.dial();
        const QPoint c = dial->centre();
        // Angles run clockwise from the top and y grows downwards on the screen. A point to the
        // right of the centre therefore means 90 and a point below it 180.
        QTest::mouseClick(dial, Qt::LeftButton, {}, c + QPoint(20, 0));
        QCOMPARE(dialog.angle(), 90);
        QTest::mouseClick(dial, Qt::LeftButton, {}, c + QPoint(0, 20));
        QCOMPARE(dialog.angleEdit()->value(), 180);
        // The preview follows: a quarter turn shows the picture upright.
        ready.clear();
        dialog.angleEdit()->setValue(90);
        // A signal may still belong to an earlier angle, so the loop goes on until the width is
        // that of the upright picture. It also ends when no signal comes for five seconds, and the
        // comparison after it then fails.
        while (preview->picture().width() != 134 && ready.wait(5000)) {
        }
        QCOMPARE(preview->picture().width(), 134);
        // Requests while the dialog closes: the worker ends within the wait.
        for (int a = 0; a < 50; ++a) {
            preview->Request(a, a % 2, false);
        }
    }

    void previewPaneZoomsFromItsFit() {
        const std::string photo = writePhoto(dir_, "pane.png", 900, 600);
        Session s({photo});
        const ImageView image = s.doc()->GetImage();
        CColorEnhanceDlg colors(image, s.frame);
        colors.resize(800, 500);
        colors.show();
        QCoreApplication::processEvents();
        PreviewPane* pane = colors.pane();
        QVERIFY(pane->zoom() < 1.0);
        QCOMPARE(pane->zoom(), pane->fitZoom());
        QVERIFY(!pane->CanZoomOut());
        QVERIFY(!pane->toolbar()->findChild<QAction*>("a32773") ||
                !pane->findChild<QAction*>("a32773")->isEnabled());
        pane->ZoomIn();
        // Doubling applies below twice the step of 0.25, so this holds as long as the fit is under
        // 0.5, which the picture of 900 by 600 gives in a dialog of this size.
        QCOMPARE(pane->zoom(), 2 * pane->fitZoom()); // doubling below twice the step
        QVERIFY(pane->CanZoomOut());
        // One step in is followed by three steps out. The surplus steps show that the zoom stops
        // at the fit.
        pane->ZoomOut();
        pane->ZoomOut();
        pane->ZoomOut();
        QCOMPARE(pane->zoom(), pane->fitZoom()); // never below the fit
        QVERIFY(!pane->CanZoomOut());

        SharpenProcessor processor;
        // The sharpened data must be computed before the dialog is built on it, with the same size
        // as the picture. The processor is declared first, so it outlives the dialog that holds a
        // pointer to it.
        QVERIFY(processor.ComputeSharp(900, 600, image.bits));
        CSharpenDlg sharpen(image, &processor, s.frame);
        sharpen.show();
        QCoreApplication::processEvents();
        QCOMPARE(sharpen.pane()->zoomText(), QString("scale 100%"));
        // The slider's position is not the percentage shown: position 0 reads as -40%.
        sharpen.slider()->setValue(0);
        QCOMPARE(sharpen.findChild<QLabel*>("c1009")->text(), QString("Amount -40%"));
    }

    // Every toolbar button's picture fills the toolbar's icon size (as much
    // of it as its width at least), none drawn small in a corner.
    void toolbarIconsFillTheirSize() {
        Session s({});
        QToolBar* bar = s.frame->toolbar();
        const QSize size = bar->iconSize();
        for (QAction* action : bar->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            // The icon is fetched in its normal state, so it does not matter that many commands
            // are disabled while no picture is open. ARGB32 makes the alpha of each pixel
            // readable.
            const QImage image =
                action->icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            QRect painted;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // Faint pixels at soft edges are ignored. The rectangle grows to enclose all
                    // others, and an icon with nothing painted leaves it empty and fails the check
                    // below.
                    if (qAlpha(image.pixel(x, y)) > 40) {
                        painted |= QRect(x, y, 1, 1);
                    }
                }
            }
            // The longer side counts, so a wide or a tall symbol passes too. For icons 32 pixels
            // wide the limit is 32 * 3 / 4 = 24 pixels.
            QVERIFY2(std::max(painted.width(), painted.height()) >= size.width() * 3 / 4,
                     qPrintable(action->objectName() + QStringLiteral(" is drawn at ") +
                                QString::number(painted.width()) + QStringLiteral("x") +
                                QString::number(painted.height())));
        }
    }

    // The main window opens at a good share of the screen's free area, with
    // the photograph in it at its initial zoom, and comes back where and as
    // large as it was left; a place off every screen is not kept.
    void mainWindowOpensLargeAndComesBackWhereLeft() {
        const std::string photo = writePhoto(dir_, "place.png", 640, 400);
        QRect left;
        {
            Session s({photo});
            const QRect free = s.frame->screen()->availableGeometry();
            QVERIFY(s.frame->width() >= free.width() * 3 / 4);
            QVERIFY(s.frame->height() >= free.height() * 3 / 4);
            QVERIFY(free.contains(s.frame->geometry()));
            QVERIFY(s.view()->zoom() < 1.0);
            s.frame->setGeometry(free.x() + 30, free.y() + 40, 520, 410);
            // The place is read back from the window and kept outside the block, since the session
            // must be closed and gone before the next one can restore it.
            left = s.frame->geometry();
            QVERIFY(s.frame->close());
        }
        {
            Session s({photo});
            QCOMPARE(s.frame->geometry(), left);
            // Opening another photograph keeps the size the window has.
            QVERIFY(s.frame->OpenFile(writePhoto(dir_, "place2.png", 300, 200)));
            QCOMPARE(s.frame->size(), left.size());
            s.frame->setGeometry(-5000, -5000, 520, 410);
            QVERIFY(s.frame->close());
        }
        Session s({photo});
        QVERIFY(s.frame->screen()->availableGeometry().contains(s.frame->geometry()));
        // The place was stored with a width of 520. A wider window shows that the stored size was
        // dropped along with the position off the screen.
        QVERIFY(s.frame->width() > 520);
        s.frame->close();
    }

    // The colour preview is the adjustment of the part shown: of a reduced
    // copy at the fit (to its averaging), of the image itself at 100 %, the
    // right way up and as painted; the result on OK is the whole image
    // adjusted exactly.
    void colourPreviewFollowsTheSliderAtEveryZoom() {
        const std::string photo = writePhoto(dir_, "colours.png", 900, 600);
        Session s({photo});
        const ImageView image = s.doc()->GetImage();
        const int w = image.header->biWidth, h = image.header->biHeight;
        CColorEnhanceDlg colors(image, s.frame);
        colors.resize(800, 500);
        colors.show();
        QCoreApplication::processEvents();
        PreviewPane* pane = colors.pane();
        QSignalSpy updated(&colors, &CColorEnhanceDlg::previewUpdated);
        colors.findChild<QSlider*>("c1037")->setValue(40);
        QVERIFY(updated.wait(5000));
        ColorProcessor processor;
        processor.SetParams(40, 0, 0);
        processor.BuildTable();
        // The pointer stays on the processor's own table. When the table is rebuilt for 45 further
        // down, the expected values change with it and the lambda needs no update.
        const uint8_t* table = processor.table;
        // The adjusted source pixel under a point of the image window.
        auto expected = [&](const QPoint& at, int channel) {
            // Goes from the window back to the source: add the scroll offset, take off the one
            // pixel by which the picture is set in, and divide by the zoom. At zoom 0.5 with no
            // offset, x = 101 leads to column 200. The row is then flipped, because the DIB is
            // stored bottom-up.
            const int x = static_cast<int>((pane->viewX() + at.x() - 1) / pane->zoom());
            const int yTop = static_cast<int>((pane->viewY() + at.y() - 1) / pane->zoom());
            return int(table[image.bits[static_cast<size_t>(h - 1 - yTop) * dibStride24(w) + 3 * x +
                                        channel]]);
        };
        QWidget* window = pane->imageWindow();
        QVERIFY(pane->zoom() < 0.5);
        // The points lie at different heights, neither of them halfway down, so a preview drawn
        // upside down would be compared with other source rows.
        for (const QPoint at : {QPoint(window->width() / 3, window->height() / 5),
                                QPoint(window->width() * 4 / 5, window->height() * 3 / 4)}) {
            uint8_t bgr[3];
            QVERIFY(pane->PixelAt(at, bgr));
            const QRgb painted = window->grab().toImage().pixel(at);
            for (int c = 0; c < 3; ++c) {
                // A difference of 4 is allowed because a reduced pixel is an average of several
                // source pixels, while the expected value comes from a single one. What is painted
                // must agree more closely, within 2, with what PixelAt reports.
                QVERIFY2(std::abs(bgr[c] - expected(at, c)) <= 4, qPrintable(QString::number(c)));
            }
            QVERIFY(std::abs(qBlue(painted) - bgr[0]) <= 2);
            QVERIFY(std::abs(qRed(painted) - bgr[2]) <= 2);
        }
        while (pane->zoom() < 1.0) {
            pane->ZoomIn();
        }
        // The slider needs a new value here: setting 40 again would emit no change, and no update
        // would follow. From 100% on, the comparison is exact.
        colors.findChild<QSlider*>("c1037")->setValue(45);
        QVERIFY(updated.wait(5000));
        processor.SetParams(45, 0, 0);
        processor.BuildTable();
        for (const QPoint at : {QPoint(5, 5), QPoint(window->width() / 2, window->height() / 3)}) {
            uint8_t bgr[3];
            QVERIFY(pane->PixelAt(at, bgr));
            for (int c = 0; c < 3; ++c) {
                QCOMPARE(int(bgr[c]), expected(at, c));
            }
        }
        QTest::mouseClick(colors.findChild<QPushButton*>("c1"), Qt::LeftButton);
        // TakeResult hands the buffer over to the caller, who must release it with FreeEditorBits
        // as done below.
        DibBits* result = colors.TakeResult();
        QVERIFY(result);
        std::vector<uint8_t> want(image.bits, image.bits + dibStride24(w) * h);
        // The expected picture is a copy of the document's pixels, adjusted in place. A row of 900
        // pixels takes 2700 bytes, a multiple of four, so there is no padding and memcmp compares
        // nothing but colours.
        processor.Apply(kChannelAll, w, h, 45, 0, 0, want.data(), want.data());
        QVERIFY(std::memcmp(result, want.data(), want.size()) == 0);
        FreeEditorBits(result);
    }

    // Open a photograph, auto levels, rotate 90, crop to portrait, a red-eye
    // stroke, sharpen, save as PNG, undo, save; the files are read back by an
    // independent decoder.
    void aWholeEditingSession() {
        const std::string photo = writePhoto(dir_, "session.jpg", 240, 160);
        const std::vector<uint8_t> original = ts::readFile(photo);
        Session s({photo});
        QSignalSpy done(s.view(), &CVelmoraView::operationFinished);
        DialogScript script;

        script.steps.push_back([](QDialog* d) {
            d->findChild<QPushButton*>("c1042")->click();
            // The button's effect arrives through posted events. Pressing OK before they are
            // handled would confirm the old parameters.
            QCoreApplication::processEvents(); // the posted parameter changes
            return clickOk(d);
        });
        const std::vector<uint8_t> loaded = documentRgb(s.doc());
        QVERIFY(s.run(kCmdEnhanceColors));
        QVERIFY(documentRgb(s.doc()) != loaded);

        QVERIFY(s.run(kCmdRotate90));
        QVERIFY(s.finished(done));
        QCOMPARE(s.pane(1), QString("160x240x24"));

        // The image is higher than wide now: the proposal is a landscape crop.
        QVERIFY(s.run(kCmdCropOtherOrientation));
        QTest::keyClick(s.view(), Qt::Key_Return);
        QCOMPARE(s.pane(1), QString("160x120x24"));

        script.steps.push_back([](QDialog* d) {
            // The cast is right only because this step is the next one in line when the red-eye
            // command opens its dialog. Steps must not be reordered without moving their commands
            // too.
            auto* dialog = static_cast<CRedEyeDlg*>(d);
            dialog->findChild<QAction*>("a32790")->trigger();
            RedEyePane* pane = dialog->pane();
            QWidget* window = pane->imageWindow();
            const QPoint c = window->rect().center();
            QTest::mousePress(window, Qt::LeftButton, {}, c);
            QTest::mouseRelease(window, Qt::LeftButton, {}, c);
            // The stroke must have left something to undo. Otherwise the dialog is rejected, the
            // document stays as it was, and the comparison after the command fails.
            if (!pane->history.CanUndo()) {
                return int(QDialog::Rejected);
            }
            return clickOk(d);
        });
        const std::vector<uint8_t> beforeRedEye = documentRgb(s.doc());
        QVERIFY(s.run(kCmdRedEye));
        QVERIFY(documentRgb(s.doc()) != beforeRedEye);

        script.steps.push_back([](QDialog* d) {
            d->findChild<QSlider*>("c1007")->setValue(180);
            return clickOk(d);
        });
        const std::vector<uint8_t> beforeSharpen = documentRgb(s.doc());
        // The rotation's signal is still in the spy and would make finished() return before the
        // sharpening is done.
        done.clear();
        QVERIFY(s.run(kCmdSharpen)); // the sharpened copy, the dialog, the blend
        QVERIFY(s.finished(done));
        const std::vector<uint8_t> sharpened = documentRgb(s.doc());
        QVERIFY(sharpened != beforeSharpen);

        const std::string out = dir_.filePath("session.png").toStdString();
        // Stands in for the file dialog. The function refers to a local variable, so it is removed
        // again right after the command.
        SetSaveFileAnswer([&](const std::string&, std::string& chosen) {
            chosen = out;
            return true;
        });
        QVERIFY(s.run(kCmdSaveAs));
        SetSaveFileAnswer({});
        const ts::Decoded first = ts::decodeWithPillow(out);
        QCOMPARE(first.width, 160);
        QCOMPARE(first.height, 120);
        // PNG loses nothing, so the decoded file must equal the document byte for byte.
        QVERIFY(first.rgb == sharpened);
        QVERIFY(!s.doc()->IsModified());

        // One undo takes back the sharpening alone. After Save As the document belongs to the new
        // file, so Save writes to that one, and the photograph it came from keeps its bytes.
        QVERIFY(s.run(kCmdUndo));
        QVERIFY(s.run(kCmdSave));
        const ts::Decoded second = ts::decodeWithPillow(out);
        QVERIFY(second.rgb == beforeSharpen);
        QCOMPARE(ts::readFile(photo), original); // the photograph itself untouched
    }

    void aSaveOntoAFullDiskKeepsTheOriginalAndSaysSo() {
        const std::string photo = writePhoto(dir_, "full.png", 200, 150);
        const std::vector<uint8_t> original = ts::readFile(photo);
        Session s({photo});
        QSignalSpy done(s.view(), &CVelmoraView::operationFinished);
        QVERIFY(s.run(kCmdRotate180));
        QVERIFY(s.finished(done));
        // A quarter of the old file's size is too little for the new picture, so the write breaks
        // off midway. The function reports by number: 0 if the save failed with just the writing
        // error, 1 for any other outcome.
        const int status = ts::exitStatusWithFileSizeLimit(original.size() / 4, [&] {
            platform::MessageRecorder messages;
            const bool saved = s.doc()->Save();
            return !saved && messages.ids() == std::vector<int>{kIdsErrorWriting} ? 0 : 1;
        });
        QCOMPARE(status, 0);
        // The file still has its old bytes, so the failed save did not cut it short or leave half
        // a picture in its place.
        QCOMPARE(ts::readFile(photo), original);
    }

    void printingHereAtThreeHundredPixelsAnInch() {
        const std::string photo = writePhoto(dir_, "print.png", 1200, 300);
        Session s({photo});
        // On a 600 dpi device a 1200-pixel-wide image is 2400 dots wide.
        QImage page(3000, 800, QImage::Format_RGB32);
        page.fill(Qt::white);
        // Qt counts dots per metre: 600 / 0.0254 is about 23622. At 300 pixels an inch the picture
        // measures 4 by 1 inches, which is 2400 by 600 dots on this page.
        page.setDotsPerMeterX(static_cast<int>(600 / 0.0254 + 0.5));
        page.setDotsPerMeterY(static_cast<int>(600 / 0.0254 + 0.5));
        const ImageView image = s.doc()->GetImage();
        QVERIFY(CVelmoraApp::PrintImage(page, image.header, image.bits));
        // The probes lie just on either side of the edges: column 2390 is inside and 2410 outside,
        // and row 610 is below the picture's 600 rows.
        QVERIFY(page.pixel(2390, 300) != qRgb(255, 255, 255));
        QCOMPARE(page.pixel(2410, 300), qRgb(255, 255, 255));
        QCOMPARE(page.pixel(100, 610), qRgb(255, 255, 255));

        // Without Plakora: the note, then the print dialog; the note stays
        // away once "Don't show this message again" was ticked.
        auto finder = CVelmoraApp::SetPlakoraFinder([] { return QString(); });
        const QString pdf = dir_.filePath("print.pdf");
        auto setup = CVelmoraApp::SetPrinterSetup([&](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
        });
        DialogScript script;
        // Three steps for two print commands: the first command shows the note and then the print
        // dialog, the second goes straight to the print dialog. Were the note shown again, it
        // would appear as seen[2].
        script.steps.push_back([](QDialog* d) {
            d->findChild<QCheckBox*>("c1011")->setChecked(true);
            return clickOk(d);
        });
        script.steps.push_back([](QDialog*) { return int(QDialog::Accepted); });
        script.steps.push_back([](QDialog*) { return int(QDialog::Rejected); });
        QVERIFY(s.run(kCmdPrint));
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(s.run(kCmdPrint));
        QCOMPARE(script.seen.size(), size_t(3));
        QCOMPARE(script.seen[0], QString("d144"));
        QVERIFY(script.seen[2] != QString("d144"));
        QCOMPARE(s.app.profile().getInt("Settings", "noshow_qz_dlg", 0), 1);
        // The preview draws the same page.
        bool previewed = false;
        script.steps.push_back([&](QDialog* d) {
            // The class is checked by its name. If no dialog opens at all, the step does not run
            // and previewed stays false.
            previewed = d->inherits("QPrintPreviewDialog");
            return int(QDialog::Rejected);
        });
        QVERIFY(s.run(kCmdPrintPreview));
        QVERIFY(previewed);
        CVelmoraApp::SetPrinterSetup(setup);
        CVelmoraApp::SetPlakoraFinder(finder);
    }

    // Plakora hands over a batch and its window; the editor steps through the
    // batch, tells the window after each save, and prints through Plakora.
    void theHandOffWithPlakoraBothWays() {
        std::vector<std::string> photos;
        for (const char* name : {"b1.png", "b2.png", "b3.png"}) {
            photos.push_back(writePhoto(dir_, name, 80, 60));
        }
        const std::string list = dir_.filePath("qz_hxyzw").toStdString();
        {
            // The block closes the stream, so the list is completely on disk before the session
            // reads it.
            std::ofstream out(list);
            for (const std::string& p : photos) {
                out << p << "\n";
            }
        }
        // Plakora's own receiver listens where its window handle points.
        plakora::ImageSavedReceiver receiver;
        // The receiver listens on the same number that the command line passes as the window
        // handle, and it must do so before the save that sends the message.
        QVERIFY(receiver.listen(4711));
        QSignalSpy saved(&receiver, &plakora::ImageSavedReceiver::imageSaved);

        Session s({"\\w", "4711", "\\B", list});
        // The list's name starts with qz_, which marks it as a hand-off list. Such a list is
        // deleted once it has been read.
        QVERIFY(!QFileInfo::exists(QString::fromStdString(list)));
        QVERIFY(s.app.batchMode());
        QCOMPARE(s.pane(3), QString("Image 1 of 3"));
        QCOMPARE(s.pane(0), QString("b1.png"));
        QVERIFY(s.frame->toolbar()->actions().contains(s.frame->actions()->action(kCmdPrevious)));
        // The batch does not wrap around: Previous is disabled on the first picture and Next on
        // the last.
        QVERIFY(!s.frame->actions()->action(kCmdPrevious)->isEnabled());
        QVERIFY(s.run(kCmdNext));
        QVERIFY(s.run(kCmdNext));
        QCOMPARE(s.pane(3), QString("Image 3 of 3"));
        QVERIFY(!s.frame->actions()->action(kCmdNext)->isEnabled());

        QSignalSpy done(s.view(), &CVelmoraView::operationFinished);
        QVERIFY(s.run(kCmdRotate90));
        QVERIFY(s.finished(done));
        QVERIFY(s.run(kCmdSave));
        // The message may have come in while events were handled earlier, so the spy is looked at
        // before waiting.
        QVERIFY(!saved.isEmpty() || saved.wait(5000));

        QString program;
        QStringList args;
        // The program need not exist at this path, because the starter below records the call and
        // starts nothing.
        auto finder = CVelmoraApp::SetPlakoraFinder([] { return QString("/opt/q/plakora"); });
        auto starter = CVelmoraApp::SetStarter([&](const QString& p, const QStringList& a) {
            program = p;
            args = a;
            return true;
        });
        QVERIFY(s.run(kCmdPrint));
        QCOMPARE(program, QString("/opt/q/plakora"));
        // The file name comes first and then its folder with the closing slash. It is the current
        // picture of the batch, b3.png, that is handed over.
        QCOMPARE(args, (QStringList{"b3.png", dir_.path() + "/"}));
        CVelmoraApp::SetStarter(starter);
        CVelmoraApp::SetPlakoraFinder(finder);
    }
};

// Supplies main with a QApplication and runs the slots. The moc output has to be included after it
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(VelmoraWindowTest)
#include "window_test.moc"
