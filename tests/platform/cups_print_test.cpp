// A real print through the system printer path: a private cupsd with a
// CUPS-PDF queue, a two-page document printed to it, and the PDF the queue
// wrote read back.
#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <sstream>

#include "cups_test_server.h"
#include "job_fixture.h"
#include "pdf_pictures.h"
#include "platform/printers.h"
#include "test_support.h"

namespace {

using testing_support::runProcess;

// The tests share this queue and its history of jobs, so they compare counts taken before and
// after instead of fixed totals.
constexpr const char* kQueue = "quorvelle_pdf";
constexpr auto kJobDeadline = std::chrono::seconds(20);

class CupsPrint : public ::testing::Test {
protected:
    // The first test to run starts the server and adds the queue; later ones find it running and
    // reuse it. A machine on which the server cannot start skips the tests, while a queue that
    // cannot be added is a failure.
    void SetUp() override {
        testing_support::CupsServer& server = cupsTestServer();
        if (!server.running()) {
            const std::string why = server.start();
            if (!why.empty())
                GTEST_SKIP() << "no private print server: " << why;
            const std::string error = server.addPdfQueue(kQueue);
            ASSERT_TRUE(error.empty()) << error;
        }
    }
};

// lpstat prints one line for each completed job, so the non-empty lines are counted. The total
// covers the whole life of the server and means something only as a difference.
int completedJobs() {
    const auto r = runProcess({"lpstat", "-W", "completed", "-o", kQueue});
    int lines = 0;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines += !line.empty();
    return lines;
}

std::string pdfPages(const std::string& pdf) {
    const auto r = runProcess({"pdfinfo", pdf});
    // "Pages:" is six characters long, and the extraction below skips the blanks after it, so
    // "Pages:   2" gives "2". Without the label the result is empty, which matches no expected
    // count.
    const size_t at = r.out.find("Pages:");
    if (at == std::string::npos)
        return {};
    std::istringstream value(r.out.substr(at + 6));
    std::string pages;
    value >> pages;
    return pages;
}

// The pages that hold at least one image.
std::vector<int> pagesWithImages(const std::string& pdf) {
    std::vector<int> pages;
    for (const testing_support::PdfImage& image : testing_support::pdfImages(pdf)) {
        // Only the last page added is compared, so a page with several images appears once as long
        // as the images come in page order: 1, 1, 2 gives {1, 2}.
        if (pages.empty() || pages.back() != image.page)
            pages.push_back(image.page);
    }
    return pages;
}

// The queue wrote one more job: a PDF of two pages, each with an image.
void expectTwoPagePdf(int jobsBefore) {
    std::string error;
    const std::string pdf = cupsTestServer().waitForNewPdf(kQueue, kJobDeadline, &error);
    // A fatal assertion leaves only this helper, not the test that called it, and requires it to
    // return void.
    ASSERT_FALSE(pdf.empty()) << error;
    EXPECT_EQ(pdfPages(pdf), "2");
    EXPECT_EQ(pagesWithImages(pdf), (std::vector<int>{1, 2}));
    // Asked only after the PDF has arrived, so that the queue has had time to finish the job.
    EXPECT_EQ(completedJobs(), jobsBefore + 1);
}

TEST_F(CupsPrint, TwoPagesThroughTheSystemQueue) {
    const auto names = platform::Printers::list();
    ASSERT_NE(std::find(names.begin(), names.end(), kQueue), names.end());
    EXPECT_EQ(names.back(), platform::Printers::kPdfPrinterName);

    auto device = platform::Printers::open(kQueue);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->name(), kQueue);
    EXPECT_GT(device->dpiX(), 0);
    // A4 is 8.27 by 11.69 inches, so 7 by 10 leaves room for unprintable edges whatever the
    // resolution is.
    EXPECT_GT(device->printableWidth(), 7 * device->dpiX()); // A4 less the printer's edges
    EXPECT_GT(device->printableHeight(), 10 * device->dpiY());

    // Taken before the document starts, or the new job might already be in the count.
    const int before = completedJobs();
    const auto first = testing_support::makePattern(400, 300, 1);
    const auto second = testing_support::makePattern(300, 400, 2);
    ASSERT_TRUE(device->startDoc("quorvelle two pages"));
    ASSERT_TRUE(device->startPage());
    // The first page draws the picture dot for dot, the second stretches 300 by 400 pixels to 2 by
    // 3 inches, so both ways of drawing go through the queue.
    ASSERT_TRUE(device->setDib(100, 100, first.info.header, first.bits.data()));
    ASSERT_TRUE(device->endPage());
    ASSERT_TRUE(device->startPage());
    ASSERT_TRUE(device->stretchDib(100, 100, 2 * device->dpiX(), 3 * device->dpiY(),
                                   second.info.header, second.bits.data()));
    ASSERT_TRUE(device->endPage());
    ASSERT_TRUE(device->endDoc());

    expectTwoPagePdf(before);
}

TEST_F(CupsPrint, ATwoPageJobThroughTheEngine) {
    testing_support::TempDir dir;
    const int before = completedJobs();
    const auto outcome =
        job_fixture::printTwoPages(dir, [] { return platform::Printers::open(kQueue); });
    ASSERT_TRUE(outcome.setUp);
    EXPECT_TRUE(outcome.result.ok());
    // The streamed text is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front().text;

    expectTwoPagePdf(before);
}

// Pictures sit where they were drawn in the printer's dots, counted from the
// corner of its printable area: one an inch square at that corner, one at the
// far corner of the area, each found again on the page the queue printed.
TEST_F(CupsPrint, PicturesSitInThePrintableAreaAsDrawn) {
    auto device = platform::Printers::open(kQueue);
    ASSERT_NE(device, nullptr);
    const int dpi = device->dpiX();
    // The squares are dpi dots on each side, which is an inch both ways only if the two
    // resolutions are equal.
    ASSERT_EQ(device->dpiY(), dpi);
    const auto square = [&](uint8_t r, uint8_t g, uint8_t b) {
        testing_support::Dib dib = testing_support::makeDib(dpi, dpi, 24);
        for (int y = 0; y < dpi; ++y) {
            uint8_t* row = dib.rowFromTop(y);
            for (int x = 0; x < dpi; ++x) {
                // A 24-bit DIB stores its pixels as blue, green, red.
                row[3 * x] = b;
                row[3 * x + 1] = g;
                row[3 * x + 2] = r;
            }
        }
        return dib;
    };
    const auto blue = square(20, 20, 230), red = square(230, 20, 20);
    // The top left corner of a square that ends exactly at the far edges of the printable area.
    const int farX = device->printableWidth() - dpi, farY = device->printableHeight() - dpi;
    ASSERT_TRUE(device->startDoc("quorvelle corners"));
    ASSERT_TRUE(device->startPage());
    ASSERT_TRUE(device->setDib(0, 0, blue.info.header, blue.bits.data()));
    ASSERT_TRUE(device->setDib(farX, farY, red.info.header, red.bits.data()));
    ASSERT_TRUE(device->endPage());
    ASSERT_TRUE(device->endDoc());
    std::string error;
    const std::string pdf = cupsTestServer().waitForNewPdf(kQueue, kJobDeadline, &error);
    ASSERT_FALSE(pdf.empty()) << error;

    constexpr int kRender = 50; // dots per inch of the rendered page
    testing_support::TempDir dir;
    const std::string prefix = dir.file("page");
    // With -singlefile pdftoppm adds no page number, so the output is the prefix with .ppm.
    ASSERT_EQ(runProcess({"pdftoppm", "-r", std::to_string(kRender), "-singlefile", pdf, prefix})
                  .exitCode,
              0);
    const auto page = testing_support::decodeWithImageMagick(prefix + ".ppm");
    ASSERT_GT(page.width, 0);
    // Starts inside out, so the first matching pixel sets all four sides. A right of -1 at the end
    // means that no pixel matched.
    struct Box {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    Box boxes[2];
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const auto c = testing_support::pixelAt(page, x, y);
            // Gives 0 for blue, 1 for red and -1 for neither. The wide limits still accept colours
            // shifted a little by printing and rendering, and the green test below drops white and
            // light tones.
            const int which = c.b > 150 && c.r < 100 ? 0 : c.r > 150 && c.b < 100 ? 1 : -1;
            if (which < 0 || c.g > 100)
                continue;
            Box& b = boxes[which];
            b.left = std::min(b.left, x);
            b.top = std::min(b.top, y);
            // Right and bottom lie one past the last pixel, so right - left is the width itself.
            b.right = std::max(b.right, x + 1);
            b.bottom = std::max(b.bottom, y + 1);
        }
    }
    for (const Box& b : boxes) {
        ASSERT_GE(b.right, 0) << "a picture is missing";
        // An inch square on the rendered page.
        EXPECT_NEAR(b.right - b.left, kRender, 2);
        EXPECT_NEAR(b.bottom - b.top, kRender, 2);
    }
    // The far one lies the printable area's size from the first, less an inch.
    EXPECT_NEAR(boxes[1].left - boxes[0].left, farX * kRender / dpi, 2);
    EXPECT_NEAR(boxes[1].top - boxes[0].top, farY * kRender / dpi, 2);
    // The first one at the corner of the printable area of the queue's paper.
    const QRectF area =
        QPrinter(QPrinterInfo::printerInfo(QString::fromLatin1(kQueue)), QPrinter::HighResolution)
            .pageLayout()
            .paintRect(QPageLayout::Inch);
    // The paint rectangle is in inches from the paper's edge, while drawing at 0, 0 starts at the
    // printable corner; the difference is the margin seen on the page.
    EXPECT_NEAR(boxes[0].left, area.left() * kRender, 1.5);
    EXPECT_NEAR(boxes[0].top, area.top() * kRender, 1.5);
    EXPECT_LE(boxes[1].right, page.width);
}

TEST_F(CupsPrint, AnAbortedDocumentIsNeverQueued) {
    auto device = platform::Printers::open(kQueue);
    ASSERT_NE(device, nullptr);
    const int before = completedJobs();
    const auto image = testing_support::makePattern(200, 200);
    ASSERT_TRUE(device->startDoc("quorvelle aborted"));
    ASSERT_TRUE(device->startPage());
    ASSERT_TRUE(device->setDib(0, 0, image.info.header, image.bits.data()));
    ASSERT_TRUE(device->endPage());
    // Aborted after a complete page, the latest point before endDoc would have finished the
    // document.
    device->abortDoc();

    // A document printed after it is the only one the queue gets.
    ASSERT_TRUE(device->startDoc("quorvelle after the abort"));
    ASSERT_TRUE(device->startPage());
    ASSERT_TRUE(device->endPage());
    ASSERT_TRUE(device->endDoc());
    std::string error;
    const std::string pdf = cupsTestServer().waitForNewPdf(kQueue, kJobDeadline, &error);
    ASSERT_FALSE(pdf.empty()) << error;
    EXPECT_EQ(pdfPages(pdf), "1");
    // Both documents have one page, so the page count alone could not tell them apart; the single
    // new job does.
    EXPECT_EQ(completedJobs(), before + 1);
}

TEST_F(CupsPrint, AQueueGoneBeforeTheEndFailsTheDocument) {
    // A queue of its own, since removing the shared one would break the other tests.
    const std::string gone = "quorvelle_gone";
    const std::string error = cupsTestServer().addPdfQueue(gone);
    ASSERT_TRUE(error.empty()) << error;
    auto device = platform::Printers::open(gone);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->startDoc("quorvelle nowhere"));
    ASSERT_TRUE(device->startPage());
    ASSERT_TRUE(device->endPage());
    // Removed after the page has been drawn and before the document ends, so endDoc is the step
    // left to notice and must report it.
    ASSERT_EQ(runProcess({"lpadmin", "-h", cupsTestServer().socketPath(), "-x", gone}).exitCode, 0);
    EXPECT_FALSE(device->endDoc());
}

} // namespace
