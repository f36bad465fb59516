// The preferences dialog: what it shows from the settings and the defaults,
// the labels that follow the slider, the units of the border, the border test
// of OK, and what OK stores.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include "offscreen_main.h"
#include "plakora/dialogs/preferences_dialog.h"
#include "plakora/dialogs/up_down_control.h"
#include "platform/message_box.h"

using namespace plakora;

namespace {

// 300 dpi, a printable page of 8 x 10 inches.
PrinterMetrics letterAt300() { return PrinterMetrics::forPrinter(300, 300, 2400, 3000); }

// Exactly 500 megabytes of 1,000,000 bytes, so the expected buffer labels are simple percentages:
// 35 % is 175 Mb and 80 % is 400 Mb.
constexpr uint64_t kBudget = 500'000'000;

// Controls are found by object name, "c" followed by the id. A missing one, or one of another type
// than T, ends the run through qFatal, so callers can use the result without checking for null.
template <typename T>
T* control(QWidget& dialog, int id) {
    T* w = dialog.findChild<T*>(QStringLiteral("c%1").arg(id));
    if (!w) {
        qFatal("no control %d", id);
    }
    return w;
}

// Labels are tried first and a line edit second, so one helper reads both kinds. An id that is
// neither ends in control()'s qFatal.
QString text(QWidget& d, int id) {
    if (auto* label = d.findChild<QLabel*>(QStringLiteral("c%1").arg(id))) {
        return label->text();
    }
    return control<QLineEdit>(d, id)->text();
}

// Works for push buttons only; the tests switch check boxes with QCheckBox::click(). Ids 1 and 2
// are used below for accepting and rejecting the dialog.
void click(QWidget& d, int id) { QTest::mouseClick(control<QPushButton>(d, id), Qt::LeftButton); }

} // namespace

class PreferencesDialogTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheStoredSettings();
    void useDefaultValuesFillsTheDefaults();
    void imagesPerPageFollowsItsCheckBox();
    void labelsFollowTheSlider();
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once for
    // each row added here.
    void changingTheUnitKeepsTheBorder_data();
    void changingTheUnitKeepsTheBorder();
    void okStoresWhatWasTyped();
    void okRefusesABorderWithoutRoomForTheImages();
    void cancelChangesNothing();
    void tabOrderFollowsTheLabels();
};

void PreferencesDialogTest::showsTheStoredSettings() {
    PrintSettings s;
    s.allowRotation = 1;
    s.optimizeSize = 0;
    s.currentPageOnly = 1;
    s.useAutoArranger = 2; // only exactly 1 counts as set
    s.useDefaultImagesPerPage = 1;
    s.imagesPerPage = 6;
    s.border = 0.5;
    s.borderUnit = 2; // points: 150 dots at 300 dpi
    s.quality = 35;
    s.resizeType = 0;
    CPreferencesDlg d(s, letterAt300(), 4, kBudget);
    // The checked boxes 1087, 1048 and 1055 show allowRotation, currentPageOnly and
    // useDefaultImagesPerPage. The unchecked 1086 and 1054 belong to the two fields holding 0 and
    // 2.
    QVERIFY(control<QCheckBox>(d, 1087)->isChecked());
    QVERIFY(!control<QCheckBox>(d, 1086)->isChecked());
    QVERIFY(control<QCheckBox>(d, 1048)->isChecked());
    QVERIFY(!control<QCheckBox>(d, 1054)->isChecked());
    QVERIFY(control<QCheckBox>(d, 1055)->isChecked());
    // Points here are printer dots, so the half inch held in the settings shows as 0.5 * 300 =
    // 150.
    QCOMPARE(text(d, 1037), QString("150"));
    QCOMPARE(control<QComboBox>(d, 1038)->currentText(), QString("points"));
    QCOMPARE(text(d, 1030), QString("6"));
    QCOMPARE(control<QSlider>(d, 1036)->value(), 35);
    QCOMPARE(control<QComboBox>(d, 1029)->currentText(), QString("Nearest neighbour"));
    QCOMPARE(text(d, 1040), QString("Print quality 35%"));
    QCOMPARE(text(d, 1039), QString("175 Mb"));
}

void PreferencesDialogTest::useDefaultValuesFillsTheDefaults() {
    PrintSettings s; // everything off, border 0 in cm
    CPreferencesDlg d(s, letterAt300(), 0, kBudget);
    QCOMPARE(text(d, 1037), QString("0"));
    click(d, 1024);
    for (const int id : {1087, 1086, 1054, 1055}) {
        QVERIFY2(control<QCheckBox>(d, id)->isChecked(), qPrintable(QString::number(id)));
    }
    // This box stays clear because currentPageOnly is the one flag whose default is 0.
    QVERIFY(!control<QCheckBox>(d, 1048)->isChecked());
    // The button has to change the unit along with the number: the dialog opened in centimetres,
    // while the default border is 0.10 at index 1, inches.
    QCOMPARE(text(d, 1037), QString("0.10"));
    QCOMPARE(control<QComboBox>(d, 1038)->currentIndex(), 1);
    QCOMPARE(text(d, 1030), QString("4"));
    QCOMPARE(control<QSlider>(d, 1036)->value(), 80);
    QCOMPARE(control<QComboBox>(d, 1029)->currentText(), QString("Predictional"));
    QCOMPARE(text(d, 1039), QString("400 Mb"));
    QCOMPARE(s.allowRotation, 0); // nothing is stored before OK
}

void PreferencesDialogTest::imagesPerPageFollowsItsCheckBox() {
    PrintSettings s = PrintSettings::defaults();
    CPreferencesDlg d(s, letterAt300(), 4, kBudget);
    auto* edit = control<QLineEdit>(d, 1030);
    auto* spin = control<UpDownControl>(d, 1056);
    // The count can be edited while box 1055 is checked, which is how the defaults open it.
    // Clearing the box disables the edit and its arrows together.
    QVERIFY(edit->isEnabled() && spin->isEnabled());
    control<QCheckBox>(d, 1055)->click();
    QVERIFY(!edit->isEnabled() && !spin->isEnabled());
    control<QCheckBox>(d, 1055)->click();
    QVERIFY(edit->isEnabled());

    // The arrows step within 1 to 100; what is typed stays as typed.
    const struct {
        const char* typed;
        // A pointer to the member function that returns the arrow, so each row can name the button
        // it presses.
        QToolButton* (UpDownControl::*arrow)() const;
        const char* after;
    } kSteps[] = {
        {"4", &UpDownControl::upButton, "5"},       {"100", &UpDownControl::upButton, "100"},
        {"1", &UpDownControl::downButton, "1"},     {"-7", &UpDownControl::upButton, "1"},
        {"250", &UpDownControl::downButton, "100"}, {"", &UpDownControl::upButton, "1"}};
    for (const auto& step : kSteps) {
        // The text is set anew for every row, so no row depends on the one before. Values outside
        // the range land on the nearer bound after a step: -7 goes to 1 and 250 to 100. An empty
        // field ends at 1.
        edit->setText(QString::fromLatin1(step.typed));
        QTest::mouseClick((spin->*step.arrow)(), Qt::LeftButton);
        QCOMPARE(edit->text(), QString::fromLatin1(step.after));
    }
}

void PreferencesDialogTest::labelsFollowTheSlider() {
    PrintSettings s = PrintSettings::defaults();
    // 1,900,000 bytes count as one whole megabyte. At 100 % the label must therefore read 1 Mb;
    // rounding 1.9 would show 2.
    CPreferencesDlg d(s, letterAt300(), 4, 1'900'000); // a budget under 2 MB
    auto* slider = control<QSlider>(d, 1036);
    slider->setFocus();
    // A page step is 10, taking the default 80 to 90.
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCOMPARE(slider->value(), 90);
    QCOMPARE(text(d, 1040), QString("Print quality 90%"));
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(slider->value(), 100);
    QCOMPARE(text(d, 1039), QString("1 Mb"));
    // The slider and its label go down to 0, although OK stores a quality of 1 for that position.
    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(text(d, 1040), QString("Print quality 0%"));
    QCOMPARE(text(d, 1039), QString("1 Mb")); // never less than 1
}

void PreferencesDialogTest::changingTheUnitKeepsTheBorder_data() {
    QTest::addColumn<QString>("typed");
    // The unit numbers are indexes of the combo box: 0 for cm, 1 for inches, 2 for points.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("shown");
    // The border goes through dots at 300 dpi: 0.10 inch is 30 dots, which is 0.254 cm and shows
    // as 0.25. The other way, 2.54 cm is 300 dots or 1 inch, and 75 points are 75 dots or 0.25
    // inch.
    QTest::newRow("inches to cm") << "0.10" << 1 << 0 << "0.25";
    QTest::newRow("inches to points") << "0.10" << 1 << 2 << "30";
    QTest::newRow("cm to inches") << "2.54" << 0 << 1 << "1";
    QTest::newRow("points to inches") << "75" << 2 << 1 << "0.25";
}

void PreferencesDialogTest::changingTheUnitKeepsTheBorder() {
    QFETCH(QString, typed);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, shown);
    PrintSettings s = PrintSettings::defaults();
    // Must be set before the dialog is built, since the typed text is taken in the unit the dialog
    // currently shows. Every row has a different target unit, because a combo box signals no
    // change when its index stays the same.
    s.borderUnit = from;
    CPreferencesDlg d(s, letterAt300(), 4, kBudget);
    control<QLineEdit>(d, 1037)->setText(typed);
    control<QComboBox>(d, 1038)->setCurrentIndex(to);
    QCOMPARE(text(d, 1037), shown);
}

void PreferencesDialogTest::okStoresWhatWasTyped() {
    PrintSettings s = PrintSettings::defaults();
    CPreferencesDlg d(s, letterAt300(), 4, kBudget);
    d.show();
    // The unit is chosen before the number is typed. Changing it afterwards would convert the
    // text, turning 1 inch into 2.54.
    control<QComboBox>(d, 1038)->setCurrentIndex(0); // cm
    auto* border = control<QLineEdit>(d, 1037);
    border->clear();
    // Real key presses are needed here because QLineEdit::setText() bypasses the filtering of what
    // is typed.
    QTest::keyClicks(border, "1x"); // the numeric edit takes no letters
    QCOMPARE(border->text(), QString("1"));
    control<QLineEdit>(d, 1030)->setText("-3");
    control<QSlider>(d, 1036)->setValue(0);
    control<QComboBox>(d, 1029)->setCurrentIndex(1);
    control<QCheckBox>(d, 1087)->click();
    control<QCheckBox>(d, 1048)->click();
    // Has to exist before OK is pressed to catch a refusal; an empty list afterwards means the
    // border passed the test.
    platform::MessageRecorder recorder;
    click(d, 1);
    QVERIFY(recorder.ids().empty());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(s.borderUnit, 0);
    // The unit is stored as cm, but the border itself stays in inches. QCOMPARE on doubles
    // tolerates the tiny rounding left by the way through dots.
    QCOMPARE(s.border, 1 / 2.54);
    QCOMPARE(s.imagesPerPage, -3);
    QCOMPARE(s.quality, 1); // a quality of 0 counts as 1
    QCOMPARE(s.resizeType, 1);
    QCOMPARE(s.allowRotation, 0);
    QCOMPARE(s.currentPageOnly, 1);
    QCOMPARE(s.optimizeSize, 1);
}

void PreferencesDialogTest::okRefusesABorderWithoutRoomForTheImages() {
    PrintSettings s = PrintSettings::defaults();
    CPreferencesDlg d(s, letterAt300(), 16, kBudget); // room for 2 inches
    d.show();
    control<QLineEdit>(d, 1037)->setText("3");
    control<QSlider>(d, 1036)->setValue(20);
    platform::MessageRecorder recorder;
    click(d, 1);
    QCOMPARE(recorder.ids(), std::vector<int>{57356});
    QCOMPARE(recorder.messages()[0].icon, platform::MessageIcon::Information);
    // A refusal keeps the dialog open so the user can correct the number, and stores none of the
    // input: the quality stays 80 although the slider stands at 20.
    QVERIFY(d.isVisible());
    QCOMPARE(s.border, 0.10);
    QCOMPARE(s.quality, 80);

    control<QLineEdit>(d, 1037)->setText("2");
    click(d, 1);
    // The same recorder is still listening, so a count of 1 is the earlier refusal and nothing was
    // added. Exactly 2 inches is thus accepted: the limit is inclusive.
    QCOMPARE(recorder.ids().size(), size_t{1});
    QVERIFY(!d.isVisible());
    QCOMPARE(s.border, 2.0);
}

void PreferencesDialogTest::cancelChangesNothing() {
    PrintSettings s = PrintSettings::defaults();
    CPreferencesDlg d(s, letterAt300(), 4, kBudget);
    d.show();
    control<QLineEdit>(d, 1037)->setText("0.5");
    control<QCheckBox>(d, 1087)->click();
    // The changes so far live in the controls alone. Rejecting the dialog must leave the caller's
    // settings with the border of 0.10 and rotation on.
    click(d, 2);
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(s.border, 0.10);
    QCOMPARE(s.allowRotation, 1);
}

void PreferencesDialogTest::tabOrderFollowsTheLabels() {
    PrintSettings s = PrintSettings::defaults();
    CPreferencesDlg d(s, letterAt300(), 4, kBudget);
    QStringList order;
    QWidget* w = control<QCheckBox>(d, 1087);
    // Qt's focus chain is a ring, so the walk ends when it is back at the first box. Widgets that
    // Tab skips, or whose names don't begin with "c", are passed over.
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->objectName().startsWith('c')) {
            order << w->objectName();
        }
        w = w->nextInFocusChain();
    } while (w != control<QCheckBox>(d, 1087));
    const QStringList expected = {"c1087", "c1086", "c1048", "c1054", "c1037",
                                  "c1038", "c1055", "c1030", "c1036", "c1029"};
    // Only the first ten stops are fixed; what follows them is left open. The arrows, c1056, must
    // not appear between c1030 and c1036, so they may not be a Tab stop.
    QCOMPARE(order.mid(0, expected.size()), expected);
}

QUORVELLE_OFFSCREEN_MAIN(PreferencesDialogTest, )
#include "preferences_dialog_test.moc"
