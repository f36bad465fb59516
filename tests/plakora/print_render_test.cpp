// Printer set-up and print rendering on the raster printer, with image files
// written by ImageMagick: the resize buffer at quality 100 and 10, a printer
// with different resolutions across and down, stored rotation, cancel in the
// middle of a page, every failure of the document and page protocol, files
// that went missing or were damaged after layout, and the progress report.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <thread>

#include "plakora/print/print_job.h"
#include "plakora/print/print_renderer.h"
#include "plakora/print/printer_setup.h"
#include "plakora/print/strings.h"
#include "plakora/selection/image_loader.h"
#include "platform/message_box.h"
#include "platform/raster_print_device.h"
#include "rastello/rastello.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;
using namespace plakora;
using platform::RasterPrintDevice;
using Call = RasterPrintDevice::Call;

namespace {

// Given to the set-ups as the computer's memory. Half of it is 134217728 bytes, more than the
// fixed cap of 128000000, so in the print tests the printed size of the largest image decides the
// budget.
constexpr uint64_t k256Mb = 256ull << 20;

using testing_support::Rgb;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRust{200, 50, 20};
constexpr Rgb kTeal{20, 130, 140};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kRed{255, 0, 0};

Rgb at(const ts::Decoded& page, int x, int y) { return ts::pixelAt(page, x, y); }

// Two digits for a channel, also for small values: kRust (200, 50, 20) becomes #c83214.
std::string hex(Rgb c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// Records what the progress window would show, and presses Cancel when told.
struct Recorder : PrintObserver {
    std::vector<std::pair<int, std::string>> labels;
    std::vector<int> hidden;
    std::vector<int> progress;
    // Without a function nothing presses Cancel.
    std::function<bool(const Recorder&)> pressCancel; // asked while messages are dispatched
    bool cancelPressed = false;

    void labelChanged(int id, const std::string& text) override { labels.emplace_back(id, text); }
    void labelHidden(int id) override { hidden.push_back(id); }
    void progressChanged(int percent) override { progress.push_back(percent); }
    bool cancelled() override { return cancelPressed; }
    void dispatchMessages() override {
        // Once pressed, Cancel stays pressed: nothing here sets the flag back, so cancelled()
        // answers true for the rest of the print.
        if (pressCancel && pressCancel(*this)) {
            cancelPressed = true;
        }
    }
    std::string lastFileLabel() const {
        // Searched from the end because a page label follows the file label, so the last entry is
        // often not the one wanted. The result is empty before the first image is announced.
        for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
            if (it->first == kLabelFile) {
                return it->second;
            }
        }
        return {};
    }
};

class PrintRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitDllData(); }

    // A PNG of one colour.
    std::string solidFile(const std::string& name, int w, int h, Rgb c) {
        // The PNG24 prefix makes ImageMagick write full colour; left to itself it could choose a
        // palette or grey file for a picture of one colour.
        const std::string path = dir.file(name);
        EXPECT_EQ(ts::runProcess({"convert", "-size", std::to_string(w) + "x" + std::to_string(h),
                                  "xc:" + hex(c), "PNG24:" + path})
                      .exitCode,
                  0);
        return path;
    }

    // Enters the file as the selection page does (a reduced copy) and lays
    // it out at the given place and printed size in dots.
    ImageEntry& add(PrintJob& job, const std::string& path, double left, double top, double width,
                    double height, int page = 0) {
        ImageEntry e;
        uint8_t allocated = 0;
        // The header and pixels receive the reduced copy, while the full size receives the
        // dimensions of the file. A file of 1800 x 1200 thus has a working copy 400 pixels wide
        // and a fullWidth of 1800.
        PreviewImage out{&e.header, &e.pixels, &allocated, nullptr, &e.fullWidth, &e.fullHeight};
        EXPECT_TRUE(LoadPreviewImage(path.c_str(), true, out)) << path;
        e.pixelsOwned = allocated;
        EXPECT_TRUE(e.setPath(path.c_str()));
        e.initialise();
        e.left = left;
        e.top = top;
        e.width = width;
        e.height = height;
        // The scale is printed dots for a pixel of the file, not of the reduced copy: 3600 dots
        // for 1800 pixels give 2.
        e.scale = width / e.fullWidth;
        job.setInsertionPage(page);
        return job.insert(e);
    }

    // A set-up over a raster printer of the given resolutions and printable size.
    std::unique_ptr<PrinterSetup> setupFor(PrintJob& job, int dpiX, int dpiY, int width,
                                           int height) {
        // The four numbers are copied into the function because the set-up keeps it after this
        // helper has returned, when references to the parameters would point nowhere.
        auto setup = std::make_unique<PrinterSetup>([&, dpiX, dpiY, width, height](bool*) {
            return std::make_unique<RasterPrintDevice>(pages, dpiX, dpiY, width, height);
        });
        // A fixed memory size keeps the budget, and with it the size images are resampled to, the
        // same on any computer that runs the tests.
        setup->setPhysicalMemory(k256Mb);
        EXPECT_TRUE(setup->SetupPrinter(job, true));
        return setup;
    }

    // The cast is right only for set-ups made by setupFor, whose device is a RasterPrintDevice.
    static RasterPrintDevice& raster(PrinterSetup& s) {
        return *static_cast<RasterPrintDevice*>(s.device());
    }

    // Copies the bytes out, so they can be compared after the entry's pixels have been replaced
    // and freed.
    static std::vector<uint8_t> bytesOf(const ImageEntry& e) {
        return {e.pixels, e.pixels + e.pixelSize};
    }

    ts::TempDir dir;
    std::string pages = dir.file("pages");
};

} // namespace

TEST_F(PrintRender, SixByFourInchesAt600DpiSetExactlyOrStretchedFromTheReducedSize) {
    // The budget is 3600 x 2400 x 3 = 25920000 bytes, and the quality is the percentage of it that
    // may be used. At 10 the image keeps its 3:2 shape in 2592000 bytes: 1137 x 758 x 3 = 2585538
    // just fits.
    struct Case {
        int quality;
        uint64_t buffer;
        Call draw;
        int sourceWidth, sourceHeight;
    } cases[] = {
        // The buffer holds the whole printed image: resampled to it, set as it is.
        {100, 25920000, Call::SetDib, 3600, 2400},
        // A tenth: s = sqrt(2592000 × 1.5 × 0.333) / 1800, the printer stretches.
        {10, 2592000, Call::StretchDib, 1137, 758},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        PrintJob job;
        const std::string photo = solidFile("photo.png", 1800, 1200, kRust);
        add(job, photo, 100, 150, 3600, 2400);
        // Taken before printing, which swaps the full image in and has to put this copy back
        // afterwards.
        const std::vector<uint8_t> reduced = bytesOf(job.pages()[0].entries()[0]);
        auto setup = setupFor(job, 600, 600, 3800, 2600);
        EXPECT_EQ(setup->MemoryBudget(job), 25920000u);

        platform::MessageRecorder messages;
        PrintRenderer renderer(*setup);
        const PrintResult result = renderer.printJob(job, c.quality, kResizeLinear, *setup);
        EXPECT_TRUE(result.ok());
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(renderer.resizeBuffer(), c.buffer);

        const auto draws = raster(*setup).calls(c.draw);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].sourceWidth, c.sourceWidth);
        EXPECT_EQ(draws[0].sourceHeight, c.sourceHeight);
        EXPECT_EQ(draws[0].x, 100);
        EXPECT_EQ(draws[0].y, 150);
        EXPECT_EQ(draws[0].width, 3600);
        EXPECT_EQ(draws[0].height, 2400);

        const ts::Decoded page = ts::decodeWithImageMagick(raster(*setup).pagePath(1));
        ASSERT_EQ(page.width, 3800);
        ASSERT_EQ(page.height, 2600);
        // The image covers 100 to 3699 across and 150 to 2549 down. Two opposite corners and the
        // middle must have its colour, and the dots one step outside the edges must be white, so
        // an error of a single dot is found.
        EXPECT_EQ(at(page, 100, 150), kRust);
        EXPECT_EQ(at(page, 3699, 2549), kRust);
        EXPECT_EQ(at(page, 1900, 1300), kRust);
        EXPECT_EQ(at(page, 99, 150), kWhite);
        EXPECT_EQ(at(page, 100, 149), kWhite);
        EXPECT_EQ(at(page, 3700, 2549), kWhite);
        EXPECT_EQ(at(page, 3699, 2550), kWhite);

        // The reduced working copy is back.
        const ImageEntry& e = job.pages()[0].entries()[0];
        // 1800 x 1200 reduced to 400 across gives 266.67 down, rounded to 267.
        EXPECT_EQ(e.header.header.biWidth, 400);
        EXPECT_EQ(e.header.header.biHeight, 267);
        EXPECT_EQ(e.fullWidth, 1800);
        EXPECT_EQ(bytesOf(e), reduced);
        // Both cases write page 1 in the same folder, so the first one's file must not be there
        // for the second to read.
        std::filesystem::remove_all(pages);
    }
}

// The layout counts in dots of the finer axis, 600 to the inch, in both directions. Down the page
// the device has half as many, so its 1300 rows are reported as 2600, top 200 is drawn at 100 and
// height 2000 becomes 1000 rows. Left edges and widths stay as they are.
TEST_F(PrintRender, PrinterWithHalfTheResolutionDownHalvesTopsAndHeights) {
    PrintJob job;
    add(job, solidFile("photo.png", 1800, 1200, kTeal), 100, 200, 3000, 2000);
    auto setup = setupFor(job, 600, 300, 3800, 1300);
    EXPECT_EQ(setup->metrics().dpi, 600);
    EXPECT_EQ(setup->metrics().pageWidth, 3800);
    EXPECT_EQ(setup->metrics().pageHeight, 2600); // in dots of 600 dpi
    // The height enters in device rows, 1000 and not 2000, so the buffer isn't made twice as large
    // as the printed image needs.
    EXPECT_EQ(setup->MemoryBudget(job), 3000u * 1000 * 3);

    PrintRenderer renderer(*setup);
    ASSERT_TRUE(renderer.printJob(job, 100, kResizeLinear, *setup).ok());
    const auto draws = raster(*setup).calls(Call::SetDib);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].x, 100);
    EXPECT_EQ(draws[0].y, 100);
    EXPECT_EQ(draws[0].sourceWidth, 3000);
    EXPECT_EQ(draws[0].sourceHeight, 1000);

    const ts::Decoded page = ts::decodeWithImageMagick(raster(*setup).pagePath(1));
    ASSERT_EQ(page.height, 1300);
    EXPECT_EQ(at(page, 100, 100), kTeal);
    EXPECT_EQ(at(page, 3099, 1099), kTeal);
    EXPECT_EQ(at(page, 100, 99), kWhite);
    EXPECT_EQ(at(page, 100, 1100), kWhite);
    EXPECT_EQ(at(page, 3100, 500), kWhite);
    // The job's geometry stays in dots of the larger resolution.
    EXPECT_EQ(job.pages()[0].entries()[0].top, 200);
    EXPECT_EQ(job.pages()[0].entries()[0].height, 2000);
}

TEST_F(PrintRender, StoredQuarterTurnIsPrintedAndTheEntryKeepsItsLayout) {
    // Left half blue, right half red; turned clockwise the left comes on top.
    const std::string path = dir.file("halves.png");
    // The rectangle includes its end points, so 0 to 399 colours exactly the left 400 of the 800
    // columns.
    ASSERT_EQ(ts::runProcess({"convert", "-size", "800x400", "xc:#ff0000", "-fill", "#0000ff",
                              "-draw", "rectangle 0,0 399,399", "PNG24:" + path})
                  .exitCode,
              0);
    PrintJob job;
    ImageEntry& e = add(job, path, 0, 0, 800, 400);
    // The entry comes in unturned. Setting the rotation and applying it turns the reduced copy and
    // swaps the sizes, so 800 x 400 becomes 400 x 800.
    e.rotation = 1;
    e.applyStoredRotation(true); // as the selection page leaves it
    e.left = 50;
    e.top = 60;
    ASSERT_EQ(e.width, 400);
    ASSERT_EQ(e.height, 800);
    const std::vector<uint8_t> reduced = bytesOf(e);

    auto setup = setupFor(job, 300, 300, 600, 1000);
    PrintRenderer renderer(*setup);
    // Nearest neighbour takes colours over unmixed, so both halves can be compared exactly right
    // up to the line between them.
    ASSERT_TRUE(renderer.printJob(job, 100, kResizeNearest, *setup).ok());
    const auto draws = raster(*setup).calls(Call::SetDib);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].sourceWidth, 400);
    EXPECT_EQ(draws[0].sourceHeight, 800);

    const ts::Decoded page = ts::decodeWithImageMagick(raster(*setup).pagePath(1));
    // The image covers 50 to 449 across and 60 to 859 down, and the colours meet 400 rows below
    // its top, at row 460. The last two points lie just outside its right and lower edges.
    EXPECT_EQ(at(page, 60, 70), kBlue);
    EXPECT_EQ(at(page, 440, 440), kBlue);
    EXPECT_EQ(at(page, 60, 480), kRed);
    EXPECT_EQ(at(page, 440, 850), kRed);
    EXPECT_EQ(at(page, 450, 850), kWhite);
    EXPECT_EQ(at(page, 60, 860), kWhite);

    const ImageEntry& after = job.pages()[0].entries()[0];
    EXPECT_EQ(after.rotation, 1);
    EXPECT_EQ(after.width, 400);
    EXPECT_EQ(after.height, 800);
    // The full size stays in its turned form. The reduced copy was 400 x 200 before the turn,
    // hence the 200 across. Printing reads the file again and turns that, and must not turn the
    // layout or the copy a second time.
    EXPECT_EQ(after.fullWidth, 400);
    EXPECT_EQ(after.fullHeight, 800);
    EXPECT_EQ(after.header.header.biWidth, 200);
    EXPECT_EQ(bytesOf(after), reduced);
}

TEST_F(PrintRender, CancelDuringTheSecondImageAbortsAndGivesTheFirstItsReducedCopyBack) {
    PrintJob job;
    add(job, solidFile("a.png", 600, 400, kRust), 0, 0, 1200, 800);
    add(job, solidFile("b.png", 600, 400, kTeal), 0, 900, 1200, 800);
    const std::vector<uint8_t> firstReduced = bytesOf(job.pages()[0].entries()[0]);
    auto setup = setupFor(job, 300, 300, 1300, 1800);

    Recorder recorder;
    // The label of the second file is shown before its resampling starts, so the first time
    // messages are dispatched after that, Cancel is pressed in the middle of its work, with the
    // first image already on the page.
    recorder.pressCancel = [](const Recorder& r) { return r.lastFileLabel().ends_with("b.png"); };
    platform::MessageRecorder messages;
    PrintRenderer renderer(*setup, &recorder);
    const PrintResult result = renderer.printJob(job, 100, kResizeLinear, *setup);
    EXPECT_FALSE(result.printed);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(messages.messages().empty());

    RasterPrintDevice& device = raster(*setup);
    EXPECT_EQ(device.calls(Call::SetDib).size(), 1u); // the first image only
    EXPECT_EQ(device.calls(Call::AbortDoc).size(), 1u);
    // The page is neither ended nor is the document: the abort takes the place of both, and no
    // page file may remain. Cancelling is the user's own wish, so no message is shown either.
    EXPECT_TRUE(device.calls(Call::EndPage).empty());
    EXPECT_TRUE(device.calls(Call::EndDoc).empty());
    EXPECT_TRUE(std::filesystem::is_empty(pages));

    const ImageEntry& first = job.pages()[0].entries()[0];
    // 600 pixels across are reduced to 400, so this width tells the working copy from the full
    // image.
    EXPECT_EQ(first.header.header.biWidth, 400);
    EXPECT_EQ(bytesOf(first), firstReduced);
    // The image being resampled keeps the full image it was printing from.
    const ImageEntry& second = job.pages()[0].entries()[1];
    EXPECT_EQ(second.header.header.biWidth, 600);
    EXPECT_EQ(second.header.header.biHeight, 400);
    // A row of 600 pixels takes 1800 bytes, a multiple of four, so the size has no padding in it.
    EXPECT_EQ(second.pixelSize, 600 * 3 * 400);
    EXPECT_EQ(second.width, 1200);
}

TEST_F(PrintRender, EveryProtocolFailureHasItsMessageAndOutcome) {
    // The number beside a call is the page it fails on, 0 for calls on the whole document. A page
    // that cannot start aborts the document, and page 1 goes with it. A page that cannot end loses
    // only itself: after page 1 fails, page 2 is still printed. In the second case both calls give
    // a message, so the end of the document is tried even after a failed start.
    struct Case {
        const char* name;
        std::vector<std::pair<Call, int>> failures;
        std::vector<int> messages;
        bool printed;
        bool aborted;
        std::vector<int> pagesLeft;
    } cases[] = {
        {"document cannot start", {{Call::StartDoc, 0}}, {134}, false, false, {}},
        {"nor end", {{Call::StartDoc, 0}, {Call::EndDoc, 0}}, {134, 137}, false, false, {}},
        {"first page cannot start", {{Call::StartPage, 1}}, {135}, false, true, {}},
        {"second page cannot start", {{Call::StartPage, 2}}, {135}, false, true, {}},
        {"first page cannot end", {{Call::EndPage, 1}}, {136}, true, false, {2}},
        {"last page cannot end", {{Call::EndPage, 2}}, {136}, false, false, {1}},
        // A document that cannot be finished is not printed, even with
        // every page done.
        {"document cannot end", {{Call::EndDoc, 0}}, {137}, false, false, {1, 2}},
        {"last page nor document",
         {{Call::EndPage, 2}, {Call::EndDoc, 0}},
         {136, 137},
         false,
         false,
         {1}},
    };
    const std::string a = solidFile("a.png", 500, 300, kRust);
    const std::string b = solidFile("b.png", 500, 300, kTeal);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // pagesLeft is judged by the files found, so those of the case before must go first.
        std::filesystem::remove_all(pages);
        PrintJob job;
        job.addPage();
        add(job, a, 10, 10, 500, 300, 0);
        add(job, b, 10, 10, 500, 300, 1);
        auto setup = setupFor(job, 300, 300, 600, 400);
        RasterPrintDevice& device = raster(*setup);
        for (const auto& [call, page] : c.failures) {
            device.failAt(call, page);
        }
        platform::MessageRecorder messages;
        PrintRenderer renderer(*setup);
        const PrintResult result = renderer.printJob(job, 80, kResizeLinear, *setup);
        EXPECT_EQ(result.printed, c.printed);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(messages.ids(), c.messages);
        // Each text says what failed and then the printer's reason.
        for (const platform::Message& m : messages.messages()) {
            // The string is cut at its placeholder, and the message must begin with that part;
            // rfind with position 0 looks only at the start of the text. The printer's reason must
            // then appear somewhere in it.
            const std::string format = loadString(m.stringId);
            const std::string before = format.substr(0, format.find("%s"));
            EXPECT_EQ(m.text.rfind(before, 0), 0u) << m.text;
            EXPECT_NE(m.text.find("the printer refused"), std::string::npos) << m.text;
            EXPECT_EQ(m.icon, platform::MessageIcon::None);
        }
        EXPECT_EQ(device.calls(Call::AbortDoc).size(), c.aborted ? 1u : 0u);
        std::vector<int> left;
        for (int p = 1; p <= 2; ++p) {
            if (std::filesystem::exists(device.pagePath(p))) {
                left.push_back(p);
            }
        }
        EXPECT_EQ(left, c.pagesLeft);
        // Every image is back on its reduced copy whatever happened.
        for (const PrintPage& page : job.pages()) {
            // The files are 500 pixels across and the reduced copies 400, so a full image left in
            // place would show here.
            EXPECT_EQ(page.entries()[0].header.header.biWidth, 400);
        }
    }
}

TEST_F(PrintRender, FileGoneOrDamagedAfterLayoutIsSkippedAndReported) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
        int message;
        std::string text; // with the path in place of %s
    } cases[] = {
        {"deleted", [](const std::string& p) { std::filesystem::remove(p); }, kStrFileMissing,
         "File %s is missing"},
        {"damaged",
         [](const std::string& p) {
             ts::writeFile(p, std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm'});
         },
         kStrImageUnreadable, "File %s cannot be read: it is damaged or not an image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(pages);
        PrintJob job;
        add(job, solidFile("a.png", 600, 400, kRust), 0, 0, 600, 400);
        const std::string b = solidFile("b.png", 600, 400, kBlue);
        add(job, b, 0, 450, 600, 400);
        add(job, solidFile("c.png", 600, 400, kTeal), 0, 900, 600, 400);
        // The copy is noted before the file is spoilt. The spoiling happens between layout and
        // print, so the entry is sound and the trouble appears only when the renderer reads the
        // file again.
        const std::vector<uint8_t> reducedB = bytesOf(job.pages()[0].entries()[1]);
        c.spoil(b);

        auto setup = setupFor(job, 300, 300, 700, 1400);
        platform::MessageRecorder messages;
        PrintRenderer renderer(*setup);
        const PrintResult result = renderer.printJob(job, 100, kResizeLinear, *setup);
        // A print can be finished and still not be ok(): the lost image is listed in failedImages
        // and the others are printed around it.
        EXPECT_TRUE(result.printed);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.failedImages, std::vector<std::string>{b});
        ASSERT_EQ(messages.ids(), std::vector<int>{c.message});
        std::string want = c.text;
        // Replaces the two characters of the placeholder with the path.
        want.replace(want.find("%s"), 2, b);
        EXPECT_EQ(messages.messages()[0].text, want);
        EXPECT_EQ(messages.messages()[0].icon, platform::MessageIcon::Error);

        EXPECT_EQ(raster(*setup).calls(Call::SetDib).size(), 2u);
        const ts::Decoded page = ts::decodeWithImageMagick(raster(*setup).pagePath(1));
        // The images start at rows 0, 450 and 900 and are 400 high, so the three points lie in the
        // middle of their places. The spoilt image leaves its own place white, and the one after
        // it doesn't move up.
        EXPECT_EQ(at(page, 300, 200), kRust);
        EXPECT_EQ(at(page, 300, 650), kWhite);
        EXPECT_EQ(at(page, 300, 1100), kTeal);

        const ImageEntry& kept = job.pages()[0].entries()[1];
        EXPECT_EQ(kept.header.header.biWidth, 400);
        EXPECT_EQ(bytesOf(kept), reducedB);
    }
}

TEST_F(PrintRender, ProgressAndLabelsFollowThePagesAndImages) {
    PrintJob job;
    job.addPage();
    add(job, solidFile("a.png", 500, 300, kRust), 0, 0, 500, 300, 0);
    add(job, solidFile("b.png", 500, 300, kTeal), 0, 320, 500, 300, 0);
    add(job, solidFile("c.png", 500, 300, kBlue), 0, 0, 500, 300, 1);
    auto setup = setupFor(job, 300, 300, 600, 700);

    Recorder recorder;
    int dispatched = 0;
    // Never cancels; it counts how often the renderer lets messages through, since a window
    // without them could not react to its Cancel button.
    recorder.pressCancel = [&](const Recorder&) {
        ++dispatched;
        return false;
    };
    PrintRenderer renderer(*setup, &recorder);
    ASSERT_TRUE(renderer.printJob(job, 100, kResizeNearest, *setup).ok());
    EXPECT_GT(dispatched, 3);

    EXPECT_EQ(recorder.hidden, std::vector<int>{kLabelLoading});
    using L = std::pair<int, std::string>;
    // The wording depends on the images of the page being printed, not of the whole job: two on
    // the first page give the plural, one on the second the singular.
    const std::string many = "Resizing images using nearest neighbour...   ";
    const std::string one = "Resizing image using nearest neighbour...   ";
    EXPECT_EQ(recorder.labels, (std::vector<L>{{kLabelLoading, "Loading images..."},
                                               {kLabelFile, many + "a.png"},
                                               {kLabelPage, "page 1 of 2"},
                                               {kLabelFile, many + "b.png"},
                                               {kLabelPage, "page 1 of 2"},
                                               {kLabelFile, one + "c.png"},
                                               {kLabelPage, "page 2 of 2"}}));

    // Within a page the bar only rises, reaches 100 and drops back to 0 at the page's end.
    int pageEnds = 0, previous = 0;
    for (size_t i = 1; i < recorder.progress.size(); ++i) {
        const int p = recorder.progress[i];
        ASSERT_GE(p, 0);
        ASSERT_LE(p, 100);
        // A step from 100 to 0 marks the end of a page. After it the previous value is 0, so the
        // next page may begin with a low number without breaking the rule that the bar rises.
        if (p == 0 && previous == 100) {
            ++pageEnds;
        } else if (p != 0) {
            ASSERT_GE(p, previous) << i;
        }
        previous = p;
    }
    EXPECT_EQ(pageEnds, 2);
    EXPECT_EQ(recorder.progress.back(), 0);
}

// Everything a print leaves behind that a user or a caller can see: the
// progress window's record, the messages, the printer's calls, the page files
// byte for byte, the result and the job's entries afterwards.
struct PrintTrace {
    std::vector<std::pair<int, std::string>> labels;
    std::vector<int> progress;
    int dispatched = 0;
    std::vector<int> messages;
    std::vector<std::string> calls;
    // The contents of the files are kept, not their paths, because print() gives each run a folder
    // of its own.
    std::vector<std::vector<uint8_t>> pageFiles;
    bool printed = false, cancelled = false;
    std::vector<std::string> failedImages;
    std::vector<std::string> entries;
    // Compares member by member, so a field added to the trace is included in the tests without
    // further work.
    bool operator==(const PrintTrace&) const = default;
};

// A job of three pages: JPEG photographs (one turned a quarter), PNG
// pictures, one small enough that its working pixels are the full image, one
// whose file is gone, and a page with a single image after an empty one.
class PrintPipeline : public PrintRender {
protected:
    void SetUp() override {
        auto picture = [&](const std::string& name, const std::string& geometry,
                           const std::string& pattern, const char* format) {
            const std::string path = dir.file(name);
            EXPECT_EQ(ts::runProcess({"convert", "-size", geometry, pattern, "-depth", "8",
                                      std::string(format) + path})
                          .exitCode,
                      0);
            return path;
        };
        // The tests use these files by index: 4 is the one that print() deletes, 2 a PNG file, and
        // 0, 1 and 5 are JPEG files. The order must be kept.
        photos = {
            picture("a.jpg", "480x360", "gradient:#d03010-#1050e0", "JPG:"),
            picture("b.jpg", "210x300", "radial-gradient:#20e040-#401070", "JPG:"),
            picture("c.png", "300x200", "gradient:#ffffff-#102030", "PNG24:"),
            picture("d.png", "90x60", "radial-gradient:#e0e020-#000080", "PNG24:"),
            dir.file("gone.png"),
            picture("f.jpg", "480x300", "gradient:#00ff80-#ff0080", "JPG:"),
        };
        goneSource = picture("gone-source.png", "420x420", "xc:#808080", "PNG24:");
        // The file has to exist while the images are entered; it is deleted only when a print is
        // about to start.
        std::filesystem::copy_file(goneSource, photos[4]);
        // Entered once as the selection page does; each print copies them.
        PrintJob loading;
        for (const std::string& path : photos) {
            add(loading, path, 0, 0, 100, 100);
        }
        for (ImageEntry& e : loading.pages()[0].entries()) {
            entered.push_back(e);
            // The pointer copied from the loading job is cleared first, so that takePixelCopy
            // gives this entry pixels of its own and it can outlive that job.
            entered.back().pixels = nullptr;
            entered.back().takePixelCopy(e.pixels);
        }
    }

    void TearDown() override {
        // These entries belong to no job, so their pixels must be freed here.
        for (ImageEntry& e : entered) {
            e.freePixelsAndPreview();
        }
    }

    ImageEntry& place(PrintJob& job, size_t photo, double left, double top, double width,
                      double height, int page) {
        ImageEntry e = entered[photo];
        // The job gets its own copy of the pixels, as printing exchanges them and the entry kept
        // in the fixture has to serve the next run unchanged.
        e.pixels = nullptr;
        EXPECT_TRUE(e.takePixelCopy(entered[photo].pixels));
        e.left = left;
        e.top = top;
        e.width = width;
        e.height = height;
        e.scale = width / e.fullWidth;
        job.setInsertionPage(page);
        return job.insert(e);
    }

    // Prints a newly built job and records the outcome. Runs may differ only in the number of
    // threads, the resize method and the dispatch at which Cancel is pressed; the count starts at
    // 1, so 0 means that it is never pressed.
    PrintTrace print(int threads, int method, int cancelAtDispatch) {
        pages = dir.file("pages-" + std::to_string(++runs));
        PrintJob job;
        // Three pages are added to the one a new job has. Index 2 is left empty on purpose, so the
        // renderer has to look past it for the next image to read.
        job.addPage();
        job.addPage();
        job.addPage();
        place(job, 0, 5, 5, 140, 105, 0);
        place(job, 1, 155, 5, 75, 105, 0);
        place(job, 2, 5, 125, 225, 150, 0);
        place(job, 3, 5, 5, 90, 60, 1); // working pixels are the full image
        place(job, 4, 100, 5, 125, 125, 1);
        ImageEntry& turned = place(job, 5, 0, 0, 200, 125, 3);
        // Placed as 200 x 125, the image is turned into 125 x 200. At 25, 25 it then ends at 150
        // across and 225 down, inside the page of 250 x 300.
        turned.rotation = 1;
        turned.applyStoredRotation(true);
        turned.left = 25;
        turned.top = 25;
        // Deleted after the entry was placed. On later runs the file is already gone, which
        // remove() accepts without an error.
        std::filesystem::remove(photos[4]);

        auto setup = setupFor(job, 300, 300, 250, 300);
        Recorder recorder;
        PrintTrace trace;
        recorder.pressCancel = [&](const Recorder&) {
            // True for exactly one dispatch; the recorder then keeps Cancel pressed.
            return ++trace.dispatched == cancelAtDispatch;
        };
        platform::MessageRecorder messages;
        PrintRenderer renderer(*setup, &recorder);
        PrintOptions options;
        options.quality = 40; // the large images stretched, the small ones set as they are
        options.resizeMethod = method;
        options.memoryBudget = setup->MemoryBudget(job);
        options.threads = threads;
        const PrintResult result = renderer.printJob(job, options);

        trace.labels = recorder.labels;
        trace.progress = recorder.progress;
        trace.messages = messages.ids();
        // The printer's log is written out as text, one line for a call with its place, its sizes
        // and whether it succeeded, so that two runs can be compared in order.
        for (const RasterPrintDevice::LogEntry& c : raster(*setup).log()) {
            char line[160];
            std::snprintf(line, sizeof line, "%d %d %d %d,%d %dx%d from %dx%d %s",
                          static_cast<int>(c.call), c.ok, c.page, c.x, c.y, c.width, c.height,
                          c.sourceWidth, c.sourceHeight, c.text.c_str());
            trace.calls.push_back(line);
        }
        for (const std::string& file : raster(*setup).writtenPages()) {
            trace.pageFiles.push_back(ts::readFile(file));
        }
        trace.printed = result.printed;
        trace.cancelled = result.cancelled;
        trace.failedImages = result.failedImages;
        for (const PrintPage& page : job.pages()) {
            for (const ImageEntry& e : page.entries()) {
                const std::vector<uint8_t> bytes = bytesOf(e);
                // For an entry the trace keeps the size of its working pixels, its full size and
                // the sum of its bytes, which shows whether the reduced copy came back. The 64-bit
                // start value makes the sum run in 64 bits.
                trace.entries.push_back(
                    std::to_string(e.header.header.biWidth) + "x" +
                    std::to_string(e.header.header.biHeight) + " full " +
                    std::to_string(e.fullWidth) + "x" + std::to_string(e.fullHeight) + " sum " +
                    std::to_string(std::accumulate(bytes.begin(), bytes.end(), uint64_t{0})));
            }
        }
        return trace;
    }

    std::vector<std::string> photos;
    std::string goneSource;
    std::vector<ImageEntry> entered;
    int runs = 0;
};

// The run with one thread sets the standard, and the runs with reading ahead have to match it in
// the order of printer calls, the page bytes, the labels, the progress and the number of
// dispatches. Workers may change when a file is read, but nothing that can be observed.
TEST_F(PrintPipeline, ReadingAheadPrintsWhatOneThreadPrints) {
    for (int method : {kResizeNearest, kResizeLinear, kResizePrediction}) {
        SCOPED_TRACE(method);
        const PrintTrace one = print(1, method, 0);
        ASSERT_FALSE(one.pageFiles.empty());
        // Four files: the page without images is printed too.
        EXPECT_EQ(one.pageFiles.size(), 4u);
        EXPECT_TRUE(one.printed);
        EXPECT_EQ(one.messages, std::vector<int>{kStrFileMissing});
        EXPECT_EQ(one.failedImages, std::vector<std::string>{photos[4]});
        // Two images are read ahead at once, on two processors or more.
        std::vector<int> threadCounts{2, 4};
        if (method == kResizeLinear) {
            threadCounts.push_back(0);
        }
        for (int threads : threadCounts) {
            SCOPED_TRACE(threads);
            const PrintTrace ahead = print(threads, method, 0);
            // The parts are compared one by one first, so a failure names what differs. The page
            // files go through EXPECT_TRUE, which keeps their bytes out of the report. The last
            // comparison covers the remaining fields.
            EXPECT_EQ(ahead.calls, one.calls);
            EXPECT_TRUE(ahead.pageFiles == one.pageFiles) << "the pages differ";
            EXPECT_EQ(ahead.labels, one.labels);
            EXPECT_EQ(ahead.progress, one.progress);
            EXPECT_EQ(ahead.dispatched, one.dispatched);

            EXPECT_TRUE(ahead == one);
        }
    }
}

// Cancel pressed at points spread over the whole print (while an image is
// resampled, between images, around a page's end): the image read ahead is
// dropped, and what was printed, shown and left in the job is what one
// thread gives.
TEST_F(PrintPipeline, CancelAnywhereEndsAsWithOneThread) {
    // An uncancelled run tells how many dispatches there are to choose from.
    const int total = print(1, kResizeLinear, 0).dispatched;
    ASSERT_GT(total, 20);
    for (int k = 0; k < 6; ++k) {
        // Six points from the first dispatch to the last but one. With 102 dispatches they are 1,
        // 21, 41, 61, 81 and 101. The check for more than 20 above keeps them apart: 21 dispatches
        // give 1, 4, 8, 12, 16 and 20.
        const int at = 1 + (total - 2) * k / 5;
        SCOPED_TRACE(at);
        const PrintTrace one = print(1, kResizeLinear, at);
        EXPECT_TRUE(one.cancelled);
        for (int threads : {2, 4}) {
            SCOPED_TRACE(threads);
            const PrintTrace ahead = print(threads, kResizeLinear, at);
            EXPECT_EQ(ahead.calls, one.calls);
            EXPECT_EQ(ahead.entries, one.entries);
            EXPECT_EQ(ahead.progress, one.progress);
            EXPECT_TRUE(ahead == one);
        }
    }
}

// The workers read JPEG files without the image library's lock: several
// threads at once get what the library's own read gives, turned or not,
// upright and in any colour model, and every other file (another format, a
// file the direct decoder refuses) is left to the library's read.
TEST_F(PrintPipeline, JpegFilesAreReadOnSeveralThreadsAtOnce) {
    const std::string cmyk = dir.file("cmyk.jpg");
    ASSERT_EQ(ts::runProcess({"convert", "-size", "40x30", "gradient:#ff0000-#0000ff",
                              "-colorspace", "CMYK", "JPG:" + cmyk})
                  .exitCode,
              0);
    // Stored sideways: both reads put it upright before they turn it.
    const std::string sideways = dir.file("sideways.jpg");
    std::filesystem::copy_file(photos[0], sideways);
    ASSERT_EQ(
        ts::runProcess({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", sideways})
            .exitCode,
        0);
    // Cut short: refused by the direct decoder (and by the library).
    std::vector<uint8_t> bytes = ts::readFile(photos[1]);
    // Half of the bytes keeps the start of a JPEG file, so the name and the header look right and
    // the fault shows only further in.
    bytes.resize(bytes.size() / 2);
    const std::string cut = dir.file("cut.jpg");
    ASSERT_TRUE(ts::writeFile(cut, bytes));

    struct Read {
        std::string path;
        int turns;
        std::vector<uint8_t> bytes; // what ReadImageTurned gives; empty: not read directly
        int width = 0, height = 0;
    };
    // The flag says whether the direct decoder is expected to read the file. For those it must
    // read, the library's result is collected first, on this one thread, as the pattern for the
    // others.
    const std::pair<std::string, bool> files[] = {
        {photos[0], true}, {photos[1], true},  {photos[5], true}, {sideways, true},
        {cmyk, true},      {photos[2], false}, {cut, false},
    };
    std::vector<Read> reads;
    for (const auto& [path, direct] : files) {
        for (int turns = 0; turns < 4; ++turns) {
            Read r{path, turns, {}};
            if (direct) {
                DibInfo info{};
                DibBits* bits = nullptr;
                ASSERT_TRUE(ReadImageTurned(path.c_str(), turns, &info.header, &bits));
                r.width = info.header.biWidth;
                r.height = info.header.biHeight;
                // The pixels are copied by their computed size, for 24 bits a pixel with the
                // turned dimensions, before the library's buffer is freed.
                r.bytes.assign(bits, bits + dibImageBytes(r.width, r.height, 24));
                FreeImageBits(bits);
            }
            reads.push_back(std::move(r));
        }
    }
    // One list for each thread, so they need no lock, and the findings are reported from the main
    // thread after the join.
    std::vector<std::string> problems[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round) {
                for (size_t i = 0; i < reads.size(); ++i) {
                    // There are 7 x 4 = 28 reads, and the threads begin at 0, 5, 10 and 15. At a
                    // given moment they tend to be busy with different files and turns, which
                    // would reveal state shared between decoders.
                    const Read& r = reads[(i + t * 5) % reads.size()];
                    DibInfo info{};
                    // A marker that is only compared, never followed. If it has changed after a
                    // refused read, the decoder wrote to the outputs although it must leave them
                    // to the library's read that follows.
                    auto* untouched = reinterpret_cast<DibBits*>(0x1234);
                    DibBits* bits = untouched;
                    const bool read =
                        ReadImageTurnedDirect(r.path.c_str(), r.turns, &info.header, &bits);
                    const std::string what = r.path + " turned " + std::to_string(r.turns);
                    // A read is expected exactly when there is a pattern to compare with. The
                    // sizes are compared before the bytes, because memcmp uses the pattern's
                    // length and needs a buffer at least that big.
                    if (read != !r.bytes.empty()) {
                        problems[t].push_back(what + (read ? ": read" : ": not read"));
                    } else if (!read && bits != untouched) {
                        problems[t].push_back(what + ": outputs changed");
                    } else if (read) {
                        if (info.header.biWidth != r.width || info.header.biHeight != r.height ||
                            std::memcmp(bits, r.bytes.data(), r.bytes.size()) != 0) {
                            problems[t].push_back(what + ": other pixels");
                        }
                        FreeImageBits(bits);
                    }
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const auto& p : problems) {
        // The message is built only when the expectation fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(p.empty()) << p.front();
    }
}

TEST(PrinterSetupTest, NoDefaultPrinterOrAnUnreadableOne) {
    struct Case {
        bool unreadable;
        int message;
    } cases[] = {{false, kStrNoPrinters}, {true, kStrDefaultPrinterError}};
    for (const Case& c : cases) {
        PrintJob job;
        // The function reports two things: no device, and through the flag whether a default
        // printer exists that could not be read. The return type is written out because nullptr
        // alone would not give the pointer type the set-up expects.
        PrinterSetup setup([&](bool* unreadable) -> std::unique_ptr<platform::PrintDevice> {
            *unreadable = c.unreadable;
            return nullptr;
        });
        platform::MessageRecorder messages;
        EXPECT_FALSE(setup.SetupPrinter(job, true));
        EXPECT_FALSE(setup.printerReady());
        EXPECT_EQ(setup.device(), nullptr);
        ASSERT_EQ(messages.ids(), std::vector<int>{c.message});
        EXPECT_EQ(messages.messages()[0].text, loadString(c.message));
        EXPECT_EQ(messages.messages()[0].icon, platform::MessageIcon::Warning);
    }
    // A set-up made without such a function behaves as if there were no printers.
    PrinterSetup none;
    platform::MessageRecorder messages;
    PrintJob job;
    EXPECT_FALSE(none.SetupPrinter(job, true));
    EXPECT_EQ(messages.ids(), std::vector<int>{kStrNoPrinters});
}

TEST(PrinterSetupTest, FirstTimeA4ThenAnotherPrinterRescalesTheLayout) {
    ts::TempDir dir;
    // The printer comes with Letter paper, so the A4 found after the first set-up must have been
    // chosen by SetupPrinter and not by the device.
    PrinterSetup setup([&](bool*) {
        return RasterPrintDevice::forPaper(
            dir.path(), 300, 300, {platform::kPaperLetter, platform::Orientation::Portrait});
    });
    PrintJob job;
    ImageEntry placed;
    placed.setPath("/photos/placed.jpg");
    placed.fullWidth = 300;
    placed.fullHeight = 200;
    placed.initialise();
    placed.left = 30;
    placed.top = 40;
    placed.scale = 1.0;
    job.insert(placed);
    // With no scale given, this entry counts as not laid out. At the end it must still have its
    // own size and a scale of -1 when the other one has been enlarged.
    ImageEntry fresh; // not laid out yet
    fresh.setPath("/photos/fresh.jpg");
    fresh.fullWidth = 100;
    fresh.fullHeight = 100;
    fresh.initialise();
    job.insert(fresh);

    ASSERT_TRUE(setup.SetupPrinter(job, true));
    EXPECT_EQ(setup.device()->settings().paper, platform::kPaperA4);
    // 210 x 297 mm at 300 dpi are 2480.3 x 3507.9 dots, rounded to the nearest.
    EXPECT_EQ(setup.metrics().pageWidth, 2480);
    EXPECT_EQ(setup.metrics().pageHeight, 3508);
    EXPECT_DOUBLE_EQ(setup.metrics().unitFactor(Unit::Cm), 300 / 2.54);
    EXPECT_DOUBLE_EQ(setup.metrics().scaleAt100(), 1.0);
    EXPECT_EQ(setup.rescaleRatio(), 1.0);

    // A printer that cannot take bitmaps is refused and leaves none.
    platform::MessageRecorder messages;
    auto plain = std::make_unique<RasterPrintDevice>(dir.path(), 600, 600, 4961, 7016);
    plain->setCanDrawBitmaps(false);
    // The refused printer also costs the one chosen before. SetupPrinter called with false then
    // fails instead of going back to the default printer.
    EXPECT_FALSE(setup.ChoosePrinter(std::move(plain)));
    EXPECT_EQ(messages.ids(), std::vector<int>{kStrNoBitmaps});
    EXPECT_EQ(messages.messages()[0].text, "Printer cannot display bitmaps.");
    EXPECT_EQ(setup.device(), nullptr);
    EXPECT_FALSE(setup.SetupPrinter(job, false));

    ASSERT_TRUE(setup.ChoosePrinter(RasterPrintDevice::forPaper(dir.path(), 600, 600)));
    ASSERT_TRUE(setup.SetupPrinter(job, false));
    // 600 / 300 = 2: the ratio is taken against the last printer that was set up, and the refused
    // one in between doesn't count. Position and size are doubled, so 30, 40 becomes 60, 80 and
    // 300 x 200 becomes 600 x 400.
    EXPECT_EQ(setup.rescaleRatio(), 2.0);
    const ImageEntry* p = job.find("/photos/placed.jpg");
    EXPECT_EQ(p->left, 60);
    EXPECT_EQ(p->top, 80);
    EXPECT_EQ(p->width, 600);
    EXPECT_EQ(p->height, 400);
    EXPECT_EQ(p->scale, 2.0); // still width / full width
    const ImageEntry* f = job.find("/photos/fresh.jpg");
    EXPECT_EQ(f->width, 100);
    EXPECT_EQ(f->scale, -1.0);
}

TEST(PrinterSetupTest, OrientationChangesThePageOnlyWhenItChanges) {
    ts::TempDir dir;
    PrinterSetup setup([&](bool*) { return RasterPrintDevice::forPaper(dir.path(), 600, 300); });
    PrintJob job;
    ASSERT_TRUE(setup.SetupPrinter(job, true));
    // At 600 dpi across, 210 mm are 4961 dots. Down, 297 mm are 3508 dots at 300 dpi, doubled to
    // 7016 to count in the finer resolution.
    EXPECT_EQ(setup.metrics().pageWidth, 4961);
    EXPECT_EQ(setup.metrics().pageHeight, 7016);
    // False means that nothing was changed: here the page is upright already, and on the next line
    // the arranging flag holds back a turn that would otherwise take place.
    EXPECT_FALSE(setup.SetOrientation(job, false));
    EXPECT_FALSE(setup.SetOrientation(job, true, /*arranging=*/true));
    EXPECT_FALSE(setup.landscape());

    ASSERT_TRUE(setup.SetOrientation(job, true));
    EXPECT_TRUE(setup.landscape());
    EXPECT_EQ(setup.device()->settings().orientation, platform::Orientation::Landscape);
    EXPECT_EQ(setup.metrics().pageWidth, 7016);
    // 4960 and not the 4961 of the upright page, because the rounding happens in device dots
    // before the doubling.
    EXPECT_EQ(setup.metrics().pageHeight, 4960); // 2480 dots at 300 dpi
    EXPECT_FALSE(setup.SetOrientation(job, true));
    ASSERT_TRUE(setup.SetOrientation(job, false));
    EXPECT_EQ(setup.metrics().pageHeight, 7016);
}

TEST(PrinterSetupTest, MemoryBudgetIsTheSmallestOfImageHalfTheMemoryAndTheCap) {
    // The three limits in numbers: 3600 x 2400 x 3 = 25920000 bytes for the image; half of 32 MB
    // when memory is short; and 128000000 where 10000 x 10000 x 3 would ask for 300000000. With
    // unequal resolutions the coarser side is halved, so 3600 x 1200 and 1800 x 2400 both need
    // 12960000.
    struct Case {
        const char* name;
        int dpiX, dpiY;
        uint64_t physical;
        std::vector<std::pair<double, double>> sizes; // printed width, height in dots
        uint64_t budget;
    } cases[] = {
        {"largest image", 600, 600, k256Mb, {{1800, 1200}, {3600, 2400}, {100, 100}}, 25920000},
        {"half the memory", 600, 600, 32ull << 20, {{3600, 2400}}, 16ull << 20},
        {"the cap", 600, 600, 8ull << 30, {{10000, 10000}}, 128000000},
        {"vertical axis in device dots", 600, 300, k256Mb, {{3600, 2400}}, 12960000},
        {"horizontal axis in device dots", 300, 600, k256Mb, {{3600, 2400}}, 12960000},
        {"no images", 600, 600, k256Mb, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ts::TempDir dir;
        PrinterSetup setup([&](bool*) {
            return std::make_unique<RasterPrintDevice>(dir.path(), c.dpiX, c.dpiY, 1000, 1000);
        });
        setup.setPhysicalMemory(c.physical);
        PrintJob job;
        int n = 0;
        for (const auto& [w, h] : c.sizes) {
            ImageEntry e;
            e.setPath(("/p/" + std::to_string(n++)).c_str());
            // Only the printed size is set, since the budget has to follow from that and the
            // printer's resolution, without a look at the image files.
            e.width = w;
            e.height = h;
            job.insert(e);
        }
        ASSERT_TRUE(setup.SetupPrinter(job, true));
        EXPECT_EQ(setup.MemoryBudget(job), c.budget);
    }
    // The real memory of the computer running the test is unknown, so only a plausible answer is
    // asked for.
    EXPECT_GT(PhysicalMemory(), 0u);
}

TEST(PrinterSetupTest, PageFittedIntoThePreviewFrame) {
    struct Case {
        // The frame is 400 x 300. The tall page gets 300 x 2480 / 3508 = 212 across and starts at
        // 10 + (400 - 212) / 2 = 104. The wide page gets 400 x 2480 / 3508 = 282.8 down, cut to
        // 282, and starts at 20 + (300 - 282) / 2 = 29.
        int pageWidth, pageHeight;
        IntRect preview;
    } cases[] = {
        {2480, 3508, {104, 20, 316, 320}}, // taller: full height, centred across
        {3508, 2480, {10, 29, 410, 311}},  // wider: full width, centred down
    };
    const IntRect frame{10, 20, 410, 320};
    for (const Case& c : cases) {
        const PreviewFit fit = FitPreview(frame, c.pageWidth, c.pageHeight);
        EXPECT_EQ(fit.preview, c.preview) << c.pageWidth;
        const IntRect& r = fit.preview;
        // The box around the preview stands 8 pixels off at the sides and below and 13 above. The
        // scales are taken from a preview two pixels smaller each way, so a whole page at that
        // scale stays inside the rectangle.
        EXPECT_EQ(fit.groupBox, (IntRect{r.left - 8, r.top - 13, r.right + 8, r.bottom + 8}));
        EXPECT_DOUBLE_EQ(fit.scaleX, (r.right - r.left - 2.0) / c.pageWidth);
        EXPECT_DOUBLE_EQ(fit.scaleY, (r.bottom - r.top - 2.0) / c.pageHeight);
    }
}
