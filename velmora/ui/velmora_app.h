// The editor's application object: its command line (a file to open, or the
// batch and window Plakora hands over), the main window, recent files, help,
// About, and printing, handed to Plakora when it is installed.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/profile.h"

class QPrinter;
class QPaintDevice;
class QWidget;

namespace velmora {

class CMainFrame;

class CVelmoraApp : public QObject {
    Q_OBJECT
public:
    explicit CVelmoraApp(std::vector<std::string> args, QObject* parent = nullptr);
    ~CVelmoraApp() override;

    // Parses the command line, makes the main window and opens the file or
    // the batch; false when the window could not be made.
    bool InitInstance();
    CMainFrame* frame() const { return frame_.get(); }

    int64_t plakoraWindow() const { return plakoraWindow_; }
    bool batchMode() const { return batchMode_; }
    void setBatchMode(bool on) { batchMode_ = on; }
    std::vector<std::string>& fileList() { return fileList_; }
    platform::Profile& profile() { return profile_; }

    void AddRecentFile(const std::string& path);
    QStringList RecentFiles() const;

    // Print: starts Plakora with the image when it is installed; otherwise
    // the note (unless turned off) and printing here at 300 pixels an inch.
    void Print(QWidget* parent);
    // Draws the image on a printer (or any device) at 300 image pixels per inch.
    static bool PrintImage(QPaintDevice& device, const DibHeader* header, const DibBits* bits);
    // The framework's print preview of printing here.
    void PrintPreview(QWidget* parent);
    void OpenHelp();
    void ShowAbout(QWidget* parent);

    // What starts a program (tests record it); answers whether it started.
    using Starter = std::function<bool(const QString& program, const QStringList& args)>;
    static Starter SetStarter(Starter starter);
    // How the printer is set up before printing here (tests print to PDF).
    using PrinterSetup = std::function<void(QPrinter&)>;
    static PrinterSetup SetPrinterSetup(PrinterSetup setup);
    // The Plakora program; empty: none is installed. Tests set their own.
    using PlakoraFinder = std::function<QString()>;
    static PlakoraFinder SetPlakoraFinder(PlakoraFinder finder);

private:
    std::vector<std::string> args_;
    int64_t plakoraWindow_ = 0;
    bool batchMode_ = false;
    std::vector<std::string> fileList_;
    platform::Profile profile_;
    std::unique_ptr<CMainFrame> frame_;
};

// Shows the messages of the editor's engine as message boxes.
void InstallVelmoraMessageBoxes();

} // namespace velmora
