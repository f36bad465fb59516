/*
 * Sets up the wizard's pages around one shared print job and coordinates what must happen between
 * them. Changes made while another step shows are only noted in flags; the currentIdChanged
 * handler applies them when the selection page comes back. Leaving is guarded in reject() and
 * closeEvent(), which both refuse while the layout page prints. The step pictures come from the
 * resources, with drawn ones as a fallback.
 */
#include "plakora/ui/printer_wizard.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QShortcut>

#include "plakora/print/print_project.h"
#include "plakora/resources/pictures.h"
#include "plakora/ui/files_page.h"
#include "plakora/ui/finish_page.h"
#include "plakora/ui/layout_page.h"
#include "plakora/ui/page_preview_widget.h"
#include "plakora/ui/ui_strings.h"
#include "platform/message_box.h"

namespace plakora {

namespace {

// A picture drawn for each step: a sheet with photographs on it.
QPixmap drawPicture(QSize size, int photos, QColor tint) {
    // Twice the pixels at a device pixel ratio of 2 keeps the picture sharp on dense screens,
    // while the painter still works in the coordinates of size.
    QPixmap pm(size * 2);
    pm.setDevicePixelRatio(2);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, tint.lighter(160));
    g.setColorAt(1, tint);
    p.fillRect(QRect(QPoint(), size), g);
    const int w = size.width();
    const QRectF sheet(w * 0.2, size.height() * 0.12, w * 0.6, w * 0.6 * 1.41);
    p.setPen(QPen(QColor(60, 60, 70), 1));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    const QColor colours[] = {QColor(220, 120, 60), QColor(70, 140, 200), QColor(90, 170, 90),
                              QColor(200, 180, 60)};
    // Photographs fill a grid of two columns, row by row: i = 3 gives column 1, row 1, which
    // starts at 0.54 of the sheet's width and 0.52 of its height. A fifth would start at 0.98 of
    // the height and run off the sheet, so photos should be at most 4.
    for (int i = 0; i < photos; ++i) {
        const QRectF r(sheet.left() + sheet.width() * (0.08 + 0.46 * (i % 2)),
                       sheet.top() + sheet.height() * (0.06 + 0.46 * (i / 2)), sheet.width() * 0.38,
                       sheet.height() * 0.4);
        p.setBrush(colours[i % 4]);
        p.drawRect(r);
    }
    // Painting has to end before the pixmap is handed out, as p would otherwise still be active on
    // it at the return.
    p.end();
    return pm;
}

} // namespace

// Step 0 selects the first picture and any other value the second. A failed load is reported in a
// message, then replaced by a drawing, so the caller gets a picture either way.
QPixmap CPrinterWizard::stepPicture(int step) {
    QPixmap pm;
    if (PictureToBitmap(step == 0 ? kPicStep1 : kPicStep2, pm)) {
        return pm;
    }
    platform::showMessage(step == 0 ? kStrStep1Failed : kStrStep2Failed,
                          uiString(step == 0 ? kStrStep1Failed : kStrStep2Failed).toStdString());
    return drawPicture(QSize(64, 64), step == 0 ? 1 : 4,
                       step == 0 ? QColor(90, 120, 170) : QColor(110, 150, 110));
}

// Falls back to a drawing without a message, unlike stepPicture().
QPixmap CPrinterWizard::watermarkPicture() {
    QPixmap pm;
    if (PictureToBitmap(kPicWatermark, pm)) {
        return pm;
    }
    return drawPicture(QSize(164, 620), 4, QColor(80, 100, 150));
}

CPrinterWizard::CPrinterWizard(DefaultPrinterFactory defaultPrinter, QWidget* parent)
    : QWizard(parent) {
    setObjectName(QStringLiteral("wizard"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::HaveHelpButton, true);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setWindowTitle(uiString(kStrWizardCaption));
    setWindowFlags((windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint) &
                   ~Qt::WindowMaximizeButtonHint);

    files_ = new CFilesPage(job_);
    files_->setTitle(QStringLiteral("Choose the images to print"));
    files_->setSubTitle(QStringLiteral("Add the photographs you want on paper, then press Next."));
    files_->setPixmap(QWizard::LogoPixmap, stepPicture(0));
    layout_ = new CLayoutPage(job_, std::move(defaultPrinter));
    layout_->setTitle(QStringLiteral("Lay out the pages and print"));
    layout_->setSubTitle(QStringLiteral("Drag, resize and turn the images, then press Print."));
    layout_->setPixmap(QWizard::LogoPixmap, stepPicture(1));
    finish_ = new CFinishPage(*this);
    finish_->setPixmap(QWizard::WatermarkPixmap, watermarkPicture());
    // QWizard by default moves to the next higher id, so the values 0, 1 and 2 of PageId also set
    // the order of the steps.
    setPage(kFilesPage, files_);
    setPage(kLayoutPage, layout_);
    setPage(kFinishPage, finish_);
    setStartId(kFilesPage);

    // The Help button and the help key lead to the same signal.
    connect(this, &QWizard::helpRequested, this, &CPrinterWizard::helpMenuRequested);
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, &CPrinterWizard::helpMenuRequested);
    connect(layout_, &CLayoutPage::imagesDeleted, this, [this] { printListOutOfDate = true; });
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        setWindowTitle(titleText());
        // Enter in a layout field must never print.
        setOption(QWizard::NoDefaultButton, id == kLayoutPage);
        // When both flags are set, the list is resynchronised first and the edited images are
        // refreshed after it. Clearing each flag afterwards keeps later visits from repeating the
        // work.
        if (id == kFilesPage && printListOutOfDate) {
            files_->resynchronise();
            printListOutOfDate = false;
        }
        if (id == kFilesPage && refreshPending_) {
            files_->RefreshAfterEdit();
            refreshPending_ = false;
        }
    });
    resize(1000, 720);
}

// The pages are children of the wizard and are deleted by the base class, after job_ is gone. This
// body is the last place where the pages and the job both exist.
CPrinterWizard::~CPrinterWizard() {
    files_->SaveInitialFolder();
    layout_->reset();
}

QString CPrinterWizard::titleText() const { return uiString(kStrWizardTitle); }

void CPrinterWizard::open(bool onLayoutPage) {
    // Must come before next(): the first show starts the wizard on its start page, and next()
    // moves on from the current one.
    show();
    raise();
    activateWindow();
    if (onLayoutPage && job_.totalImages() > 0) {
        // Through the first page, so that Back leads to it.
        next();
    }
}

// An empty job counts as success, since there is nothing to save. Without a current image,
// currentImagePath keeps its default.
bool CPrinterWizard::savePrintProject() {
    if (job_.totalImages() == 0) {
        return true;
    }
    ProjectLayout state;
    LayoutEditor& editor = layout_->editor();
    state.shownPageIndex = editor.shownPage;
    if (const ImageEntry* e = editor.currentImage()) {
        state.currentImagePath = e->path;
    }
    state.landscape = layout_->printerSetup().landscape();
    state.proportional = editor.proportional;
    return SaveLastPrint(job_, state, &layout_->previewPicture());
}

void CPrinterWizard::startOverNow() {
    files_->SaveInitialFolder();
    // Reset before restart(), because returning to the first page runs the currentIdChanged
    // handler, which may resynchronise or refresh the list.
    layout_->reset();
    restart();
}

// The images are read again when the selection step shows, so that the
// layout step never loses the pixels it shows.
void CPrinterWizard::imageSaved() {
    if (currentId() == kFilesPage) {
        files_->RefreshAfterEdit();
    } else {
        // Several saves during another step collapse into a single refresh.
        refreshPending_ = true;
    }
}

void CPrinterWizard::reject() {
    if (layout_->printing()) {
        return; // the progress window's Cancel stops a print
    }
    // The arranger is stopped and waited for before the dialog closes, so it does not run on
    // behind a closed wizard.
    layout_->stopArrangerAndWait();
    QWizard::reject();
}

void CPrinterWizard::closeEvent(QCloseEvent* event) {
    if (layout_->printing()) {
        // Refused here as well as in reject(), so that the close event is never accepted during a
        // print.
        event->ignore();
        return;
    }
    QWizard::closeEvent(event);
}

} // namespace plakora
