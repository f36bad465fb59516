// Print projects: the names from the save time, the archive's string forms,
// every stored field coming back, rotated images kept in file orientation,
// appending to a job, summaries, damaged files refused whole, failed saves
// leaving no project behind, and missing image files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plakora/print/page_preview.h"
#include "plakora/print/print_project.h"
#include "plakora/print/project_archive.h"
#include "plakora/print/strings.h"
#include "platform/message_box.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace fs = std::filesystem;
namespace ts = testing_support;
using namespace plakora;

namespace {

// std::tm counts years from 1900 and months from 0, so 2004 and 3 become 104 and 2. The fields not
// set here stay zero, the weekday among them, so callers can rely only on the six values passed
// in.
std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is read before the variable is changed, and copied into a string, because the
    // pointer from getenv may stop being valid after setenv. A null value removes the variable,
    // which differs from setting it to an empty text.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Puts back the earlier state: an old empty text comes back as an empty text, and a variable
    // that did not exist is removed again. Two objects for the same name must end in reverse order
    // of creation, which nested scopes ensure.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    // Without a value when the variable did not exist at construction.
    std::optional<std::string> old_;
};

// A laid-out entry without pixels.
ImageEntry placed(const std::string& path, double left, double top, double width, double height,
                  int rotation = 0) {
    ImageEntry e;
    e.setPath(path.c_str());
    // The full size is a tenth of the printed size, to agree with the scale of 10 below: 300 x 200
    // dots give 30 x 20 pixels. The cast drops the remainder, so 303 dots also give 30, and sizes
    // below 10 dots give 0.
    e.fullWidth = static_cast<int>(width / 10);
    e.fullHeight = static_cast<int>(height / 10);
    e.initialise();
    // The geometry is written after initialise(), so the values asked for by the test are the ones
    // that stand.
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    e.scale = 10;
    e.rotation = rotation;
    e.aspect = static_cast<float>(width / height);
    return e;
}

// What a job holds, for comparing before and after.
struct Snapshot {
    // The outer list has one element for a page, the inner one the paths in entry order. The
    // geometry is a single flat list of six numbers for an image, in the same order, so equal
    // snapshots mean the same images on the same pages at the same places. Numbers are compared
    // exactly.
    std::vector<std::vector<std::string>> pages;
    std::vector<double> geometry;
    bool operator==(const Snapshot&) const = default;
};

// A page without images still adds an empty list, so a page gained or lost shows up even when no
// image moved.
Snapshot snapshot(const PrintJob& job) {
    Snapshot s;
    for (const PrintPage& p : job.pages()) {
        s.pages.emplace_back();
        for (const ImageEntry& e : p.entries()) {
            s.pages.back().emplace_back(e.path);
            s.geometry.insert(s.geometry.end(),
                              {e.left, e.top, e.width, e.height, e.scale, double(e.rotation)});
        }
    }
    return s;
}

// Builds the expected text from the same string table the code under test uses, so the tests don't
// repeat the wording. A format with one %s simply ignores the second argument. Text beyond 8191
// characters would be cut.
std::string messageText(int id, const std::string& arg, const std::string& reason = "") {
    char buf[8192];
    std::snprintf(buf, sizeof buf, loadString(id), arg.c_str(), reason.c_str());
    return buf;
}

class PrintProjectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitDllData(); }

    // The data home is moved into the temporary folder, so saved prints never reach the user's
    // own. The "data" folder is only named here, not created: one test checks that it stays
    // absent, and another puts a plain file in its place.
    void SetUp() override { data_.emplace("XDG_DATA_HOME", dir_.file("data").c_str()); }

    // A real image file (PNG written by Tavix) of the given size.
    std::string image(const std::string& name, int width = 60, int height = 40) {
        // A failed write is reported with EXPECT because the ASSERT forms return without a value
        // and can't be used in a function that returns a string.
        const std::string path = dir_.file(name);
        const ts::Dib dib = ts::makePattern(width, height, 7);
        EXPECT_TRUE(WriteImage(path.c_str(), &dib.info.header, dib.bits.data())) << path;
        return path;
    }

    // Five images on two pages, all files present.
    void fiveOnTwoPages(PrintJob& job) {
        // Images 0 to 2 go to the first page and 3 and 4 to the second. The job must be new, with
        // its single page, or index 1 would not name the page added here. Position and size differ
        // from image to image (number 3 lies at 30, 60 and measures 303 x 203), so swapped entries
        // are noticed.
        for (int i = 0; i < 5; ++i) {
            if (i == 3) {
                job.addPage();
                job.setInsertionPage(1);
            }
            const std::string path = image("img" + std::to_string(i) + ".png");
            job.insert(placed(path, 10.0 * i, 20.0 * i, 300 + i, 200 + i));
        }
    }

    // Declared before data_, so it is destroyed after it: the environment is restored first, and
    // only then does the folder it pointed to go away.
    ts::TempDir dir_;
    std::optional<ScopedEnv> data_;
};

// Numbers are padded to two digits, the month is its short English name, and the time uses dots
// where a clock has colons. The summary test further down reads the date back out of such a name,
// so the form is also an input format.
TEST(ProjectNames, FileNameComesFromTheLocalTime) {
    struct Case {
        std::tm when;
        const char* name;
    } cases[] = {
        {localTime(2004, 3, 5, 9, 7, 31), "05 Mar 2004 09.07.31.prp"},
        {localTime(1999, 12, 31, 23, 59, 59), "31 Dec 1999 23.59.59.prp"},
        {localTime(2010, 1, 10, 0, 0, 0), "10 Jan 2010 00.00.00.prp"},
        {localTime(2026, 7, 1, 10, 10, 10), "01 Jul 2026 10.10.10.prp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProjectFileName(c.when), c.name);
    }
    // The picture shares the project's name and differs only in its extension; the dots inside the
    // time must not be taken for the start of one.
    EXPECT_EQ(ProjectPicturePath("/x/05 Mar 2004 09.07.31.prp"), "/x/05 Mar 2004 09.07.31.jpg");
}

TEST(ProjectNames, LastPrintsFolderFollowsTheDataHome) {
    {
        // The slash at the end of the value must not be doubled. The block ends this object before
        // the loop below sets the same variable again.
        ScopedEnv data("XDG_DATA_HOME", "/srv/data/");
        EXPECT_EQ(LastPrintsFolder(), "/srv/data/Quorvelle/Plakora/last prints/");
    }
    ScopedEnv home("HOME", "/home/someone");
    // The cast gives the three list elements one type; a bare nullptr beside string literals would
    // not let the loop deduce it. Null removes the variable, and an empty or relative value is
    // treated the same way: the folder under HOME is used.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv data("XDG_DATA_HOME", unusable);
        EXPECT_EQ(LastPrintsFolder(), "/home/someone/.local/share/Quorvelle/Plakora/last prints/");
    }
}

// Up to 254 the length is one byte. From 255 it is 0xFF and 16 bits, and from 0xFFFE it is 0xFF,
// 0xFFFF and 32 bits, low byte first: 300 is 0x012C and gives FF 2C 01, 70000 is 0x11170 and gives
// FF FF FF 70 11 01 00. The cases sit on both sides of the two borders.
TEST(ProjectArchive, StringsTakeTheShortestOfThreeLengthForms) {
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0x2C, 0x01}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'a');
        for (size_t i = 0; i < c.length; ++i) {
            // The running alphabet makes a lost or shifted byte visible, which a text of equal
            // letters would hide.
            text[i] = static_cast<char>('a' + i % 26);
        }
        ArchiveWriter out;
        out.writeString(text);
        // A number follows the string so that a reader consuming one byte too many or too few gets
        // a wrong value here, even if the text itself came out right.
        out.writeInt32(-2);
        const auto& bytes = out.bytes();
        // This has to stop the test on failure, since the comparison below reads as many bytes as
        // the prefix is long.
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length + 4) << c.length;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.length;

        ArchiveReader in(bytes.data(), bytes.size());
        std::string back;
        int32_t after = 0;
        EXPECT_TRUE(in.readString(back, 100000));
        EXPECT_TRUE(in.readInt32(after));
        EXPECT_EQ(back, text);
        EXPECT_EQ(after, -2);
        EXPECT_EQ(in.remaining(), 0u);
    }
}

TEST(ProjectArchive, ValuesAreLittleEndianAndEveryReadIsChecked) {
    ArchiveWriter out;
    // The bytes of 0x01020304 are written as 04 03 02 01. The double 1.5 is 0x3FF8000000000000, so
    // six zero bytes come before F8 3F, and the float -1 is 0xBF800000, giving 00 00 80 BF.
    // Together that makes 16 bytes.
    out.writeInt32(0x01020304);
    out.writeDouble(1.5);
    out.writeFloatBits(-1.0f);
    const std::vector<uint8_t> expected = {0x04, 0x03, 0x02, 0x01, 0,    0,    0,    0,
                                           0,    0,    0xF8, 0x3F, 0x00, 0x00, 0x80, 0xBF};
    EXPECT_EQ(out.bytes(), expected);

    // Cut anywhere, the read fails and stays failed.
    for (size_t cut = 0; cut < expected.size(); ++cut) {
        ArchiveReader in(expected.data(), cut);
        int32_t i = 7;
        double d = 7;
        float f = 7;
        // The chain stops at the first read that fails. With a cut at 5, for instance, the integer
        // is read and the double finds one byte of its eight.
        const bool all = in.readInt32(i) && in.readDouble(d) && in.readFloatBits(f);
        EXPECT_FALSE(all) << cut;
        EXPECT_TRUE(in.failed());
    }
    // A length beyond the bytes, or above what the caller allows.
    const std::vector<uint8_t> longString = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'};
    ArchiveReader in(longString.data(), longString.size());
    std::string s = "kept";
    // The stored length is 0x7FFFFFFF, just below the limit passed here, so it is the single byte
    // left in the data that makes the read fail. The target string must keep its old text.
    EXPECT_FALSE(in.readString(s, 1u << 31));
    EXPECT_EQ(s, "kept");
    const std::vector<uint8_t> five = {5, 'a', 'b', 'c', 'd', 'e'};
    ArchiveReader limited(five.data(), five.size());
    // Here the five characters are all present, and only the caller's limit of 4 refuses them.
    EXPECT_FALSE(limited.readString(s, 4));
}

// Follows one print from the job to the disk and back: SaveLastPrint names the files after the
// given time and writes the project and its picture side by side, and ReadProjectSummary then has
// to describe the project from the saved path alone.
TEST_F(PrintProjectTest, SavedPrintGivesBothFilesAndItsSummary) {
    PrintJob job;
    fiveOnTwoPages(job);
    PrintPage& first = job.pages()[0];
    const PreviewPicture picture =
        PaintPagePreview(first, InitialZOrder(first), 0, 120, 170, 0.1, 0.1);
    std::string saved;
    const std::tm when = localTime(2004, 3, 5, 9, 7, 31);
    ASSERT_TRUE(SaveLastPrint(job, ProjectLayout{}, &picture, &when, &saved));
    const std::string folder = dir_.file("data") + "/Quorvelle/Plakora/last prints/";
    EXPECT_EQ(saved, folder + "05 Mar 2004 09.07.31.prp");
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(folder)) {
        names.push_back(f.path().filename().string());
    }
    // A directory is listed in no defined order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"05 Mar 2004 09.07.31.jpg", "05 Mar 2004 09.07.31.prp"}));
    const ts::Decoded jpg = ts::decodeWithImageMagick(folder + "05 Mar 2004 09.07.31.jpg");
    EXPECT_EQ(jpg.width, 120);
    EXPECT_EQ(jpg.height, 170);

    std::string summary;
    std::vector<std::string> paths = {"earlier"};
    ASSERT_TRUE(ReadProjectSummary(saved, &paths, summary));
    // The summary leaves out the seconds and writes the time with a colon again.
    EXPECT_EQ(summary, "Printed on 05 Mar 2004 09:07, contains 5 images on 2 pages.");
    // Paths are appended to the caller's list, in page order: the one already there plus five
    // makes six.
    ASSERT_EQ(paths.size(), 6u);
    EXPECT_EQ(paths[0], "earlier");
    EXPECT_EQ(paths[1], dir_.file("img0.png"));
    EXPECT_EQ(paths[5], dir_.file("img4.png"));
}

TEST_F(PrintProjectTest, SummaryWordsFollowTheCounts) {
    struct Case {
        int images, pages;
        const char* ending;
    } cases[] = {
        {1, 1, "contains 1 image on 1 page."},
        {2, 1, "contains 2 images on 1 page."},
        {2, 2, "contains 2 images on 2 pages."},
    };
    const std::string path = image("one.png");
    for (const Case& c : cases) {
        PrintJob job;
        for (int i = 0; i < c.images; ++i) {
            // A page is added just before the image that opens it. With two images on two pages,
            // image 1 adds the page and goes to index min(1, 1) = 1; with one page the index stays
            // min(1, 0) = 0.
            if (i > 0 && i < c.pages) {
                job.addPage();
            }
            job.setInsertionPage(std::min(i, c.pages - 1));
            job.insert(placed(path, 0, 0, 100, 100));
        }
        // SaveProject is given no time, so the date in the summary can only come from this file
        // name.
        const std::string file = dir_.file("31 Dec 1999 23.59.59.prp");
        ASSERT_TRUE(SaveProject(job, ProjectLayout{}, file));
        std::string summary;
        ASSERT_TRUE(ReadProjectSummary(file, nullptr, summary));
        EXPECT_EQ(summary, std::string("Printed on 31 Dec 1999 23:59, ") + c.ending);
    }
}

// An empty job counts as success, not as an error. The output path is cleared even so, which is
// why it starts as "x", and the data folder is not even created.
TEST_F(PrintProjectTest, NothingIsSavedForAJobWithoutImages) {
    PrintJob job;
    std::string saved = "x";
    EXPECT_TRUE(SaveLastPrint(job, ProjectLayout{}, nullptr, nullptr, &saved));
    EXPECT_EQ(saved, "");
    EXPECT_FALSE(fs::exists(dir_.file("data")));
}

TEST_F(PrintProjectTest, EveryFieldComesBack) {
    PrintJob job;
    const std::string a = image("a.png"), b = image("b.png");
    // The fractions used here can be held exactly in binary, so the values are compared with ==
    // after loading. Neighbouring fields get different values so that two fields written in one
    // order and read in another are caught.
    ImageEntry e = placed(a, -12.25, 33.5, 640.75, 480.125, 2);
    e.scale = 0.3125;
    e.fitSavedWidth = 111.5;
    e.fitSavedHeight = 222.5;
    e.centerSavedTop = 3.25;
    e.centerSavedLeft = 4.75;
    e.fitSavedRotation = 3;
    e.fitToMedia = 1;
    e.centered = 1;
    e.arrangerRotated = 1;
    e.selected = 2; // anything but 1 reads as off
    for (int i = 0; i < 12; ++i) {
        e.reserved[i] = 0.5f * static_cast<float>(i) - 2.0f;
    }
    // A NaN is unequal to itself, so the reserved numbers are compared by their bytes further
    // down. It also shows that they are carried through as bits, without being checked or cleaned
    // up.
    e.reserved[11] = std::nanf("");
    job.insert(e);
    job.addPage();
    job.setInsertionPage(1);
    job.insert(placed(b, 1, 2, 3, 4));
    const ProjectLayout layout{1, b, true, true};

    const std::string file = dir_.file("p.prp");
    ASSERT_TRUE(SaveProject(job, layout, file));
    PrintJob loaded;
    ProjectLayout back;
    ASSERT_TRUE(LoadProject(loaded, file, back));
    EXPECT_EQ(back.shownPageIndex, 1);
    EXPECT_EQ(back.currentImagePath, b);
    EXPECT_TRUE(back.landscape);
    EXPECT_TRUE(back.proportional);
    ASSERT_EQ(loaded.pageCount(), 2);
    ASSERT_EQ(loaded.pages()[0].size(), 1u);
    const ImageEntry& r = loaded.pages()[0].entries()[0];
    EXPECT_STREQ(r.path, a.c_str());
    EXPECT_EQ(r.rotation, 2);
    EXPECT_EQ(r.left, -12.25);
    EXPECT_EQ(r.top, 33.5);
    EXPECT_EQ(r.width, 640.75);
    EXPECT_EQ(r.height, 480.125);
    EXPECT_EQ(r.scale, 0.3125);
    EXPECT_EQ(r.fitSavedWidth, 111.5);
    EXPECT_EQ(r.fitSavedHeight, 222.5);
    EXPECT_EQ(r.centerSavedTop, 3.25);
    EXPECT_EQ(r.centerSavedLeft, 4.75);
    EXPECT_EQ(r.fitSavedRotation, 3);
    EXPECT_EQ(r.fitToMedia, 1);
    EXPECT_EQ(r.centered, 1);
    EXPECT_EQ(r.arrangerRotated, 1);
    EXPECT_EQ(r.selected, 0);
    EXPECT_EQ(std::memcmp(r.reserved, e.reserved, sizeof e.reserved), 0);
    EXPECT_EQ(r.initialised, 1);
    // The record has no room for the aspect: it holds the rotation, nine doubles, five integers
    // and twelve floats, which the other fields fill. Loading works the aspect out again from the
    // stored width and height.
    EXPECT_FLOAT_EQ(r.aspect, static_cast<float>(640.75 / 480.125));
    // Loading restores the layout only. The image files still have to be read by whoever uses the
    // job, as the next test does.
    EXPECT_EQ(r.pixels, nullptr);
    EXPECT_EQ(r.preview, nullptr);
    // The found current image is the stored one.
    EXPECT_STREQ(loaded.find(back.currentImagePath.c_str())->path, b.c_str());
}

// After an odd number of turns an entry has its width and height swapped against its file.
// Encoding undoes that swap in the stored copy, so a loader can read the file as it is and turn it
// afterwards. Here 1200 x 800 on the page is stored as 800 x 1200 with rotation 1, and turning it
// gives 1200 x 800 again.
TEST_F(PrintProjectTest, RotatedImageIsStoredInFileOrientationAndComesBackTurned) {
    // The file is 60 x 90 (portrait); on the page it is turned once clockwise
    // and printed 1200 x 800 dots.
    const std::string path = image("portrait.png", 60, 90);
    PrintJob job;
    ImageEntry e = placed(path, 50, 60, 1200, 800, 1);
    // placed() derived 120 x 80 from the printed size, so the real full size, as seen after the
    // turn, is set by hand.
    e.fullWidth = 90;
    e.fullHeight = 60;
    job.insert(e);
    const std::vector<uint8_t> bytes = EncodeProject(job, ProjectLayout{});
    const ImageEntry& kept = job.pages()[0].entries()[0];
    EXPECT_EQ(kept.width, 1200); // the job itself is not turned
    EXPECT_EQ(kept.height, 800);
    EXPECT_EQ(kept.fullWidth, 90);

    const auto decoded = DecodeProject(bytes);
    ASSERT_TRUE(decoded);
    const ImageEntry& stored = decoded->pages[0][0];
    EXPECT_EQ(stored.width, 800);
    EXPECT_EQ(stored.height, 1200);
    EXPECT_EQ(stored.rotation, 1);
    EXPECT_FLOAT_EQ(stored.aspect, 800.0f / 1200.0f);

    // As the selection page brings it back: the file's pixels, then the turn.
    const std::string file = dir_.file("r.prp");
    ASSERT_TRUE(SaveProject(job, ProjectLayout{}, file));
    PrintJob loaded;
    ProjectLayout layout;
    ASSERT_TRUE(LoadProject(loaded, file, layout));
    ImageEntry& r = loaded.pages()[0].entries()[0];
    ASSERT_TRUE(ReadImage(r.path, &r.header.header, &r.pixels));
    r.pixelsOwned = 0;
    // The full size must be that of the unturned file before the rotation is applied, because the
    // turn swaps it along with the printed size: 60 x 90 becomes 90 x 60. The position is left
    // alone.
    r.fullWidth = r.header.header.biWidth;
    r.fullHeight = r.header.header.biHeight;
    r.pixelSize = pixelBytes(r.header.header);
    r.applyStoredRotation(true);
    EXPECT_EQ(r.width, 1200);
    EXPECT_EQ(r.height, 800);
    EXPECT_EQ(r.fullWidth, 90);
    EXPECT_EQ(r.fullHeight, 60);
    EXPECT_EQ(r.header.header.biWidth, 90);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
}

TEST_F(PrintProjectTest, LoadingAppendsAfterTheJobsPagesOrReplacesAFreshOne) {
    PrintJob saved;
    fiveOnTwoPages(saved);
    const std::string file = dir_.file("five.prp");
    ASSERT_TRUE(SaveProject(saved, ProjectLayout{1, "", false, false}, file));
    const Snapshot project = snapshot(saved);

    // A job that holds nothing but its first empty page is replaced, so no blank page ends up in
    // front of the project's two.
    PrintJob fresh;
    ProjectLayout layout;
    ASSERT_TRUE(LoadProject(fresh, file, layout));
    EXPECT_EQ(snapshot(fresh), project);

    PrintJob holding;
    holding.insert(placed(image("own.png"), 5, 5, 50, 50));
    const Snapshot before = snapshot(holding);
    ASSERT_TRUE(LoadProject(holding, file, layout));
    ASSERT_EQ(holding.pageCount(), 3);
    Snapshot after = snapshot(holding);
    EXPECT_EQ(after.pages[0], before.pages[0]);
    // Round brackets copy the range from the second page on; braces would make a list of two
    // iterators.
    EXPECT_EQ(std::vector(after.pages.begin() + 1, after.pages.end()), project.pages);
    EXPECT_EQ(holding.totalImages(), 6);
    EXPECT_EQ(layout.shownPageIndex, 1); // counted from the job's first page
}

TEST_F(PrintProjectTest, ShownPageIndexThatNamesNoPageBecomesTheFirst) {
    PrintJob saved;
    saved.insert(placed(image("a.png"), 0, 0, 10, 10));
    const std::string file = dir_.file("p.prp");
    // The project has one page, so 0 is the only valid index and 1 is the nearest wrong one.
    // SaveProject writes the number as given; loading corrects it instead of refusing the file.
    for (int index : {-1, 1, 99}) {
        ASSERT_TRUE(SaveProject(saved, ProjectLayout{index, "", false, false}, file));
        PrintJob job;
        ProjectLayout layout;
        ASSERT_TRUE(LoadProject(job, file, layout));
        EXPECT_EQ(layout.shownPageIndex, 0) << index;
    }
}

TEST_F(PrintProjectTest, PathsOfThreeHundredCharactersUseTheLongForm) {
    // Folders of at most 255 characters each, to a path of exactly 300.
    std::string folder = dir_.path() + "/" + std::string(150, 'd');
    fs::create_directories(folder);
    const std::string name = ".png";
    // The stem fills what is left after the folder, the slash and the extension. If the folder's
    // path took 171 characters, the stem would have 300 - 171 - 1 - 4 = 124.
    const std::string stem(300 - folder.size() - 1 - name.size(), 'f');
    const std::string relative = folder.substr(dir_.path().size() + 1) + "/" + stem + name;
    const std::string path = image(relative);
    ASSERT_EQ(path.size(), 300u);

    PrintJob job;
    job.insert(placed(path, 0, 0, 100, 50));
    const std::vector<uint8_t> bytes = EncodeProject(job, ProjectLayout{0, path, false, false});
    // The path in the list: 0xFF, then 300 as 16 bits.
    const size_t at = 32 + 4 + 4;
    // The first path follows the 32 header bytes, the page count and the image count, so its
    // length begins at byte 40. 300 is 1 x 256 + 44, which gives the bytes 44 and 1.
    EXPECT_EQ(bytes[at], 0xFF);
    EXPECT_EQ(bytes[at + 1], 300 & 0xFF);
    EXPECT_EQ(bytes[at + 2], 300 >> 8);

    const std::string file = dir_.file("long.prp");
    ASSERT_TRUE(SaveProject(job, ProjectLayout{0, path, false, false}, file));
    PrintJob loaded;
    ProjectLayout layout;
    platform::MessageRecorder messages;
    ASSERT_TRUE(LoadProject(loaded, file, layout));
    EXPECT_TRUE(messages.messages().empty());
    ASSERT_EQ(loaded.totalImages(), 1);
    EXPECT_STREQ(loaded.pages()[0].entries()[0].path, path.c_str());
    EXPECT_EQ(layout.currentImagePath, path);
}

TEST(ProjectPaths, TheLongestPathAnEntryHoldsIsReadAndOneMoreIsRefused) {
    // An entry takes at most kMaxPathChars - 1 characters. The slash and the repeated letter make
    // exactly that many.
    const std::string longest = "/" + std::string(kMaxPathChars - 2, 'p');
    PrintJob job;
    job.insert(placed(longest, 0, 0, 10, 10));
    std::vector<uint8_t> bytes = EncodeProject(job, ProjectLayout{});
    const auto decoded = DecodeProject(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_STREQ(decoded->pages[0][0].path, longest.c_str());

    // The record's path one character longer, all of it in the file.
    const size_t record = bytes.size() - (4 + 9 * 8 + 5 * 4 + 48) - longest.size() - 3;
    // The record is found by counting back from the end of the file: the rotation, nine doubles,
    // five integers and 48 reserved bytes, then the path and its three length bytes. The same path
    // also stands in the list near the start, and that copy stays untouched.
    ASSERT_EQ(bytes[record], 0xFF);
    bytes[record + 1] = kMaxPathChars & 0xFF;
    bytes[record + 2] = kMaxPathChars >> 8;
    // The extra character is really inserted, so the file isn't too short for the new length, and
    // only the limit on the path can refuse it.
    bytes.insert(bytes.begin() + static_cast<long>(record + 3), 'p');
    EXPECT_FALSE(DecodeProject(bytes));
}

TEST_F(PrintProjectTest, MissingImageFileIsReportedAndDropped) {
    PrintJob saved;
    fiveOnTwoPages(saved);
    const std::string file = dir_.file("p.prp");
    ASSERT_TRUE(SaveProject(saved, ProjectLayout{}, file));
    const std::string gone = dir_.file("img1.png");
    // One image is lost from either page, so page one keeps two of its three images and page two
    // one of its two. The load still succeeds, and the messages come in page order.
    fs::remove(gone);
    fs::remove(dir_.file("img3.png"));
    fs::create_directory(dir_.file("img3.png")); // a folder is not an image file

    PrintJob job;
    ProjectLayout layout;
    platform::MessageRecorder messages;
    ASSERT_TRUE(LoadProject(job, file, layout));
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(messages.messages()[0].stringId, kStrFileMissing);
    EXPECT_EQ(messages.messages()[0].text, "File " + gone + " is missing");
    EXPECT_EQ(messages.messages()[0].icon, platform::MessageIcon::Error);
    EXPECT_EQ(messages.messages()[1].text, "File " + dir_.file("img3.png") + " is missing");
    ASSERT_EQ(job.pageCount(), 2);
    EXPECT_EQ(job.pages()[0].size(), 2u);
    EXPECT_EQ(job.pages()[1].size(), 1u);
    EXPECT_EQ(job.find(gone.c_str()), nullptr);
}

// Byte offsets in a project of one page with one image.
struct Layout1 {
    // The offsets hold only for a path under 255 characters, whose length takes one byte.
    std::vector<uint8_t> bytes;
    size_t pathsAt, pagesAt, recordAt, rotationAt, widthAt;
};

TEST_F(PrintProjectTest, DamagedFilesAreRefusedWholeAndTheJobStaysAsItWas) {
    const std::string imagePath = image("a.png");
    PrintJob source;
    source.insert(placed(imagePath, 1, 2, 300, 200));
    const ProjectLayout storedLayout{0, "", false, false};
    Layout1 l;
    l.bytes = EncodeProject(source, storedLayout);
    // After the 32 header bytes come the page count at 32 and the image count at 36, so the path
    // list starts at 40.
    l.pathsAt = 32 + 8;
    // path list, shown index, empty current path, landscape, proportional
    l.pagesAt = l.pathsAt + 1 + imagePath.size() + 4 + 1 + 4 + 4;
    // The page section starts with its own page count, followed by the number of images on the
    // first page.
    l.recordAt = l.pagesAt + 4 + 4;
    l.rotationAt = l.recordAt + 1 + imagePath.size();
    l.widthAt = l.rotationAt + 4 + 8 + 8;
    // Checks the arithmetic against the real size before a case relies on an offset. The decode
    // below then shows that the undamaged bytes are accepted, so a refusal later comes from the
    // damage alone.
    ASSERT_EQ(l.bytes.size(), l.rotationAt + 4 + 9 * 8 + 5 * 4 + 48);
    ASSERT_TRUE(DecodeProject(l.bytes));

    // Overwrites bytes in place and keeps the size, so the replacement must fit inside the file.
    // withInsert instead pushes the rest back, leaving the original bytes in the file behind the
    // new ones.
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> b = l.bytes;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    auto cut = [&](size_t size) {
        return std::vector<uint8_t>(l.bytes.begin(), l.bytes.begin() + static_cast<long>(size));
    };
    auto doubleBytes = [](double v) {
        ArchiveWriter w;
        w.writeDouble(v);
        return w.bytes();
    };
    auto withInsert = [&](size_t at, std::vector<uint8_t> extra) {
        std::vector<uint8_t> b = l.bytes;
        b.insert(b.begin() + static_cast<long>(at), extra.begin(), extra.end());
        return b;
    };

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"cut in the header", cut(10)},
        {"cut after the header", cut(32)},
        {"cut in the path list", cut(l.pathsAt + 5)},
        {"cut before the pages", cut(l.pagesAt)},
        {"cut in a record", cut(l.widthAt + 3)},
        {"last byte missing", cut(l.bytes.size() - 1)},
        {"wrong header", patched(1, {'q'})},
        {"huge image count", patched(36, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"negative page count", patched(32, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"page counts disagree", patched(l.pagesAt, {2, 0, 0, 0})},
        {"huge page image count", patched(l.pagesAt + 4, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"huge string length", withInsert(l.pathsAt, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"path longer than an entry holds",
         withInsert(l.recordAt, {0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x00, 0x00})},
        {"rotation outside 0 to 3", patched(l.rotationAt, {4, 0, 0, 0})},
        {"width not a number", patched(l.widthAt, doubleBytes(std::nan("")))},
        {"width infinite", patched(l.widthAt, doubleBytes(INFINITY))},
        {"width absurd", patched(l.widthAt, doubleBytes(1e300))},
        {"width negative", patched(l.widthAt, doubleBytes(-300))},
    };

    // The job already holds an image, and the caller's layout differs from the stored one in its
    // page, path and landscape flag. A load that changed something before it found the damage
    // would show in either.
    PrintJob job;
    job.insert(placed(image("own.png"), 5, 6, 70, 80));
    const Snapshot before = snapshot(job);
    const ProjectLayout callerLayout{3, "own", true, false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(DecodeProject(c.bytes));
        const std::string file = dir_.file("damaged.prp");
        ASSERT_TRUE(ts::writeFile(file, c.bytes));
        ProjectLayout layout = callerLayout;
        platform::MessageRecorder messages;
        EXPECT_FALSE(LoadProject(job, file, layout));
        EXPECT_EQ(snapshot(job), before);
        EXPECT_EQ(layout.shownPageIndex, 3);
        EXPECT_EQ(layout.currentImagePath, "own");
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].stringId, kStrProjectReadFailed);
        EXPECT_EQ(messages.messages()[0].text,
                  messageText(kStrProjectReadFailed, file, loadString(kStrProjectDamaged)));

        std::vector<std::string> paths = {"kept"};
        std::string summary = "old";
        EXPECT_FALSE(ReadProjectSummary(file, &paths, summary));
        // The paths read before the damage must not be left in the caller's list; a cut in a
        // record comes after the whole path list has been read.
        EXPECT_EQ(paths, std::vector<std::string>{"kept"});
    }
    // A file that is not there, and a folder under the name, are refused
    // alike, each with its own reason: neither is called damaged.
    const std::pair<std::string, std::string> absent[] = {
        {dir_.file("none.prp"), "No such file or directory"},
        {dir_.path(), "it is not a regular file"}};
    for (const auto& [name, reason] : absent) {
        ProjectLayout layout;
        platform::MessageRecorder messages;
        EXPECT_FALSE(LoadProject(job, name, layout));
        EXPECT_EQ(messages.ids(), std::vector<int>{kStrProjectReadFailed});
        EXPECT_EQ(messages.messages()[0].text, messageText(kStrProjectReadFailed, name, reason));
        EXPECT_EQ(snapshot(job), before);
    }
}

TEST_F(PrintProjectTest, FailedSaveLeavesNoHalfWrittenProject) {
    PrintJob job;
    fiveOnTwoPages(job);
    const std::string folder = dir_.file("out");
    fs::create_directory(folder);
    const std::string file = folder + "/p.prp";

    // Writes past 100 bytes fail: a disk that fills up.
    const int status = ts::exitStatusWithFileSizeLimit(100, [&] {
        // The callback's result is passed back as a status number, so the outcomes are coded: 1 if
        // the save claimed success, 0 if it failed with exactly the expected message, 2 if it
        // failed in another way.
        platform::MessageRecorder messages;
        const bool saved = SaveProject(job, ProjectLayout{}, file);
        const bool told = messages.ids() == std::vector<int>{kStrProjectSaveFailed} &&
                          messages.messages()[0].text ==
                              messageText(kStrProjectSaveFailed, file,
                                          "cannot write '" + file + "': File too large");
        return saved ? 1 : told ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    // Neither a shortened project nor a temporary file may stay behind.
    EXPECT_TRUE(fs::is_empty(folder));

    // Over an earlier project, a failed save keeps the earlier one whole.
    PrintJob small;
    small.insert(placed(image("a.png"), 0, 0, 10, 10));
    ASSERT_TRUE(SaveProject(small, ProjectLayout{}, file));
    const std::vector<uint8_t> earlier = ts::readFile(file);
    // The limit of 400 must lie between the two projects. The small one is checked here; the one
    // with five images needs 144 bytes for a record before its path, so 720 at the least, and
    // can't fit.
    ASSERT_LT(earlier.size(), 400u);
    EXPECT_EQ(ts::exitStatusWithFileSizeLimit(400,
                                              [&] {
                                                  platform::MessageRecorder messages;
                                                  return SaveProject(job, ProjectLayout{}, file)
                                                             ? 1
                                                             : 0;
                                              }),
              0);
    EXPECT_EQ(ts::readFile(file), earlier);
    // Still a single entry in the folder, so the failed attempt left no second file beside the
    // earlier project.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(PrintProjectTest, LastPrintThatCannotBeWrittenIsReported) {
    // The data folder is a file, so the last prints folder cannot exist.
    ASSERT_TRUE(ts::writeFile(dir_.file("data"), {1, 2, 3}));
    PrintJob job;
    job.insert(placed(image("a.png"), 0, 0, 10, 10));
    platform::MessageRecorder messages;
    std::string saved = "x";
    // The failure empties the output path, which held "x", and gives one message. The file
    // standing in the way is neither replaced nor changed, as the last check shows.
    EXPECT_FALSE(SaveLastPrint(job, ProjectLayout{}, nullptr, nullptr, &saved));
    EXPECT_EQ(saved, "");
    EXPECT_EQ(messages.ids(), std::vector<int>{kStrProjectSaveFailed});
    EXPECT_EQ(ts::readFile(dir_.file("data")), (std::vector<uint8_t>{1, 2, 3}));
}

} // namespace
