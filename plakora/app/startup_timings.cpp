/*
 * Times the program's start against one process-wide clock and prints the result once. loaded()
 * and watch() note their moments, then an event filter on the preview waits for the first paint
 * that shows an arranged page. That paint is run from inside the filter, after which the line is
 * written and the program quits.
 */
#include "plakora/app/startup_timings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

#include "plakora/ui/layout_page.h"
#include "plakora/ui/page_preview_widget.h"
#include "plakora/ui/printer_wizard.h"

namespace plakora {

namespace {

QElapsedTimer& programClock() {
    static QElapsedTimer clock;
    return clock;
}

double sinceStart() {
    QElapsedTimer& c = programClock();
    // Nanoseconds to milliseconds; 0 when markProgramStart() was never called.
    return c.isValid() ? c.nsecsElapsed() / 1e6 : 0.0;
}

} // namespace

bool StartupTimings::requested() { return qEnvironmentVariable("QUORVELLE_REPORT_TIMINGS") == "1"; }

void StartupTimings::markProgramStart() { programClock().start(); }

StartupTimings::StartupTimings(QObject* parent) : QObject(parent) {}

void StartupTimings::loaded() { loadedMs_ = sinceStart(); }

void StartupTimings::watch(CPrinterWizard* wizard) {
    wizard_ = wizard;
    CLayoutPage* layout = wizard->layoutPage();
    // A later run of the arranger overwrites both values, so the report carries the last one
    // finished before the paint.
    connect(layout, &CLayoutPage::arrangeFinished, this, [this, layout] {
        arrangedMs_ = sinceStart();
        arrangerMs_ = layout->lastArrangeMs();
    });
    // Opening on the layout step started the arranger already when it runs.
    if (wizard->currentId() == CPrinterWizard::kLayoutPage && !layout->arranging()) {
        arrangedMs_ = sinceStart();
    }
    layout->preview()->installEventFilter(this);
}

bool StartupTimings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || reported_ || !wizard_ ||
        watched != wizard_->layoutPage()->preview()) {
        return false;
    }
    CLayoutPage* layout = wizard_->layoutPage();
    // A negative arrangedMs_ means no layout has been taken on yet. Paints that come too early go
    // on to the preview as usual.
    if (arrangedMs_ < 0 || layout->arranging() || layout->preview()->frozen()) {
        return false;
    }
    // The paint runs here, so that its end is what is timed.
    reported_ = true;
    // sendEvent() goes through event filters again, so the filter is taken off before the paint is
    // sent a second time.
    watched->removeEventFilter(this);
    QCoreApplication::sendEvent(watched, event);
    report();
    // The preview has already painted; true keeps Qt from delivering the same event once more.
    return true;
}

void StartupTimings::report() {
    std::fprintf(stderr,
                 "plakora: timings: loaded %.0f ms, arranged %.0f ms (arranger %.0f ms), shown "
                 "%.0f ms\n",
                 loadedMs_, arrangedMs_, arrangerMs_, sinceStart());
    std::fflush(stderr);
    // Still inside the handling of a paint event here, so quitting waits for the next turn of the
    // event loop.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace plakora
