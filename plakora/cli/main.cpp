// plakora-print: the print wizard's engine without a window. Images and
// folders in, laid out as the layout page would lay them out (the saved
// preferences unless the command line says otherwise), printed on a system
// printer, the PDF printer or the raster printer.

#include <QByteArray>
#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <malloc.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "plakora/cli/cli_options.h"
#include "plakora/cli/image_inputs.h"
#include "plakora/cli/layout_json.h"
#include "plakora/cli/output_checks.h"
#include "plakora/cli/progress_line.h"
#include "plakora/print/arrange_worker.h"
#include "plakora/print/auto_arranger.h"
#include "plakora/print/print_project.h"
#include "plakora/print/print_renderer.h"
#include "plakora/print/print_settings.h"
#include "plakora/print/printer_setup.h"
#include "plakora/print/strings.h"
#include "plakora/selection/image_loader.h"
#include "platform/message_box.h"
#include "platform/printers.h"
#include "platform/raster_print_device.h"
#include "tavix/limits.h"

namespace cli = plakora::cli;
using plakora::ImageEntry;
using plakora::PrintJob;
using plakora::PrintPage;

namespace {

constexpr int kDefaultDpi = 600; // the PDF printer's and the raster printer's

std::atomic<bool> gInterrupted{false};

extern "C" void onInterrupt(int) { gInterrupted.store(true); }

void catchInterrupts() {
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    // A second interrupt ends the program at once.
    sa.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A closed terminal ends the run as an interrupt does: the document is
    // abandoned and nothing is left behind.
    sigaction(SIGHUP, &sa, nullptr);
}

// Runs the program over the whole command; one object so that the message
// handler and the observers share the progress line and the outcome.
class Run {
public:
    explicit Run(const cli::CliOptions& o) : o_(o), line_(isatty(STDERR_FILENO) == 1) {}

    int exec();

    // Every message of the engine, by its string-table text.
    int onMessage(const platform::Message& m) {
        line_.message(m.text);
        if (m.stringId == plakora::kStrFileMissing) {
            partial_ = true;
        }
        switch (m.buttons) {
        case platform::MessageButtons::Ok:
        case platform::MessageButtons::OkCancel: return platform::kAnswerOk;
        default: return platform::kAnswerYes;
        }
    }

    cli::ProgressLine& line() { return line_; }
    void setPartial() { partial_ = true; }

private:
    bool openPrinter(bool landscape);
    bool checkOutputs(const std::vector<std::string>& read);
    void loadProjectPixels(PrintJob& job);
    void layOut(PrintJob& job);
    bool arrange(PrintJob& job);
    void report(const std::string& path, const std::string& reason) {
        line_.message(path + ": " + reason);
        partial_ = true;
    }

    const cli::CliOptions& o_;
    cli::ProgressLine line_;
    plakora::PrintSettings settings_;
    plakora::PrinterSetup setup_;
    bool partial_ = false;
    std::string printerName_;
};

// Shows the arranger's run: which page, how far and for how long, and
// "Images don't fit" as a problem of that page. The worker reports on its
// thread and the waiting loop on the main thread, so the line is drawn under
// a lock.
class ArrangeReport : public plakora::ArrangeObserver {
public:
    ArrangeReport(cli::ProgressLine& line, int pageCount)
        : line_(line), pageCount_(pageCount), started_(std::chrono::steady_clock::now()) {}
    void currentPageChanged(int page) override {
        std::lock_guard lock(mutex_);
        page_ = page;
    }
    void pageLabelChanged(const std::string&) override {
        std::lock_guard lock(mutex_);
        draw();
    }
    void progressChanged(int percent) override {
        std::lock_guard lock(mutex_);
        percent_ = percent;
        draw();
    }
    void statusShown(int stringId) override {
        if (stringId == plakora::kStringImagesDontFit) {
            std::lock_guard lock(mutex_);
            line_.message("page " + std::to_string(page_ + 1) + ": " +
                          plakora::arrangeString(stringId) +
                          "; its images keep the places they had");
            failed_ = true;
        }
    }

    // Called while waiting: the time spent shows on a terminal every
    // second, and as a line every ten seconds otherwise, so a long search
    // never looks like a hang.
    void tick() {
        std::lock_guard lock(mutex_);
        const int seconds = elapsedSeconds();
        if (seconds == shownSeconds_) {
            return;
        }
        shownSeconds_ = seconds;
        if (line_.terminal()) {
            draw();
        } else if (seconds > 0 && seconds % 10 == 0) {
            line_.note("arranging page " + std::to_string(page_ + 1) + " of " +
                       std::to_string(pageCount_) + ": " + std::to_string(percent_) + "% after " +
                       std::to_string(seconds) + " s");
        }
    }
    int elapsedSeconds() const {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::steady_clock::now() - started_)
                                    .count());
    }
    int page() {
        std::lock_guard lock(mutex_);
        return page_;
    }
    bool failed() {
        std::lock_guard lock(mutex_);
        return failed_;
    }

private:
    void draw() {
        const int seconds = elapsedSeconds();
        line_.show(percent_, "arranging page " + std::to_string(page_ + 1) + " of " +
                                 std::to_string(pageCount_) +
                                 (seconds > 0 ? " (" + std::to_string(seconds) + " s)" : ""));
    }
    std::mutex mutex_;
    cli::ProgressLine& line_;
    int pageCount_;
    std::chrono::steady_clock::time_point started_;
    bool failed_ = false;
    int page_ = 0;
    int percent_ = 0;
    int shownSeconds_ = 0;
};

// Follows the print: a bar with the page and the file on a terminal, a line
// a page otherwise; an interrupt cancels.
class PrintReport : public plakora::PrintObserver {
public:
    PrintReport(cli::ProgressLine& line, int pageCount) : line_(line), pageCount_(pageCount) {}

    void labelChanged(int labelId, const std::string& text) override {
        if (labelId == plakora::kLabelPage) {
            pageText_ = text;
        } else if (labelId == plakora::kLabelFile) {
            // "Resizing images using <method>...   <file>": the file is what
            // tells one step from the next.
            const size_t cut = text.rfind("...   ");
            fileText_ = cut == std::string::npos ? text : text.substr(cut + 6);
            if (pageCount_ == 1) {
                pageText_ = "page 1 of 1"; // a one-page job has no page label
            }
        }
        if (!pageText_.empty() && pageText_ != notedPage_) {
            notedPage_ = pageText_;
            if (!line_.terminal()) {
                line_.note("printing " + pageText_);
            }
        }
        draw();
    }
    void progressChanged(int percent) override {
        // The engine goes back to 0 when a page ends; the bar stays full
        // until the next page starts.
        if (percent == 0 && percent_ > 0) {
            return;
        }
        percent_ = percent;
        draw();
    }
    bool cancelled() override { return gInterrupted.load(); }

private:
    void draw() {
        line_.show(percent_, (pageText_.empty() ? std::string() : pageText_ + ": ") + fileText_);
    }
    cli::ProgressLine& line_;
    int pageCount_;
    std::string pageText_, notedPage_, fileText_;
    int percent_ = 0;
};

// The reduced working copies serve the layout only: the print reads each such
// photograph whole from its file, and nothing here shows them afterwards. Freed
// before printing, they leave room for the decoded photographs; a working copy
// that is the whole image is kept, as the print draws it as it is. The heap
// gives their pages back at once: they are scattered over the loaders' arenas,
// where the print's own blocks would not fill them all.
void dropReducedCopies(PrintJob& job) {
    for (PrintPage& page : job.pages()) {
        for (ImageEntry& e : page.entries()) {
            if (e.pixels && (e.header.header.biWidth != e.fullWidth ||
                             e.header.header.biHeight != e.fullHeight)) {
                e.freePixels();
            }
            e.freePreview();
        }
    }
    malloc_trim(0);
}

// Moves the pages of from after those of to; from keeps empty pages and no
// buffers. A job of one empty page loses that page first.
void appendPages(PrintJob& to, PrintJob& from) {
    if (from.totalImages() == 0) {
        return;
    }
    if (to.totalImages() == 0) {
        to.pages().clear();
    }
    for (PrintPage& p : from.pages()) {
        if (!p.empty()) {
            to.pages().push_back(p);
        }
    }
    from.clearImages();
}

// The files the run writes besides the raster pages: refused before
// anything is read or printed when they would replace one of the files read
// or a file of another kind.
bool Run::checkOutputs(const std::vector<std::string>& read) {
    std::vector<std::pair<std::string, cli::OutputRule>> outputs;
    if (o_.pdf && !o_.layoutJson) {
        outputs.push_back({*o_.pdf, {"--pdf", "a PDF file", cli::kPdfSignature}});
    }
    const std::string project = cli::projectSignature();
    if (o_.saveProject) {
        outputs.push_back({*o_.saveProject, {"--save-project", "a print project", project}});
    }
    for (const auto& [path, rule] : outputs) {
        const std::string problem = cli::outputProblem(path, rule, read, o_.force);
        if (!problem.empty()) {
            line_.message(problem);
            return false;
        }
    }
    return true;
}

bool Run::openPrinter(bool landscape) {
    platform::DeviceSettings wanted;
    wanted.paper = o_.paper.value_or(platform::kPaperA4);
    wanted.orientation =
        landscape ? platform::Orientation::Landscape : platform::Orientation::Portrait;
    std::unique_ptr<platform::PrintDevice> device;

    if (o_.raster) {
        std::error_code ec;
        std::filesystem::create_directories(*o_.raster, ec);
        if (!std::filesystem::is_directory(*o_.raster)) {
            line_.message("cannot make the folder '" + *o_.raster +
                          "': " + (ec ? ec.message() : "it is not a folder"));
            return false;
        }
        const int dx = o_.dpiX ? o_.dpiX : kDefaultDpi;
        const int dy = o_.dpiY ? o_.dpiY : kDefaultDpi;
        if (o_.pageWidth) {
            // The size as printed; the orientation is only recorded.
            platform::DeviceSettings given;
            given.orientation = wanted.orientation;
            device = std::make_unique<platform::RasterPrintDevice>(*o_.raster, dx, dy, o_.pageWidth,
                                                                   o_.pageHeight, given);
        } else {
            device = platform::RasterPrintDevice::forPaper(*o_.raster, dx, dy, wanted);
            if (!device) {
                line_.message("the raster printer does not know that paper");
                return false;
            }
        }
        const std::string tooLarge = cli::pageSizeProblem(
            device->printableWidth(), device->printableHeight(), device->dpiX(), device->dpiY());
        if (!tooLarge.empty()) {
            line_.message(tooLarge);
            return false;
        }
    } else {
        const std::string pdfName = platform::Printers::kPdfPrinterName;
        std::string name = o_.printer ? *o_.printer
                           : o_.pdf   ? pdfName
                                      : platform::Printers::defaultPrinterName();
        if (o_.pdf && name != pdfName) {
            line_.message("--pdf prints on the printer \"" + pdfName +
                          "\"; it cannot be combined with --printer '" + name + "'");
            return false;
        }
        platform::PrinterOptions options;
        options.dpi = o_.dpiX;
        if (name == pdfName) {
            if (o_.pdf) {
                options.pdfOutputPath = *o_.pdf;
            } else if (o_.layoutJson) {
                options.pdfOutputPath = "/dev/null"; // measured only, never written
            } else {
                line_.message(std::string("the printer \"") + pdfName +
                              "\" needs a file to write: give --pdf FILE (or choose another "
                              "printer with --printer NAME or --raster DIR)");
                return false;
            }
        }
        device = platform::Printers::open(name, options);
        if (!device) {
            line_.message("unknown printer '" + name + "' (see --list-printers)");
            return false;
        }
        if (!device->applySettings(wanted) && (o_.paper || landscape)) {
            line_.message("the printer '" + name + "' does not take that paper or orientation");
            return false;
        }
    }
    printerName_ = device->name();
    if (!setup_.ChoosePrinter(std::move(device))) {
        return false; // shown by the set-up
    }
    PrintJob none;
    return setup_.SetupPrinter(none, false);
}

// Project entries come without pixels: each gets its working copy as the
// selection page gives it and is turned to its stored rotation. An image
// that cannot be read leaves the job. The copies are loaded on the usable
// processors first, then taken in the job's order.
void Run::loadProjectPixels(PrintJob& job) {
    std::vector<std::string> paths;
    for (const PrintPage& page : job.pages()) {
        for (const ImageEntry& e : page.entries()) {
            if (!e.pixels) {
                paths.emplace_back(e.path);
            }
        }
    }
    std::vector<cli::LoadedPreview> loaded(paths.size());
    cli::loadPreviewsInOrder(paths, 0, {}, [&](size_t i, cli::LoadedPreview& l) { loaded[i] = l; });
    size_t next = 0;
    for (PrintPage& page : job.pages()) {
        std::vector<ImageEntry>& entries = page.entries();
        for (size_t i = 0; i < entries.size();) {
            ImageEntry& e = entries[i];
            if (e.pixels) {
                ++i;
                continue;
            }
            cli::LoadedPreview& l = loaded[next++];
            if (!l.loaded) {
                report(e.path, plakora::loadString(plakora::kStrLoadFailed));
                e.freePixelsAndPreview();
                entries.erase(entries.begin() + static_cast<long>(i));
                continue;
            }
            l.moveInto(e);
            e.initialise();
            e.applyStoredRotation(true);
            ++i;
        }
    }
    int current = 0;
    job.removeEmptyPages(current);
}

bool Run::arrange(PrintJob& job) {
    plakora::ArrangeOptions a;
    a.optimizeSize = !o_.fixedSize && settings_.optimizeSize == 1;
    a.allowRotation = !o_.noRotation && settings_.allowRotation == 1;
    a.currentPageOnly = false; // a batch has no page on screen: every page is arranged
    a.borderInches = settings_.border;
    plakora::AutoArranger arranger;
    plakora::ArrangeWorker worker(job, arranger);
    worker.setNoticeTime(std::chrono::milliseconds(0));
    ArrangeReport report(line_, job.pageCount());
    // On a thread of its own, so that an interrupt or the time limit can
    // stop a long search; the page being arranged then keeps its places.
    worker.start(a, setup_.metrics(), plakora::ArrangeWorker::Position{}, report);
    bool interrupted = false, timedOut = false;
    while (worker.running()) {
        if (!interrupted && !timedOut) {
            if (gInterrupted.load()) {
                worker.requestStop();
                interrupted = true;
            } else if (o_.arrangeLimit > 0 && report.elapsedSeconds() >= o_.arrangeLimit) {
                worker.requestStop();
                timedOut = true;
            }
        }
        report.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.wait();
    if (report.failed()) {
        partial_ = true;
    }
    if (timedOut && !interrupted) {
        line_.finish();
        const int page = report.page() + 1;
        line_.message("the arranger stopped after " + std::to_string(o_.arrangeLimit) +
                      " s (--arrange-limit): the images of page " + std::to_string(page) +
                      (page < job.pageCount() ? " and the pages after it" : "") +
                      " print as they were placed");
        partial_ = true;
    }
    return !interrupted;
}

// As the layout page does when it opens: the images go N to a page, every
// image without a scale gets one with its size, new images are cascaded
// from the top-left corner as the page would show them.
void Run::layOut(PrintJob& job) {
    if (job.totalImages() == 0) {
        return;
    }
    int perPage = 0;
    if (o_.perPage) {
        perPage = *o_.perPage;
    } else if (settings_.useDefaultImagesPerPage == 1 && settings_.imagesPerPage > 0 &&
               settings_.imagesPerPage < job.totalImages()) {
        perPage = settings_.imagesPerPage;
    }
    if (perPage > 0) {
        job.repaginate(perPage);
    }
    const plakora::PrinterMetrics& m = setup_.metrics();
    const double previewScale = setup_.previewFit().scaleX > 0 ? setup_.previewFit().scaleX : 1;
    for (int p = 0; p < job.pageCount(); ++p) {
        std::vector<ImageEntry>& entries = job.pages()[static_cast<size_t>(p)].entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].scale == -1.0) {
                entries[i].left = entries[i].top = static_cast<double>(i) * 10 / previewScale;
            }
        }
        job.assignUnsetScales(p, m.scaleAt100());
    }
}

int Run::exec() {
    settings_.load();
    if (o_.border) {
        settings_.border = *o_.border;
    }
    if (settings_.border < 0) {
        settings_.border = 0;
    }
    const int quality = std::clamp(o_.quality.value_or(settings_.quality), 1, 100);
    const int method = o_.method.value_or(settings_.resizeType);

    PrintJob job;
    plakora::ProjectLayout layout;
    if (o_.project) {
        if (!plakora::LoadProject(job, *o_.project, layout)) {
            return cli::kExitUsage; // shown by the project reader
        }
        loadProjectPixels(job);
    }
    const bool landscape = o_.landscape || (o_.project && layout.landscape);
    if (!openPrinter(landscape)) {
        return cli::kExitUsage;
    }

    const cli::ExpandedInputs inputs = cli::expandInputs(o_.inputs);
    for (const cli::InputProblem& p : inputs.problems) {
        report(p.path, p.reason);
    }
    // Every file read, for the checks of the files written.
    std::vector<std::string> read = inputs.images;
    for (const PrintPage& p : job.pages()) {
        for (const ImageEntry& e : p.entries()) {
            read.emplace_back(e.path);
        }
    }
    if (o_.project) {
        read.push_back(*o_.project);
    }
    if (!checkOutputs(read)) {
        return cli::kExitUsage;
    }
    PrintJob fresh;
    const auto loading = [&](size_t i, size_t n) {
        line_.show(static_cast<int>(i * 100 / n), plakora::loadString(plakora::kStrLoadingImages));
    };
    for (const cli::InputProblem& p : cli::loadImages(inputs.images, fresh, loading)) {
        report(p.path, p.reason);
    }
    line_.finish();
    if (job.totalImages() + fresh.totalImages() == 0) {
        line_.message("nothing to print: no image could be read");
        return cli::kExitUsage;
    }

    // A project keeps its layout unless asked to paginate again; images
    // named besides it get pages of their own.
    const bool arrangeOn = !o_.noArrange && settings_.useAutoArranger == 1;
    const bool keepProject = o_.project && !o_.perPage;
    if (!keepProject) {
        appendPages(job, fresh);
    }
    PrintJob& arranged = keepProject ? fresh : job;
    layOut(arranged);
    if (o_.raster && !o_.layoutJson) {
        // The page files the print will write, checked as --pdf's file is.
        int pages = job.pageCount();
        if (keepProject) {
            for (const PrintPage& p : fresh.pages()) {
                pages += p.empty() ? 0 : 1;
            }
        }
        platform::RasterPrintDevice names(*o_.raster, 1, 1, 1, 1);
        for (int page = 1; page <= pages; ++page) {
            const std::string problem =
                cli::outputProblem(names.pagePath(page),
                                   {"--raster", "a PNG file", cli::kPngSignature}, read, o_.force);
            if (!problem.empty()) {
                line_.message(problem);
                return cli::kExitUsage;
            }
        }
    }
    // A border typed on the command line must leave room for the images of
    // the fullest page, as the preferences dialog requires of a typed one.
    if (o_.border) {
        size_t most = 0;
        for (const PrintPage& p : arranged.pages()) {
            most = std::max(most, p.size());
        }
        if (most > 0 && !plakora::borderFits(settings_.border * setup_.metrics().dpi,
                                             setup_.metrics(), static_cast<int>(most))) {
            line_.message(plakora::loadString(plakora::kStrBorderTooLarge));
            return cli::kExitUsage;
        }
    }
    if (arrangeOn && arranged.totalImages() > 0 && !arrange(arranged)) {
        line_.finish();
        line_.message("interrupted");
        return cli::kExitInterrupted;
    }
    if (keepProject) {
        appendPages(job, fresh);
    }
    line_.finish();

    if (o_.saveProject) {
        plakora::ProjectLayout saved = layout;
        saved.landscape = landscape;
        if (!o_.project) {
            saved.shownPageIndex = 0;
            const PrintPage& first = job.pages().front();
            saved.currentImagePath = first.empty() ? "" : first.entries().front().path;
        }
        if (!plakora::SaveProject(job, saved, *o_.saveProject)) {
            partial_ = true; // shown by the project writer
        }
    }

    if (o_.layoutJson) {
        const std::string json = cli::layoutJson(job, setup_.metrics());
        std::fwrite(json.data(), 1, json.size(), stdout);
        if (std::fflush(stdout) != 0) {
            line_.message("cannot write the layout to standard output");
            return cli::kExitPartial;
        }
        return partial_ ? cli::kExitPartial : cli::kExitOk;
    }

    dropReducedCopies(job);
    PrintReport progress(line_, job.pageCount());
    plakora::PrintRenderer renderer(setup_, &progress);
    const plakora::PrintResult result = renderer.printJob(job, quality, method, setup_);
    line_.finish();
    if (result.cancelled) {
        line_.message("interrupted; the document was abandoned");
        return cli::kExitInterrupted;
    }
    for (const std::string& path : result.failedImages) {
        report(path, "not printed");
    }
    if (!result.printed) {
        line_.message("the print did not complete");
        return cli::kExitPartial;
    }
    const int images = job.totalImages();
    std::string where = printerName_;
    if (o_.pdf) {
        where = *o_.pdf;
    } else if (o_.raster) {
        where = *o_.raster;
    }
    line_.note("printed " + std::to_string(images - static_cast<int>(result.failedImages.size())) +
               (images == 1 ? " image" : " images") + " on " + std::to_string(job.pageCount()) +
               (job.pageCount() == 1 ? " page" : " pages") + " to " + where);
    return partial_ ? cli::kExitPartial : cli::kExitOk;
}

} // namespace

int main(int argc, char** argv) {
    // The threads here allocate few blocks, most of them large: photographs,
    // pictures, file contents, compressed bands. An arena of the heap for
    // each thread (the default: up to eight a processor) keeps every arena's
    // freed blocks and slack resident by itself, ten megabytes at the print's
    // peak on eight processors; two arenas shared by all threads keep that
    // down, and the few allocations wait on each other too rarely to show.
    mallopt(M_ARENA_MAX, 2);
    const cli::ParseResult parsed = cli::parseCommandLine(argc, argv);
    const cli::CliOptions& o = parsed.options;
    if (!parsed.error.empty()) {
        std::fprintf(stderr,
                     "plakora-print: %s\nTry 'plakora-print --help' for more information.\n",
                     parsed.error.c_str());
        return cli::kExitUsage;
    }
    if (o.help) {
        const std::string readBound =
            "An image is read when it has at most " + std::to_string(tavix::kMaxPixels / 1000000) +
            " million pixels and its file\nat most " + std::to_string(tavix::kMaxFileBytes >> 20) +
            " MB; reading one takes at most " + std::to_string(tavix::kReadMemoryBoundMB) +
            " MB of memory.\n";
        std::fputs(cli::helpText("plakora-print", readBound).c_str(), stdout);
        return cli::kExitOk;
    }
    if (o.version) {
        std::fputs(cli::versionText().c_str(), stdout);
        return cli::kExitOk;
    }

    // Qt printing needs a GUI application; without a display it draws
    // offscreen. Qt sees no argument of ours, so none can choose its platform
    // or plugins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    // Qt's notes to developers (a missing runtime folder, font fallbacks)
    // would drown the program's own messages; only its errors get through.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::fprintf(stderr, "plakora-print: %s\n", text.toLocal8Bit().constData());
        }
    });
    QGuiApplication app(qtArgc, qtArgv);

    if (o.listPrinters) {
        for (const std::string& name : platform::Printers::list()) {
            std::printf("%s\n", name.c_str());
        }
        return std::fflush(stdout) == 0 ? cli::kExitOk : cli::kExitPartial;
    }

    catchInterrupts();
    Run run(o);
    platform::setMessageHandler([&run](const platform::Message& m) { return run.onMessage(m); });
    const int code = run.exec();
    platform::setMessageHandler({});
    return code;
}
