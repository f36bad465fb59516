// A real print through the system printer path: a private cupsd with a
// CUPS-PDF queue, a two-page document printed to it, and the PDF the queue
// wrote read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cups_test_server.h"
#include "job_fixture.h"
#include "pdf_pictures.h"
#include "platform/printers.h"
#include "test_support.h"

namespace {

using testing_support::runProcess;

constexpr const char* kQueue = "quorvelle_pdf";
constexpr auto kJobDeadline = std::chrono::seconds(20);

class CupsPrint : public ::testing::Test {
protected:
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
        if (pages.empty() || pages.back() != image.page)
            pages.push_back(image.page);
    }
    return pages;
}

// The queue wrote one more job: a PDF of two pages, each with an image.
void expectTwoPagePdf(int jobsBefore) {
    std::string error;
    const std::string pdf = cupsTestServer().waitForNewPdf(kQueue, kJobDeadline, &error);
    ASSERT_FALSE(pdf.empty()) << error;
    EXPECT_EQ(pdfPages(pdf), "2");
    EXPECT_EQ(pagesWithImages(pdf), (std::vector<int>{1, 2}));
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
    EXPECT_GT(device->printableWidth(), 7 * device->dpiX()); // A4 less the printer's edges
    EXPECT_GT(device->printableHeight(), 10 * device->dpiY());

    const int before = completedJobs();
    const auto first = testing_support::makePattern(400, 300, 1);
    const auto second = testing_support::makePattern(300, 400, 2);
    ASSERT_TRUE(device->startDoc("quorvelle two pages"));
    ASSERT_TRUE(device->startPage());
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
    EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front().text;

    expectTwoPagePdf(before);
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
    EXPECT_EQ(completedJobs(), before + 1);
}

TEST_F(CupsPrint, AQueueGoneBeforeTheEndFailsTheDocument) {
    const std::string gone = "quorvelle_gone";
    const std::string error = cupsTestServer().addPdfQueue(gone);
    ASSERT_TRUE(error.empty()) << error;
    auto device = platform::Printers::open(gone);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->startDoc("quorvelle nowhere"));
    ASSERT_TRUE(device->startPage());
    ASSERT_TRUE(device->endPage());
    ASSERT_EQ(runProcess({"lpadmin", "-h", cupsTestServer().socketPath(), "-x", gone}).exitCode, 0);
    EXPECT_FALSE(device->endDoc());
}

} // namespace
