// The print job model: page order and paths, repagination, empty pages, the
// common scale, quarter turns of the working pixels, and how values are shown
// and limited.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plakora/print/print_job.h"
#include "plakora/print/printer_metrics.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;
using namespace plakora;

namespace {

// An initialised entry with no pixels, of the given full size.
ImageEntry entry(const char* path, int fullWidth = 40, int fullHeight = 30, double top = 0) {
    // The header and the full size get the same numbers, so the entry looks like a picture held at
    // full size. They have to be set before initialise(), which derives width, height, aspect and
    // pixelSize from them. No pixel buffer is attached, so tests that use this helper can only
    // look at order, sizes and scales.
    ImageEntry e;
    e.setPath(path);
    e.fullWidth = fullWidth;
    e.fullHeight = fullHeight;
    e.header.header.biWidth = fullWidth;
    e.header.header.biHeight = fullHeight;
    e.header.header.biBitCount = 24;
    e.initialise();
    e.top = top;
    return e;
}

// Copies the paths into strings, so that comparisons are by text and exact letter case. The job's
// own lookup ignores case, and a test relying on it could not tell "/p/A.jpg" from "/P/a.JPG".
std::vector<std::string> pathsOf(const PrintPage& page) {
    std::vector<std::string> out;
    for (const ImageEntry& e : page.entries()) {
        out.emplace_back(e.path);
    }
    return out;
}

// With no images, allSameSize() holds because nothing contradicts it, while commonScale() has no
// value to offer.
TEST(PrintJob, ANewJobHasOneEmptyPage) {
    PrintJob job;
    EXPECT_EQ(job.pageCount(), 1);
    EXPECT_EQ(job.totalImages(), 0);
    EXPECT_EQ(job.first(), nullptr);
    EXPECT_TRUE(job.allSameSize());
    EXPECT_FALSE(job.commonScale());
}

// Paths are ordered without regard to letter case, and an entry whose path equals one already
// present goes behind it. The top values 1 and 2 serve as labels that tell the two equal entries
// apart.
TEST(PrintJob, EntriesStandInPathOrderAndEqualPathsStayApart) {
    PrintJob job;
    job.insert(entry("/p/b.jpg"));
    job.insert(entry("/p/A.jpg", 40, 30, 1));
    job.insert(entry("/p/c.jpg"));
    job.insert(entry("/P/a.JPG", 40, 30, 2)); // the same file in other letter case
    EXPECT_EQ(pathsOf(job.pages()[0]),
              (std::vector<std::string>{"/p/A.jpg", "/P/a.JPG", "/p/b.jpg", "/p/c.jpg"}));
    // A lookup in yet another letter case returns the first of the equal entries, here the one
    // inserted earlier.
    EXPECT_EQ(job.find("/P/A.JPG")->top, 1);

    // One call takes out one entry, the first match: the entry with top 1 goes, and the one with
    // top 2 is found from then on.
    ASSERT_TRUE(job.remove("/p/a.jpg"));
    EXPECT_EQ(job.totalImages(), 3);
    EXPECT_EQ(job.find("/p/a.jpg")->top, 2) << "the later one stays";
    EXPECT_EQ(job.find("/nowhere.jpg"), nullptr);
    EXPECT_FALSE(job.remove("/nowhere.jpg"));
}

// Traversal goes page by page and by path only inside a page, so "/z.jpg" on page 0 comes before
// "/a.jpg" on page 1. Until an insertion page is set, images go to page 0.
TEST(PrintJob, InsertGoesToTheInsertionPageAndTraversalVisitsAllInOrder) {
    PrintJob job;
    job.addPage();
    job.insert(entry("/z.jpg"));
    job.setInsertionPage(1);
    job.insert(entry("/b.jpg"));
    job.insert(entry("/a.jpg"));
    std::vector<std::string> seen;
    // next() takes no argument, so the job itself keeps the position of the walk; first() starts
    // it again, and a null pointer ends it.
    for (ImageEntry* e = job.first(); e; e = job.next()) {
        seen.emplace_back(e->path);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"/z.jpg", "/a.jpg", "/b.jpg"}));
    EXPECT_TRUE(job.isLastPage(1));
    EXPECT_FALSE(job.isLastPage(0));
}

TEST(PrintJob, RepaginateFillsPagesInTraversalOrder) {
    const struct {
        // Seven images are dealt out each time. With 3 a page this gives 3, 3 and a last page of
        // 1; with 10 a page the two starting pages shrink to one.
        int perPage;
        std::vector<size_t> sizes;
    } kCases[] = {{3, {3, 3, 1}}, {7, {7}}, {1, {1, 1, 1, 1, 1, 1, 1}}, {10, {7}}};
    for (const auto& c : kCases) {
        // Page 1 is filled before page 0, and page 0 out of path order. The expected "/a" to "/g"
        // can therefore only come from the traversal order, not from the order of insertion.
        PrintJob job;
        job.addPage();
        job.setInsertionPage(1);
        for (const char* p : {"/e", "/f", "/g"}) {
            job.insert(entry(p));
        }
        job.setInsertionPage(0);
        for (const char* p : {"/d", "/a", "/c", "/b"}) {
            job.insert(entry(p));
        }
        job.repaginate(c.perPage);
        // Sizes and paths are gathered separately: the sizes show where the pages break, the
        // joined paths show that no image was lost, doubled or moved.
        std::vector<size_t> sizes;
        std::vector<std::string> order;
        for (const PrintPage& page : job.pages()) {
            sizes.push_back(page.size());
            for (const std::string& p : pathsOf(page)) {
                order.push_back(p);
            }
        }
        EXPECT_EQ(sizes, c.sizes) << c.perPage;
        EXPECT_EQ(order, (std::vector<std::string>{"/a", "/b", "/c", "/d", "/e", "/f", "/g"}));
        EXPECT_EQ(job.pageCount(), static_cast<int>(c.sizes.size()));
    }
}

TEST(PrintJob, RepaginatedPagesHoldTheirEntriesInPathOrder) {
    // Pages [/b] [/a] [/B, /c] joined on one page, then two a page.
    PrintJob job;
    job.addPage();
    job.addPage();
    // The first insertion needs no setInsertionPage(), as page 0 is the default. The top value
    // again marks which of the two equal paths this is.
    job.insert(entry("/b", 40, 30, 1));
    job.setInsertionPage(1);
    job.insert(entry("/a"));
    job.setInsertionPage(2);
    job.insert(entry("/B", 40, 30, 2)); // equal to "/b", later in traversal
    job.insert(entry("/c"));
    // In traversal order the entries come as /b, /a, /B, /c, which is not path order. Filling the
    // page in that order alone would break the sorting that insert() and find() work with, so the
    // joined page has to be sorted, with equal paths left in their relative order.
    job.repaginate(4);
    ASSERT_EQ(job.pageCount(), 1);
    EXPECT_EQ(pathsOf(job.pages()[0]), (std::vector<std::string>{"/a", "/b", "/B", "/c"}));
    EXPECT_EQ(job.find("/b")->top, 1) << "equal paths keep their traversal order";

    // Two a page gives [/a, /b] and [/B, /c]. The new "/aa" must land between the entries of the
    // first page, which shows that insertion still finds its place after the pages were rebuilt.
    job.repaginate(2);
    job.setInsertionPage(0);
    job.insert(entry("/aa"));
    EXPECT_EQ(pathsOf(job.pages()[0]), (std::vector<std::string>{"/a", "/aa", "/b"}));
}

TEST(PrintJob, TheInsertionPageFollowsItsPageWhenEmptyPagesGo) {
    // Pages by their number of images, the insertion page before, and the page
    // (after the removal) a new image then lands on.
    const struct {
        // An image count of 0 makes an empty page. For {0, 1, 2} with insertion page 2, page 0
        // goes, the two others move down by one, and the same page is then number 1.
        std::vector<int> pages;
        int insertion, landsOn;
    } kCases[] = {
        {{1, 2}, 1, 1},       // nothing removed: kept
        {{0, 1, 2}, 2, 1},    // moved down by the empty page before it
        {{1, 0, 0, 2}, 3, 1}, // by two
        {{1, 2, 0}, 1, 1},    // an empty page after it changes nothing
        {{1, 0, 2}, 1, 0},    // its page removed: forgotten, the first page
        {{0}, 0, 0},          // nothing left
        {{0, 1, 2}, -1, 0},   // none set stays none
    };
    for (const auto& c : kCases) {
        PrintJob job;
        // Starts at 1 because a new job already has its first page.
        for (size_t i = 1; i < c.pages.size(); ++i) {
            job.addPage();
        }
        for (size_t i = 0; i < c.pages.size(); ++i) {
            // Used here only to fill each page in turn; the insertion page under test is set
            // afterwards.
            job.setInsertionPage(static_cast<int>(i));
            for (int k = 0; k < c.pages[i]; ++k) {
                // Page number and running number make each path unique, so no two entries compare
                // equal.
                job.insert(entry(("/p" + std::to_string(i) + "-" + std::to_string(k)).c_str()));
            }
        }
        job.setInsertionPage(c.insertion);
        // removeEmptyPages() takes the current page by reference and may change it, so it needs a
        // variable. Its value is the subject of the next test.
        int current = 0;
        job.removeEmptyPages(current);
        // The insertion page is observed through its effect: a new image is inserted and then
        // searched for on each page. If it were on none, found would stay -1 and match no case.
        job.insert(entry("/new"));
        int found = -1;
        for (int i = 0; i < job.pageCount(); ++i) {
            if (job.pages()[static_cast<size_t>(i)].find("/new")) {
                found = i;
            }
        }
        EXPECT_EQ(found, c.landsOn) << "insertion page " << c.insertion << " of " << c.pages.size();
    }
}

TEST(PrintJob, RemovingEmptyPagesKeepsAPageCurrent) {
    // Pages by their number of images (0: empty), the current page before and
    // after, and the pages left.
    const struct {
        // The current page follows its images when it has some. When it is empty, the choice is
        // the nearest filled page before it, then the nearest after it. In {2, 0, 0, 1} with page
        // 2 current, page 1 is empty too, so the result is page 0.
        std::vector<int> pages;
        int current, expectedCurrent;
        std::vector<size_t> left;
    } kCases[] = {
        {{1, 0, 2}, 1, 0, {1, 2}},    // an empty current page: the nearest before it
        {{0, 2}, 0, 0, {2}},          // none before: the nearest after it
        {{0}, 0, 0, {0}},             // nothing left: one empty page
        {{1, 0, 2}, 2, 1, {1, 2}},    // a current page with images stays current
        {{0, 0, 3, 0}, 3, 0, {3}},    // several empty pages
        {{2, 0, 0, 1}, 2, 0, {2, 1}}, // the nearest before, over another empty one
    };
    for (const auto& c : kCases) {
        PrintJob job;
        for (size_t i = 1; i < c.pages.size(); ++i) {
            job.addPage();
        }
        for (size_t i = 0; i < c.pages.size(); ++i) {
            job.setInsertionPage(static_cast<int>(i));
            for (int k = 0; k < c.pages[i]; ++k) {
                job.insert(entry(("/p" + std::to_string(i) + "-" + std::to_string(k)).c_str()));
            }
        }
        // A copy, because the call writes the new page number into it and the case table is const.
        int current = c.current;
        job.removeEmptyPages(current);
        std::vector<size_t> left;
        for (const PrintPage& p : job.pages()) {
            left.push_back(p.size());
            // The marker of each remaining page has to be back at 0 once the removal is done.
            EXPECT_EQ(p.marker, 0);
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(current, c.expectedCurrent);
        EXPECT_EQ(job.pageCount(), static_cast<int>(c.left.size()));
    }
}

TEST(PrintJob, NewImagesTakeTheCommonScaleOnlyWhenAllHaveOneSize) {
    // At 600 dots an inch, a scale of 2 dots a pixel prints 300 pixels an inch, which counts as
    // 100%.
    const double scaleAt100 = 600 / 300.0;
    // Both rounds have the same scales and differ in one width only, 300 against 401, so the size
    // alone decides which scale the new image gets.
    for (const bool oneDiffers : {false, true}) {
        PrintJob job;
        for (const char* p : {"/a", "/b", "/c"}) {
            ImageEntry e = entry(p, 400, 300);
            e.scale = 0.25;
            job.insert(e);
        }
        // The same size turned counts as the same size.
        ImageEntry turned = entry("/d", oneDiffers ? 401 : 300, 400);
        turned.scale = 0.25;
        job.insert(turned);
        // Its scale stays at the -1 that initialise() gives. commonScale() passes over such unset
        // scales, otherwise 0.25 and -1 would leave nothing in common.
        job.insert(entry("/e", 400, 300)); // the new one, without a scale
        // An assertion that stops the test, since the next line dereferences the result.
        ASSERT_TRUE(job.commonScale());
        EXPECT_EQ(*job.commonScale(), 0.25);
        EXPECT_EQ(job.allSameSize(), !oneDiffers);
        // Entries that have a scale keep it. The unset one takes 0.25 if all sizes agree, and
        // otherwise the fallback passed here.
        job.assignUnsetScales(0, scaleAt100);
        const ImageEntry* e = job.find("/e");
        const double expected = oneDiffers ? scaleAt100 : 0.25;
        EXPECT_EQ(e->scale, expected) << oneDiffers;
        // Width and height are set along with the scale, from the full size: 400 × 300 becomes 100
        // × 75 at 0.25 and 800 × 600 at 2.
        EXPECT_EQ(e->width, 400 * expected);
        EXPECT_EQ(e->height, 300 * expected);
    }
    // Scales that differ by more than 0.0001 have nothing in common.
    PrintJob job;
    ImageEntry a = entry("/a"), b = entry("/b");
    // The two scales lie 0.0002 apart, just beyond the tolerance.
    a.scale = 0.25;
    b.scale = 0.2502;
    job.insert(a);
    job.insert(b);
    EXPECT_FALSE(job.commonScale());
}

TEST(PrintPage, CenteringMovesTheSelectedBoxToTheMiddle) {
    PrintPage page;
    ImageEntry a = entry("/a"), b = entry("/b"), c = entry("/c");
    // The box spans all selected images: from 10 and 20 at its upper left to the right edge of b,
    // 200 + 30.7, cut to 230, and its bottom, 40 + 100 = 140.
    a.left = 10, a.top = 20, a.width = 100, a.height = 50, a.selected = 1, a.centered = 1;
    b.left = 200, b.top = 40, b.width = 30.7, b.height = 100, b.selected = 1;
    c.left = 5, c.top = 5, c.width = 10, c.height = 10; // not selected
    page.insert(a);
    page.insert(b);
    page.insert(c);
    // The new corner is (1000 - 220) / 2 = 390 and (700 - 120) / 2 = 290. Everything selected
    // moves by the same 380 and 270, so b goes from 200, 40 to 580, 310 and the images keep their
    // places relative to each other.
    page.centerSelected(1000, 700);
    // Box 10..230 by 20..140 (220 × 120): new corner 390, 290.
    EXPECT_EQ(page.entries()[0].left, 390);
    EXPECT_EQ(page.entries()[0].top, 290);
    EXPECT_EQ(page.entries()[1].left, 580);
    EXPECT_EQ(page.entries()[1].top, 310);
    // The move clears the flag that a had set before.
    EXPECT_EQ(page.entries()[0].centered, 0);
    EXPECT_EQ(page.entries()[2].left, 5);
    EXPECT_TRUE(page.hasSeveralSelected());
    page.setSelectedAll(false);
    EXPECT_FALSE(page.hasSeveralSelected());
}

// An entry holding real pixels read back through Tavix: a w × h picture whose
// every pixel is distinct.
ImageEntry entryWithPixels(const ts::TempDir& dir, int w, int h) {
    // Blue holds the column and green the row, so a pixel tells where it came from. This works for
    // sides up to 256, the range of a byte.
    ts::Dib dib = ts::makeDib(w, h, 24);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = dib.rowFromTop(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 200;
        }
    }
    const std::string path = dir.file("picture.png");
    // EXPECT rather than ASSERT, because the fatal macros return without a value and cannot be
    // used in a function that returns an entry.
    EXPECT_TRUE(WriteImage(path.c_str(), &dib.info.header, dib.bits.data()));
    ImageEntry e;
    e.setPath(path.c_str());
    EXPECT_TRUE(ReadImage(path.c_str(), &e.header.header, &e.pixels));
    // Marks the buffer as not owned by the entry. The rotation test relies on this to see that a
    // turn switches to a buffer of the entry's own.
    e.pixelsOwned = 0;
    e.fullWidth = w * 10; // as if the working pixels were a reduced copy
    e.fullHeight = h * 10;
    e.initialise();
    return e;
}

// Column x, row y counted from the top, of the working pixels: B, G.
std::pair<int, int> pixelAt(const ImageEntry& e, int x, int y) {
    // Rows are stored bottom up, so row y from the top lies h - 1 - y rows into the buffer. Each
    // row is padded to a multiple of 4 bytes: 3 pixels take 9 bytes but 12 of storage.
    const int h = e.header.header.biHeight;
    const uint8_t* p = e.pixels + dibStride24(e.header.header.biWidth) * (h - 1 - y) + 3 * x;
    return {p[0], p[1]};
}

TEST(ImageEntry, QuarterTurnsMovePixelsAndSizes) {
    ts::TempDir dir;
    ImageEntry e = entryWithPixels(dir, 5, 3);
    // Copied before the first turn, since the turned pixels end up in another buffer.
    const std::vector<uint8_t> original(e.pixels, e.pixels + e.pixelSize);
    ASSERT_TRUE(e.rotate(true));
    EXPECT_EQ(e.pixelsOwned, 1);
    EXPECT_EQ(e.header.header.biWidth, 3);
    EXPECT_EQ(e.header.header.biHeight, 5);
    // 12 bytes for each row of 3 pixels, times 5 rows, makes 60. The padding changes with the
    // width, so the size is not the same as before the turn.
    EXPECT_EQ(e.pixelSize, static_cast<int32_t>(dibStride24(3) * 5));
    // The full size turns along with the working pixels: 50 × 30 becomes 30 × 50, and the printed
    // width follows.
    EXPECT_EQ(e.fullWidth, 30);
    EXPECT_EQ(e.width, 30);
    EXPECT_FLOAT_EQ(e.aspect, 30.0f / 50.0f);
    // Clockwise: (x, y) of a picture 3 rows high goes to column 2 - y, row x.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(pixelAt(e, 2 - y, x), std::make_pair(x, y));
        }
    }
    ASSERT_TRUE(e.rotate(false));
    // The comparison takes in the padding too, one byte after the 15 of each row, so the turns
    // must leave it as it was.
    EXPECT_EQ(std::vector<uint8_t>(e.pixels, e.pixels + e.pixelSize), original);
    for (int turn = 0; turn < 4; ++turn) {
        ASSERT_TRUE(e.rotate(true));
    }
    EXPECT_EQ(std::vector<uint8_t>(e.pixels, e.pixels + e.pixelSize), original);
    EXPECT_EQ(e.width, 50);
    EXPECT_EQ(e.fullHeight, 30);
    EXPECT_FLOAT_EQ(e.aspect, 50.0f / 30.0f);
    // This entry belongs to no job, so the test releases its buffers itself.
    e.freePixelsAndPreview();
}

TEST(ImageEntry, StoredRotationsGoForwardAndBack) {
    ts::TempDir dir;
    for (int rotation = 0; rotation < 4; ++rotation) {
        ImageEntry e = entryWithPixels(dir, 4, 2);
        const std::vector<uint8_t> original(e.pixels, e.pixels + e.pixelSize);
        // Counts clockwise quarter turns. The call with true carries them out on the pixels, the
        // one with false takes them back.
        e.rotation = rotation;
        e.applyStoredRotation(true);
        const bool sideways = rotation % 2 == 1;
        EXPECT_EQ(e.header.header.biWidth, sideways ? 2 : 4) << rotation;
        if (rotation == 1) {
            // The 4 × 2 picture is now 2 wide and 4 high. A clockwise turn sends (0, 0) to column
            // 2 - 1 - 0 = 1, row 0; three of them equal one turn the other way, which sends it to
            // column 0, row 3.
            EXPECT_EQ(pixelAt(e, 1, 0), std::make_pair(0, 0)); // top-left went top-right
        } else if (rotation == 3) {
            EXPECT_EQ(pixelAt(e, 0, 3), std::make_pair(0, 0)); // top-left went bottom-left
        }
        e.applyStoredRotation(false);
        EXPECT_EQ(std::vector<uint8_t>(e.pixels, e.pixels + e.pixelSize), original) << rotation;
        // Neither direction changes the stored number; it describes the wanted turn, not the
        // present state of the pixels.
        EXPECT_EQ(e.rotation, rotation);
        e.freePixelsAndPreview();
    }
}

TEST(PrintPage, RotationsSavedAndRestoredWithoutTouchingPixels) {
    PrintPage page;
    for (const char* path : {"/0", "/1", "/2", "/3"}) {
        // The digit in the path is the rotation, and path order makes it the index on the page as
        // well, which the checks below use.
        const int r = path[1] - '0';
        ImageEntry e = entry(path, 40, 30);
        e.rotation = r;
        page.insert(e);
    }
    // The list follows the order of the entries and carries no paths, so the page must keep the
    // same entries in the same order until restoreRotations() gets it back.
    const std::vector<int32_t> saved = page.saveAndResetRotations();
    EXPECT_EQ(saved, (std::vector<int32_t>{0, 1, 2, 3}));
    // Taking back an odd number of turns swaps the sides, 40 × 30 to 30 × 40; two turns leave them
    // alone.
    EXPECT_EQ(page.entries()[1].fullWidth, 30);
    EXPECT_EQ(page.entries()[1].rotation, 0);
    EXPECT_EQ(page.entries()[2].fullWidth, 40);
    page.restoreRotations(saved);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(page.entries()[r].rotation, r);
        EXPECT_EQ(page.entries()[r].fullWidth, 40);
        EXPECT_EQ(page.entries()[r].width, 40);
    }
}

TEST(ImageEntry, AReducedCopyAndTheFullOneGiveTheSameGeometry) {
    ImageEntry full = entry("/a", 4000, 3000);
    ImageEntry reduced = entry("/a", 4000, 3000);
    // Only the header shrinks, as it does for a working copy of a tenth of the size; the full size
    // stays 4000 × 3000.
    reduced.header.header.biWidth = 400;
    reduced.header.header.biHeight = 300;
    reduced.initialise();
    EXPECT_EQ(reduced.width, full.width);
    EXPECT_EQ(reduced.height, full.height);
    EXPECT_EQ(reduced.aspect, full.aspect);
    // The one value that follows the working copy. A row of 400 pixels is 1200 bytes, already a
    // multiple of 4, so there is no padding to add.
    EXPECT_EQ(reduced.pixelSize, 400 * 300 * 3);
    for (float r : full.reserved) {
        EXPECT_EQ(r, -1.0f);
    }
    // -1 stands for a scale not yet set.
    EXPECT_EQ(full.scale, -1.0);
}

TEST(PrinterMetrics, ValuesAreShownInTheirUnits) {
    const PrinterMetrics m600 = PrinterMetrics::forPrinter(600, 600, 4800, 6600);
    const PrinterMetrics m300 = PrinterMetrics::forPrinter(300, 300, 2400, 3300);
    const struct {
        // A reference, so the two metrics above have to outlive the table.
        const PrinterMetrics& m;
        double dots;
        Unit unit;
        const char* shown;
    } kCases[] = {
        {m600, 1234.5, Unit::Points, "1234"}, // points never show decimals
        {m600, 600, Unit::Cm, "2.54"},        {m600, 600, Unit::Inches, "1"},
        {m600, 900, Unit::Inches, "1.50"},    {m300, 100, Unit::Inches, "0.33"},
        {m300, -1.5, Unit::Points, "-1"}, // truncated toward zero
    };
    // Lengths are divided by the resolution: 900 dots at 600 an inch are 1.5 inches, shown with
    // two decimals as "1.50", while a whole number such as 1 is shown without any.
    for (const auto& c : kCases) {
        EXPECT_EQ(c.m.showLength(c.dots, c.unit), c.shown) << c.dots;
    }
    EXPECT_EQ(m600.toDots(2.54, Unit::Cm), 600);
    // Scale in percent of the scale that prints 300 pixels an inch.
    EXPECT_EQ(m600.showScale(2.0), "100%");
    EXPECT_EQ(m600.showScale(0.5), "25%");
    // 0.25 against the 2.0 that means 100% at 600 dpi is 12.5%.
    EXPECT_EQ(m600.showScale(0.25), "12.50%");
    EXPECT_EQ(m300.showScale(0.333), "33%"); // at 300 dpi the factor is 1
    EXPECT_DOUBLE_EQ(m600.percentToScale(50), 1.0);
}

TEST(PrinterMetrics, UnequalResolutionsStretchTheCoarserAxis) {
    const PrinterMetrics m = PrinterMetrics::forPrinter(600, 300, 4800, 3300);
    // The finer resolution serves for both axes. The 3300 dots of height at 300 dpi are 11 inches,
    // so the page counts as 6600 high at 600 dpi, and axisRatio, 300 / 600, leads back to the
    // printer's own dots.
    EXPECT_EQ(m.dpi, 600);
    EXPECT_DOUBLE_EQ(m.axisRatio, 0.5);
    EXPECT_EQ(m.stretchedAxis, Axis::Vertical);
    EXPECT_EQ(m.pageWidth, 4800);
    EXPECT_EQ(m.pageHeight, 6600);
    const PrinterMetrics even = PrinterMetrics::forPrinter(300, 300, 10, 20);
    // Zero, not 1, says that no axis needs stretching.
    EXPECT_EQ(even.axisRatio, 0);
}

TEST(PrinterMetrics, TypedValuesAreLimited) {
    const PrinterMetrics m = PrinterMetrics::forPrinter(300, 300, 2400, 3300);
    EXPECT_EQ(m.maxTop(), 3300);
    EXPECT_EQ(m.maxLeft(), 2400);
    EXPECT_EQ(m.maxSide(), 4800);
    // The height decides here: it allows 94, while the width would allow 2400 * 200 / 4000 = 120.
    EXPECT_EQ(m.maxScale(4000, 7000), 3300 * 200 / 7000); // integer division: 94
    bool exceeded = false;
    EXPECT_EQ(limitTyped(5000, m.maxSide(), &exceeded), 4800);
    EXPECT_TRUE(exceeded);
    // A negative value is raised to 0 without counting as exceeded. The flag was true from the
    // call before, so this also shows that each call writes it anew.
    EXPECT_EQ(limitTyped(-3, m.maxSide(), &exceeded), 0);
    EXPECT_FALSE(exceeded);
    EXPECT_EQ(limitTyped(12.5, m.maxSide(), &exceeded), 12.5);
}

} // namespace
