// A two-page print job of photographs written by ImageMagick, laid out in
// inches on whatever printer it is printed to, and the engine printing it:
// the printer set up as the layout page sets it up (A4 by its settings) and
// the job rendered at quality 100.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf_pictures.h"
#include "plakora/print/print_job.h"
#include "plakora/print/print_renderer.h"
#include "plakora/print/printer_setup.h"
#include "plakora/selection/image_loader.h"
#include "platform/message_box.h"
#include "platform/print_device.h"
#include "rastello/rastello.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace job_fixture {

// Where a photograph of the job goes, in inches from the printable corner.
struct Placement {
    int page;
    int fileWidth, fileHeight;
    double left, top, width, height;
};

// Two photographs on the first page, one on the second.
inline const std::vector<Placement>& placements() {
    static const std::vector<Placement> all = {
        {0, 900, 600, 0.5, 0.5, 2.5, 5.0 / 3},
        {0, 600, 800, 0.5, 2.0, 0.8, 1.0},
        {1, 800, 600, 1.0, 1.0, 1.0, 0.75},
    };
    return all;
}

// The pixel size each photograph is printed at on a printer of `dpi`: at
// quality 100 the resize buffer holds the largest, so all are resampled to
// their printed size in dots.
inline std::vector<testing_support::PdfImage> printedSizes(int dpi) {
    std::vector<testing_support::PdfImage> sizes;
    for (const Placement& p : placements())
        sizes.push_back(
            {p.page + 1, static_cast<int>(p.width * dpi), static_cast<int>(p.height * dpi)});
    return sizes;
}

struct PrintOutcome {
    bool setUp = false;
    plakora::PrintResult result;
    std::vector<platform::Message> messages;
};

// Prints the two-page job on the printer the factory opens, with the
// renderer's threads (PrintOptions::threads).
inline PrintOutcome printTwoPages(const testing_support::TempDir& dir,
                                  std::function<std::unique_ptr<platform::PrintDevice>()> open,
                                  int threads = 0) {
    static const bool initialised = InitDllData();
    EXPECT_TRUE(initialised);
    PrintOutcome outcome;
    plakora::PrintJob job;
    plakora::PrinterSetup setup([&](bool*) { return open(); });
    platform::MessageRecorder messages;
    outcome.setUp = setup.SetupPrinter(job, true);
    if (!outcome.setUp)
        return outcome;
    EXPECT_EQ(setup.device()->settings().paper, platform::kPaperA4);
    const int dpi = setup.metrics().dpi;
    job.addPage();
    const char* colours[] = {"#c04020-#2060a0", "#20a040-#f0e010", "#6020c0-#10d0d0"};
    int n = 0;
    for (const Placement& p : placements()) {
        const std::string path = dir.file("photo" + std::to_string(n) + ".jpg");
        const auto made = testing_support::runProcess(
            {"convert", "-size", std::to_string(p.fileWidth) + "x" + std::to_string(p.fileHeight),
             std::string("gradient:") + colours[n], "-quality", "90", path});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        ++n;
        plakora::ImageEntry e;
        uint8_t allocated = 0;
        plakora::PreviewImage out{&e.header, &e.pixels,    &allocated,
                                  nullptr,   &e.fullWidth, &e.fullHeight};
        EXPECT_TRUE(plakora::LoadPreviewImage(path.c_str(), true, out)) << path;
        e.pixelsOwned = allocated;
        EXPECT_TRUE(e.setPath(path.c_str()));
        e.initialise();
        e.left = p.left * dpi;
        e.top = p.top * dpi;
        e.width = p.width * dpi;
        e.height = p.height * dpi;
        e.scale = e.width / e.fullWidth;
        job.setInsertionPage(p.page);
        job.insert(e);
    }
    plakora::PrintRenderer renderer(setup);
    plakora::PrintOptions options;
    options.quality = 100;
    options.resizeMethod = kResizeLinear;
    options.memoryBudget = setup.MemoryBudget(job);
    options.threads = threads;
    outcome.result = renderer.printJob(job, options);
    outcome.messages = messages.messages();
    return outcome;
}

} // namespace job_fixture
