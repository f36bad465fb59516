/*
 * Builds the running program around one wizard and takes it down again. InitInstance() parses the
 * parameters, creates the wizard, its Help menu and the receiver for the editor's message, loads
 * the images and only then opens the wizard. run() must follow it, and turns the event loop until
 * the wizard finishes. ExitInstance() releases the parts in an order that respects the pointers
 * between them. The Help menu's entries call the handlers at the end, where links and pages leave
 * through open(), which uses one opener shared by the whole process.
 */
#include "plakora/app/plakora_app.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <cstdio>
#include <unistd.h>

#include "plakora/app/image_saved_receiver.h"
#include "plakora/app/news_window.h"
#include "plakora/app/startup_timings.h"
#include "plakora/dialogs/plakora_about.h"
#include "plakora/ui/files_page.h"
#include "plakora/ui/printer_wizard.h"
#include "plakora/ui/ui_strings.h"
#include "platform/message_box.h"
#include "platform/message_box_dialog.h"
#include "tavix/tavix.h"

namespace plakora {

namespace {

// A static inside a function is built on first use, so the opener can be set at any moment, even
// before an application object exists. While it is empty, open() falls back to the desktop.
CPlakoraApp::UrlOpener& urlOpener() {
    static CPlakoraApp::UrlOpener opener;
    return opener;
}

} // namespace

void InstallMessageBoxes() {
    platform::setMessageHandler([](const platform::Message& m) {
        return platform::execMessageBox(m, QStringLiteral("Plakora Pro"));
    });
}

void CPlakoraApp::setUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }

// Asks xdg-mime for the default handler of mailto links and reads its answer. This blocks the
// caller, for up to about three seconds, or four when the tool hangs and has to be killed.
bool HasMailProgram() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/mailto")});
    // Also false when xdg-mime could not be started at all, so a desktop without it counts as
    // having a mail program.
    if (!query.waitForFinished(3000)) {
        // Without the desktop's tool the opener is the only judge.
        query.kill();
        // Gives the killed process time to end, since a QProcess should not be destroyed while its
        // program still runs.
        query.waitForFinished(1000);
        return true;
    }
    // Success alone is not enough: a query that finds no handler can end with an empty answer, so
    // some text besides white space is required.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

CPlakoraApp::CPlakoraApp(std::vector<std::string> params, DefaultPrinterFactory printer)
    : params_(std::move(params)), printer_(std::move(printer)) {}

CPlakoraApp::~CPlakoraApp() { ExitInstance(); }

QString CPlakoraApp::helpFolder() {
    const QDir bin(QCoreApplication::applicationDirPath());
    // Relative to the executable, so the installed tree can be moved as a whole: a program in
    // /usr/bin looks in /usr/share/quorvelle/plakora/help.
    return QDir::cleanPath(bin.filePath(QStringLiteral("../share/quorvelle/plakora/help")));
}

bool CPlakoraApp::InitInstance() {
    InitDllData();
    // Set as soon as InitDllData() has run, so that ExitInstance() pairs it with ShutdownDllData()
    // however far the start gets.
    started_ = true;
    commandLine_.parse(params_);
    if (commandLine_.dropped > 0) {
        std::fprintf(stderr, "plakora: only the first %d images are taken; %d more were left out\n",
                     CPrintCommandLineInfo::kMaxPaths, commandLine_.dropped);
    }
    ShowNews(kProductNumber, kVersionNumber, 0);

    wizard_ = std::make_unique<CPrinterWizard>(printer_);
    buildHelpMenu();
    connect(wizard_.get(), &CPrinterWizard::helpMenuRequested, this,
            [this] { helpMenu_->popup(QCursor::pos()); });

    // The editor's "image saved" reaches the wizard through a socket that
    // this process's handle names.
    receiver_ = std::make_unique<ImageSavedReceiver>();
    // The process id serves as the handle because no two running processes share one. When
    // listening fails the wizard still opens, with editorHandle left as it was.
    if (receiver_->listen(static_cast<qint64>(getpid()))) {
        wizard_->editorHandle = receiver_->handle();
        connect(receiver_.get(), &ImageSavedReceiver::imageSaved, wizard_.get(),
                &CPrinterWizard::imageSaved);
    }

    const bool withImages = commandLine_.hasImages();
    if (withImages) {
        // Done before open(), which starts on the layout step when there are images and needs them
        // in place by then.
        wizard_->filesPage()->LoadStartupImages(commandLine_.folder, commandLine_.paths);
    }
    if (withImages && StartupTimings::requested()) {
        timings_ = std::make_unique<StartupTimings>();
        timings_->loaded();
    }
    wizard_->open(withImages);
    if (timings_) {
        // Has to come after open(), because watch() looks at the page the wizard is currently on.
        timings_->watch(wizard_.get());
    }
    return true;
}

int CPlakoraApp::run() {
    if (!wizard_) {
        return 1;
    }
    // Queued, so that the wizard's own closing code returns before the loop is told to quit.
    connect(wizard_.get(), &QWizard::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QApplication::exec();
    return 0;
}

void CPlakoraApp::ExitInstance() {
    if (!started_) {
        return;
    }
    started_ = false;
    // The timings keep a plain pointer to the wizard and the receiver signals into it, so both go
    // first.
    timings_.reset();
    receiver_.reset();
    // The menu is also a child of the wizard, which would delete it along with itself. Releasing
    // it first takes it off the wizard's list of children and prevents a second delete.
    helpMenu_.reset();
    wizard_.reset();
    ShutdownDllData();
    CloseNews();
}

void CPlakoraApp::buildHelpMenu() {
    helpMenu_ = std::make_unique<QMenu>(wizard_.get());
    helpMenu_->setObjectName(QStringLiteral("helpPopup"));
    struct Item {
        int id;
        const char* text;
        void (CPlakoraApp::*run)();
    };
    const Item items[] = {
        {32791, "&Help topics", &CPlakoraApp::helpTopics},
        {32805, "&Tutorial", &CPlakoraApp::tutorial},
        {32793, "&Online support", &CPlakoraApp::onlineSupport},
        {32795, "Customer support (&e-mail)", &CPlakoraApp::mailSupport},
        {32804, "&What's new", &CPlakoraApp::whatsNew},
        {32796, "&About...", &CPlakoraApp::about},
    };
    // The id gives the action its object name, "a32791" for the first, and decides where
    // separators go: before 32804 and 32796, which leaves groups of four, one and one.
    for (const Item& item : items) {
        if (item.id == 32804 || item.id == 32796) {
            helpMenu_->addSeparator();
        }
        QAction* a = helpMenu_->addAction(QString::fromUtf8(item.text));
        a->setObjectName(QStringLiteral("a%1").arg(item.id));
        connect(a, &QAction::triggered, this, item.run);
    }
}

bool CPlakoraApp::open(const QUrl& url) {
    UrlOpener& opener = urlOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void CPlakoraApp::openHelpPage(const QString& name) {
    const QString path = QDir(helpFolder()).filePath(name);
    if (!QFileInfo::exists(path)) {
        platform::showMessage(kStrHelpMissing, uiString(kStrHelpMissing).arg(path).toStdString(),
                              platform::MessageIcon::Warning);
        return;
    }
    open(QUrl::fromLocalFile(path));
}

void CPlakoraApp::helpTopics() { openHelpPage(QStringLiteral("index.html")); }

void CPlakoraApp::tutorial() { openHelpPage(QStringLiteral("tutorial.html")); }

void CPlakoraApp::onlineSupport() { open(QUrl(uiString(kStrSupportPage))); }

void CPlakoraApp::whatsNew() {
    // The news call made at the start used mode 0. It is ended here before the window is asked for
    // again with mode 1.
    CloseNews();
    ShowNews(kProductNumber, kVersionNumber, 1);
}

// The desktop's mail program gets a message to the support address with the
// subject filled in; where none is set up the user is told where to write.
void CPlakoraApp::mailSupport() {
    // The desktop opener starts even when no program takes "mailto:" links,
    // so the desktop's choice for them is asked first.
    const bool mailProgram = urlOpener() || HasMailProgram();
    // A failed open() also falls through to the message, so the user gets the address either way.
    // With an opener set, the desktop is not queried.
    if (mailProgram && open(QUrl(uiString(kStrSupportMail)))) {
        return;
    }
    platform::showMessage(kStrNoMailProgram,
                          uiString(kStrNoMailProgram)
                              .arg(uiString(kStrSupportAddress), uiString(kStrSupportSubject))
                              .toStdString(),
                          platform::MessageIcon::Information);
}

void CPlakoraApp::about() { showPlakoraAbout(wizard_.get()); }

} // namespace plakora
