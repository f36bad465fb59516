// The raster printer: page sizes from paper and orientation, pages as PNG
// files that an independent decoder reads back pixel for pixel, draws set
// and stretched (also partly off the page), failure injection, the aborted
// document's pages removed, and the log the engine tests read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/raster_print_device.h"
#include "test_support.h"

namespace ts = testing_support;
using platform::Orientation;
using platform::RasterPrintDevice;
using Call = RasterPrintDevice::Call;

namespace {

using testing_support::Rgb;

Rgb at(const ts::Decoded& page, int x, int y) { return ts::pixelAt(page, x, y); }

// A 24-bit picture of one colour (given as R, G, B).
ts::Dib solid(int width, int height, Rgb c) {
    // rowFromTop hides the order in which the rows are stored, so y counts down from the top here.
    // Within a row a 24-bit bitmap keeps blue first, then green, then red.
    ts::Dib d = ts::makeDib(width, height, 24);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = d.rowFromTop(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(c.b);
            row[3 * x + 1] = static_cast<uint8_t>(c.g);
            row[3 * x + 2] = static_cast<uint8_t>(c.r);
        }
    }
    return d;
}

// The colour of untouched paper: a check against it just outside a picture shows that the draw did
// not spill over its edge.
constexpr Rgb kWhite{255, 255, 255};

} // namespace

// A size is the paper's length times the resolution, rounded to whole dots: A4 is 210 mm wide, so
// 210 / 25.4 * 600 = 4960.6 gives 4961. Landscape exchanges the lengths but not the resolutions,
// so at 600 by 300 the height is 210 / 25.4 * 300 = 2480.3, or 2480.
TEST(RasterPaper, SizesInDotsFromPaperOrientationAndResolution) {
    struct Case {
        int paper;
        Orientation orientation;
        int dpiX, dpiY, width, height;
    } cases[] = {
        {platform::kPaperA4, Orientation::Portrait, 600, 600, 4961, 7016},
        {platform::kPaperA4, Orientation::Landscape, 600, 600, 7016, 4961},
        {platform::kPaperA4, Orientation::Portrait, 600, 300, 4961, 3508},
        {platform::kPaperA4, Orientation::Landscape, 600, 300, 7016, 2480},
        {platform::kPaperLetter, Orientation::Portrait, 300, 300, 2550, 3300},
        {platform::kPaperLegal, Orientation::Portrait, 100, 100, 850, 1400},
        {platform::kPaperA3, Orientation::Portrait, 254, 254, 2970, 4200},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        ASSERT_TRUE(platform::paperSizeDots(c.paper, c.orientation, c.dpiX, c.dpiY, w, h));
        EXPECT_EQ(w, c.width) << c.paper;
        EXPECT_EQ(h, c.height) << c.paper;
    }
    int w = 0, h = 0;
    // An unknown paper number has to answer false, not fall back to some default size.
    EXPECT_FALSE(platform::paperSizeDots(4242, Orientation::Portrait, 300, 300, w, h));
}

TEST(RasterPaper, ApplySettingsRecomputesTheSizeAndRefusesUnknownPaper) {
    ts::TempDir dir;
    // Letter is 8.5 by 11 inches: 8.5 * 600 = 5100 across and 11 * 300 = 3300 down.
    auto device = RasterPrintDevice::forPaper(dir.path(), 600, 300,
                                              {platform::kPaperLetter, Orientation::Portrait});
    EXPECT_EQ(device->printableWidth(), 5100);
    EXPECT_EQ(device->printableHeight(), 3300);

    ASSERT_TRUE(device->applySettings({platform::kPaperA4, Orientation::Portrait}));
    EXPECT_EQ(device->printableWidth(), 4961);
    EXPECT_EQ(device->printableHeight(), 3508);

    // Turned: across and down exchange, each in its own resolution.
    ASSERT_TRUE(device->applySettings({platform::kPaperA4, Orientation::Landscape}));
    EXPECT_EQ(device->printableWidth(), 7016);
    EXPECT_EQ(device->printableHeight(), 2480);
    EXPECT_EQ(device->settings().orientation, Orientation::Landscape);

    // A refused call changes nothing: the A4 landscape settings and the width that came from them
    // stay in force.
    EXPECT_FALSE(device->applySettings({4242, Orientation::Portrait}));
    EXPECT_EQ(device->settings().paper, platform::kPaperA4);
    EXPECT_EQ(device->printableWidth(), 7016);

    // A size given in dots is kept while the paper stays; turning exchanges it.
    RasterPrintDevice given(dir.path(), 300, 300, 1000, 400);
    ASSERT_TRUE(given.applySettings({platform::kPaperA4, Orientation::Portrait}));
    EXPECT_EQ(given.printableWidth(), 1000);
    ASSERT_TRUE(given.applySettings({platform::kPaperA4, Orientation::Landscape}));
    // Worked out from the paper, landscape A4 at 300 dpi would be 3508 wide; 400 is the given
    // height moved across.
    EXPECT_EQ(given.printableWidth(), 400);
    EXPECT_EQ(given.printableHeight(), 1000);
}

// The expected edges follow from position plus size. The pattern covers columns 10 to 39 and rows
// 5 to 24. The first red square would cover 100 to 149 and 60 to 109, so a 20 by 20 corner of it
// is left on the 120 by 80 page. The second starts at column -40 and shows just columns 0 to 9,
// from row 70 down.
TEST(RasterDevice, SetDibLandsPixelForPixelAndClipsAtTheEdges) {
    ts::TempDir dir;
    RasterPrintDevice device(dir.path(), 300, 300, 120, 80);
    const ts::Dib pattern = ts::makePattern(30, 20, 7);
    const ts::Dib red = solid(50, 50, {200, 10, 20});

    ASSERT_TRUE(device.startDoc("doc"));
    ASSERT_TRUE(device.startPage());
    ASSERT_TRUE(device.setDib(10, 5, pattern.info.header, pattern.bits.data()));
    // Hangs over the right and bottom edges and over the left one.
    ASSERT_TRUE(device.setDib(100, 60, red.info.header, red.bits.data()));
    ASSERT_TRUE(device.setDib(-40, 70, red.info.header, red.bits.data()));
    ASSERT_TRUE(device.endPage());
    ASSERT_TRUE(device.endDoc());

    // Pages are listed by full path, and the file name carries the page number, counted from 1 and
    // padded to three digits.
    ASSERT_EQ(device.writtenPages(), std::vector<std::string>{dir.file("page-001.png")});
    const ts::Decoded page = ts::decodeWithImageMagick(dir.file("page-001.png"));
    ASSERT_EQ(page.width, 120);
    ASSERT_EQ(page.height, 80);

    const std::vector<uint8_t> want = ts::toRgb(pattern);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            // The RGB copy is packed from the top row down with no padding between rows, so pixel
            // (2, 1) starts at byte (1 * 30 + 2) * 3 = 96.
            const uint8_t* w = want.data() + (static_cast<size_t>(y) * 30 + x) * 3;
            ASSERT_EQ(at(page, 10 + x, 5 + y), (Rgb{w[0], w[1], w[2]})) << x << "," << y;
        }
    }
    EXPECT_EQ(at(page, 9, 5), kWhite);
    EXPECT_EQ(at(page, 40, 5), kWhite);
    EXPECT_EQ(at(page, 10, 25), kWhite);
    EXPECT_EQ(at(page, 119, 79), (Rgb{200, 10, 20}));
    EXPECT_EQ(at(page, 100, 60), (Rgb{200, 10, 20}));
    EXPECT_EQ(at(page, 99, 60), kWhite);
    EXPECT_EQ(at(page, 0, 79), (Rgb{200, 10, 20}));
    EXPECT_EQ(at(page, 9, 79), (Rgb{200, 10, 20}));
    EXPECT_EQ(at(page, 10, 79), kWhite);
}

TEST(RasterDevice, StretchDibFillsTheRectangleSmoothly) {
    ts::TempDir dir;
    RasterPrintDevice device(dir.path(), 300, 300, 200, 100);
    // Left half black, right half white, two pixels wide.
    ts::Dib two = ts::makeDib(2, 1, 24);
    // Three bytes make one pixel, so this whitens the second pixel and leaves the first as makeDib
    // gave it, which the check at (20, 10) expects to be black.
    std::memset(two.bits.data() + 3, 255, 3);

    ASSERT_TRUE(device.startDoc("doc"));
    ASSERT_TRUE(device.startPage());
    ASSERT_TRUE(device.stretchDib(20, 10, 100, 50, two.info.header, two.bits.data()));
    // Mostly off the page: only the part on it is drawn.
    const ts::Dib blue = solid(3, 3, {0, 0, 255});
    // The square spans columns 180 to 239 and rows -20 to 39, so columns 180 to 199 and rows 0 to
    // 39 are left on the page.
    ASSERT_TRUE(device.stretchDib(180, -20, 60, 60, blue.info.header, blue.bits.data()));
    ASSERT_TRUE(device.endPage());
    ASSERT_TRUE(device.endDoc());

    const ts::Decoded page = ts::decodeWithImageMagick(dir.file("page-001.png"));
    ASSERT_EQ(page.width, 200);
    EXPECT_EQ(at(page, 20, 10), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(page, 119, 59), kWhite);
    EXPECT_EQ(at(page, 19, 10), kWhite);
    EXPECT_EQ(at(page, 20, 60), kWhite);
    // The middle is a ramp, not a hard edge: grey rising left to right.
    const int a = at(page, 60, 30).r, b = at(page, 70, 30).r, c = at(page, 80, 30).r;
    // The picture spans columns 20 to 119, with its middle at 70. Repeating the nearest source
    // pixel would give 0 at column 60 and 255 at both 70 and 80, and these four checks would fail.
    EXPECT_GT(a, 0);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, 255);
    EXPECT_EQ(at(page, 199, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(page, 180, 39), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(page, 180, 40), kWhite);

    // The log keeps the target rectangle and the source size of a draw as well as its page,
    // counted from 1.
    const auto draws = device.calls(Call::StretchDib);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].x, 20);
    EXPECT_EQ(draws[0].width, 100);
    EXPECT_EQ(draws[0].height, 50);
    EXPECT_EQ(draws[0].sourceWidth, 2);
    EXPECT_EQ(draws[0].sourceHeight, 1);
    EXPECT_EQ(draws[0].page, 1);
}

TEST(RasterDevice, InjectedFailuresAndAbort) {
    // Each case makes one call fail, then compares the answers and the files left in the folder.
    // Page 0 with EndPage fails it on both pages. A page whose end fails leaves no file, yet keeps
    // its number: when page 1 fails, the next one is still page-002.png. A failed page does not
    // make endDoc fail, and a failed endDoc leaves the finished pages in place.
    struct Case {
        const char* name;
        Call call;
        int page;
        std::vector<bool> pageEnds; // answers of endPage for pages 1 and 2
        bool docEnd;
        std::vector<std::string> files;
    } cases[] = {
        {"end page 1", Call::EndPage, 1, {false, true}, true, {"page-002.png"}},
        {"end page 2", Call::EndPage, 2, {true, false}, true, {"page-001.png"}},
        {"every end page", Call::EndPage, 0, {false, false}, true, {}},
        {"end doc", Call::EndDoc, 0, {true, true}, false, {"page-001.png", "page-002.png"}},
    };
    const ts::Dib dot = solid(2, 2, {1, 2, 3});
    for (const Case& c : cases) {
        ts::TempDir dir;
        RasterPrintDevice device(dir.path(), 100, 100, 20, 20);
        device.failAt(c.call, c.page);
        ASSERT_TRUE(device.startDoc("doc")) << c.name;
        // After a failed endPage the next startPage must still succeed, so the failure closes the
        // page but not the document.
        for (int p = 0; p < 2; ++p) {
            ASSERT_TRUE(device.startPage()) << c.name;
            ASSERT_TRUE(device.setDib(0, 0, dot.info.header, dot.bits.data()));
            EXPECT_EQ(device.endPage(), c.pageEnds[p]) << c.name << " page " << p + 1;
        }
        EXPECT_EQ(device.endDoc(), c.docEnd) << c.name;
        std::vector<std::string> files;
        // Reading the folder itself also finds files the device does not report. The iterator
        // gives no fixed order, hence the sort before comparing.
        for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
            files.push_back(f.path().filename().string());
        }
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files) << c.name;
    }

    ts::TempDir dir;
    RasterPrintDevice device(dir.path(), 100, 100, 20, 20);
    device.failAt(Call::StartDoc);
    EXPECT_FALSE(device.startDoc("doc"));
    EXPECT_FALSE(device.startPage()); // no document
    // Without this the injected StartDoc failure would still hold and the next startDoc would be
    // refused. The same device can then begin a document after the refused one.
    device.clearFailures();
    // Aimed at page 2, so page 1 is written first and the abort below has a file to remove.
    device.failAt(Call::StartPage, 2);
    ASSERT_TRUE(device.startDoc("doc"));
    ASSERT_TRUE(device.startPage());
    ASSERT_TRUE(device.endPage());
    EXPECT_FALSE(device.startPage());
    EXPECT_FALSE(device.setDib(0, 0, dot.info.header, dot.bits.data())); // no page open
    // Proves the file was there, since otherwise its absence after abortDoc would show nothing.
    ASSERT_TRUE(std::filesystem::exists(dir.file("page-001.png")));
    device.abortDoc();
    EXPECT_FALSE(std::filesystem::exists(dir.file("page-001.png")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // The list of written pages is emptied along with the files, so it never names a page that is
    // gone.
    EXPECT_TRUE(device.writtenPages().empty());
}

TEST(RasterDevice, PrinterWithoutBitmapsRefusesDrawsAndLogsThem) {
    ts::TempDir dir;
    RasterPrintDevice device(dir.path(), 100, 100, 20, 20);
    // Only the draws are refused in this state; starting and ending the page and the document work
    // as before.
    device.setCanDrawBitmaps(false);
    EXPECT_FALSE(device.canDrawBitmaps());
    const ts::Dib dot = solid(2, 2, {1, 2, 3});
    ASSERT_TRUE(device.startDoc("Plakora Pro page"));
    ASSERT_TRUE(device.startPage());
    EXPECT_FALSE(device.setDib(0, 0, dot.info.header, dot.bits.data()));
    EXPECT_FALSE(device.stretchDib(0, 0, 5, 5, dot.info.header, dot.bits.data()));
    ASSERT_TRUE(device.endPage());
    ASSERT_TRUE(device.endDoc());

    std::vector<Call> order;
    for (const auto& e : device.log()) {
        order.push_back(e.call);
    }
    // Refused draws are logged in their place among the other calls, which puts SetDib at index 2
    // and StretchDib at index 3 for the checks of ok below.
    EXPECT_EQ(order, (std::vector<Call>{Call::StartDoc, Call::StartPage, Call::SetDib,
                                        Call::StretchDib, Call::EndPage, Call::EndDoc}));
    // The StartDoc entry carries the document's name as its text.
    EXPECT_EQ(device.log()[0].text, "Plakora Pro page");
    EXPECT_FALSE(device.log()[2].ok);
    EXPECT_FALSE(device.log()[3].ok);
    // The page still comes out, blank.
    const ts::Decoded page = ts::decodeWithImageMagick(dir.file("page-001.png"));
    ASSERT_EQ(page.width, 20);
    EXPECT_EQ(at(page, 0, 0), kWhite);
}
