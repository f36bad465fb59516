/*
 * Runs the wizard's layout step: typed values and clicks go to editor_, and the fields, buttons
 * and preview are then refreshed from it. Printer measurements come from setup_, and
 * updatePreviewFit scales them to the preview before the editor gets them. The arranger works on
 * its own thread and reports through Bridge; from toggleArrange to finishArrange the flag
 * editor_.arranging keeps editing locked. printJob first ends such a run, then prints on the
 * window's thread with printing_ set, and its result decides whether the wizard moves on.
 */
#include "plakora/ui/layout_page.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWizard>
#include <cmath>

#include "plakora/dialogs/preferences_dialog.h"
#include "plakora/print/layout_strings.h"
#include "plakora/print/page_preview.h"
#include "plakora/print/print_renderer.h"
#include "plakora/print/strings.h"
#include "plakora/resources/pictures.h"
#include "plakora/resources/toolbar_builder.h"
#include "plakora/ui/layout_icons.h"
#include "plakora/ui/page_preview_widget.h"
#include "plakora/ui/print_progress_dialog.h"
#include "plakora/ui/ui_strings.h"
#include "platform/printers.h"
#include "platform/qt_print_device.h"

namespace plakora {

namespace {

// These three holders start empty, and an empty function means the built-in dialog. Being static,
// a function set once serves any layout page of the process.
CLayoutPage::PrinterChooser& printerChooser() {
    static CLayoutPage::PrinterChooser chooser;
    return chooser;
}
CLayoutPage::PdfFileAsker& pdfFileAsker() {
    static CLayoutPage::PdfFileAsker asker;
    return asker;
}
CLayoutPage::PreferencesRunner& preferencesRunner() {
    static CLayoutPage::PreferencesRunner runner;
    return runner;
}

// The PDF printer is measured before the user names its file; it writes
// nothing until a document starts, and printing asks for the real file.
std::unique_ptr<platform::PrintDevice> openDefaultPrinter(bool* unreadable) {
    const std::string name = platform::Printers::defaultPrinterName();
    platform::PrinterOptions options;
    if (name == platform::Printers::kPdfPrinterName) {
        options.pdfOutputPath = QDir::home().filePath(QStringLiteral("plakora.pdf")).toStdString();
    }
    auto device = platform::Printers::open(name, options);
    // The flag is only raised here, not cleared, so its starting value is the caller's to set.
    if (!device && unreadable) {
        *unreadable = true;
    }
    return device;
}

// The system's print dialog: a queue, or the PDF printer with its file.
std::unique_ptr<platform::PrintDevice> askForPrinter(QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Printer properties"));
    // Selection, page range and current page are switched off because printJob has no such choice
    // to hand to the renderer.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted) {
        return nullptr;
    }
    platform::PrinterOptions options;
    // A PDF choice is known by the output format, not by a queue name, and is opened under the PDF
    // printer's own name with the file picked in the dialog.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        options.pdfOutputPath = printer.outputFileName().toStdString();
        return platform::Printers::open(platform::Printers::kPdfPrinterName, options);
    }
    return platform::Printers::open(printer.printerName().toStdString(), options);
}

QString askForPdfFile(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Print to PDF file"), suggested,
                                        QStringLiteral("PDF files (*.pdf)"));
}

constexpr QRgb kMagenta = 0xffff00ff;

// One button of a picture; the page's own drawing when the picture is missing.
QToolBar* buildBar(QWidget* parent, int pictureId, int command, QRgb mask, int side, bool alpha) {
    const int commands[] = {command};
    QToolBar* bar =
        BuildToolbar(parent, pictureId, QRect(), pictureId, commands, mask, side, side, alpha);
    for (QAction* a : bar->actions()) {
        // Only actions left without a picture get a drawn one, so a loaded picture is kept.
        if (a->icon().isNull()) {
            a->setIcon(layoutIcon(command));
        }
    }
    return bar;
}

// The arranger's button while it runs: its picture with a turning marker.
QIcon turningIcon(const QIcon& base, int frame) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        // The marker is painted on a copy, so the base icon stays clean for the next frame.
        QPixmap pm = base.pixmap(QSize(24, 24), ratio);
        if (pm.isNull()) {
            // One missing size gives up the whole base picture; layoutIcon draws the grid and the
            // marker itself.
            return layoutIcon(1083, frame);
        }
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The same path as in layoutIcon: frame 1 is 45 degrees and lands at about (17.7, 17.7),
        // to the lower right.
        const double a = frame * M_PI / 4;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 80, 40));
        p.drawEllipse(QPointF(12 + 8 * std::cos(a), 12 + 8 * std::sin(a)), 3, 3);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QString unitText(int i) {
    // The combo boxes are filled in this order and their index is cast straight to Unit, so this
    // table and Unit must list the units alike. The index must be 0 to 2.
    static const int ids[] = {kStrUnitCm, kStrUnitInches, kStrUnitPoints};
    return QString::fromUtf8(layoutString(ids[i]));
}

} // namespace

// Passing an empty function to one of these setters brings the built-in dialog back.
void CLayoutPage::setPrinterChooser(PrinterChooser chooser) {
    printerChooser() = std::move(chooser);
}
void CLayoutPage::setPdfFileAsker(PdfFileAsker asker) { pdfFileAsker() = std::move(asker); }
void CLayoutPage::setPreferencesRunner(PreferencesRunner runner) {
    preferencesRunner() = std::move(runner);
}

// The arranger's reports come on its thread; each is handed to the window's
// thread, where the page acts on it.
class CLayoutPage::Bridge : public ArrangeObserver {
public:
    // The page's destructor waits for the worker, so page_ stays valid for the reports. Calls
    // still queued for the page are dropped by Qt when the page is destroyed.
    explicit Bridge(CLayoutPage* page) : page_(page) {}
    template <typename F>
    void post(F f) {
        // Queued calls run later, when the event loop gets to them. The lambdas therefore capture
        // by value, and those that could unlock, show or move something first ask whether the
        // arranger is still running.
        QMetaObject::invokeMethod(page_, std::move(f), Qt::QueuedConnection);
    }
    void editingEnabled(bool enabled) override {
        post([p = page_, enabled] {
            if (p->arranging()) {
                p->setEditingEnabled(enabled);
            }
        });
    }
    void progressShown(bool shown) override {
        // A late request to show the bar is ignored once the run is over, while a request to hide
        // it works at any time.
        post([p = page_, shown] { p->progress_->setVisible(shown && p->arranging()); });
    }
    void progressChanged(int percent) override {
        post([p = page_, percent] { p->progress_->setValue(percent); });
    }
    void statusShown(int id) override {
        post([p = page_, id] {
            p->status_->setText(QString::fromUtf8(arrangeString(id)));
            p->status_->setVisible(p->arranging());
        });
    }
    void statusHidden() override {
        post([p = page_] { p->status_->hide(); });
    }
    void pageLabelChanged(const std::string& text) override {
        post([p = page_, t = QString::fromStdString(text)] { p->pageLabel_->setText(t); });
    }
    void currentPageChanged(int page) override {
        post([p = page_, page] {
            if (p->arranging()) {
                p->editor_.setCurrentPage(page);
            }
        });
    }
    void currentImageArranged(int page, int image) override {
        // A later report replaces an earlier one; finishArrange uses the pair that is held when it
        // runs.
        post([p = page_, page, image] { p->arrangedImage_ = std::make_pair(page, image); });
    }
    void arrangeDone() override {
        // The time is taken on the arranger's thread, so the wait in the event queue does not
        // count towards lastArrangeMs_.
        const auto end = std::chrono::steady_clock::now();
        post([p = page_, end] {
            p->lastArrangeMs_ =
                std::chrono::duration<double, std::milli>(end - p->arrangeStart_).count();
            p->finishArrange();
        });
    }

private:
    CLayoutPage* page_;
};

// An empty factory is replaced by openDefaultPrinter. The widgets are built here, but SetupPrinter
// is not called until the first initializePage.
CLayoutPage::CLayoutPage(PrintJob& job, DefaultPrinterFactory defaultPrinter, QWidget* parent)
    : QWizardPage(parent), job_(job),
      setup_(defaultPrinter ? std::move(defaultPrinter)
                            : DefaultPrinterFactory(openDefaultPrinter)),
      editor_(job), worker_(job, arranger_), bridge_(std::make_unique<Bridge>(this)) {
    setObjectName(QStringLiteral("d158"));
    // The wizard's Next button is the Print button on this page; pressing it leads to
    // validatePage.
    setButtonText(QWizard::NextButton, QString::fromUtf8(layoutString(kStrPrintButton)));
    buildWindow();
}

CLayoutPage::~CLayoutPage() {
    // The worker uses the job and reports through bridge_, so its thread must have ended before
    // the members go. Asking it to stop first keeps the wait short.
    worker_.requestStop();
    worker_.wait();
}

const PreviewPicture& CLayoutPage::previewPicture() const { return preview_->picture(); }

QAction* CLayoutPage::makeAction(int id, const QString& tip) {
    auto* a = new QAction(tip, this);
    // The name is "a" and the command id, such as a1068. makeToolBar reads the id back from it to
    // pick a drawn picture, so the form must stay.
    a->setObjectName(QStringLiteral("a%1").arg(id));
    a->setToolTip(tip);
    return a;
}

void CLayoutPage::buildWindow() {
    // The preview, in its group box, takes what room there is.
    previewGroup_ = new QGroupBox(this);
    previewGroup_->setObjectName(QStringLiteral("c1080"));
    preview_ = new PagePreviewWidget(editor_, previewGroup_);
    auto* previewLayout = new QVBoxLayout(previewGroup_);
    previewLayout->addWidget(preview_);

    // The index is the LayoutField value: 0 top, 1 left, 2 height, 3 width, 4 scale. The first
    // four share their index with the unit boxes; the scale has no unit.
    static const char* const editIds[] = {"c1003", "c1006", "c1012", "c1015", "c1072"};
    static const char* const comboIds[] = {"c1070", "c1071", "c1074", "c1075"};
    // The validators only limit the characters. An empty text or "1..2" still passes, so editField
    // can be given text that is not a number.
    const auto lengths =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
    const auto percents =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*%?")), this);
    for (int i = 0; i < 5; ++i) {
        edits_[i] = new QLineEdit(this);
        edits_[i]->setObjectName(QString::fromLatin1(editIds[i]));
        edits_[i]->setValidator(i == 4 ? percents : lengths);
        edits_[i]->setMaxLength(10);
        const auto field = static_cast<LayoutField>(i);
        // textEdited comes from typing alone, not from setText, so refreshing the fields does not
        // feed their text back into the editor.
        connect(edits_[i], &QLineEdit::textEdited, this,
                [this, field](const QString& text) { fieldEdited(field, text); });
    }
    // Leaving the scale field puts its "%" back.
    connect(edits_[4], &QLineEdit::editingFinished, this, [this] {
        if (!edits_[4]->text().endsWith(QLatin1Char('%'))) {
            const bool was = updating_;
            updating_ = true;
            edits_[4]->setText(edits_[4]->text() + QLatin1Char('%'));
            updating_ = was;
        }
    });
    for (int i = 0; i < 4; ++i) {
        units_[i] = new QComboBox(this);
        units_[i]->setObjectName(QString::fromLatin1(comboIds[i]));
        for (int u = 0; u < 3; ++u) {
            units_[i]->addItem(unitText(u));
        }
        // Set before the connection below: its handler calls refreshFields, which needs check
        // boxes and fields that do not exist yet at this point.
        units_[i]->setCurrentIndex(static_cast<int>(Unit::Inches));
        connect(units_[i], &QComboBox::currentIndexChanged, this, [this, i](int index) {
            if (index >= 0) {
                // Changing the unit leaves the image alone; the fields are just written again in
                // the new unit.
                editor_.units[i] = static_cast<Unit>(index);
                refreshFields();
            }
        });
    }
    center_ = new QCheckBox(QStringLiteral("&Center image"), this);
    center_->setObjectName(QStringLiteral("c1079"));
    fit_ = new QCheckBox(QStringLiteral("Scale to &fit media"), this);
    fit_->setObjectName(QStringLiteral("c1073"));
    proportional_ =
        new QCheckBox(QStringLiteral("&Modify other images scale proportionally"), this);
    proportional_->setObjectName(QStringLiteral("c1084"));
    // These two use clicked, which setChecked does not emit. With toggled, refreshFields would
    // send the state it shows back into the editor as if the user had changed it.
    connect(center_, &QCheckBox::clicked, this, [this](bool on) {
        editor_.setCentered(on);
        changed();
    });
    connect(fit_, &QCheckBox::clicked, this, [this](bool on) {
        editor_.setFit(on);
        changed();
    });
    // toggled is fine here because refreshFields does not set this box.
    connect(proportional_, &QCheckBox::toggled, this,
            [this](bool on) { editor_.proportional = on; });

    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        // The buddy makes the label's underlined letter move the focus to its field.
        l->setBuddy(buddy);
        return l;
    };
    auto* corner = new QGroupBox(QStringLiteral("Corner position"), this);
    auto* cornerGrid = new QGridLayout(corner);
    cornerGrid->addWidget(label(QStringLiteral("&Top:"), edits_[0]), 0, 0);
    cornerGrid->addWidget(edits_[0], 0, 1);
    cornerGrid->addWidget(units_[0], 0, 2);
    cornerGrid->addWidget(label(QStringLiteral("&Left:"), edits_[1]), 1, 0);
    cornerGrid->addWidget(edits_[1], 1, 1);
    cornerGrid->addWidget(units_[1], 1, 2);
    cornerGrid->addWidget(center_, 2, 0, 1, 3);

    auto* size = new QGroupBox(QStringLiteral("Scaled print size"), this);
    auto* sizeGrid = new QGridLayout(size);
    sizeGrid->addWidget(label(QStringLiteral("&Scale:"), edits_[4]), 0, 0);
    sizeGrid->addWidget(edits_[4], 0, 1);
    sizeGrid->addWidget(fit_, 1, 0, 1, 3);
    sizeGrid->addWidget(label(QStringLiteral("&Height:"), edits_[2]), 2, 0);
    sizeGrid->addWidget(edits_[2], 2, 1);
    sizeGrid->addWidget(units_[2], 2, 2);
    sizeGrid->addWidget(label(QStringLiteral("&Width:"), edits_[3]), 3, 0);
    sizeGrid->addWidget(edits_[3], 3, 1);
    sizeGrid->addWidget(units_[3], 3, 2);
    sizeGrid->addWidget(proportional_, 4, 0, 1, 3);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("c1088"));
    progress_->setRange(0, 100);
    progress_->hide();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("c1085"));
    status_->hide();
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(status_);

    QToolBar* tools = makeToolBar();

    // The number's edit and its arrows.
    perPage_ = new QSpinBox(this);
    perPage_->setObjectName(QStringLiteral("c1044"));
    if (auto* edit = perPage_->findChild<QLineEdit*>()) {
        edit->setObjectName(QStringLiteral("c1030"));
    }
    // A placeholder range; showCurrentPage widens it to the number of images in the job.
    perPage_->setRange(1, 1);
    auto* perPageLabel = new QLabel(QStringLiteral("images on page"), this);
    perPageLabel->setObjectName(QStringLiteral("c1051"));
    set_ = makeAction(1023, QStringLiteral("Set"));
    connect(set_, &QAction::triggered, this, &CLayoutPage::repaginateClicked);
    QToolBar* setButton = buildBar(this, kPicSetButton, 1023, 0, 24, true);
    auto* perPageRow = new QHBoxLayout;
    perPageRow->addWidget(perPage_);
    perPageRow->addWidget(perPageLabel);
    perPageRow->addWidget(setButton);
    perPageRow->addStretch();

    previous_ = makeAction(32804, QStringLiteral("Previous page"));
    next_ = makeAction(32805, QStringLiteral("Next page"));
    connect(previous_, &QAction::triggered, this, [this] {
        if (editor_.previousPage()) {
            showCurrentPage();
        }
    });
    connect(next_, &QAction::triggered, this, [this] {
        if (editor_.nextPage()) {
            showCurrentPage();
        }
    });
    QToolBar* prevButton = buildBar(this, kBmpPreviousPage, 32804, kMagenta, 16, false);
    QToolBar* nextButton = buildBar(this, kBmpNextPage, 32805, kMagenta, 16, false);
    // No page is shown yet; refreshControls writes the real numbers.
    pageLabel_ = new QLabel(QString::fromStdString(pageLabel(0, 0)), this);
    pageLabel_->setObjectName(QStringLiteral("c1046"));
    pageLabel_->setAlignment(Qt::AlignCenter);
    auto* pageRow = new QHBoxLayout;
    pageRow->addStretch();
    pageRow->addWidget(prevButton);
    pageRow->addWidget(pageLabel_);
    pageRow->addWidget(nextButton);
    pageRow->addStretch();

    auto* side = new QVBoxLayout;
    side->addWidget(corner);
    side->addWidget(size);
    side->addLayout(progressRow);
    side->addWidget(tools, 0, Qt::AlignHCenter);
    side->addStretch();
    side->addLayout(perPageRow);
    side->addLayout(pageRow);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(previewGroup_, 1);
    layout->addLayout(side);

    // Each call links one pair, so the calls must stay in this order to form a chain. It follows
    // the screen from top to bottom, which is not the order in which the widgets were made.
    setTabOrder(preview_, edits_[0]);
    setTabOrder(edits_[0], units_[0]);
    setTabOrder(units_[0], edits_[1]);
    setTabOrder(edits_[1], units_[1]);
    setTabOrder(units_[1], center_);
    setTabOrder(center_, edits_[4]);
    setTabOrder(edits_[4], fit_);
    setTabOrder(fit_, edits_[2]);
    setTabOrder(edits_[2], units_[2]);
    setTabOrder(units_[2], edits_[3]);
    setTabOrder(edits_[3], units_[3]);
    setTabOrder(units_[3], proportional_);
    setTabOrder(proportional_, perPage_);

    // The change was made in the preview itself, so only the fields and buttons have to follow;
    // unlike changed(), this does not invalidate the preview.
    connect(preview_, &PagePreviewWidget::changed, this, [this] {
        refreshFields();
        refreshControls();
    });
    connect(preview_, &PagePreviewWidget::imagesDeleted, this, [this] {
        emit imagesDeleted();
        // The editor showed a neighbouring page when this one emptied; the
        // images left keep their selection and switches.
        editor_.shownPage = editor_.currentPage();
        perPage_->setRange(1, std::max(1, job_.totalImages()));
        // With no image left to work on, the editing controls go off.
        setEditingEnabled(editor_.currentImage() != nullptr);
        changed();
        // Makes the wizard ask isComplete again, so Print goes off once the job has no images.
        emit completeChanged();
    });
    connect(preview_, &PagePreviewWidget::pageEmptied, this, [this] {
        setEditingEnabled(false);
        emit completeChanged();
    });
    connect(preview_, &PagePreviewWidget::sizeChanged, this, &CLayoutPage::updatePreviewFit);

    animation_ = new QTimer(this);
    animation_->setInterval(120);
    connect(animation_, &QTimer::timeout, this, [this] {
        // Runs from 1 to 8 and then back to 1, since 8 % 8 + 1 is 1. Frame 0 is skipped because
        // layoutIcon draws no marker for it.
        animFrame_ = animFrame_ % 8 + 1;
        arrange_->setIcon(turningIcon(arrangeIcon_, animFrame_));
    });
}

QToolBar* CLayoutPage::makeToolBar() {
    auto tip = [](const char* text) { return QString::fromUtf8(text); };
    rotateCcw_ = makeAction(32789, tip("Rotate image 90 degrees CCW"));
    rotateCw_ = makeAction(32790, tip("Rotate image 90 degrees CW"));
    portrait_ = makeAction(32794, tip("Set portrait mode"));
    landscape_ = makeAction(32792, tip("Set landscape mode"));
    sync_ = makeAction(1089, tip("Synchronize current image scale with others"));
    arrange_ = makeAction(1083, tip("Auto arrange images"));
    printer_ = makeAction(1068, tip("Printer properties"));
    preferences_ = makeAction(1034, tip("Preferences"));
    portrait_->setCheckable(true);
    landscape_->setCheckable(true);
    portrait_->setChecked(true);
    // The group is exclusive, so checking one orientation unchecks the other.
    auto* orientation = new QActionGroup(this);
    orientation->addAction(portrait_);
    orientation->addAction(landscape_);
    static const int commands[] = {32789, 32790, 0, 32794, 32792, 1089, 0, 1083, 0, 1068, 1034};
    QToolBar* bar = BuildToolbar(this, kPicLayoutToolbar, QRect(), kPicLayoutToolbar, commands, 0,
                                 24, 24, true);
    for (QAction* a :
         {rotateCcw_, rotateCw_, portrait_, landscape_, sync_, arrange_, printer_, preferences_}) {
        if (a->icon().isNull()) {
            a->setIcon(layoutIcon(a->objectName().mid(1).toInt()));
        }
    }
    // Taken after the loop above, so it also holds a drawn picture. The turning frames are painted
    // from it, and finishArrange puts it back.
    arrangeIcon_ = arrange_->icon();

    auto rotate = [this](bool cw) {
        editor_.rotate(cw);
        changed();
    };
    connect(rotateCcw_, &QAction::triggered, this, [rotate] { rotate(false); });
    connect(rotateCw_, &QAction::triggered, this, [rotate] { rotate(true); });
    // triggered is not emitted by setChecked, so setOrientation can correct the check marks
    // without calling itself again.
    connect(portrait_, &QAction::triggered, this, [this] { setOrientation(false); });
    connect(landscape_, &QAction::triggered, this, [this] { setOrientation(true); });
    connect(sync_, &QAction::triggered, this, [this] {
        if (ImageEntry* e = editor_.currentImage()) {
            // The current image's scale is given to the whole page; other pages keep theirs.
            editor_.page()->setScaleAll(e->scale);
            changed();
        }
    });
    connect(arrange_, &QAction::triggered, this, &CLayoutPage::toggleArrange);
    connect(printer_, &QAction::triggered, this, &CLayoutPage::choosePrinter);
    connect(preferences_, &QAction::triggered, this, &CLayoutPage::openPreferences);
    return bar;
}

void CLayoutPage::onInitDialog() {
    // Set before the printer is tried, so this runs once for a page object whatever SetupPrinter
    // returns.
    initialised_ = true;
    settings_.load();
    progress_->hide();
    setup_.setPreviewFrame({0, 0, preview_->width(), preview_->height()});
    if (!setup_.SetupPrinter(job_, true)) {
        setEditingEnabled(false);
        return;
    }
    // The buttons take the orientation the printer was set up with, replacing the portrait default
    // from makeToolBar.
    landscape_->setChecked(setup_.landscape());
    portrait_->setChecked(!setup_.landscape());
    updatePreviewFit();
}

// Fits the printer's page into the preview and hands the editor metrics with that scale. Run it
// after anything that changes the printer, the orientation or the preview's size; without a ready
// printer it does nothing.
void CLayoutPage::updatePreviewFit() {
    if (!setup_.printerReady() || !setup_.device()) {
        return;
    }
    PrinterMetrics m = setup_.metrics();
    const QRect area = preview_->rect();
    // A page without size or a preview under 4 pixels gives no usable scale, so the previous fit
    // stays in place.
    if (m.pageWidth <= 0 || m.pageHeight <= 0 || area.width() < 4 || area.height() < 4) {
        return;
    }
    const PreviewFit fit =
        FitPreview({0, 0, area.width(), area.height()}, m.pageWidth, m.pageHeight);
    m.previewScaleX = fit.scaleX;
    m.previewScaleY = fit.scaleY;
    // The arranger was started with the editor's metrics, so they are held until it ends. The page
    // outline still follows the new size, and finishArrange calls this again to bring the metrics
    // up to date.
    if (!editor_.arranging) {
        editor_.setMetrics(m);
    }
    // QRect wants width and height, not the far corner: left 10 and right 210 give a width of 200.
    preview_->setPageRect(QRect(fit.preview.left, fit.preview.top,
                                fit.preview.right - fit.preview.left,
                                fit.preview.bottom - fit.preview.top));
}

void CLayoutPage::initializePage() {
    if (!initialised_) {
        onInitDialog();
    }
    // New images are cascaded in preview pixels of the preview as it is now.
    updatePreviewFit();
    // There is no wizard when the page is used on its own.
    if (wizard()) {
        wizard()->setWindowTitle(uiString(kStrWizardTitle));
    }
    if (!setup_.printerReady()) {
        setEditingEnabled(false);
        return;
    }
    setEditingEnabled(true);
    // front() needs a job with at least one page.
    const PrintPage& first = job_.pages().front();
    // The preference only splits a first page that is too full: with 4 per page, ten images are
    // spread out, while three stay together. A print loaded from a project keeps its own pages.
    if (settings_.useDefaultImagesPerPage == 1 && !loadedFromProject_ &&
        settings_.imagesPerPage > 0 && settings_.imagesPerPage < static_cast<int>(first.size())) {
        job_.repaginate(settings_.imagesPerPage);
    }
    // Back to the first page after any repagination, as an earlier page number may no longer fit.
    editor_.setCurrentPage(0);
    showCurrentPage();
    if (settings_.useAutoArranger == 1 && editor_.currentImage()) {
        toggleArrange();
    }
}

void CLayoutPage::showCurrentPage() {
    // While the arranger runs, the editor is not told to set the page up again.
    if (!editor_.arranging) {
        editor_.showPage();
    }
    editor_.shownPage = editor_.currentPage();
    // The range comes before the value because the spin box clamps: with the range still at 1 to
    // 1, a page of six images would show 1. Setting the value does not repaginate; that takes the
    // Set button.
    perPage_->setRange(1, std::max(1, job_.totalImages()));
    if (PrintPage* p = editor_.page()) {
        perPage_->setValue(std::max<int>(1, static_cast<int>(p->size())));
    }
    setEditingEnabled(editor_.currentImage() != nullptr && !editor_.arranging);
    refreshFields();
    refreshControls();
    preview_->invalidate();
    preview_->setFocus();
    emit completeChanged();
}

// Call this after changing the editor's state from a button or check box; the fields, buttons and
// preview do not follow the editor by themselves.
void CLayoutPage::changed() {
    refreshFields();
    refreshControls();
    preview_->invalidate();
}

void CLayoutPage::refreshFields() {
    // The old value is put back at the end instead of false, so a call made inside another update
    // does not lift the outer guard.
    const bool was = updating_;
    updating_ = true;
    for (int i = 0; i < 5; ++i) {
        // A field the user is typing in is left alone, so a half-typed "2." is not replaced under
        // the cursor. setText clears the modified mark, so untouched fields keep following the
        // editor.
        if (!edits_[i]->hasFocus() || !edits_[i]->isModified()) {
            edits_[i]->setText(
                QString::fromStdString(editor_.fieldText(static_cast<LayoutField>(i))));
        }
    }
    const ImageEntry* e = editor_.currentImage();
    center_->setChecked(e && e->centered);
    fit_->setChecked(e && e->fitToMedia);
    const bool editing = e && !editor_.arranging && !printing_;
    // Centring decides the position, so top and left cannot be typed while it is on.
    for (int i : {0, 1}) {
        edits_[i]->setEnabled(editing && !e->centered);
        units_[i]->setEnabled(editing && !e->centered);
    }
    // Fitting decides the size, so height, width and scale are locked in the same way.
    for (int i : {2, 3}) {
        edits_[i]->setEnabled(editing && !e->fitToMedia);
        units_[i]->setEnabled(editing && !e->fitToMedia);
    }
    edits_[4]->setEnabled(editing && !e->fitToMedia);
    updating_ = was;
}

void CLayoutPage::refreshControls() {
    const bool idle = !editor_.arranging && !printing_;
    PrintPage* p = editor_.page();
    previous_->setEnabled(idle && editor_.hasPrevious());
    next_->setEnabled(idle && editor_.hasNext());
    // Matching scales needs a second image on the page.
    sync_->setEnabled(idle && p && p->size() > 1);
    proportional_->setEnabled(idle && p && p->size() > 1);
    // Pages count from 0 inside and from 1 on screen: page 0 of three is labelled from 1 and 3.
    pageLabel_->setText(
        QString::fromStdString(pageLabel(editor_.currentPage() + 1, job_.pageCount())));
}

void CLayoutPage::setEditingEnabled(bool enabled) {
    // Printing wins over the caller's wish, so printing_ must be cleared before editing can come
    // back.
    const bool on = enabled && !printing_;
    for (QWidget* w : std::initializer_list<QWidget*>{center_, fit_, proportional_, perPage_}) {
        w->setEnabled(on);
    }
    for (QAction* a :
         {rotateCcw_, rotateCw_, portrait_, landscape_, sync_, printer_, preferences_, set_}) {
        a->setEnabled(on);
    }
    // Stays enabled while the arranger runs, because pressing it again is how the user stops the
    // run.
    arrange_->setEnabled(!printing_ && setup_.printerReady());
    // Switching off covers the fields and units at once. Switching on is left to refreshFields,
    // which knows what centring and fitting lock.
    if (!on) {
        for (QLineEdit* e : edits_) {
            e->setEnabled(false);
        }
        for (QComboBox* c : units_) {
            c->setEnabled(false);
        }
    } else {
        refreshFields();
    }
    // Last on purpose: on a page with one image it switches the synchronise button and the
    // proportional box off again after the loops above enabled them.
    refreshControls();
}

void CLayoutPage::fieldEdited(LayoutField field, const QString& text) {
    if (updating_ || editor_.arranging) {
        return;
    }
    std::string rewrite;
    // On false nothing is refreshed: the typed text stays, and the other fields keep their values.
    if (!editor_.editField(field, text.toStdString(), &rewrite)) {
        return;
    }
    const bool was = updating_;
    updating_ = true;
    // A non-empty rewrite replaces what was typed; otherwise the text and the cursor are left as
    // they are.
    if (!rewrite.empty()) {
        edits_[static_cast<int>(field)]->setText(QString::fromStdString(rewrite));
    }
    // The other fields follow the one typed in.
    for (int i = 0; i < 5; ++i) {
        if (i != static_cast<int>(field)) {
            edits_[i]->setText(
                QString::fromStdString(editor_.fieldText(static_cast<LayoutField>(i))));
        }
    }
    updating_ = was;
    preview_->invalidate();
}

void CLayoutPage::toggleArrange() {
    if (editor_.arranging) {
        // This only asks for the stop and does not block the window. Editing stays locked until
        // finishArrange has run.
        worker_.requestStop();
        return;
    }
    if (!setup_.printerReady() || !editor_.currentImage()) {
        return;
    }
    ArrangeOptions options;
    options.optimizeSize = settings_.optimizeSize == 1;
    options.allowRotation = settings_.allowRotation == 1;
    options.currentPageOnly = settings_.currentPageOnly == 1;
    // A negative border counts as none.
    options.borderInches = std::max(0.0, settings_.border);
    ArrangeWorker::Position at{editor_.currentPage(), editor_.shownPage, editor_.currentIndex()};
    // Set before the controls are refreshed and the worker starts, because both refreshControls
    // and the reports in Bridge depend on it.
    editor_.arranging = true;
    preview_->setFrozen(true);
    setEditingEnabled(false);
    // Drops a pair that a late report of an earlier run may have left.
    arrangedImage_.reset();
    arrangeStart_ = std::chrono::steady_clock::now();
    // If the worker does not start, no report will end the run, so the lock is undone here.
    if (!worker_.start(options, editor_.metrics(), at, *bridge_)) {
        editor_.arranging = false;
        preview_->setFrozen(false);
        setEditingEnabled(true);
        return;
    }
    animFrame_ = 0;
    animation_->start();
}

void CLayoutPage::finishArrange() {
    // A run can end here twice, from stopArrangerAndWait and from the queued arrangeDone. The
    // second call finds the flag cleared and does nothing.
    if (!editor_.arranging) {
        return;
    }
    // arrangeDone is sent by the worker's own thread, which may still be finishing. The images are
    // touched only after it has ended.
    worker_.wait();
    animation_->stop();
    arrange_->setIcon(arrangeIcon_);
    editor_.arranging = false;
    progress_->hide();
    status_->hide();
    // The arranger placed the current image itself: centring and fitting
    // would move it again, so both are switched off where it now stands.
    if (arrangedImage_ && arrangedImage_->first == editor_.currentPage()) {
        if (PrintPage* p = editor_.page()) {
            const int i = arrangedImage_->second;
            // The index was reported earlier, so it is checked against the page as it is now.
            if (i >= 0 && i < static_cast<int>(p->size())) {
                ImageEntry& e = p->entries()[static_cast<size_t>(i)];
                e.centered = 0;
                e.fitToMedia = 0;
            }
        }
    }
    arrangedImage_.reset();
    // The job may have fewer pages than before. With three pages left the last index is 2, so a
    // current page of 3 goes back to 0.
    if (editor_.currentPage() >= job_.pageCount()) {
        editor_.setCurrentPage(0);
    }
    // The z-order belongs to the page on screen; another page starts afresh.
    if (PrintPage* p = editor_.page(); p && editor_.zOrder().size() != p->size()) {
        editor_.showPage();
    }
    // The preview may have changed size while the worker had the images.
    updatePreviewFit();
    editor_.resetTracker();
    // Unfrozen only after the current page, the z-order and the metrics agree again.
    preview_->setFrozen(false);
    setEditingEnabled(editor_.currentImage() != nullptr);
    changed();
    emit arrangeFinished();
}

void CLayoutPage::stopArrangerAndWait() {
    if (!editor_.arranging) {
        return;
    }
    // Blocks the window's thread until the worker is gone. The queued arrangeDone cannot run
    // during the wait, so finishArrange is called directly.
    worker_.requestStop();
    worker_.wait();
    finishArrange();
}

void CLayoutPage::setOrientation(bool landscape) {
    if (editor_.arranging || printing_) {
        // The click has already moved the check mark, so it is put back to the orientation in use.
        portrait_->setChecked(!setup_.landscape());
        landscape_->setChecked(setup_.landscape());
        return;
    }
    if (setup_.SetOrientation(job_, landscape, editor_.arranging)) {
        // The new metrics come first: the next calls take no arguments and place the images by
        // what the editor holds.
        updatePreviewFit();
        editor_.pullStraysIn();
        editor_.applyGeometry();
        editor_.resetTracker();
        changed();
    }
    // Read from setup_ rather than from the request, so a refused change shows the old orientation
    // again.
    portrait_->setChecked(!setup_.landscape());
    landscape_->setChecked(setup_.landscape());
}

void CLayoutPage::choosePrinter() {
    if (editor_.arranging || printing_) {
        return;
    }
    PrinterChooser& chooser = printerChooser();
    std::unique_ptr<platform::PrintDevice> device = chooser ? chooser(this) : askForPrinter(this);
    if (!device) {
        return; // cancelled: the printer stays as it was
    }
    if (auto* qt = dynamic_cast<platform::QtPrintDevice*>(device.get()); qt && qt->isPdf()) {
        // Kept as the suggestion for the file question in printJob.
        pdfSuggestion_ = QString::fromStdString(qt->outputPath());
    }
    // The chosen printer starts in the orientation the page shows.
    platform::DeviceSettings wanted = device->settings();
    wanted.orientation =
        setup_.landscape() ? platform::Orientation::Landscape : platform::Orientation::Portrait;
    device->applySettings(wanted);
    // The device is moved away here, so everything that needs it must come earlier. SetupPrinter
    // runs only if the device was accepted.
    if (setup_.ChoosePrinter(std::move(device)) && setup_.SetupPrinter(job_, false)) {
        updatePreviewFit();
        editor_.pullStraysIn();
        editor_.applyGeometry();
        editor_.resetTracker();
        setEditingEnabled(editor_.currentImage() != nullptr);
    } else {
        setEditingEnabled(false);
    }
    portrait_->setChecked(!setup_.landscape());
    landscape_->setChecked(setup_.landscape());
    changed();
    // isComplete depends on the printer being ready, so the wizard has to ask again.
    emit completeChanged();
}

void CLayoutPage::openPreferences() {
    if (editor_.arranging || printing_) {
        return;
    }
    PreferencesRunner& run = preferencesRunner();
    bool accepted = false;
    if (run) {
        accepted = run(this, settings_, setup_.metrics(), job_);
    } else {
        CPreferencesDlg dialog(settings_, setup_.metrics(), job_.totalImages(),
                               setup_.MemoryBudget(job_), this);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    // Nothing is redrawn or rearranged: the next arranging or printing reads the new settings when
    // it starts.
    if (accepted) {
        settings_.save();
    }
}

void CLayoutPage::repaginateClicked() {
    if (editor_.arranging) {
        return;
    }
    // The page is shown afresh, and arranged if the preference says so, only when the editor
    // reports a change.
    if (editor_.repaginate(perPage_->value())) {
        showCurrentPage();
        if (settings_.useAutoArranger == 1 && editor_.currentImage()) {
            toggleArrange();
        }
    }
}

bool CLayoutPage::isComplete() const {
    // The wizard enables Print by this, so code that changes the printer or the number of images
    // must emit completeChanged.
    return setup_.printerReady() && setup_.device() && job_.totalImages() > 0;
}

bool CLayoutPage::validatePage() {
    // Ctrl held while pressing Print keeps the page as it is.
    if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
        return false;
    }
    // A print that was not carried out returns false, which keeps the wizard on this page with the
    // layout intact.
    return printJob();
}

bool CLayoutPage::printJob() {
    // printing_ also stops a second call that could arrive through the event loop while a print is
    // running.
    if (printing_ || !setup_.device() || job_.totalImages() == 0) {
        return false;
    }
    // The renderer reads the same job the arranger changes, so the arranger must be finished
    // first.
    stopArrangerAndWait();

    // The PDF printer writes to the file the user names now.
    platform::PrintDevice* device = setup_.device();
    // Owns the device for the named file until this function returns; setup_ keeps its own device
    // unchanged. It is declared outside the block because device may point to it during printing.
    std::unique_ptr<platform::PrintDevice> pdf;
    if (auto* qt = dynamic_cast<platform::QtPrintDevice*>(device); qt && qt->isPdf()) {
        PdfFileAsker& asker = pdfFileAsker();
        const QString suggested = pdfSuggestion_.isEmpty()
                                      ? QDir::home().filePath(QStringLiteral("plakora.pdf"))
                                      : pdfSuggestion_;
        const QString path = asker ? asker(this, suggested) : askForPdfFile(this, suggested);
        // An empty path means cancelled. Nothing has been locked yet, so there is nothing to undo.
        if (path.isEmpty()) {
            return false;
        }
        pdfSuggestion_ = path;
        platform::PrinterOptions options;
        options.pdfOutputPath = path.toStdString();
        // The same resolution and settings as the measured device, so the metrics from setup_ also
        // hold for the new one.
        options.dpi = qt->dpiX();
        pdf = platform::Printers::open(platform::Printers::kPdfPrinterName, options);
        if (!pdf || !pdf->applySettings(device->settings())) {
            return false;
        }
        device = pdf.get();
    }

    // Printing runs on this thread; the renderer hands the event loop a turn
    // between images and from the resampler's progress, so the progress
    // window's Cancel works and every window repaints. The wizard takes no
    // input meanwhile.
    class Observer : public PrintObserver {
    public:
        explicit Observer(CPrintProgressDlg& d) : dialog_(d) {}
        void labelChanged(int id, const std::string& text) override {
            dialog_.setLabel(id, QString::fromStdString(text));
        }
        void labelHidden(int id) override { dialog_.hideLabel(id); }
        void progressChanged(int percent) override { dialog_.setProgress(percent); }
        bool cancelled() override { return dialog_.cancelled(); }
        void dispatchMessages() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    private:
        CPrintProgressDlg& dialog_;
    };

    // Set before setEditingEnabled, which reads it, as does refreshControls.
    printing_ = true;
    preview_->setFrozen(true);
    setEditingEnabled(false);
    QWidget* window = wizard() ? static_cast<QWidget*>(wizard()) : this;
    window->setEnabled(false);
    auto dialog = std::make_unique<CPrintProgressDlg>();
    Observer observer(*dialog);
    PrintRenderer renderer(*device, setup_.metrics(), &observer);
    PrintOptions options;
    // Values outside the range are pulled in: 0 becomes 1 and 150 becomes 100.
    options.quality = std::clamp(settings_.quality, 1, 100);
    options.resizeMethod = settings_.resizeType;
    options.memoryBudget = setup_.MemoryBudget(job_);
    const PrintResult result = renderer.printJob(job_, options);
    // The observer still refers to the dialog, so neither it nor the renderer may be used after
    // this.
    dialog.reset();
    window->setEnabled(true);
    // Cleared before setEditingEnabled, which would otherwise keep the controls off.
    printing_ = false;
    preview_->setFrozen(false);
    setEditingEnabled(editor_.currentImage() != nullptr);
    changed();
    return result.printed;
}

// QWizard calls this when the user presses Back.
void CLayoutPage::cleanupPage() { leaveBackward(); }

void CLayoutPage::leaveBackward() {
    // The worker must be gone before the editor is told to go back, since both work on the same
    // job.
    stopArrangerAndWait();
    // Hidden here as well, because stopArrangerAndWait returns early when nothing is running.
    progress_->hide();
    status_->hide();
    editor_.back();
}

void CLayoutPage::reset() {
    // As in leaveBackward, a running arranger is ended before the editor's state is dropped.
    stopArrangerAndWait();
    editor_.reset();
    preview_->invalidate();
    refreshFields();
    refreshControls();
}

} // namespace plakora
