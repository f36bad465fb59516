// The editor's windows timed as the user meets them, on a large photograph:
//
// - open: the main window made, shown and opening the photograph until its
//   view has painted once (goal: under 400 ms).
// - colour: the colour dialog's brightness slider moved step by step, each
//   step timed from the slider's move until the preview has repainted
//   (goal: under 30 ms a step).
// - rotation: the rotation dial dragged round by the mouse, each step timed
//   from the move until the worker's thumbnail is back and painted (goal:
//   under 50 ms a step).
// - zoom and pan: the main view zoomed in and out a step at a time and
//   scrolled, each frame timed from the command until the view has painted
//   (goal: under 8 ms a frame). A zoom's first frame is drawn from the full
//   picture; the reduced copy made right after it, until its frame is
//   painted, is timed apart.
//
// Each part runs --rounds times; printed are the best round's mean, 95th
// percentile and largest milliseconds, and the median round's mean. Run it on
// two cores (taskset -c 0,1); QT_QPA_PLATFORM=offscreen is set when no
// platform is.
//
//   velmora_ui_bench --photo=FILE [--also-open=FILE]... [--part=open|colour|rotation|zoom]
//                    [--steps=40] [--rounds=5]
//
// --also-open times the opening of other files as well (the same photograph
// in another format).
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "velmora/ui/angle_dial.h"
#include "velmora/ui/color_enhance_dlg.h"
#include "velmora/ui/main_frame.h"
#include "velmora/ui/preview_pane.h"
#include "velmora/ui/rotate_dlg.h"
#include "velmora/ui/rotate_preview.h"
#include "velmora/ui/velmora_view.h"

namespace {

using namespace velmora;

struct Stats {
    double mean = 0, p95 = 0, max = 0;
};

Stats statsOf(std::vector<double> ms) {
    Stats s;
    if (ms.empty()) {
        return s;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) {
        sum += v;
    }
    s.mean = sum / static_cast<double>(ms.size());
    s.p95 = ms[std::min(ms.size() - 1, static_cast<size_t>(std::ceil(0.95 * ms.size())) - 1)];
    s.max = ms.back();
    return s;
}

// Counts the paint events a widget gets and notes when the last one ended:
// the event loop call that paints may go on to other work (a timer queued by
// the paint) before it returns. The application tells the counters.
class PaintCounter {
public:
    explicit PaintCounter(QWidget* w);
    ~PaintCounter();
    QWidget* widget;
    int count = 0;
    qint64 lastEnd = 0; // nanoseconds on clock()
    static QElapsedTimer& clock() {
        static QElapsedTimer c = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return c;
    }
};

std::vector<PaintCounter*>& counters() {
    static std::vector<PaintCounter*> all;
    return all;
}

PaintCounter::PaintCounter(QWidget* w) : widget(w) { counters().push_back(this); }
PaintCounter::~PaintCounter() { std::erase(counters(), this); }

class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::Paint) {
            return QApplication::notify(receiver, event);
        }
        const bool result = QApplication::notify(receiver, event);
        for (PaintCounter* c : counters()) {
            if (c->widget == receiver) {
                c->lastEnd = PaintCounter::clock().nsecsElapsed();
                ++c->count;
            }
        }
        return result;
    }
};

// Runs the event loop until done() holds, or gives up after a while.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Milliseconds from act() until the widget has painted once more (the paint
// itself included: it runs inside the event loop call that sees it).
double timeToPaint(PaintCounter& paints, const std::function<void()>& act,
                   const std::function<bool()>& alsoDone = {}) {
    const int before = paints.count;
    const qint64 start = PaintCounter::clock().nsecsElapsed();
    act();
    if (!spinUntil([&] { return paints.count > before && (!alsoDone || alsoDone()); })) {
        return -1;
    }
    return static_cast<double>(paints.lastEnd - start) / 1e6;
}

// Lets whatever the window still has queued (a reduction, a late repaint)
// finish, so that the next step starts from an idle window.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

struct Result {
    std::vector<double> ms;
};

// One round of each part; each returns the milliseconds of its steps.
std::vector<double> runOpen(const std::string& photo) {
    QElapsedTimer t;
    t.start();
    auto frame = std::make_unique<CMainFrame>(nullptr);
    PaintCounter paints(frame->view()->viewport());
    const qint64 start = PaintCounter::clock().nsecsElapsed() - t.nsecsElapsed();
    // As the program starts: the file opened, then the window placed and shown.
    frame->OpenFile(photo);
    frame->PlaceWindow();
    frame->show();
    double ms = -1;
    if (spinUntil([&] { return paints.count > 0 && frame->document()->HasImage(); })) {
        ms = static_cast<double>(paints.lastEnd - start) / 1e6;
    }
    settle();
    return {ms};
}

// The first entry is the dialog's opening until its preview has painted.
std::vector<double> runColour(CMainFrame& frame, int steps) {
    const qint64 start = PaintCounter::clock().nsecsElapsed();
    CColorEnhanceDlg dialog(frame.document()->GetImage(), &frame);
    PaintCounter paints(dialog.pane()->imageWindow());
    dialog.resize(900, 600);
    dialog.show();
    spinUntil([&] { return paints.count > 0; });
    std::vector<double> ms = {static_cast<double>(paints.lastEnd - start) / 1e6};
    settle();
    auto* slider = dialog.findChild<QSlider*>(QStringLiteral("c1037"));
    for (int i = 0; i < steps && slider; ++i) {
        const int value = (i % 2 ? -1 : 1) * (5 + (i * 7) % 60);
        ms.push_back(timeToPaint(paints, [&] { slider->setValue(value); }));
    }
    dialog.reject();
    return ms;
}

std::vector<double> runRotation(CMainFrame& frame, int steps) {
    CRotatePP dialog(frame.document()->GetImage(), &frame);
    dialog.show();
    RotatePreview* preview = dialog.preview();
    spinUntil([&] { return preview->rendered() > 0; });
    settle();
    AngleDial* dial = dialog.dial();
    PaintCounter paints(preview);
    const QPoint c = dial->centre();
    const double radius = std::max(10, std::min(dial->width(), dial->height()) / 3);
    auto at = [&](int degrees) {
        const double a = degrees * M_PI / 180;
        return QPointF(c.x() + radius * std::sin(a), c.y() - radius * std::cos(a));
    };
    auto send = [&](QEvent::Type type, const QPointF& p, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, dial->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(dial, &e);
    };
    send(QEvent::MouseButtonPress, at(0), Qt::LeftButton, Qt::LeftButton);
    settle();
    std::vector<double> ms;
    for (int i = 1; i <= steps; ++i) {
        const int rendered = preview->rendered();
        ms.push_back(timeToPaint(
            paints, [&] { send(QEvent::MouseMove, at(i * 3), Qt::NoButton, Qt::LeftButton); },
            [&] { return preview->rendered() > rendered; }));
    }
    send(QEvent::MouseButtonRelease, at(steps * 3), Qt::LeftButton, Qt::NoButton);
    settle();
    dialog.reject();
    return ms;
}

struct ZoomPan {
    std::vector<double> zoomFirst, zoomReduced, pan;
};

ZoomPan runZoomPan(CMainFrame& frame, int steps) {
    ZoomPan r;
    CVelmoraView* view = frame.view();
    PaintCounter paints(view->viewport());
    view->BestFit();
    settle();
    // In to 100 % and back out, a step at a time.
    std::vector<bool> ins;
    for (int i = 0; i < 8 && view->CanZoomIn() && view->zoom() < 1.0; ++i) {
        ins.push_back(true);
        view->ZoomIn();
        settle();
    }
    view->BestFit();
    settle();
    auto zoomStep = [&](bool in) {
        const int before = paints.count;
        r.zoomFirst.push_back(timeToPaint(paints, [&] { in ? view->ZoomIn() : view->ZoomOut(); }));
        // The reduced copy replaces the first frame, with a paint of its own:
        // timed from the end of the first frame, the window being busy
        // meanwhile.
        const qint64 first = paints.lastEnd;
        if (view->zoom() < 1.0 && spinUntil([&] { return paints.count > before + 1; }, 3000)) {
            r.zoomReduced.push_back(static_cast<double>(paints.lastEnd - first) / 1e6);
        }
        settle();
    };
    for (size_t i = 0; i < ins.size(); ++i) {
        zoomStep(true);
    }
    // Pan at the closest zoom reached, in both directions.
    QScrollBar* h = view->horizontalScrollBar();
    QScrollBar* v = view->verticalScrollBar();
    for (int i = 0; i < steps; ++i) {
        const int dx = (i / 10) % 2 ? -24 : 24, dy = (i / 10) % 2 ? -16 : 16;
        r.pan.push_back(timeToPaint(paints, [&] {
            h->setValue(h->value() + dx);
            v->setValue(v->value() + dy);
        }));
    }
    for (size_t i = 0; i < ins.size() && view->CanZoomOut(); ++i) {
        zoomStep(false);
    }
    return r;
}

void print(const char* what, const char* unit, const std::vector<std::vector<double>>& rounds,
           double goal) {
    std::vector<Stats> all;
    bool failed = false;
    for (const auto& round : rounds) {
        failed |= std::any_of(round.begin(), round.end(), [](double v) { return v < 0; });
        all.push_back(statsOf(round));
    }
    if (all.empty() || failed) {
        std::printf("%-34s  failed (a step never painted)\n", what);
        return;
    }
    std::sort(all.begin(), all.end(),
              [](const Stats& a, const Stats& b) { return a.mean < b.mean; });
    const Stats& best = all.front();
    const Stats& median = all[all.size() / 2];
    if (goal > 0) {
        std::printf("%-34s  mean %7.2f  p95 %7.2f  max %7.2f  (median round's mean %7.2f) %s;"
                    " goal %.0f: %s\n",
                    what, best.mean, best.p95, best.max, median.mean, unit, goal,
                    median.mean < goal && best.p95 < goal ? "met" : "NOT met");
    } else {
        std::printf("%-34s  mean %7.2f  p95 %7.2f  max %7.2f  (median round's mean %7.2f) %s\n",
                    what, best.mean, best.p95, best.max, median.mean, unit);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string photo;
    std::vector<std::string> alsoOpened;
    std::string part = "all";
    int steps = 40, rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--photo=", 8) == 0) {
            photo = a + 8;
        } else if (std::strncmp(a, "--also-open=", 12) == 0) {
            alsoOpened.push_back(a + 12);
        } else if (std::strncmp(a, "--part=", 7) == 0) {
            part = a + 7;
        } else if (std::strncmp(a, "--steps=", 8) == 0) {
            steps = std::max(1, std::atoi(a + 8));
        } else if (std::strncmp(a, "--rounds=", 9) == 0) {
            rounds = std::max(1, std::atoi(a + 9));
        } else {
            std::fprintf(stderr, "usage: velmora_ui_bench --photo=FILE [--also-open=FILE]...\n"
                                 "       [--part=open|colour|rotation|zoom]\n"
                                 "       [--steps=N] [--rounds=N]\n");
            return 2;
        }
    }
    if (photo.empty()) {
        std::fprintf(stderr, "velmora_ui_bench: --photo=FILE is needed\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Settings (recent files) go to a scratch folder, not the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    BenchApplication app(argc, argv);

    std::vector<std::vector<std::vector<double>>> opens(alsoOpened.size());
    std::vector<std::vector<double>> open, colourOpen, colour, rotation, zoomFirst, zoomReduced,
        pan;
    auto chosen = [&](const char* name) { return part == "all" || part == name; };
    for (int r = 0; r < rounds && chosen("open"); ++r) {
        open.push_back(runOpen(photo));
        for (size_t k = 0; k < alsoOpened.size(); ++k) {
            opens[k].push_back(runOpen(alsoOpened[k]));
        }
    }
    CMainFrame frame(nullptr);
    if (!frame.OpenFile(photo)) {
        std::fprintf(stderr, "velmora_ui_bench: %s does not open\n", photo.c_str());
        return 1;
    }
    frame.PlaceWindow();
    frame.show();
    settle();
    const QSize screen = frame.screen() ? frame.screen()->availableGeometry().size() : QSize();
    const DibHeader* header = frame.document()->GetImage().header;
    std::printf("photo %dx%d, window %dx%d (view %dx%d) on a %dx%d screen, %d rounds of %d steps\n",
                static_cast<int>(header->biWidth), static_cast<int>(header->biHeight),
                frame.width(), frame.height(), frame.view()->viewport()->width(),
                frame.view()->viewport()->height(), screen.width(), screen.height(), rounds, steps);
    for (int r = 0; r < rounds; ++r) {
        if (chosen("colour")) {
            std::vector<double> ms = runColour(frame, steps);
            colourOpen.push_back({ms.front()});
            colour.push_back(std::vector<double>(ms.begin() + 1, ms.end()));
        }
        if (chosen("rotation")) {
            rotation.push_back(runRotation(frame, steps));
        }
        if (chosen("zoom")) {
            ZoomPan zp = runZoomPan(frame, steps);
            zoomFirst.push_back(zp.zoomFirst);
            zoomReduced.push_back(zp.zoomReduced);
            pan.push_back(zp.pan);
        }
    }
    if (chosen("open")) {
        print("open to first paint", "ms", open, 400);
        for (size_t k = 0; k < alsoOpened.size(); ++k) {
            const std::string name = alsoOpened[k].substr(alsoOpened[k].rfind('/') + 1);
            const std::string what = "open " + name.substr(0, 20) + " to first paint";
            print(what.c_str(), "ms", opens[k], 400);
        }
    }
    if (chosen("colour")) {
        print("colour dialog open to preview", "ms", colourOpen, 0);
        print("colour slider step to repaint", "ms", colour, 30);
    }
    if (chosen("rotation")) {
        print("rotation dial step to thumbnail", "ms", rotation, 50);
    }
    if (chosen("zoom")) {
        print("zoom step, first frame", "ms", zoomFirst, 8);
        print("zoom step, then the reduced copy", "ms", zoomReduced, 0);
        print("pan frame", "ms", pan, 8);
    }
    return 0;
}
