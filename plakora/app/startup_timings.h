// A measurement aid for the program's start: with QUORVELLE_REPORT_TIMINGS=1
// in the environment, plakora started with images writes one line to
// standard error once the layout step shows its arranged page, and quits:
//
//   plakora: timings: loaded 210 ms, arranged 480 ms (arranger 190 ms), shown 495 ms
//
// All times are from the start of main(): "loaded" when the images of the
// command line are read, "arranged" when the layout step took on the
// arranger's layout, "shown" when the preview finished painting it. The
// arranger's share is its own run on its thread. When the arranger does not
// run (switched off, no printer), "arranged" is the layout step's opening
// and the share is 0.
#pragma once

#include <QElapsedTimer>
#include <QObject>

namespace plakora {

class CPrinterWizard;

class StartupTimings : public QObject {
    Q_OBJECT
public:
    // Whether the environment asks for the report.
    static bool requested();
    // Starts the clock; called first thing in main().
    static void markProgramStart();

    explicit StartupTimings(QObject* parent = nullptr);

    // The command line's images are read.
    void loaded();
    // The wizard is open; its layout page is watched from here on.
    void watch(CPrinterWizard* wizard);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();

    CPrinterWizard* wizard_ = nullptr;
    double loadedMs_ = -1, arrangedMs_ = -1, arrangerMs_ = 0;
    bool reported_ = false;
};

} // namespace plakora
