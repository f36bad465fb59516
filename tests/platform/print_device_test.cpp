// The printers reached through Qt: the built-in PDF printer end to end (the
// PDF it writes read back with poppler's tools), its paper and orientation,
// the document protocol's failures, and the printer list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "job_fixture.h"
#include "pdf_pictures.h"
#include "platform/jpeg_bands.h"
#include "platform/printers.h"
#include "platform/qt_print_device.h"
#include "test_support.h"

namespace {

using platform::DeviceSettings;
using platform::Orientation;
using platform::Printers;
using platform::QtPrintDevice;
using testing_support::Dib;
using testing_support::PdfImage;
using testing_support::pdfImages;
using testing_support::runProcess;
using testing_support::TempDir;

// The resolution expected of the PDF printer when none is asked for.
constexpr int kDpi = 600;

// A dpi of 0 leaves the resolution to the device. A null device is only recorded as a failure
// here, so callers assert it before they use it.
std::unique_ptr<QtPrintDevice> pdfPrinter(const std::string& path, int dpi = 0) {
    auto device = QtPrintDevice::openPdf(Printers::kPdfPrinterName, path, dpi);
    EXPECT_NE(device, nullptr);
    return device;
}

using testing_support::Rgb;

// A 24-bit picture whose upper half is one colour and lower half another, so
// a picture drawn upside down shows.
Dib twoBands(int width, int height, Rgb upper, Rgb lower) {
    Dib dib = testing_support::makeDib(width, height, 24);
    for (int y = 0; y < height; ++y) {
        // With an odd height the middle row belongs to the lower colour.
        const Rgb c = y < height / 2 ? upper : lower;
        uint8_t* row = dib.rowFromTop(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
    return dib;
}

// Returns the value pdfinfo prints for a field, or an empty string if the field is not there. For
// "Pages" the colon is at position 5, so the search for the value starts at 6 and skips the
// padding.
std::string pdfInfo(const std::string& pdf, const std::string& field) {
    const auto r = runProcess({"pdfinfo", pdf});
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // The colon is part of the match, so a field does not match a longer name that begins with
        // it.
        if (line.rfind(field + ":", 0) == 0) {
            const size_t value = line.find_first_not_of(' ', field.size() + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return {};
}

// One page of the PDF rendered at `dpi` by poppler.
testing_support::Decoded renderPage(const std::string& pdf, int page, int dpi, const TempDir& dir) {
    // With -singlefile, pdftoppm adds just ".ppm" to the prefix and no page number. The page is in
    // the prefix so that pages rendered into one folder do not overwrite each other.
    const std::string prefix = dir.file("render-" + std::to_string(page));
    const auto r = runProcess({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page),
                               "-l", std::to_string(page), "-singlefile", pdf, prefix});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return testing_support::decodeWithImageMagick(prefix + ".ppm");
}

// Near enough for a picture that went through the PDF's JPEG compression.
bool near(Rgb a, Rgb b) {
    // Each channel may be off by up to 39. The test colours differ by far more in at least one
    // channel: red and green are 180 apart in red.
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

constexpr Rgb kRed{230, 20, 20}, kBlue{20, 20, 230}, kGreen{20, 200, 20}, kWhite{255, 255, 255};

// The names come in the folder's own order, so sort them before comparing lists of several.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(PdfPrinter, TwoPagesWithImagesAtTheirPlacesUpright) {
    TempDir dir;
    const std::string pdf = dir.file("out.pdf");
    auto device = pdfPrinter(pdf);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->dpiX(), kDpi);
    EXPECT_EQ(device->dpiY(), kDpi);
    EXPECT_TRUE(device->canDrawBitmaps());

    const Dib set = twoBands(1200, 400, kRed, kBlue);
    const Dib stretched = twoBands(300, 150, kGreen, kRed);
    // An odd width on purpose of the row layout: 641 pixels take 1923 bytes, padded to 1924.
    const Dib pattern = testing_support::makePattern(641, 479);

    ASSERT_TRUE(device->startDoc("two pages"));
    ASSERT_TRUE(device->startPage());
    // 2 x 2/3 inches at (1, 2) inches; 3 x 2 inches at (4, 5) inches.
    EXPECT_TRUE(device->setDib(600, 1200, set.info.header, set.bits.data()));
    EXPECT_TRUE(
        device->stretchDib(2400, 3000, 1800, 1200, stretched.info.header, stretched.bits.data()));
    ASSERT_TRUE(device->endPage());
    ASSERT_TRUE(device->startPage());
    EXPECT_TRUE(device->setDib(0, 0, pattern.info.header, pattern.bits.data()));
    EXPECT_TRUE(device->drawText(600, 6000, "HHHH", 300));
    ASSERT_TRUE(device->endPage());
    ASSERT_TRUE(device->endDoc());

    // The PDF is complete only once endDoc has succeeded, so the reading back starts here.
    EXPECT_EQ(pdfInfo(pdf, "Pages"), "2");
    // rfind from position 0 tests the beginning of the text, since pdfinfo may add the paper's
    // name after the size. 595 x 842 points is A4.
    EXPECT_EQ(pdfInfo(pdf, "Page size").rfind("595 x 842 pts", 0), 0u) << pdfInfo(pdf, "Page size");
    // Every image is embedded at its own pixel size, whether set or stretched.
    EXPECT_EQ(pdfImages(pdf),
              (std::vector<PdfImage>{{1, 1200, 400}, {1, 300, 150}, {2, 641, 479}}));

    // At 60 dpi one pixel is ten dots.
    const auto page1 = renderPage(pdf, 1, 60, dir);
    // 595 points are 595 / 72 x 60 = 495.8 pixels, rounded up to 496; 842 points give 701.7, so
    // 702.
    ASSERT_EQ(page1.width, 496);
    ASSERT_EQ(page1.height, 702);
    struct Probe {
        int x, y;
        Rgb expected;
    };
    // In rendered pixels the set picture covers 60 to 180 across and 120 to 160 down, changing
    // colour at 140. The stretched one covers 240 to 420 and 300 to 420, changing at 360. The
    // white probes lie 5 pixels outside an edge.
    const Probe probes[] = {
        {120, 125, kRed},   {120, 155, kBlue},  // the set picture, upper and lower half
        {55, 140, kWhite},  {185, 140, kWhite}, // left and right of it
        {120, 115, kWhite}, {120, 165, kWhite}, // above and below it
        {330, 305, kGreen}, {330, 415, kRed},   // the stretched one fills 3 x 2 inches
        {235, 360, kWhite}, {425, 360, kWhite}, {330, 425, kWhite},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(near(pixelAt(page1, p.x, p.y), p.expected))
            << "at " << p.x << "," << p.y << ": " << pixelAt(page1, p.x, p.y);
    }
    const auto page2 = renderPage(pdf, 2, 60, dir);
    ASSERT_EQ(page2.width, 496);
    // The text was drawn at dot (600, 6000) with a height of 300, which is pixel (60, 600) and
    // about 30 rows down. The pattern on this page ends near pixel (64, 48), so dark pixels
    // counted here come from the text.
    int dark = 0;
    for (int y = 600; y < 632; ++y) {
        for (int x = 60; x < 200; ++x)
            dark += pixelAt(page2, x, y).r < 80;
    }
    EXPECT_GT(dark, 50) << "the text is not where it was drawn";
}

// A photograph's worth of pixels goes into the document in bands: they must
// line up into the one picture, upright and in order, set or stretched.
TEST(PdfPrinter, LargePicturesArriveWhole) {
    const int side = 2100; // 4.4 megapixels
    Dib ramp = testing_support::makeDib(side, side, 24);
    for (int y = 0; y < side; ++y) {
        uint8_t* row = ramp.rowFromTop(y);
        // 0 in the top row and 255 in the bottom one, so every row's colour tells its place in the
        // picture.
        const uint8_t level = static_cast<uint8_t>(y * 255 / (side - 1));
        for (int x = 0; x < side; ++x) {
            row[3 * x] = static_cast<uint8_t>(255 - level); // blue fades out downwards
            row[3 * x + 1] = 0;
            row[3 * x + 2] = level; // red grows
        }
    }
    TempDir dir;
    const std::string pdf = dir.file("large.pdf");
    auto device = pdfPrinter(pdf);
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->startDoc("large"));
    ASSERT_TRUE(device->startPage());
    // Set at 1 x 1 inch, and stretched onto an uneven rectangle below it.
    ASSERT_TRUE(device->setDib(600, 600, ramp.info.header, ramp.bits.data()));
    // 2100 pixels go onto 3001 x 3333 dots, so the scale is not a whole number and differs in the
    // two directions. Rounding at the seams between bands would show here.
    ASSERT_TRUE(device->stretchDib(600, 3300, 3001, 3333, ramp.info.header, ramp.bits.data()));
    ASSERT_TRUE(device->endPage());
    ASSERT_TRUE(device->endDoc());

    int rows = 0, bands = 0;
    // pdfImages counts each embedded image, so here it lists the bands and not the two pictures.
    for (const PdfImage& image : pdfImages(pdf)) {
        EXPECT_EQ(image.width, side);
        rows += image.height;
        ++bands;
    }
    // Two unsplit pictures would give 2. A picture in n bands has n - 1 seams, so both together
    // have bands - 2, and each seam repeats the overlapping rows once.
    ASSERT_GT(bands, 2);
    // The bands overlap, and read back as the two pictures.
    EXPECT_EQ(rows, 2 * side + (bands - 2) * QtPrintDevice::kBandOverlapRows);
    // pdfPictures, unlike pdfImages, counts the bands of a picture as one.
    EXPECT_EQ(testing_support::pdfPictures(pdf),
              (std::vector<PdfImage>{{1, side, side}, {1, side, side}}));

    const auto page = renderPage(pdf, 1, 60, dir);
    struct Span {
        int top, bottom; // rendered rows inside the picture
    };
    // At ten dots a pixel, the first picture covers rows 60 to 270 and the second 330 to 663. The
    // spans stay a row inside, clear of the blended edges.
    for (const Span span : {Span{61, 269}, Span{331, 662}}) {
        SCOPED_TRACE("picture from row " + std::to_string(span.top));
        int previousRed = -1;
        for (int y = span.top; y <= span.bottom; ++y) {
            // Column 150 is dot 1500, which lies inside both pictures.
            const Rgb c = pixelAt(page, 150, y);
            // Red and blue add up to 255 in each source row and green is 0. A black gap fails this
            // check, and a white one, which would pass it, fails the check on green.
            ASSERT_GT(c.r + c.b, 200) << "a gap at row " << y << ": " << c;
            ASSERT_LT(c.g, 60) << "at row " << y << ": " << c;
            // Red may fall up to 12 below the highest value so far, which leaves room for JPEG
            // noise but not for bands in the wrong order.
            ASSERT_GE(c.r + 12, previousRed) << "out of order at row " << y;
            previousRed = std::max(previousRed, int(c.r));
        }
        // The ends show that the picture is upright: nearly pure blue at the top, nearly pure red
        // at the bottom.
        EXPECT_LT(pixelAt(page, 150, span.top).r, 40);
        EXPECT_GT(pixelAt(page, 150, span.bottom).r, 215);
    }
}

TEST(PdfPrinter, AbortLeavesNoFileAndKeepsAnEarlierOne) {
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier file" : "no earlier file");
        TempDir dir;
        const std::string pdf = dir.file("out.pdf");
        if (earlier) {
            ASSERT_TRUE(testing_support::writeFile(pdf, {'o', 'l', 'd'}));
        }
        auto device = pdfPrinter(pdf);
        ASSERT_TRUE(device);
        const Dib image = testing_support::makePattern(200, 100);
        ASSERT_TRUE(device->startDoc("aborted"));
        ASSERT_TRUE(device->startPage());
        ASSERT_TRUE(device->setDib(10, 10, image.info.header, image.bits.data()));
        ASSERT_TRUE(device->endPage());
        ASSERT_TRUE(device->startPage());
        // The abort comes in the middle of a second page, with one page already finished.
        device->abortDoc();
        if (earlier) {
            EXPECT_EQ(testing_support::readFile(pdf), (std::vector<uint8_t>{'o', 'l', 'd'}));
            // The earlier file must be the one name in the folder, so a leftover temporary file
            // fails too.
            EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"out.pdf"});
        } else {
            EXPECT_TRUE(folderEntries(dir.path()).empty());
        }
        // The device prints the next document as usual.
        ASSERT_TRUE(device->startDoc("after the abort"));
        ASSERT_TRUE(device->startPage());
        ASSERT_TRUE(device->endPage());
        ASSERT_TRUE(device->endDoc());
        // One page: those of the aborted document are not carried over into this one.
        EXPECT_EQ(pdfInfo(pdf, "Pages"), "1");
    }
}

TEST(PdfPrinter, AnOutputThatCannotBeWrittenFails) {
    enum Stage { AtStartDoc, AtEndDoc };
    struct Case {
        const char* what;
        // Prepares the case's folder and returns the path to print to. The cases are lambdas
        // without captures, so they fit a plain function pointer and get the folder as an
        // argument.
        std::string (*output)(const TempDir&);
        Stage failsAt;
    };
    const Case cases[] = {
        {"folder missing", [](const TempDir& d) { return d.file("missing/out.pdf"); }, AtStartDoc},
        {"folder is a file",
         [](const TempDir& d) {
             testing_support::writeFile(d.file("plain"), {'x'});
             return d.file("plain/out.pdf");
         },
         AtStartDoc},
        {"path is a folder",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.file("taken"));
             // With something inside, the folder cannot be taken away by a plain remove to make
             // room for the file.
             std::filesystem::create_directory(d.file("taken/inside"));
             return d.file("taken");
         },
         AtStartDoc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string output = c.output(dir);
        // Taken after the case has made its own files, so that these do not count as leftovers.
        const auto before = folderEntries(dir.path());
        auto device = pdfPrinter(output);
        // Opening the printer succeeds even with a path that cannot be written; the failure is
        // reported when the document starts.
        ASSERT_TRUE(device);
        if (c.failsAt == AtStartDoc) {
            EXPECT_FALSE(device->startDoc("doc"));
            // The message names the file and the system's reason.
            EXPECT_NE(device->lastError().find("cannot write '"), std::string::npos)
                << device->lastError();
            EXPECT_NE(device->lastError().find(": "), std::string::npos) << device->lastError();
        } else {
            ASSERT_TRUE(device->startDoc("doc"));
            ASSERT_TRUE(device->startPage());
            ASSERT_TRUE(device->endPage());
            EXPECT_FALSE(device->endDoc());
        }
        // Nothing half-written stays behind.
        EXPECT_EQ(folderEntries(dir.path()), before);
    }
}

TEST(PdfPrinter, PaperAndOrientationSetThePrintableSize) {
    struct Case {
        int paper;
        Orientation orientation;
        double widthMm, heightMm;
    };
    // Sizes in millimetres, as the sheet is held: landscape swaps the two. B5 is the JIS size of
    // 182 x 257, not the ISO one of 176 x 250.
    const Case cases[] = {
        {platform::kPaperA4, Orientation::Portrait, 210, 297},
        {platform::kPaperA4, Orientation::Landscape, 297, 210},
        {platform::kPaperLetter, Orientation::Portrait, 215.9, 279.4},
        {platform::kPaperLetter, Orientation::Landscape, 279.4, 215.9},
        {platform::kPaperLegal, Orientation::Portrait, 215.9, 355.6},
        {platform::kPaperA3, Orientation::Portrait, 297, 420},
        {platform::kPaperA5, Orientation::Portrait, 148, 210},
        {platform::kPaperB5, Orientation::Portrait, 182, 257},
        {platform::kPaperTabloid, Orientation::Portrait, 279.4, 431.8},
        {platform::kPaperExecutive, Orientation::Portrait, 184.15, 266.7},
    };
    TempDir dir;
    auto device = pdfPrinter(dir.file("out.pdf"));
    ASSERT_TRUE(device);
    // A device that has been given no settings is on A4.
    EXPECT_EQ(device->settings().paper, platform::kPaperA4);
    for (const Case& c : cases) {
        SCOPED_TRACE("paper " + std::to_string(c.paper) +
                     (c.orientation == Orientation::Landscape ? " landscape" : " portrait"));
        ASSERT_TRUE(device->applySettings(DeviceSettings{c.paper, c.orientation}));
        EXPECT_EQ(device->settings().paper, c.paper);
        EXPECT_EQ(device->settings().orientation, c.orientation);
        EXPECT_EQ(device->dpiX(), kDpi);
        // The sheet is measured in whole points, so within half a point.
        EXPECT_NEAR(device->printableWidth(), c.widthMm / 25.4 * kDpi, 5);
        // A point is 600 / 72 = 8.3 dots, so half a point is about 4.2 and fits in the 5 allowed.
        // For A4, 297 mm are 7015.7 dots, and the sheet of 842 points gives 7016.7.
        EXPECT_NEAR(device->printableHeight(), c.heightMm / 25.4 * kDpi, 5);
    }

    // A paper it does not know and a change within a document leave it as it was.
    const int width = device->printableWidth(), height = device->printableHeight();
    EXPECT_FALSE(device->applySettings(DeviceSettings{42, Orientation::Portrait}));
    ASSERT_TRUE(device->startDoc("doc"));
    EXPECT_FALSE(device->applySettings(DeviceSettings{platform::kPaperA4, Orientation::Portrait}));
    device->abortDoc();
    // The last case of the table left the device on Executive, and neither refused change may move
    // it from there.
    EXPECT_EQ(device->settings().paper, platform::kPaperExecutive);
    EXPECT_EQ(device->printableWidth(), width);
    EXPECT_EQ(device->printableHeight(), height);
}

TEST(PdfPrinter, PrintsOnThePaperItIsSetTo) {
    TempDir dir;
    const std::string pdf = dir.file("letter.pdf");
    auto device = pdfPrinter(pdf, 300);
    ASSERT_TRUE(device);
    ASSERT_TRUE(
        device->applySettings(DeviceSettings{platform::kPaperLetter, Orientation::Landscape}));
    EXPECT_EQ(device->dpiX(), 300);
    // Letter on its side is 11 x 8.5 inches, at 300 dpi 3300 x 2550 dots.
    EXPECT_EQ(device->printableWidth(), 3300);
    EXPECT_EQ(device->printableHeight(), 2550);
    const Dib corner = twoBands(300, 300, kBlue, kBlue);
    ASSERT_TRUE(device->startDoc("letter"));
    ASSERT_TRUE(device->startPage());
    // The last inch of the sheet, bottom right.
    ASSERT_TRUE(device->setDib(3000, 2250, corner.info.header, corner.bits.data()));
    ASSERT_TRUE(device->endPage());
    ASSERT_TRUE(device->endDoc());
    // 11 x 72 = 792 and 8.5 x 72 = 612 points: the sheet itself is turned, not just the drawing on
    // it.
    EXPECT_EQ(pdfInfo(pdf, "Page size").rfind("792 x 612 pts", 0), 0u) << pdfInfo(pdf, "Page size");
    // At 30 dpi a pixel is again ten dots, so the square fills columns 300 to 330 and rows 225 to
    // 255. (315, 240) is its centre, and (285, 240) is 15 pixels to the left of it.
    const auto page = renderPage(pdf, 1, 30, dir);
    ASSERT_EQ(page.width, 330);
    ASSERT_EQ(page.height, 255);
    EXPECT_TRUE(near(pixelAt(page, 315, 240), kBlue)) << pixelAt(page, 315, 240);
    EXPECT_TRUE(near(pixelAt(page, 285, 240), kWhite)) << pixelAt(page, 285, 240);
}

TEST(PdfPrinter, RefusesWhatItCannotDraw) {
    TempDir dir;
    auto device = pdfPrinter(dir.file("out.pdf"));
    ASSERT_TRUE(device);
    const Dib good = testing_support::makePattern(16, 8);
    // An 8-bit picture with a palette, which the device does not draw.
    const Dib palette = testing_support::makeDib(16, 8, 8);
    ASSERT_TRUE(device->startDoc("doc"));
    // Before the first page has started there is nowhere to draw.
    EXPECT_FALSE(device->setDib(0, 0, good.info.header, good.bits.data()));
    ASSERT_TRUE(device->startPage());
    // Changed copies, so that the good header stays as it was for the drawing that must succeed at
    // the end. One has no width, the other the negative height of a picture stored top-down.
    DibHeader wide = good.info.header, upsideDown = good.info.header;
    wide.biWidth = 0;
    upsideDown.biHeight = -8;
    EXPECT_FALSE(device->setDib(0, 0, palette.info.header, palette.bits.data()));
    EXPECT_FALSE(device->setDib(0, 0, good.info.header, nullptr));
    EXPECT_FALSE(device->setDib(0, 0, wide, good.bits.data()));
    EXPECT_FALSE(device->setDib(0, 0, upsideDown, good.bits.data()));
    EXPECT_FALSE(device->stretchDib(0, 0, 0, 10, good.info.header, good.bits.data()));
    EXPECT_FALSE(device->drawText(0, 0, "text", 0));
    // The refusals leave the page usable: a proper picture is still drawn and the document ends
    // normally.
    EXPECT_TRUE(device->setDib(0, 0, good.info.header, good.bits.data()));
    ASSERT_TRUE(device->endPage());
    ASSERT_TRUE(device->endDoc());
}

TEST(PdfPrinter, PrintsATwoPageJobThroughTheEngine) {
    TempDir dir;
    const std::string pdf = dir.file("job.pdf");
    // The engine opens the printer through this factory, as it would a printer chosen by name, and
    // the output path travels in the options.
    const auto outcome = job_fixture::printTwoPages(dir, [&] {
        platform::PrinterOptions options;
        options.pdfOutputPath = pdf;
        return Printers::open(Printers::kPdfPrinterName, options);
    });
    ASSERT_TRUE(outcome.setUp);
    EXPECT_TRUE(outcome.result.ok());
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front().text;
    EXPECT_EQ(pdfInfo(pdf, "Pages"), "2");
    EXPECT_EQ(pdfInfo(pdf, "Page size").rfind("595 x 842 pts", 0), 0u) << pdfInfo(pdf, "Page size");
    // The sizes are the placements in dots: the photograph on page 2 is 1 x 0.75 inches, so 600 x
    // 450 pixels at 600 dpi. pdfPictures is used because a large picture is embedded in several
    // bands.
    EXPECT_EQ(testing_support::pdfPictures(pdf), job_fixture::printedSizes(kDpi));
}

// The pictures are JPEG files of our own making, embedded as they are: at the
// default quality they are as faithful as Qt's JPEG writer at its PDF quality,
// and a lower quality asked for is used.
TEST(PdfPrinter, PicturesAreEmbeddedAsJpegAtTheChosenQuality) {
    const Dib photo = testing_support::makeSmoothPicture(640, 400);
    const std::vector<uint8_t> source = testing_support::toRgb(photo);

    // What Qt's writer makes of the same picture at quality 94.
    QImage image(photo.width(), photo.height(), QImage::Format_RGB888);
    // Copied row by row because QImage pads its rows to four bytes while the source is packed. At
    // 640 pixels a row is 1920 bytes and the two agree, but other widths would not.
    for (int y = 0; y < photo.height(); ++y)
        std::memcpy(image.scanLine(y), source.data() + static_cast<size_t>(y) * photo.width() * 3,
                    static_cast<size_t>(photo.width()) * 3);
    TempDir dir;
    const std::string qtJpeg = dir.file("qt.jpg");
    {
        // The writer ends with this block, which closes the file before it is decoded below.
        QImageWriter writer(QString::fromStdString(qtJpeg), "jpeg");
        writer.setQuality(94);
        ASSERT_TRUE(writer.write(image));
    }
    // The yardstick for the device's own JPEG: the higher the ratio in decibels, the closer the
    // decoded picture is to the source.
    const double qtPsnr =
        testing_support::psnr(testing_support::decodeWithImageMagick(qtJpeg).rgb, source);

    struct Case {
        int quality; // 0: the default
        int expected;
    };
    double psnrAt[2] = {0, 0};
    size_t bytesAt[2] = {0, 0};
    // The order matters: the checks after the loop take index 0 as the default quality and index 1
    // as the lower one.
    const Case cases[] = {{0, platform::kDefaultJpegQuality}, {60, 60}};
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("quality " + std::to_string(c.expected));
        const std::string name = c.quality ? "chosen" : "default";
        const std::string pdf = dir.file(name + ".pdf");
        auto device = pdfPrinter(pdf);
        ASSERT_TRUE(device);
        if (c.quality)
            device->setPictureQuality(c.quality);
        EXPECT_EQ(device->pictureQuality(), c.expected);
        ASSERT_TRUE(device->startDoc("quality"));
        ASSERT_TRUE(device->startPage());
        ASSERT_TRUE(device->setDib(600, 600, photo.info.header, photo.bits.data()));
        ASSERT_TRUE(device->endPage());
        ASSERT_TRUE(device->endDoc());
        const std::string prefix = dir.file(name);
        // With -j, JPEG pictures are written out as they are stored in the PDF, so what is
        // measured below is the embedded data. A picture stored another way would not get the .jpg
        // name.
        ASSERT_EQ(runProcess({"pdfimages", "-j", pdf, prefix}).exitCode, 0);
        // pdfimages numbers its files from 000. This picture is small enough to be embedded in one
        // piece, which the height check below confirms.
        const std::string jpeg = prefix + "-000.jpg";
        ASSERT_TRUE(std::filesystem::exists(jpeg)) << "the picture is not stored as JPEG";
        // ImageMagick works the quality out from the file's quantisation tables, so this tests
        // what was really used for compression.
        const auto quality = runProcess({"identify", "-format", "%Q", jpeg});
        EXPECT_EQ(quality.out, std::to_string(c.expected));
        const auto decoded = testing_support::decodeWithImageMagick(jpeg);
        ASSERT_EQ(decoded.width, photo.width());
        ASSERT_EQ(decoded.height, photo.height());
        psnrAt[i] = testing_support::psnr(decoded.rgb, source);
        bytesAt[i] = std::filesystem::file_size(jpeg);
    }
    // Up to 0.05 dB below Qt's result still counts as equally faithful.
    EXPECT_GE(psnrAt[0], qtPsnr - 0.05) << "Qt's writer gives " << qtPsnr << " dB";
    EXPECT_GT(psnrAt[0], 38);
    // The lower quality must cost fidelity and save bytes, which shows that the setting reaches
    // the encoder and not just its getter.
    EXPECT_LT(psnrAt[1], psnrAt[0]);
    EXPECT_LT(bytesAt[1], bytesAt[0]);
}

// The bands of a picture are compressed on several threads; the file holds
// the same bytes whatever their number, and each band is a picture of its own
// rows.
TEST(JpegBands, TheSameBytesWhateverTheThreads) {
    const Dib photo = testing_support::makeSmoothPicture(1500, 1100);
    std::vector<platform::JpegBand> one, four;
    // The arguments are the number of threads and the quality. The quality must be the same for
    // both, or the bytes would differ for that reason.
    platform::JpegBandEncoder single(1, 90), several(4, 90);
    ASSERT_TRUE(single.encode(photo.info.header, photo.bits.data(), one));
    ASSERT_TRUE(several.encode(photo.info.header, photo.bits.data(), four));
    // A second picture through the same threads comes out the same too.
    ASSERT_TRUE(several.encode(photo.info.header, photo.bits.data(), four));
    // Each entry holds a band's first row and its number of rows. The layout depends on the
    // picture's size alone, so both encoders must follow it.
    const auto layout = platform::bandLayout(photo.width(), photo.height());
    ASSERT_EQ(one.size(), layout.size());
    ASSERT_EQ(four.size(), layout.size());
    // At least three bands, so that there is one with neighbours on both sides.
    ASSERT_GT(layout.size(), 2u);
    TempDir dir;
    for (size_t i = 0; i < layout.size(); ++i) {
        SCOPED_TRACE("band " + std::to_string(i));
        EXPECT_EQ(one[i].firstRow, layout[i].first);
        EXPECT_EQ(one[i].rows, layout[i].second);
        // Compared byte for byte, since pictures that merely look alike would not show that the
        // threads leave no trace.
        ASSERT_EQ(std::vector<uint8_t>(one[i].data, one[i].data + one[i].size),
                  std::vector<uint8_t>(four[i].data, four[i].data + four[i].size));
        const std::string file = dir.file("band.jpg");
        ASSERT_TRUE(testing_support::writeFile(
            file, std::vector<uint8_t>(one[i].data, one[i].data + one[i].size)));
        const auto decoded = testing_support::decodeWithImageMagick(file);
        ASSERT_EQ(decoded.width, photo.width());
        // A band decodes by itself as a complete JPEG of its own height.
        ASSERT_EQ(decoded.height, one[i].rows);
        // The band's first row is the picture's row firstRow, counted from the top.
        const uint8_t* row = photo.rowFromTop(one[i].firstRow);
        // Column 2 starts at byte 6, and blue comes first, so red is byte 8, green 7 and blue 6.
        const Rgb expected{row[2 * 3 + 2], row[2 * 3 + 1], row[2 * 3]};
        const Rgb got = pixelAt(decoded, 2, 0);
        // The three channels together may be off by less than 60, as the compression is lossy. A
        // band starting at the wrong row is what this looks for.
        EXPECT_LT(std::abs(got.r - expected.r) + std::abs(got.g - expected.g) +
                      std::abs(got.b - expected.b),
                  60)
            << got << " against " << expected;
    }
    // The rows of every band reach into the next one by the overlap.
    for (size_t i = 0; i + 1 < layout.size(); ++i)
        EXPECT_EQ(layout[i].first + layout[i].second,
                  layout[i + 1].first + platform::kBandOverlapRows);
    // Together with the seams checked above, this shows that the bands run without a gap down to
    // the picture's last row.
    EXPECT_EQ(layout.back().first + layout.back().second, photo.height());
}

// The same job printed on one thread and read ahead on several gives the PDF
// the very same pictures, compressed band for band alike.
TEST(PdfPrinter, PicturesAreTheSameWhateverTheThreads) {
    TempDir dir;
    std::vector<std::vector<uint8_t>> jpegs[2];
    for (int run = 0; run < 2; ++run) {
        // The first run uses one thread, the second four; everything else about the job is the
        // same.
        const int threads = run == 0 ? 1 : 4;
        SCOPED_TRACE(threads);
        const std::string pdf = dir.file(run == 0 ? "one.pdf" : "several.pdf");
        const auto outcome = job_fixture::printTwoPages(
            dir,
            [&] {
                platform::PrinterOptions options;
                options.pdfOutputPath = pdf;
                return Printers::open(Printers::kPdfPrinterName, options);
            },
            threads);
        ASSERT_TRUE(outcome.setUp);
        ASSERT_TRUE(outcome.result.ok());
        // Each run gets its own folder, so the pictures of one are not listed with those of the
        // other.
        const std::string folder = dir.file(run == 0 ? "one" : "several");
        std::filesystem::create_directory(folder);
        ASSERT_EQ(runProcess({"pdfimages", "-j", pdf, folder + "/img"}).exitCode, 0);
        std::vector<std::string> names = folderEntries(folder);
        // pdfimages puts a running number in the names, so sorted names are in document order and
        // the two lists can be compared position by position.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            EXPECT_EQ(std::filesystem::path(name).extension(), ".jpg") << name;
            jpegs[run].push_back(testing_support::readFile(folder + "/" + name));
        }
    }
    // The job has three photographs, so more than three images means at least one was split.
    ASSERT_GT(jpegs[0].size(), 3u); // the larger pictures are in bands
    // Written as a plain truth check so that a failure does not print the bytes of every picture.
    EXPECT_TRUE(jpegs[0] == jpegs[1]);
}

TEST(Printers, ThePdfPrinterIsAlwaysThereAndTheDefaultWithoutOthers) {
    const auto names = Printers::list();
    ASSERT_FALSE(names.empty());
    // System printers come first in the list and the PDF printer last, just once.
    EXPECT_EQ(names.back(), Printers::kPdfPrinterName);
    EXPECT_EQ(std::count(names.begin(), names.end(), Printers::kPdfPrinterName), 1);
    // These tests run with no print server, so there are no system printers.
    EXPECT_EQ(names.size(), 1u);
    // The name is spelt out here and below, so a change to the constant's text is noticed as well.
    EXPECT_EQ(Printers::defaultPrinterName(), "PDF file");
}

TEST(Printers, OpensByName) {
    TempDir dir;
    platform::PrinterOptions options;
    // An unknown or empty name gives null; it does not fall back to the default printer.
    EXPECT_EQ(Printers::open("no-such-queue", options), nullptr);
    EXPECT_EQ(Printers::open("", options), nullptr);
    // The PDF printer needs to know where to write.
    EXPECT_EQ(Printers::open("PDF file", options), nullptr);
    options.pdfOutputPath = dir.file("out.pdf");
    auto pdf = Printers::open("PDF file", options);
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->name(), "PDF file");
    // No dpi was set in the options, so the device uses its own 600.
    EXPECT_EQ(pdf->dpiX(), 600);
    options.dpi = 150;
    auto coarse = Printers::open("PDF file", options);
    ASSERT_NE(coarse, nullptr);
    EXPECT_EQ(coarse->dpiY(), 150);
    // A4 is 8.27 inches wide, about 1240 dots at 150 dpi; the 2 allowed cover the rounding to
    // whole points.
    EXPECT_NEAR(coarse->printableWidth(), 8.27 * 150, 2);
}

} // namespace
