// plakora-print run as a user runs it: real image files from ImageMagick,
// pages printed by the raster printer and read back by ImageMagick, the PDF
// printer's file read by poppler, the layout read back from its JSON.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pdf_pictures.h"
#include "plakora/print/print_settings.h"
#include "test_support.h"

namespace ts = testing_support;

namespace {

using testing_support::Rgb;

// Runs the real program as a child process and judges it by its exit status, its two output
// streams and the files it leaves. A test builds one option list with raster() and may hand it to
// layout(), for the planned places, and again to run(), for the printed pages, then compare the
// two. Images, outputs, settings and data live in dir, a folder of the test's own, so tests do not
// see each other's files.
class PlakoraPrint : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's settings and data go to this test's folder.
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        // Set in the test's own process: the children inherit both variables, and a test that
        // saves PrintSettings itself writes to where the child will read them.
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    }

    // The list is taken by value, so putting the program's path in front leaves the caller's list
    // ready for another run.
    ts::ProcessResult run(std::vector<std::string> args) {
        args.insert(args.begin(), PLAKORA_PRINT_PATH);
        return ts::runProcess(args);
    }

    // A solid-colour image written by ImageMagick.
    std::string image(const std::string& name, const std::string& size, const std::string& colour) {
        const std::string path = dir.file(name);
        // EXPECT and not ASSERT, here and in layout(): googletest's fatal assertions need a
        // function that returns void. The path is therefore returned even when the picture could
        // not be made. The name's extension decides the file format.
        EXPECT_EQ(ts::runProcess({"convert", "-size", size, "xc:" + colour, path}).exitCode, 0);
        return path;
    }

    // The layout as JSON, for runs that must succeed: any exit status but 0 fails the test. Runs
    // that are expected to end with 1 or 2 call run() and look at the text themselves. If the
    // output does not parse, the object returned is empty, and the callers' checks on the number
    // of pages fail next.
    QJsonObject layout(std::vector<std::string> args) {
        args.push_back("--layout-json");
        const ts::ProcessResult r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out;
        return doc.object();
    }

    // The raster options every printing test uses: small pages at 100 dpi.
    std::vector<std::string> raster(const std::string& folder, std::vector<std::string> more) {
        // The page is 800 x 600 dots at 100 dpi, 8 x 6 inches, which the sizes and borders in the
        // tests are worked out from. The test's own options follow these.
        std::vector<std::string> args = {"--raster", dir.file(folder), "--dpi",
                                         "100",      "--page",         "800x600"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    ts::TempDir dir;
};

// An image's place on the page in dots, counted from the top left corner. Fractions are kept, as
// the layout need not fall on whole dots.
struct Box {
    double left, top, width, height;
};

// Qt reads a missing key as 0, so a value that is no image gives an empty box at the corner and
// not an error. The tests check how many images there are before they rely on a box.
Box boxOf(const QJsonValue& v) {
    const QJsonObject o = v.toObject();
    return {o["left"].toDouble(), o["top"].toDouble(), o["width"].toDouble(),
            o["height"].toDouble()};
}

// Colours match when no channel differs by more than 8 of 255: 247 passes for 255, 246 does not.
// That leaves room for JPEG's losses and the scaling on the way to the page.
bool near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

// Each box is filled with its colour (a pixel's rim left for the edges'
// rounding) and every pixel outside all boxes is white.
void expectPage(const ts::Decoded& page, const std::vector<std::pair<Box, Rgb>>& images) {
    // A page without pixels would pass the loops below with nothing compared, so it is refused
    // first.
    ASSERT_GT(page.width, 0);
    // Counted and reported once at the end: a misplaced image would otherwise give a failure for
    // each of thousands of pixels.
    int wrongInside = 0, wrongOutside = 0;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const Rgb p = ts::pixelAt(page, x, y);
            bool inAny = false, inCore = false;
            Rgb want{255, 255, 255};
            // A box from 50 with a width of 100 is tested in two sizes. Columns 49 to 150 may hold
            // the image and need not be white; columns 51 to 148 must have its colour. Columns 49,
            // 50, 149 and 150 are the rim, where either is accepted. Rows are treated alike.
            for (const auto& [b, colour] : images) {
                if (x >= b.left - 1 && x < b.left + b.width + 1 && y >= b.top - 1 &&
                    y < b.top + b.height + 1) {
                    inAny = true;
                }
                if (x >= b.left + 1 && x < b.left + b.width - 1 && y >= b.top + 1 &&
                    y < b.top + b.height - 1) {
                    inCore = true;
                    // Where boxes overlap, the last one in the list gives the colour that is
                    // wanted.
                    want = colour;
                }
            }
            if (inCore && !near(p, want)) {
                ++wrongInside;
            } else if (!inAny && !near(p, {255, 255, 255})) {
                ++wrongOutside;
            }
        }
    }
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(wrongOutside, 0);
}

TEST_F(PlakoraPrint, PrintsEachImageAtItsPlaceOnTheRasterPrinter) {
    // 300 x 150 and 150 x 300 pixels print at 100 x 50 and 50 x 100 dots at
    // 100 dpi (an image prints at 300 pixels an inch).
    const std::string red = image("red.png", "300x150", "#ff0000");
    const std::string blue = image("blue.jpg", "150x300", "#0000ff");
    const std::string green = image("green.png", "240x240", "#00ff00");
    // The fixed size and the ban on turning make the sizes on the page computable from the pixels.
    // The images are named red, blue, green, an order that differs from that of their paths, so
    // the checks below can tell whether they were sorted.
    const std::vector<std::string> opts = {
        "-n", "2", "--fixed-size", "--no-rotation", "--border", "0.2", red, blue, green};
    const QJsonObject json = layout(raster("out", opts));
    const QJsonArray pages = json["pages"].toArray();
    ASSERT_EQ(pages.size(), 2);

    // The same options without --layout-json print the pages, so the boxes read above have to
    // describe what is drawn here.
    const ts::ProcessResult r = run(raster("out", opts));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("printed 3 images on 2 pages"), std::string::npos) << r.err;

    // Pages hold their images in path order: blue, green; then red.
    const QJsonArray first = pages[0].toObject()["images"].toArray();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].toObject()["path"].toString().toStdString(), blue);
    const Box b0 = boxOf(first[0]), b1 = boxOf(first[1]);
    EXPECT_DOUBLE_EQ(b0.width, 50);
    EXPECT_DOUBLE_EQ(b0.height, 100);
    // 240 pixels at 300 an inch are 0.8 inch, and so 80 dots at 100 dpi.
    EXPECT_DOUBLE_EQ(b1.width, 80);
    EXPECT_DOUBLE_EQ(b1.height, 80);
    expectPage(ts::decodeWithImageMagick(dir.file("out/page-001.png")),
               {{b0, {0, 0, 255}}, {b1, {0, 255, 0}}});
    const Box r0 = boxOf(pages[1].toObject()["images"].toArray()[0]);
    EXPECT_DOUBLE_EQ(r0.width, 100);
    EXPECT_DOUBLE_EQ(r0.height, 50);
    expectPage(ts::decodeWithImageMagick(dir.file("out/page-002.png")), {{r0, {255, 0, 0}}});
    // Three images at two to a page fill two pages, and no further page file may appear.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/page-003.png")));
}

TEST_F(PlakoraPrint, PhotographsLargerThanTheirWorkingCopyPrintFromTheirFiles) {
    // 1600 x 1200 pixels, red on the left half and blue on the right: laid
    // out from a reduced working copy, printed from the whole file (as a JPEG,
    // which is decoded its own way, and as a PNG). Each half must come out in
    // its colour at its place, on both pages.
    const std::string halves = dir.file("halves.png");
    ASSERT_EQ(ts::runProcess({"convert", "-size", "800x1200", "xc:#ff0000", "xc:#0000ff",
                              "+append", halves})
                  .exitCode,
              0);
    const std::string jpeg = dir.file("halves.jpg");
    ASSERT_EQ(ts::runProcess({"convert", halves, "-quality", "95", jpeg}).exitCode, 0);
    const std::vector<std::string> opts = {"-n", "1", "--fixed-size", "--no-rotation", jpeg,
                                           halves};
    // Path order puts halves.jpg before halves.png, so page 1 shows the JPEG and page 2 the PNG.
    // The same checks serve both, as the two hold the same picture.
    const QJsonArray pages = layout(raster("out", opts))["pages"].toArray();
    ASSERT_EQ(pages.size(), 2);
    const ts::ProcessResult r = run(raster("out", opts));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (int p = 0; p < 2; ++p) {
        const Box b = boxOf(pages[p].toObject()["images"].toArray()[0]);
        // 1600 pixels at 300 an inch come to about 533 dots here. The check makes sure the two
        // sampling boxes below are wide enough to mean something.
        ASSERT_GT(b.width, 100);
        char name[32];
        std::snprintf(name, sizeof name, "out/page-%03d.png", p + 1);
        const ts::Decoded page = ts::decodeWithImageMagick(dir.file(name));
        // Each half stops 4 dots short of the middle, where scaling may mix red and blue. For a
        // width of 533.3 dots each box is about 262.7 wide, with 8 dots between them left out.
        const Box left{b.left, b.top, b.width / 2 - 4, b.height};
        const Box right{b.left + b.width / 2 + 4, b.top, b.width / 2 - 4, b.height};
        for (const auto& [box, want] : {std::pair{left, Rgb{255, 0, 0}}, {right, Rgb{0, 0, 255}}}) {
            // Nine points in each half, a tenth of its size in from its edges, so that rounding at
            // the rim does not matter. Halves swapped, shifted far or drawn from the wrong part of
            // the file would show at these points.
            for (const double fx : {0.1, 0.5, 0.9}) {
                for (const double fy : {0.1, 0.5, 0.9}) {
                    const int x = static_cast<int>(box.left + fx * box.width);
                    const int y = static_cast<int>(box.top + fy * box.height);
                    const Rgb got = ts::pixelAt(page, x, y);
                    EXPECT_TRUE(near(got, want)) << "page " << p + 1 << " at " << x << "," << y
                                                 << ": " << int(got.r) << " " << int(got.g)
                                                 << " " << int(got.b);
                }
            }
        }
    }
}

TEST_F(PlakoraPrint, LayoutFollowsTheOptions) {
    std::vector<std::string> images;
    for (int i = 0; i < 5; ++i) {
        // Tall for even numbers and wide for odd ones: three tall and two wide images, a mix that
        // gives the arranger a reason to turn some.
        images.push_back(
            image("img" + std::to_string(i) + ".png", i % 2 ? "600x300" : "300x600", "#808080"));
    }
    // perPage lists the images expected on each page in order, and its length is the number of
    // pages: five images at two to a page make {2, 2, 1}. The cases also spell the options in
    // different ways, -n and --per-page, "--border 0.3" and "--border=0".
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<int> perPage;
        double borderInches;
        bool rotationAllowed;
    } cases[] = {
        {"two to a page, fixed",
         {"-n", "2", "--fixed-size", "--border", "0.3"},
         {2, 2, 1},
         0.3,
         true},
        {"three, grown, unturned",
         {"-n", "3", "--no-rotation", "--border", "0.5"},
         {3, 2},
         0.5,
         false},
        {"all on one", {"--per-page", "5", "--no-rotation", "--border=0"}, {5}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = raster("unused", c.options);
        args.insert(args.end(), images.begin(), images.end());
        const QJsonObject json = layout(args);
        EXPECT_EQ(json["dpi"].toInt(), 100);
        EXPECT_EQ(json["page_width"].toInt(), 800);
        EXPECT_EQ(json["page_height"].toInt(), 600);
        const QJsonArray pages = json["pages"].toArray();
        ASSERT_EQ(pages.size(), static_cast<int>(c.perPage.size()));
        // The JSON is in dots and the option in inches: 0.3 inch at 100 dpi is 30 dots.
        const double border = c.borderInches * 100;
        for (int p = 0; p < pages.size(); ++p) {
            const QJsonArray imgs = pages[p].toObject()["images"].toArray();
            ASSERT_EQ(imgs.size(), c.perPage[static_cast<size_t>(p)]);
            for (int i = 0; i < imgs.size(); ++i) {
                const Box a = boxOf(imgs[i]);
                const int rotation = imgs[i].toObject()["rotation"].toInt();
                // Where turning is allowed, either outcome is right, so the angle is checked only
                // where it is forbidden.
                if (!c.rotationAllowed) {
                    EXPECT_EQ(rotation, 0);
                }
                // Inside the page (the size search may pass its edge by a
                // fraction of a dot) and clear of the others by the border.
                EXPECT_GE(a.left, 0);
                EXPECT_GE(a.top, 0);
                EXPECT_LE(a.left + a.width, 800 + 1);
                EXPECT_LE(a.top + a.height, 600 + 1);
                // Comparing with the earlier images only takes each pair once and never an image
                // with itself.
                for (int j = 0; j < i; ++j) {
                    const Box b = boxOf(imgs[j]);
                    // Two boxes are clear of each other when one lies wholly to the right, left,
                    // bottom or top of the other by the border, less one dot for rounding. With a
                    // border of 30 and b from 0 to 100, a is clear on the right from 129 on. With
                    // a border of 0 this still rules out an overlap of more than a dot.
                    const bool apart = a.left >= b.left + b.width + border - 1 ||
                                       b.left >= a.left + a.width + border - 1 ||
                                       a.top >= b.top + b.height + border - 1 ||
                                       b.top >= a.top + a.height + border - 1;
                    EXPECT_TRUE(apart) << "images " << j << " and " << i << " of page " << p;
                }
            }
        }
    }
}

TEST_F(PlakoraPrint, OptionsNotGivenComeFromThePreferences) {
    // Saved from this process into the test's settings folder, from which the program started
    // below reads them. Two images a page and no arranging are the values whose effect is then
    // looked for.
    plakora::PrintSettings s = plakora::PrintSettings::defaults();
    s.imagesPerPage = 2;
    s.useAutoArranger = 0; // images stay where the layout page puts new ones
    ASSERT_TRUE(s.save());
    // No -n and no option about arranging is given, so both can come only from the saved settings.
    std::vector<std::string> args = raster("unused", {});
    for (const char* name : {"p0.png", "p1.png", "p2.png"}) {
        args.push_back(image(name, "300x300", "#404040"));
    }
    // Three images at the saved two to a page need a second page.
    const QJsonArray pages = layout(args)["pages"].toArray();
    ASSERT_EQ(pages.size(), 2);
    const QJsonArray first = pages[0].toObject()["images"].toArray();
    ASSERT_EQ(first.size(), 2);
    // Unarranged: at 100 % (a third of a dot a pixel at 100 dpi), cascaded.
    EXPECT_DOUBLE_EQ(boxOf(first[0]).left, 0);
    EXPECT_GT(boxOf(first[1]).left, 0);
    // Each new image is set off from the one before by the same distance to the right and down.
    EXPECT_DOUBLE_EQ(boxOf(first[1]).left, boxOf(first[1]).top);
    EXPECT_DOUBLE_EQ(boxOf(first[0]).width, 100);
    // The command line wins over the preferences.
    args.insert(args.begin(), {"-n", "3"});
    // Three to a page brings all the images onto one, where the saved value gave two pages.
    EXPECT_EQ(layout(args)["pages"].toArray().size(), 1);
}

// Each unreadable input is named before a good one, so a run passes only if it goes on after the
// failure. The message must carry the path and the reason, the good image must still be printed,
// and exit status 1 tells this partial failure from the 2 of a run that prints nothing.
TEST_F(PlakoraPrint, BadInputsAreReportedAndTheRestIsPrinted) {
    const std::string good = image("good.png", "300x150", "#ff0000");
    const std::string text = dir.file("notes.jpg");
    ASSERT_TRUE(ts::writeFile(text, {'h', 'e', 'l', 'l', 'o', '\n'}));
    const std::string whole = image("whole.jpg", "900x600", "#00ff00");
    std::vector<uint8_t> bytes = ts::readFile(whole);
    // Only the first 300 bytes stay, so the file has a JPEG's name and a JPEG's beginning, and it
    // is the decoding that has to notice the loss.
    bytes.resize(300);
    const std::string cut = dir.file("cut.jpg");
    ASSERT_TRUE(ts::writeFile(cut, bytes));
    struct Case {
        const char* name;
        std::string bad;
        const char* says;
    } cases[] = {
        {"missing file", dir.file("gone.jpg"), "No such file or directory"},
        {"text named .jpg", text, "Error occurred while loading file"},
        {"truncated JPEG", cut, "Error occurred while loading file"},
        {"not an image", dir.file("list.txt"), "not a supported image file"},
        // Never opened: reading it would wait for a writer for ever.
        {"a pipe named .jpg", dir.file("pipe.jpg"), "a pipe, not a file: it is not read"},
    };
    // The table above holds paths only, so these two may be made after it, as long as they exist
    // before the first run. gone.jpg is left unmade on purpose.
    ASSERT_TRUE(ts::writeFile(dir.file("list.txt"), {'x'}));
    ASSERT_EQ(mkfifo(dir.file("pipe.jpg").c_str(), 0600), 0);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case: a page left by an earlier one could otherwise pass for this
        // one's output.
        const std::string out = "out" + std::to_string(n++);
        const ts::ProcessResult r =
            run(raster(out, {"--fixed-size", "--no-rotation", c.bad, good}));
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.bad + ": " + c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("printed 1 image on 1 page"), std::string::npos) << r.err;
        // The good image alone, 300 x 150 pixels, prints 100 x 50 dots in the top left corner. The
        // rest of the page must be white, so nothing of the bad input may have been drawn.
        expectPage(ts::decodeWithImageMagick(dir.file(out + "/page-001.png")),
                   {{{0, 0, 100, 50}, {255, 0, 0}}});
    }
    // Nothing readable at all: nothing printed, no page written.
    const ts::ProcessResult none = run(raster("none", {text, cut}));
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("nothing to print"), std::string::npos) << none.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("none/page-001.png")));
}

// These are errors that stop the run as a whole: exit status 2 and no page file, even though a
// readable image is named each time.
TEST_F(PlakoraPrint, RefusesUnknownPrintersTooWideBordersAndDamagedProjects) {
    const std::string good = image("good.png", "300x150", "#ff0000");
    // 3.5 inches apart leave no room for four images on a page 6 inches high.
    const ts::ProcessResult border = run(raster("c", {"--border", "3.5", good, good, good, good}));
    EXPECT_EQ(border.exitCode, 2);
    EXPECT_NE(border.err.find("plakora-print: Entered border size is too large to place all "
                              "images on single paper sheet"),
              std::string::npos)
        << border.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("c/page-001.png")));

    const ts::ProcessResult unknown = run({"-p", "No Such Queue", good});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown printer 'No Such Queue'"), std::string::npos)
        << unknown.err;

    // A project cut short and a file that is none.
    ASSERT_EQ(
        run(raster("a", {good, "--save-project", dir.file("p.prp"), "--layout-json"})).exitCode, 0);
    std::vector<uint8_t> bytes = ts::readFile(dir.file("p.prp"));
    // Also keeps the subtraction below from wrapping round: sizes are unsigned, and a file of 10
    // bytes less 20 would ask for an enormous vector.
    ASSERT_GT(bytes.size(), 40u);
    // With only the last 20 bytes gone the file still begins as a project does, so the damage can
    // be found only by reading on to the end. junk.prp, four letters, is wrong from the start.
    bytes.resize(bytes.size() - 20);
    ASSERT_TRUE(ts::writeFile(dir.file("cut.prp"), bytes));
    ASSERT_TRUE(ts::writeFile(dir.file("junk.prp"), {'n', 'o', 'p', 'e'}));
    for (const char* name : {"cut.prp", "junk.prp"}) {
        SCOPED_TRACE(name);
        // The good image could be printed without the project, but the run must refuse and not
        // print a part of the job without being asked.
        const ts::ProcessResult r = run(raster("b", {"--project", dir.file(name), good}));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("Could not read the print project"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("b/page-001.png")));
    }
}

TEST_F(PlakoraPrint, SavedProjectsPrintAsTheyWereLaidOut) {
    const std::string wide = image("wide.png", "600x300", "#ff0000");
    const std::string tall = image("tall.png", "300x600", "#0000ff");
    // On a landscape page with turns allowed the tall image is turned.
    const std::vector<std::string> opts = {"--raster", dir.file("x"), "--dpi", "100", "--landscape",
                                           "-n",       "2",           wide,    tall};
    const QJsonObject before = layout(opts);
    // A4 is 11.69 inches on its long side, which lies across the page here.
    EXPECT_EQ(before["page_width"].toInt(), 1169); // A4 at 100 dpi, turned
    // The same options again, now with the project written as well, so the file should hold the
    // layout that was just read into before.
    std::vector<std::string> save = opts;
    save.insert(save.end(), {"--save-project", dir.file("job.prp"), "--layout-json"});
    ASSERT_EQ(run(save).exitCode, 0);

    // Read back without --landscape: the project says so itself.
    const QJsonObject after =
        layout({"--raster", dir.file("x"), "--dpi", "100", "--project", dir.file("job.prp")});
    // Compares the whole objects, page size, places and turns included. QJsonObject compares by
    // keys and values, so the spacing of the text plays no part.
    EXPECT_EQ(after, before);
    const ts::ProcessResult printed =
        run({"--raster", dir.file("p"), "--dpi", "100", "--project", dir.file("job.prp")});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("p/page-001.png")));

    // A project whose image has gone: the rest is printed, exit 1.
    std::filesystem::remove(tall);
    // The project still names tall.png, so its absence comes to light only when the images are
    // loaded again.
    const ts::ProcessResult partial =
        run({"--raster", dir.file("q"), "--dpi", "100", "--project", dir.file("job.prp")});
    EXPECT_EQ(partial.exitCode, 1) << partial.err;
    EXPECT_NE(partial.err.find("tall.png"), std::string::npos) << partial.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("q/page-001.png")));
}

// Shows what -n changes when a saved project and further images are given together: with it the
// job is arranged afresh, without it the project's pages stay as they were saved and the new
// images go on pages after them.
TEST_F(PlakoraPrint, ImagesNamedBesideAProjectGetPagesOfTheirOwn) {
    const std::string a = image("a.png", "600x300", "#ff0000");
    const std::string b = image("b.png", "300x300", "#00ff00");
    const std::string c = image("c.png", "300x600", "#0000ff");
    std::vector<std::string> save = raster("x", {"--no-rotation", a});
    save.insert(save.end(), {"--save-project", dir.file("one.prp"), "--layout-json"});
    ASSERT_EQ(run(save).exitCode, 0);
    // The project laid out by itself is the yardstick for the last check, where its page must come
    // back unchanged beside the new images.
    const QJsonObject alone = layout(raster("x", {"--project", dir.file("one.prp")}));

    const QJsonArray pages =
        layout(raster("x", {"--project", dir.file("one.prp"), "-n", "1", b}))["pages"].toArray();
    ASSERT_EQ(pages.size(), 2);
    // -n lays the whole job out again, the project's images with the rest.
    EXPECT_EQ(
        pages[0].toObject()["images"].toArray()[0].toObject()["path"].toString().toStdString(), a);

    const QJsonArray kept =
        layout(raster("x", {"--project", dir.file("one.prp"), b, c}))["pages"].toArray();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0], alone["pages"].toArray()[0]); // the project's page as saved
    // b and c share the one page added after the project's.
    EXPECT_EQ(kept[1].toObject()["images"].toArray().size(), 2);
}

TEST_F(PlakoraPrint, ImagesThatDoNotFitAreReportedAndKeepTheirPlaces) {
    // 3000 pixels print 1000 dots wide at 100 dpi: more than the 800 x 600 page.
    const std::string big = image("big.png", "3000x3000", "#ff0000");
    // Calls run() and not layout(), because exit status 1 is expected and layout() would count it
    // as a failure.
    const ts::ProcessResult r = run(raster("x", {"--fixed-size", big, "--layout-json"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("page 1: Images don't fit"), std::string::npos) << r.err;
    // Searched for in the text as written, so this depends on the order of the keys and on whole
    // numbers having no decimals. The image keeps its full 1000 dots at the corner and is not
    // shrunk to the page.
    EXPECT_NE(r.out.find("\"left\":0,\"top\":0,\"width\":1000,\"height\":1000"), std::string::npos)
        << r.out;
}

TEST_F(PlakoraPrint, OddFileNamesKeepTheLayoutValidJson) {
    // The name holds double quotes, a backslash and a tab, none of which may stand in a JSON
    // string as they are.
    const std::string quoted = image("say \"cheese\"\\\t.png", "30x30", "#000000");
    const std::string latin1 = dir.file("caf\xe9.png"); // not UTF-8
    std::filesystem::copy_file(quoted, latin1);
    const QJsonArray images = layout(raster("x", {"-n", "2", quoted, latin1}))["pages"]
                                  .toArray()[0]
                                  .toObject()["images"]
                                  .toArray();
    ASSERT_EQ(images.size(), 2);
    // The byte e9 alone is not valid UTF-8, so the layout must show U+FFFD in its place, which is
    // ef bf bd in UTF-8. Otherwise the JSON text itself would be invalid. This file comes first as
    // "caf" sorts before "say".
    EXPECT_EQ(images[0].toObject()["path"].toString(),
              QString::fromUtf8(dir.file("caf\xef\xbf\xbd.png")));
    // The quoted name has to come back unchanged once the JSON has been parsed, so each character
    // must have been escaped and none dropped.
    EXPECT_EQ(images[1].toObject()["path"].toString().toStdString(), quoted);
}

TEST_F(PlakoraPrint, PrintsToThePdfPrinter) {
    const std::string a = image("a.png", "600x400", "#ff0000");
    const std::string b = image("b.png", "400x600", "#00ff00");
    const std::string pdf = dir.file("out.pdf");
    const ts::ProcessResult r = run({"--pdf", pdf, "--dpi", "150", "-n", "1", a, b});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ts::ProcessResult info = ts::runProcess({"pdfinfo", pdf});
    // Matched with the padding pdfinfo puts between label and value, so the number of spaces
    // matters.
    EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
    // One picture a page, each stored as the bands the printer draws it in.
    const std::vector<ts::PdfImage> pictures = ts::pdfPictures(pdf);
    ASSERT_EQ(pictures.size(), 2u);
    // The pictures are expected in page order, one on each page, as -n 1 asks.
    EXPECT_EQ(pictures[0].page, 1);
    EXPECT_EQ(pictures[1].page, 2);
}

TEST_F(PlakoraPrint, HelpVersionAndCommandLineErrors) {
    const ts::ProcessResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 looks at the very start only, so the usage line must come first and
    // not merely somewhere in the text.
    EXPECT_EQ(help.out.rfind("Usage: plakora-print [OPTION]... IMAGE|FOLDER...", 0), 0u);
    // The last two strings are not options but phrases the help text has to contain as well.
    for (const char* option :
         {"--printer",       "--pdf",         "--raster",      "--dpi",      "--page",
          "--list-printers", "--paper",       "--landscape",   "--per-page", "--no-arrange",
          "--fixed-size",    "--no-rotation", "--border",      "--quality",  "--method",
          "--save-project",  "--project",     "--layout-json", "--force",    "--arrange-limit",
          "MB of memory",    "Exit status"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const ts::ProcessResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("plakora-print ", 0), 0u);

    const std::string img = image("i.png", "30x30", "#000000");
    // Each row is a command line and the beginning of the message it must give. Numbers with
    // something after them, such as 12x and 300x, must be refused and not read as far as they go.
    // Other rows give options that are valid alone but not together, or not with the chosen
    // printer.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "no images, folders or --project given"},
        {{"--frobnicate", img}, "unrecognized or ambiguous option '--frobnicate'"},
        {{"-x", img}, "invalid option -- 'x'"},
        {{img, "--quality"}, "option '--quality' requires an argument"},
        {{"--quality", "0", img}, "invalid quality '0'"},
        {{"--quality=12x", img}, "invalid quality '12x'"},
        {{"--method", "cubic", img}, "invalid method 'cubic'"},
        {{"-n", "0", img}, "invalid number of images per page '0'"},
        {{"--dpi", "300x", img}, "invalid resolution '300x'"},
        {{"--dpi", "600x300", img}, "different resolutions across and down need --raster"},
        {{"--page", "100x100", img}, "--page needs --raster"},
        {{"--border", "-1", img}, "invalid border '-1'"},
        {{"--arrange-limit", "-5", img}, "invalid time limit '-5' for --arrange-limit"},
        {{"--paper", "A9", img}, "unknown paper 'A9'"},
        {{"--pdf", "x.pdf", "--raster", "d", img}, "--pdf and --raster cannot be combined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const ts::ProcessResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        // The message must follow the program's name, and the next check wants the hint about
        // --help as well. Exit status 2 goes with each of these errors.
        EXPECT_NE(r.err.find(std::string("plakora-print: ") + c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Try 'plakora-print --help'"), std::string::npos);
    }
}

// A folder gives only the images directly in it. The subfolder's picture, the hidden one and the
// text file are passed over without an error, since layout() accepts exit status 0 alone; a text
// file named on the command line itself, by contrast, is reported as a bad input.
TEST_F(PlakoraPrint, FoldersStandForTheirImagesByName) {
    std::filesystem::create_directories(dir.file("photos/sub"));
    image("photos/b.png", "60x60", "#000000");
    image("photos/A.jpg", "60x60", "#000000");
    image("photos/sub/c.png", "60x60", "#000000");
    image("photos/.hidden.png", "60x60", "#000000");
    ASSERT_TRUE(ts::writeFile(dir.file("photos/readme.txt"), {'x'}));
    // Room for nine on a page, so that all the images found would be on the first one and the
    // count below shows each file wrongly taken.
    const QJsonArray images = layout(raster("x", {"-n", "9", dir.file("photos")}))["pages"]
                                  .toArray()[0]
                                  .toObject()["images"]
                                  .toArray();
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].toObject()["path"].toString().toStdString(), dir.file("photos/A.jpg"));
    EXPECT_EQ(images[1].toObject()["path"].toString().toStdString(), dir.file("photos/b.png"));
}

} // namespace

// --- Output files, failures to finish, signals and limits ---------------------

std::string numbered(const char* prefix, int n, const char* suffix) {
    // The number is not padded: "p", 3 and ".jpg" give "p3.jpg".
    std::string name = prefix;
    name += std::to_string(n);
    name += suffix;
    return name;
}

// The names in a folder, hidden ones too.
std::vector<std::string> namesIn(const std::string& folder) {
    // directory_iterator gives names in no fixed order, hence the sort. It throws when the folder
    // does not exist, so a caller that is not sure has to check first. Hidden names are kept
    // because a scratch file left behind may be one.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Compared as unsigned bytes: where char is signed, '\x89' is -119, while the byte read from the
// file is 137, and the two would never be equal without the cast. Too short a file gives false
// before anything is compared.
bool startsWith(const std::vector<uint8_t>& bytes, const std::string& head) {
    return bytes.size() >= head.size() &&
           std::equal(head.begin(), head.end(), bytes.begin(),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

TEST_F(PlakoraPrint, AnOutputNeverReplacesAnInputOrAFileOfAnotherKind) {
    const std::string photo = image("photo.jpg", "300x200", "#ff0000");
    const std::vector<uint8_t> photoBytes = ts::readFile(photo);
    const std::string notes = dir.file("notes.txt");
    ASSERT_TRUE(ts::writeFile(notes, {'k', 'e', 'e', 'p'}));
    std::filesystem::create_directory(dir.file("pages"));
    // Has the name the raster printer gives its first page, but holds four letters and no picture.
    const std::string strayPage = dir.file("pages/page-001.png");
    ASSERT_TRUE(ts::writeFile(strayPage, {'m', 'i', 'n', 'e'}));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string kept; // a file that must stay as it was
        const char* says;
    } cases[] = {
        // The user forgot the output's name: the photo is the output.
        {"the output is one of the photos",
         {"--pdf", photo, photo},
         photo,
         "is one of the files to print"},
        {"an existing file that is no PDF", {"--pdf", notes, photo}, notes, "is not a PDF file"},
        {"a project over a photo",
         {"--raster", dir.file("r"), "--save-project", photo, photo},
         photo,
         "is one of the files to print"},
        {"a page file that is no PNG",
         {"--raster", dir.file("pages"), photo},
         strayPage,
         "is not a PNG file"},
        {"a folder as the PDF", {"--pdf", dir.path(), photo}, photo, "is a folder"},
        {"a folder that does not exist",
         {"--pdf", dir.file("none/out.pdf"), photo},
         photo,
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew before each run, so that a change is laid to the case that made it and not to
        // a later one.
        const std::vector<uint8_t> before = ts::readFile(c.kept);
        const ts::ProcessResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(ts::readFile(c.kept), before);
    }
    // Once more after all the cases, against the bytes from the start: the photo is an input in
    // each of them.
    EXPECT_EQ(ts::readFile(photo), photoBytes);

    // Said with --force, the file is replaced; an earlier PDF always is.
    ASSERT_EQ(run({"--force", "--pdf", notes, photo}).exitCode, 0);
    EXPECT_TRUE(startsWith(ts::readFile(notes), "%PDF-"));
    // notes.txt is a PDF by now, by its contents if not by its name, so this run needs no --force.
    // It depends on the run before it.
    ASSERT_EQ(run({"--pdf", notes, photo}).exitCode, 0);
    ASSERT_EQ(run({"--force", "--raster", dir.file("pages"), "--dpi", "100", photo}).exitCode, 0);
    EXPECT_TRUE(startsWith(ts::readFile(strayPage), "\x89PNG"));
}

TEST_F(PlakoraPrint, LinksAreFollowedAndDevicesAndPipesWrittenInPlace) {
    const std::string photo = image("photo.jpg", "300x200", "#00ff00");
    // A link to a file yet to be made: the file it names is written, the
    // link stays a link.
    const std::string link = dir.file("link.pdf");
    std::filesystem::create_directory(dir.file("real"));
    // The link's target is relative to the folder the link is in. real/out.pdf does not exist yet,
    // so the link points at nothing when the run starts.
    std::filesystem::create_symlink("real/out.pdf", link);
    ASSERT_EQ(run({"--pdf", link, "--dpi", "100", photo}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(startsWith(ts::readFile(dir.file("real/out.pdf")), "%PDF-"));

    // A device stays a device.
    const ts::ProcessResult toNull = run({"--pdf", "/dev/null", "--dpi", "100", photo});
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err;
    struct stat st {};
    // A finished file renamed over the device's name would leave an ordinary file there, which the
    // check on its type would show.
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A pipe gets the whole document and stays a pipe.
    const std::string pipe = dir.file("pipe.pdf");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    // Started before the program, since opening a pipe for writing waits until someone opens it
    // for reading. The reader goes on until the writer closes its end.
    std::thread reader([&] {
        std::ifstream in(pipe, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), {});
    });
    const ts::ProcessResult toPipe = run({"--pdf", pipe, "--dpi", "100", photo});
    // received belongs to the reader thread until this point and may be looked at only after the
    // join.
    reader.join();
    EXPECT_EQ(toPipe.exitCode, 0) << toPipe.err;
    EXPECT_EQ(received.rfind("%PDF-", 0), 0u);
    // A PDF ends with this marker, so finding it means that the end of the document came through
    // and not just its head.
    EXPECT_NE(received.find("%%EOF"), std::string::npos);
    ASSERT_EQ(stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(PlakoraPrint, ADocumentThatCannotBeFinishedIsAFailureWithItsReason) {
    const std::string a = image("a.jpg", "900x600", "#ff0000");
    const std::string b = image("b.jpg", "600x900", "#0000ff");
    // Files may not grow past 20 kB, with the signal for it ignored: each
    // write past the limit fails with "File too large".
    std::filesystem::create_directory(dir.file("out"));
    // In sh -c the first argument after the script becomes $0, here the program's path, and the
    // rest become "$@". exec puts the program in the shell's place, with the limit and the ignored
    // signal passed on to it. Were XFSZ not ignored, the signal would end the program before it
    // could report anything.
    const std::string limited = "trap '' XFSZ; ulimit -f 20; exec \"$0\" \"$@\"";
    struct Case {
        const char* name;
        std::vector<std::string> output;
        std::string path; // named in the message
    } cases[] = {
        {"PDF", {"--pdf", dir.file("out/a.pdf")}, dir.file("out/a.pdf")},
        // The page is drawn in a scratch file of the output's folder first.
        {"raster page", {"--raster", dir.file("out"), "--dpi", "150"}, dir.file("out")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"sh", "-c", limited, PLAKORA_PRINT_PATH};
        args.insert(args.end(), c.output.begin(), c.output.end());
        args.insert(args.end(), {a, b});
        const ts::ProcessResult r = ts::runProcess(args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // Only the opening quote and the beginning of the path are matched, because the scratch
        // file in the raster case has a name the test does not know. The reason is looked for
        // separately, after the closing quote.
        EXPECT_NE(r.err.find("'" + c.path), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("': File too large"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("printed 2 images"), std::string::npos) << r.err;
        // Neither an unfinished document nor a scratch file may stay, hidden ones included. The
        // next case also relies on the folder being empty.
        EXPECT_TRUE(namesIn(dir.file("out")).empty());
    }

    // A full disk, where this machine lets the test mount one.
    const std::string small = dir.file("small");
    std::filesystem::create_directory(small);
    // Mounting needs rights that an ordinary user lacks. The cases above have already been checked
    // when the test is skipped here.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    const ts::ProcessResult full = run({"--pdf", small + "/out.pdf", a, b});
    // Listed while the file system is still mounted; after umount the folder shows only the empty
    // directory underneath.
    const std::vector<std::string> left = namesIn(small);
    umount(small.c_str());
    EXPECT_EQ(full.exitCode, 1) << full.err;
    EXPECT_NE(full.err.find("cannot write '" + small + "/out.pdf': No space left on device"),
              std::string::npos)
        << full.err;
    EXPECT_TRUE(left.empty());
}

// Starts plakora-print, waits until its standard error shows the text, sends
// the signal and answers how the program ended: its exit status, or 1000 + the
// signal that ended it.
int signalWhenSaid(std::vector<std::string> args, const std::string& text, int signal) {
    int err[2];
    if (pipe(err) != 0) {
        return -1;
    }
    args.insert(args.begin(), PLAKORA_PRINT_PATH);
    // Pointers into the strings of args, which must therefore not change until execv has run. The
    // list is built before the fork, so that the child has nothing left to do but arrange its
    // descriptors and start the program.
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        close(err[1]);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit leaves out the exit handlers and the flushing of
        // buffers, which the child has as copies of the test's own.
        _exit(127);
    }
    // The parent has to give up its writing end, or read() would never report the end of the
    // stream after the child is gone.
    close(err[1]);
    std::string said;
    char buffer[4096];
    ssize_t n = 0;
    bool sent = false;
    // Reads on after the signal until the child closes its end, so that the child cannot get stuck
    // on a full pipe. The text is sought in all that has arrived so far, as it may be split
    // between two reads, and sent keeps the signal from going out twice.
    while ((n = read(err[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<size_t>(n));
        if (!sent && said.find(text) != std::string::npos) {
            kill(pid, signal);
            sent = true;
        }
    }
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The text never came, so the signal was not sent and the exit status would say nothing about
    // it. The child has been waited for already.
    if (!sent) {
        return -2;
    }
    // An exit status is at most 255, so the two kinds cannot be confused: 130 is a program that
    // ended by itself, 1009 one that was ended by signal 9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST_F(PlakoraPrint, HangUpAndKillLeaveNoFilesBehind) {
    // Ten pages, long enough to print that the signal comes in the middle.
    std::vector<std::string> photos;
    for (int i = 0; i < 10; ++i) {
        photos.push_back(image(numbered("p", i, ".jpg"), "1500x1000", "#3366cc"));
    }
    const auto args = [&](std::vector<std::string> output) {
        // One image a page and no arranging: ten pages, with the printing begun soon after the
        // start.
        output.insert(output.end(), {"-n", "1", "--no-arrange"});
        output.insert(output.end(), photos.begin(), photos.end());
        return output;
    };
    // A closed terminal abandons the document as an interrupt does.
    std::filesystem::create_directory(dir.file("hup"));
    // 130 is 128 + 2, the usual status after an interrupt. That it comes back as a status, and not
    // as 1000 + SIGHUP, shows that the program caught the signal and ended in its own way, with
    // time to clean up.
    EXPECT_EQ(signalWhenSaid(args({"--pdf", dir.file("hup/out.pdf")}), "printing page 2", SIGHUP),
              130);
    EXPECT_TRUE(namesIn(dir.file("hup")).empty());
    EXPECT_EQ(signalWhenSaid(args({"--raster", dir.file("hup"), "--dpi", "200"}), "printing page 2",
                             SIGHUP),
              130);
    // A first page that was finished before the signal has to go too. The folder could be used
    // again for this run as the check above found it empty.
    EXPECT_TRUE(namesIn(dir.file("hup")).empty());

    // Killed outright, the run leaves only the pages it had finished: no
    // half-written page, no hidden file.
    std::filesystem::create_directory(dir.file("kill"));
    // SIGKILL cannot be caught, so no clean-up can run. The folder stays tidy only if a page gets
    // its name when it is complete and nothing unfinished has a name before that.
    EXPECT_EQ(signalWhenSaid(args({"--raster", dir.file("kill"), "--dpi", "200"}),
                             "printing page 3", SIGKILL),
              1000 + SIGKILL);
    // Pages 1 and 2 may be there but need not be: how far the files had got when the signal
    // arrived is not fixed.
    for (const std::string& name : namesIn(dir.file("kill"))) {
        EXPECT_TRUE(name == "page-001.png" || name == "page-002.png") << name;
    }
    // Uses the same folder, where pages of the run before may still lie. They are allowed below;
    // out.pdf or a scratch file is not.
    EXPECT_EQ(signalWhenSaid(args({"--pdf", dir.file("kill/out.pdf")}), "printing page 2", SIGKILL),
              1000 + SIGKILL);
    for (const std::string& name : namesIn(dir.file("kill"))) {
        EXPECT_NE(name.find("page-00"), std::string::npos) << name;
    }
}

TEST_F(PlakoraPrint, LimitsKeepARunFromTakingForEver) {
    const std::string photo = image("photo.jpg", "300x200", "#ff0000");
    // A page no printer takes is refused before anything is drawn.
    const ts::ProcessResult huge =
        run({"--raster", dir.file("huge"), "--dpi", "600", "--page", "100000x100000", photo});
    EXPECT_EQ(huge.exitCode, 2);
    EXPECT_NE(huge.err.find("larger than the raster printer draws"), std::string::npos) << huge.err;
    // Whether the folder was created before the refusal does not matter, only that nothing is in
    // it. Its existence is tested first because namesIn throws for a folder that is missing.
    EXPECT_TRUE(!std::filesystem::exists(dir.file("huge")) || namesIn(dir.file("huge")).empty());

    // Thirty images of many shapes at fixed sizes keep the arranger busy far
    // longer than its limit of one second: it stops, says so, the images
    // print where they were placed, and the run counts as a partial failure.
    std::vector<std::string> args = {"--raster", dir.file("many"), "--dpi",           "100", "-n",
                                     "30",       "--fixed-size",   "--arrange-limit", "1"};
    for (int i = 0; i < 30; ++i) {
        // Sides from 40 to 129 pixels, the same on each run: image 1 is 77 x 93 and image 2 is 114
        // x 56. The different factors for width and height give shapes that do not fit together
        // easily.
        const int w = 40 + (i * 37) % 90, h = 40 + (i * 53) % 90;
        std::string size = std::to_string(w);
        size += 'x';
        size += std::to_string(h);
        args.push_back(image(numbered("m", i, ".png"), size, "#808080"));
    }
    const ts::ProcessResult slow = run(args);
    EXPECT_EQ(slow.exitCode, 1) << slow.err;
    EXPECT_NE(slow.err.find("the arranger stopped after 1 s (--arrange-limit)"), std::string::npos)
        << slow.err;
    // All thirty are printed in spite of exit status 1: the limit ends the search for better
    // places, not the run.
    EXPECT_NE(slow.err.find("printed 30 images on 1 page"), std::string::npos) << slow.err;
}
