// The application object of plakora: starts the image library and the news
// window, reads the command line, runs the wizard until it closes, and
// answers the Help pop-up menu.
#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plakora/app/print_command_line.h"
#include "plakora/print/printer_setup.h"

class QMenu;

namespace plakora {

class CPrinterWizard;
class StartupTimings;
class ImageSavedReceiver;

// Message boxes of the program: the platform's messages shown as Qt message
// boxes with their icon and buttons.
void InstallMessageBoxes();

// Whether the desktop names a program for "mailto:" links.
bool HasMailProgram();

class CPlakoraApp : public QObject {
    Q_OBJECT
public:
    // Opens a link or file with the desktop; false when nothing can open it.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void setUrlOpener(UrlOpener opener);

    // Product and version numbers handed to the news window.
    static constexpr int kProductNumber = 2;
    static constexpr int kVersionNumber = 200;

    explicit CPlakoraApp(std::vector<std::string> params, DefaultPrinterFactory printer = {});
    ~CPlakoraApp() override;

    // Starts everything and shows the wizard; false when the program cannot run.
    bool InitInstance();
    // Runs until the wizard closes; the program's exit status.
    int run();
    void ExitInstance();

    CPrinterWizard* wizard() const { return wizard_.get(); }
    const CPrintCommandLineInfo& commandLine() const { return commandLine_; }
    QMenu* helpMenu() const { return helpMenu_.get(); }
    ImageSavedReceiver* receiver() const { return receiver_.get(); }

    // Where the help pages installed with the program are.
    static QString helpFolder();

    void helpTopics();
    void tutorial();
    void onlineSupport();
    void whatsNew();
    void mailSupport();
    void about();

private:
    void buildHelpMenu();
    bool open(const QUrl& url);
    void openHelpPage(const QString& name);

    std::vector<std::string> params_;
    DefaultPrinterFactory printer_;
    CPrintCommandLineInfo commandLine_;
    std::unique_ptr<CPrinterWizard> wizard_;
    std::unique_ptr<QMenu> helpMenu_;
    std::unique_ptr<ImageSavedReceiver> receiver_;
    std::unique_ptr<StartupTimings> timings_; // QUORVELLE_REPORT_TIMINGS=1 only
    bool started_ = false;
};

} // namespace plakora
