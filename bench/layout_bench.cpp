// The layout step of plakora, timed as the user meets it:
//
// - drag: the page preview repainted while an image is dragged. Sixteen
//   photographs (working pixels of 400 x 300 and 300 x 400, as the loader
//   reduces them) in a grid on an A4 page at 600 dpi, the preview control
//   1000 pixels high. One image is pressed and moved through the widget's own
//   mouse handlers, a frame a move; each frame is the move's handling and the
//   control's repaint into a picture of the backing store's format. Printed:
//   mean, 95th percentile and largest milliseconds a frame, for a move and for
//   a resize by the bottom-right corner, and the press's and the release's
//   frames apart (they compose the page whole). The goal: a move's 95th
//   percentile under 8 ms. Run it on one core (taskset -c 0).
//
// - start: plakora started with photographs on its command line until the
//   arranged layout is shown, measured by the program itself
//   (QUORVELLE_REPORT_TIMINGS=1 makes it report its times on standard error
//   and quit once the arranged page is painted) and, around it, the process's
//   wall time. The best of --rounds runs, against the goal of 1.5 s. The
//   settings are a fresh scratch XDG_CONFIG_HOME's, so the arranger is on.
//
//   layout_bench [--part=drag] [--frames=240] [--rounds=3]
//   layout_bench --part=start --plakora=PROGRAM --photos=FOLDER [--count=12] [--rounds=5]
//
// QT_QPA_PLATFORM=offscreen is set for the drag when no platform is.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plakora/print/layout_editor.h"
#include "plakora/print/print_job.h"
#include "plakora/print/printer_metrics.h"
#include "plakora/print/printer_setup.h"
#include "plakora/ui/page_preview_widget.h"

namespace {

using namespace plakora;

constexpr double kDragGoalMs = 8.0;
constexpr double kStartGoalMs = 1500.0;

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

// A photograph's working pixels: a smooth colour field with some detail, so
// that nothing about it is uniform.
ImageEntry photo(int index, bool portrait) {
    const int w = portrait ? 300 : 400, h = portrait ? 400 : 300;
    ImageEntry e;
    const std::string path = "/photos/" + std::to_string(100 + index) + ".jpg";
    e.setPath(path.c_str());
    e.header.header.biSize = sizeof(DibHeader);
    e.header.header.biPlanes = 1;
    dibMake24Bit(e.header.header, w, h);
    e.fullWidth = w * 10;
    e.fullHeight = h * 10;
    const size_t stride = dibStride24(w);
    e.pixelSize = static_cast<int32_t>(stride * static_cast<size_t>(h));
    auto* bits = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(e.pixelSize), 1));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* px = bits + static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x);
            px[0] = static_cast<uint8_t>(x * 255 / w);
            px[1] = static_cast<uint8_t>(y * 255 / h);
            px[2] = static_cast<uint8_t>((x * y + index * 37) & 0xFF);
        }
    }
    e.pixels = reinterpret_cast<DibBits*>(bits);
    e.pixelsOwned = 1;
    return e;
}

// The sixteen photographs in a 4 x 4 grid of the page, alternately landscape
// and portrait, each printed 1000 dots on its long side.
void fillPage(PrintJob& job, const PrinterMetrics& m) {
    const double cellW = m.pageWidth / 4.0, cellH = m.pageHeight / 4.0;
    for (int i = 0; i < 16; ++i) {
        const bool portrait = (i + i / 4) % 2 == 1;
        ImageEntry e = photo(i, portrait);
        e.width = portrait ? 750 : 1000;
        e.height = portrait ? 1000 : 750;
        e.left = (i % 4) * cellW + (cellW - e.width) / 2;
        e.top = (i / 4) * cellH + (cellH - e.height) / 2;
        e.scale = e.width / e.fullWidth;
        e.initialised = 1;
        e.initialise();
        job.insert(e);
    }
}

void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    const QPointF local(at);
    QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct DragTimes {
    std::vector<double> move, paint, frame;
    int changed = 0;    // frames in which the image's rectangle changed
    double press = 0;   // the press and the repaint after it
    double release = 0; // the release and the repaint after it
};

// Presses at `from` (widget coordinates), moves along `path` and releases,
// timing each move's handling and the repaint after it.
DragTimes drag(PagePreviewWidget& preview, LayoutEditor& editor, QPoint from,
               const std::vector<QPoint>& path) {
    QImage target(preview.size(), QImage::Format_ARGB32_Premultiplied);
    DragTimes t;
    QElapsedTimer clock;
    clock.start();
    send(&preview, QEvent::MouseButtonPress, from, Qt::LeftButton);
    preview.render(&target);
    t.press = clock.nsecsElapsed() / 1e6;
    auto rectNow = [&] {
        const ImageEntry* e = editor.currentImage();
        return e ? e->printRect(editor.metrics().previewScaleX, editor.metrics().previewScaleY)
                 : IntRect{};
    };
    IntRect last = rectNow();
    for (const QPoint& p : path) {
        clock.start();
        send(&preview, QEvent::MouseMove, p, Qt::LeftButton);
        const double moved = clock.nsecsElapsed() / 1e6;
        preview.render(&target);
        const double all = clock.nsecsElapsed() / 1e6;
        t.move.push_back(moved);
        t.paint.push_back(all - moved);
        t.frame.push_back(all);
        const IntRect now = rectNow();
        t.changed += now == last ? 0 : 1;
        last = now;
    }
    clock.start();
    send(&preview, QEvent::MouseButtonRelease, path.back(), Qt::NoButton);
    preview.render(&target);
    t.release = clock.nsecsElapsed() / 1e6;
    return t;
}

void printRow(const char* what, const DragTimes& t, bool goal) {
    const Stats f = statsOf(t.frame), m = statsOf(t.move), p = statsOf(t.paint);
    std::printf("%-20s %7.2f %7.2f %7.2f   (move %.2f, repaint %.2f mean; %d of %zu frames "
                "changed the image; press %.2f, release %.2f)%s\n",
                what, f.mean, f.p95, f.max, m.mean, p.mean, t.changed, t.frame.size(), t.press,
                t.release, goal ? (f.p95 < kDragGoalMs ? "   goal met" : "   GOAL MISSED") : "");
}

int runDrag(int frames, int rounds) {
    PrintJob job;
    const PrinterMetrics page = PrinterMetrics::forPrinter(600, 600, 4960, 7016); // A4
    fillPage(job, page);
    LayoutEditor editor(job);
    PagePreviewWidget preview(editor);
    preview.resize(720, 1000);
    const PreviewFit fit = FitPreview({0, 0, 720, 1000}, page.pageWidth, page.pageHeight);
    PrinterMetrics m = page;
    m.previewScaleX = fit.scaleX;
    m.previewScaleY = fit.scaleY;
    editor.setMetrics(m);
    preview.setPageRect(QRect(fit.preview.left, fit.preview.top,
                              fit.preview.right - fit.preview.left,
                              fit.preview.bottom - fit.preview.top));
    editor.setCurrentPage(0);
    editor.showPage();
    preview.show();
    QCoreApplication::processEvents();
    const QRect pr = preview.pageRect();
    std::printf("A4 at 600 dpi, 16 photographs; preview control %d x %d, page %d x %d pixels; "
                "%d frames; the best of %d drags (lowest 95th percentile)\n",
                preview.width(), preview.height(), pr.width(), pr.height(), frames, rounds);
    std::printf("%-20s %7s %7s %7s   ms a frame\n", "", "mean", "p95", "max");

    // The image in the second row, second column: moved on a loop that
    // crosses its neighbours, a few pixels a frame.
    auto centreOf = [&](int index) {
        const ImageEntry& e = editor.page()->entries()[static_cast<size_t>(index)];
        const IntRect r = e.printRect(m.previewScaleX, m.previewScaleY);
        return preview.pageOrigin() + QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    auto cornerOf = [&](int index) {
        const ImageEntry& e = editor.page()->entries()[static_cast<size_t>(index)];
        const IntRect r = e.printRect(m.previewScaleX, m.previewScaleY);
        return preview.pageOrigin() + QPoint(r.right + 2, r.bottom + 2);
    };
    const QPoint start = centreOf(5);
    std::vector<QPoint> loop;
    for (int i = 1; i <= frames; ++i) {
        const double a = 2 * M_PI * i / frames;
        loop.push_back(start + QPoint(static_cast<int>(std::lround(150 * std::sin(a))),
                                      static_cast<int>(std::lround(120 * (1 - std::cos(a))))));
    }
    // Warm: the previews are built at the first compose, as when the page
    // is first shown.
    drag(preview, editor, start, {start + QPoint(3, 3), start});
    // Each drag ends where it started, so the rounds repeat one another.
    auto best = [&](QPoint from, const std::vector<QPoint>& path) {
        DragTimes kept;
        double keptP95 = 0;
        for (int r = 0; r < rounds; ++r) {
            DragTimes t = drag(preview, editor, from, path);
            const double p95 = statsOf(t.frame).p95;
            if (r == 0 || p95 < keptP95) {
                kept = std::move(t);
                keptP95 = p95;
            }
        }
        return kept;
    };
    printRow("move", best(start, loop), true);

    // The image selected by the move above is resized by its corner: grown
    // and shrunk by up to 80 pixels.
    const QPoint corner = cornerOf(5);
    std::vector<QPoint> grow;
    for (int i = 1; i <= frames; ++i) {
        const int d = static_cast<int>(std::lround(80 * std::sin(2 * M_PI * i / frames)));
        grow.push_back(corner + QPoint(d, d));
    }
    printRow("resize by a corner", best(corner, grow), false);
    return 0;
}

// One run of plakora: its reported times and the process's wall time, or
// false when it failed or said nothing.
struct StartRun {
    double wall = 0, loaded = 0, arranged = 0, arranger = 0, shown = 0;
};

bool runOnce(const QString& program, const QStringList& files, const QString& config,
             StartRun& out) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVELLE_REPORT_TIMINGS"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(program, files);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        std::fprintf(stderr, "plakora did not finish within a minute\n");
        return false;
    }
    out.wall = clock.nsecsElapsed() / 1e6;
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // "plakora: timings: loaded 180 ms, arranged 420 ms (arranger 150 ms), shown 450 ms"
    static const QRegularExpression line(
        QStringLiteral("timings: loaded (\\d+) ms, arranged (\\d+) ms \\(arranger (\\d+) ms\\), "
                       "shown (\\d+) ms"));
    const QRegularExpressionMatch m = line.match(err);
    if (p.exitCode() != 0 || !m.hasMatch()) {
        std::fprintf(stderr, "plakora reported no timings (exit %d):\n%s\n", p.exitCode(),
                     qPrintable(err));
        return false;
    }
    out.loaded = m.captured(1).toDouble();
    out.arranged = m.captured(2).toDouble();
    out.arranger = m.captured(3).toDouble();
    out.shown = m.captured(4).toDouble();
    return true;
}

int runStart(const QString& program, const QString& photos, int count, int rounds) {
    QStringList files = QDir(photos).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    // Every fifth of the set is one picture in five croppings; taking every
    // fifth file gives different pictures.
    QStringList chosen;
    for (int i = 0; i < files.size() && chosen.size() < count; i += 5) {
        chosen << QDir(photos).filePath(files[i]);
    }
    for (int i = 1; i < files.size() && chosen.size() < count; i += 5) {
        chosen << QDir(photos).filePath(files[i]);
    }
    if (chosen.size() < count) {
        std::fprintf(stderr, "%s holds only %lld photographs\n", qPrintable(photos),
                     static_cast<long long>(chosen.size()));
        return 2;
    }
    // Fresh settings: the arranger runs when the layout step opens.
    QTemporaryDir config;
    std::printf("plakora with %d photographs of %s and the arranger on; best of %d runs\n", count,
                qPrintable(photos), rounds);
    std::printf("%-8s %9s %9s %9s %9s %9s\n", "run", "loaded", "arranged", "arranger", "shown",
                "wall");
    StartRun best;
    bool any = false;
    for (int r = 0; r < rounds; ++r) {
        StartRun run;
        if (!runOnce(program, chosen, config.path(), run)) {
            return 1;
        }
        std::printf("%-8d %9.0f %9.0f %9.0f %9.0f %9.0f\n", r + 1, run.loaded, run.arranged,
                    run.arranger, run.shown, run.wall);
        if (!any || run.wall < best.wall) {
            best = run;
            any = true;
        }
    }
    std::printf("%-8s %9.0f %9.0f %9.0f %9.0f %9.0f ms   goal %.0f ms: %s\n", "best", best.loaded,
                best.arranged, best.arranger, best.shown, best.wall, kStartGoalMs,
                best.wall < kStartGoalMs ? "met" : "MISSED");
    std::printf("(loaded: images read; arranged: the arranger's layout taken on; arranger: the "
                "arranger's own share; shown: the arranged page painted; all from the "
                "program's start)\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string part = "drag", program, photos;
    int frames = 240, count = 12, rounds = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--part=", 7) == 0) {
            part = a + 7;
        } else if (std::strncmp(a, "--frames=", 9) == 0) {
            frames = std::max(10, std::atoi(a + 9));
        } else if (std::strncmp(a, "--plakora=", 10) == 0) {
            program = a + 10;
        } else if (std::strncmp(a, "--photos=", 9) == 0) {
            photos = a + 9;
        } else if (std::strncmp(a, "--count=", 8) == 0) {
            count = std::max(1, std::atoi(a + 8));
        } else if (std::strncmp(a, "--rounds=", 9) == 0) {
            rounds = std::max(1, std::atoi(a + 9));
        } else {
            std::fprintf(stderr, "layout_bench: unknown option %s\n", a);
            return 2;
        }
    }
    if (part == "drag") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QApplication app(argc, argv);
        return runDrag(frames, rounds > 0 ? rounds : 3);
    }
    if (part == "start") {
        if (program.empty() || photos.empty()) {
            std::fprintf(stderr, "usage: layout_bench --part=start --plakora=PROGRAM "
                                 "--photos=FOLDER [--count=12] [--rounds=5]\n");
            return 2;
        }
        QCoreApplication app(argc, argv);
        return runStart(QString::fromStdString(program), QString::fromStdString(photos), count,
                        rounds > 0 ? rounds : 5);
    }
    std::fprintf(stderr, "layout_bench: --part is drag or start\n");
    return 2;
}
