/*
 * Brings up the editor's window from the command line and carries the services around it: recent
 * files, printing, help and About. InitInstance has to run before Print and PrintPreview, which
 * reach the document through frame_. Three replaceable functions stand between this code and the
 * system: one starts programs, one prepares the printer and one finds Plakora. While they are
 * empty, the built-in behaviour applies.
 */
#include "velmora/ui/velmora_app.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QUrl>

#include "common/about_dialog.h"
#include "platform/message_box.h"
#include "platform/message_box_dialog.h"
#include "velmora/ui/dialog_runner.h"
#include "velmora/ui/main_frame.h"
#include "velmora/ui/plakora_handoff.h"
#include "velmora/ui/print_note_dlg.h"
#include "velmora/ui/velmora_view.h"

#ifndef VELMORA_WEB_SITE
#define VELMORA_WEB_SITE "https://quorvelle.example/"
#endif
#ifndef VELMORA_VERSION
#define VELMORA_VERSION "2.0"
#endif

namespace velmora {

namespace {

constexpr int kRecentFiles = 4;
const QString kRecentSection = QStringLiteral("Recent File List");
const QString kSettings = QStringLiteral("Settings");

// A static inside a function is built on first use, so it is ready even for a caller that runs
// during static initialisation.
CVelmoraApp::Starter& starter() {
    static CVelmoraApp::Starter s;
    return s;
}
CVelmoraApp::PrinterSetup& printerSetup() {
    static CVelmoraApp::PrinterSetup s;
    return s;
}
CVelmoraApp::PlakoraFinder& plakoraFinder() {
    static CVelmoraApp::PlakoraFinder f;
    return f;
}

bool startProgram(const QString& program, const QStringList& args) {
    // A starter that is set replaces the real start, and its answer decides whether Print goes on
    // to print here.
    if (starter()) {
        return starter()(program, args);
    }
    // An argument list, never a shell: names reach the program as they are.
    return QProcess::startDetached(program, args);
}

} // namespace

// Hands back the function set before, so that a caller can restore it later. The two setters below
// work the same way.
CVelmoraApp::Starter CVelmoraApp::SetStarter(Starter s) {
    Starter old = std::move(starter());
    starter() = std::move(s);
    return old;
}
CVelmoraApp::PrinterSetup CVelmoraApp::SetPrinterSetup(PrinterSetup s) {
    PrinterSetup old = std::move(printerSetup());
    printerSetup() = std::move(s);
    return old;
}
CVelmoraApp::PlakoraFinder CVelmoraApp::SetPlakoraFinder(PlakoraFinder f) {
    PlakoraFinder old = std::move(plakoraFinder());
    plakoraFinder() = std::move(f);
    return old;
}

CVelmoraApp::CVelmoraApp(std::vector<std::string> args, QObject* parent)
    : QObject(parent), args_(std::move(args)), profile_(QStringLiteral("Velmora")) {}

CVelmoraApp::~CVelmoraApp() = default;

bool CVelmoraApp::InitInstance() {
    const EditorCommandLine line = ParseEditorCommandLine(args_);
    plakoraWindow_ = line.windowHandle;
    fileList_ = line.fileList;
    // A file list wins over a single file to open. It is not empty in the batch branch below, so
    // front() is valid there.
    batchMode_ = !fileList_.empty();
    frame_ = std::make_unique<CMainFrame>(this);
    if (batchMode_) {
        frame_->RebuildToolbar();
        frame_->view()->OnInitialUpdate();
        if (!frame_->document()->HasImage()) {
            frame_->reportUnreadable(fileList_.front());
        }
    } else if (!line.fileToOpen.empty()) {
        // After a failed open the view still needs its first layout.
        if (!frame_->OpenFile(line.fileToOpen)) {
            frame_->view()->OnInitialUpdate();
        }
    } else {
        frame_->view()->OnInitialUpdate();
    }
    // The order matters: the view's OnInitialUpdate sizes the window only while it is hidden, so
    // showing comes last.
    frame_->PlaceWindow();
    frame_->show();
    return true;
}

void CVelmoraApp::AddRecentFile(const std::string& path) {
    // Entries are compared as absolute paths, so a file opened by a relative name replaces its old
    // entry.
    const QString p = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    QStringList files = RecentFiles();
    files.removeAll(p);
    files.prepend(p);
    // With A, B, C, D stored, opening C gives C, A, B, D, and opening E gives E, A, B, C.
    while (files.size() > kRecentFiles) {
        files.removeLast();
    }
    // All four keys are written, with an empty string for an unused slot; RecentFiles skips those.
    for (int i = 0; i < kRecentFiles; ++i) {
        profile_.writeString(kRecentSection, QStringLiteral("File%1").arg(i + 1),
                             i < files.size() ? files[i] : QString());
    }
}

QStringList CVelmoraApp::RecentFiles() const {
    QStringList files;
    for (int i = 0; i < kRecentFiles; ++i) {
        const QString f = profile_.getString(kRecentSection, QStringLiteral("File%1").arg(i + 1));
        if (!f.isEmpty()) {
            files << f;
        }
    }
    return files;
}

void CVelmoraApp::Print(QWidget* parent) {
    CVelmoraDoc* doc = frame_->document();
    const ImageView image = doc->GetImage();
    if (!image.bits) {
        return;
    }
    const std::string path = doc->GetPathName();
    const QString plakora = plakoraFinder() ? plakoraFinder()() : FindPlakoraProgram();
    // An image without a path cannot be handed over and is printed here. So is one for which
    // Plakora does not start.
    if (!plakora.isEmpty() && !path.empty()) {
        // Plakora prints the file as saved.
        const PlakoraCommand command = MakePlakoraCommand(plakora, path);
        if (startProgram(command.program, command.arguments)) {
            return;
        }
    }
    // Only a stored 1 turns the note off. How the note is closed makes no difference: its tick is
    // saved and the print dialog follows.
    if (profile_.getInt(kSettings, QStringLiteral("noshow_qz_dlg"), 0) != 1) {
        CPrintNoteDlg note(profile_.getString(kSettings, QStringLiteral("plakora web page"),
                                              QStringLiteral(VELMORA_WEB_SITE "plakora/")),
                           parent);
        RunDialog(&note);
        profile_.writeInt(kSettings, QStringLiteral("noshow_qz_dlg"), note.dontShowAgain() ? 1 : 0);
    }
    QPrinter printer(QPrinter::HighResolution);
    if (printerSetup()) {
        printerSetup()(printer);
    }
    QPrintDialog dialog(&printer, parent);
    if (RunDialog(&dialog) != QDialog::Accepted) {
        return;
    }
    if (!PrintImage(printer, image.header, image.bits)) {
        platform::showMessage(0, "The image could not be printed.", platform::MessageIcon::Error);
    }
}

bool CVelmoraApp::PrintImage(QPaintDevice& device, const DibHeader* header, const DibBits* bits) {
    const int w = header->biWidth, h = header->biHeight;
    // Wraps the caller's pixels without copying, so they must stay valid until the drawing is
    // done.
    const QImage rows(bits, w, h, static_cast<qsizetype>(dibStride24(w)), QImage::Format_BGR888);
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    // 300 image pixels an inch.
    const double sx = device.logicalDpiX() / 300.0, sy = device.logicalDpiY() / 300.0;
    // On a device of 600 dots per inch the factor is 2, so 1500x900 image pixels cover 3000x1800
    // dots.
    const QRectF target(0, 0, static_cast<int>(w * sx), static_cast<int>(h * sy));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Mirroring alone would put the picture above the page's origin; moving down by its height
    // first brings it back to 0 to height.
    painter.translate(0, target.height());
    painter.scale(1, -1); // rows are stored bottom-up
    painter.drawImage(target, rows);
    return painter.end();
}

void CVelmoraApp::PrintPreview(QWidget* parent) {
    const ImageView image = frame_->document()->GetImage();
    if (!image.bits) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (printerSetup()) {
        printerSetup()(printer);
    }
    QPrintPreviewDialog preview(&printer, parent);
    // The preview asks for the pages whenever it has to build them again. The captured view holds
    // pointers to the pixels, which must stay valid until the dialog closes.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [image](QPrinter* p) { PrintImage(*p, image.header, image.bits); });
    RunDialog(&preview);
}

void CVelmoraApp::OpenHelp() {
    const QString folder = QCoreApplication::applicationDirPath();
    QString help = QDir(folder).filePath(QStringLiteral("velmora-help.html"));
    // The help may lie beside the program or in the share folder next to the program's own: for
    // /opt/x/bin that is /opt/x/share/velmora.
    if (!QFileInfo::exists(help)) {
        help = QDir(folder).filePath(QStringLiteral("../share/velmora/velmora-help.html"));
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help))) {
        platform::showMessage(0, "The help could not be opened: " + help.toStdString(),
                              platform::MessageIcon::Warning);
    }
}

void CVelmoraApp::ShowAbout(QWidget* parent) {
    quorvelle::AboutInfo info;
    info.caption = QStringLiteral("About Velmora");
    info.icon = QApplication::windowIcon();
    info.productLine = QStringLiteral("Velmora\nVersion %1").arg(QStringLiteral(VELMORA_VERSION));
    info.address = QStringLiteral(VELMORA_WEB_SITE);
    quorvelle::CAboutDlg about(info, parent);
    about.setObjectName(QStringLiteral("d100"));
    RunDialog(&about);
}

void InstallVelmoraMessageBoxes() {
    // The function captures nothing, so it does not depend on the lifetime of an application
    // object.
    platform::setMessageHandler([](const platform::Message& m) {
        return platform::execMessageBox(m, QStringLiteral("Velmora"));
    });
}

} // namespace velmora
