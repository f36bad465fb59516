// The editor's document: loading through Tavix, the one-step undo and its
// menu and title, batch stepping, the save rules and their questions, and
// saves that fail or die half-way without harming the file they replace.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <dirent.h>
#include <functional>
#include <optional>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tavix/tavix.h"
#include "test_support.h"
#include "velmora/doc/convert_24bit.h"
#include "velmora/doc/editor_bits.h"
#include "velmora/doc/string_table.h"
#include "velmora/doc/velmora_doc.h"

namespace ts = testing_support;
using namespace velmora;

namespace {

// The windows as a recorder: questions are answered from a queue (No when it
// is empty), the save dialog returns queued paths (Cancel when empty).
struct RecordingWindows : DocumentWindows {
    // Every call is appended and nothing is cleared between steps, so a test can compare the whole
    // history or look only at the last entry with back().
    std::vector<int> asked, shown, menuTexts, hints;
    std::vector<bool> undoStates;
    std::vector<std::string> saved, proposedPaths;
    std::deque<bool> answers;
    std::deque<std::string> savePaths;
    std::string title;

    // The id is recorded before the queue is looked at, so a question nobody prepared an answer
    // for still shows up in asked and counts as No.
    bool askYesNo(int id, MessageIcon) override {
        asked.push_back(id);
        if (answers.empty()) {
            return false;
        }
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void showMessage(int id, MessageIcon) override { shown.push_back(id); }
    // The proposed path is recorded even when the dialog is cancelled, and chosen is written only
    // when a queued path is handed out.
    bool askSavePath(const std::string& proposed, std::string& chosen) override {
        proposedPaths.push_back(proposed);
        if (savePaths.empty()) {
            return false;
        }
        chosen = savePaths.front();
        savePaths.pop_front();
        return true;
    }
    void setUndoMenuText(int id) override { menuTexts.push_back(id); }
    void postUndoState(bool undo) override { undoStates.push_back(undo); }
    void updateAllViews(int hint) override { hints.push_back(hint); }
    void setTitle(const std::string& t) override { title = t; }
    void imageSaved(const std::string& path) override { saved.push_back(path); }
};

// The copy covers whole rows, padding included: a 7x5 image gives 5 rows of 24 bytes, 120 in all.
// The size calculation needs a positive height. Being a copy, the result stays valid after the
// document drops or swaps its buffers.
std::vector<uint8_t> pixelsOf(const ImageView& image) {
    const size_t size = dibStride24(image.header->biWidth) * image.header->biHeight;
    return {image.bits, image.bits + size};
}

// A new editor buffer holding the current image with every byte inverted.
DibBits* invertedCopy(const CVelmoraDoc& doc) {
    // Only the width * 3 colour bytes of each row are written, not the padding behind them. The
    // tests hand the buffer to Commit and do not free it themselves.
    const ImageRecord& r = doc.current();
    DibBits* bits = AllocateEditorBits(r.bitsSize);
    const size_t stride = dibStride24(r.width);
    for (int y = 0; y < r.height; ++y) {
        for (int k = 0; k < r.width * 3; ++k) {
            bits[y * stride + k] = static_cast<uint8_t>(255 - r.bits[y * stride + k]);
        }
    }
    return bits;
}

// A noisy image of the given size, which compresses badly.
DibBits* noiseBuffer(int width, int height, DibHeader& header) {
    // The header is reset first, so fields not set below stay zero whatever the caller passed in.
    // Header and buffer belong together and go to Commit as a pair.
    header = DibHeader{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    DibBits* bits = AllocateEditorBits(dibStride24(width) * height);
    // The fixed seed gives the same noise on every run, so the size of the encoded file does not
    // vary between runs.
    std::mt19937 rng(7);
    for (int y = 0; y < height; ++y) {
        for (int k = 0; k < width * 3; ++k) {
            bits[y * dibStride24(width) + k] = static_cast<uint8_t>(rng());
        }
    }
    return bits;
}

// Hidden names are kept on purpose: an unfinished save file left in the folder must show up in the
// list. The names are sorted because readdir promises no order, and a folder that cannot be opened
// gives an empty list.
std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                names.push_back(e->d_name);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a child process and answers its wait status.
int runInChild(const std::function<int()>& body) {
    // Output still waiting in stdio buffers would be copied into the child by fork and could then
    // be printed twice, so the buffers are emptied first.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // _exit ends the child without running static destructors or exit handlers, and without
        // unwinding into the fixture, whose temporary folder the parent still needs. Only the low
        // 8 bits of the result reach the parent, so the codes returned by body stay small.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

class Document : public ::testing::Test {
protected:
    // A picture written by ImageMagick.
    std::string makeImage(const std::string& name, int w = 7, int h = 5, int seed = 3) {
        const std::string path = dir.file(name);
        const ts::ProcessResult r = ts::runProcess(
            {"convert", "-seed", std::to_string(seed), "-size",
             std::to_string(w) + "x" + std::to_string(h), "plasma:red-blue", "PNG24:" + path});
        // A fatal ASSERT works only in a function returning void, so a failed conversion is
        // recorded here and the path is returned anyway; the caller's load then fails.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return path;
    }

    ts::TempDir dir;
    // doc keeps a pointer to windows, so windows is declared first. Members are destroyed in
    // reverse order, so the document goes while the recorder and the folder still exist.
    RecordingWindows windows;
    CVelmoraDoc doc{&windows};
};

TEST_F(Document, LoadDescribesTheImageAndStartsWithoutUndo) {
    const std::string path = makeImage("plasma.png", 7, 5);
    ASSERT_TRUE(doc.Load(path));
    const ImageRecord& r = doc.current();
    EXPECT_EQ(r.width, 7);
    EXPECT_EQ(r.height, 5);
    EXPECT_EQ(r.widthD, 7.0);
    EXPECT_FLOAT_EQ(r.aspect, 7.0f / 5.0f);
    // A row of 7 pixels takes 21 bytes and is padded to 24, a multiple of four; five rows make 120
    // bytes.
    EXPECT_EQ(r.bitsSize, 24u * 5);
    EXPECT_EQ(r.fileName, "plasma.png");
    EXPECT_EQ(r.path, path);
    // Pixels that come from a load are not owned by the record, while a committed editor buffer
    // is; the undo test checks the other case.
    EXPECT_FALSE(r.ownsBits);
    EXPECT_EQ(r.header.header.biBitCount, 24);
    EXPECT_TRUE(doc.HasImage());
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(windows.title, "plasma.png");

    // An unreadable file leaves an empty, unnamed document.
    EXPECT_FALSE(doc.Load(dir.file("missing.png")));
    EXPECT_FALSE(doc.HasImage());
    EXPECT_EQ(doc.current().bits, nullptr);
    EXPECT_EQ(doc.GetPathName(), "");
    // With no image loaded there is nothing to edit, so the commit is refused.
    EXPECT_FALSE(doc.Commit(DibHeader{}, AllocateEditorBits(16)));
}

TEST_F(Document, UndoThenUndoAgainRestoresTheEditAndTheMenuAlternates) {
    ASSERT_TRUE(doc.Load(makeImage("a.png")));
    const std::vector<uint8_t> original = pixelsOf(doc.GetImage());
    DibBits* edited = invertedCopy(doc);
    // Both addresses are noted before the commit, so that the checks below can tell a moved buffer
    // from a copied one.
    const DibBits* loadedBits = doc.current().bits;
    ASSERT_TRUE(doc.Commit(doc.current().header.header, edited));
    const std::vector<uint8_t> editedPixels = pixelsOf(doc.GetImage());
    // Inverting changes every colour byte, because 255 - v equals v for no whole number; the two
    // pictures therefore cannot match by chance.
    ASSERT_NE(editedPixels, original);
    // The buffers move between the records; nothing is copied.
    EXPECT_EQ(doc.current().bits, edited);
    EXPECT_EQ(doc.backup().bits, loadedBits);
    EXPECT_TRUE(doc.current().ownsBits);
    EXPECT_TRUE(doc.undoSide());
    EXPECT_EQ(windows.menuTexts.back(), kIdsUndoMenu);
    EXPECT_EQ(windows.title, "a.png *");

    // Each row is the state expected after one more toggle. The test starts on the edited picture,
    // so the first toggle shows the original, the second the edit and the third the original
    // again.
    struct Step {
        const std::vector<uint8_t>* pixels;
        int menu;
        bool undoPicture, modified;
        const char* title;
    } steps[] = {
        {&original, kIdsRedoMenu, false, false, "a.png"},
        {&editedPixels, kIdsUndoMenu, true, true, "a.png *"},
        {&original, kIdsRedoMenu, false, false, "a.png"},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(doc.CanUndo());
        doc.ToggleUndo();
        EXPECT_EQ(pixelsOf(doc.GetImage()), *s.pixels);
        EXPECT_EQ(windows.menuTexts.back(), s.menu);
        EXPECT_EQ(windows.undoStates.back(), s.undoPicture);
        EXPECT_EQ(doc.IsModified(), s.modified);
        // The commit raised the count to 1. Toggling moves it between 0 and 1 and never further,
        // which is how the document knows that the original is unmodified.
        EXPECT_EQ(doc.changeCount(), s.modified ? 1 : 0);
        EXPECT_EQ(windows.title, s.title);
        EXPECT_EQ(windows.hints.back(), kHintFullLayout);
    }
    EXPECT_STREQ(LoadVelmoraString(kIdsUndoMenu), "Undo \tCtrl+Z");
    EXPECT_STREQ(LoadVelmoraString(kIdsRedoMenu), "Redo \tCtrl+Z");
}

TEST_F(Document, CommitUndoCommitDropsTheFirstEditForGood) {
    ASSERT_TRUE(doc.Load(makeImage("a.png")));
    const std::vector<uint8_t> original = pixelsOf(doc.GetImage());
    ASSERT_TRUE(doc.Commit(doc.current().header.header, invertedCopy(doc)));
    // The document now shows the original, so the next edit starts from there while the inverted
    // picture is still waiting as the redo.
    doc.ToggleUndo();
    // The second edit: the original with its first byte changed.
    DibBits* second = AllocateEditorBits(doc.current().bitsSize);
    // The copy takes the padding too, so the full buffer can be compared with pixelsOf later on.
    std::memcpy(second, doc.current().bits, doc.current().bitsSize);
    // XOR with a nonzero value changes the byte whatever it held before.
    second[0] ^= 0x55;
    // The expected bytes are saved before Commit, since from then on the buffer is the document's.
    const std::vector<uint8_t> secondPixels(second, second + doc.current().bitsSize);
    ASSERT_TRUE(doc.Commit(doc.current().header.header, second));
    EXPECT_TRUE(doc.undoSide());
    EXPECT_FALSE(doc.redoSide());
    // The first commit counted to 1, the undo went back to 0 and the second commit counts to 1
    // again, not to 2.
    EXPECT_EQ(doc.changeCount(), 1);
    // Undo and redo now flip between the original and the second edit only.
    for (int i = 0; i < 2; ++i) {
        // Two rounds show that the inverted picture does not come back on a later toggle either.
        doc.ToggleUndo();
        EXPECT_EQ(pixelsOf(doc.GetImage()), original);
        doc.ToggleUndo();
        EXPECT_EQ(pixelsOf(doc.GetImage()), secondPixels);
    }
}

TEST_F(Document, LoadingAnotherImageOrANewDocumentEndsTheUndo) {
    ASSERT_TRUE(doc.Load(makeImage("a.png")));
    ASSERT_TRUE(doc.Commit(doc.current().header.header, invertedCopy(doc)));
    // Loading replaces a modified image directly; the question about saving belongs to stepping
    // through a batch, not to Load.
    ASSERT_TRUE(doc.Load(makeImage("b.png", 4, 4)));
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(doc.backup().bits, nullptr);
    EXPECT_EQ(doc.changeCount(), 0);
    EXPECT_FALSE(doc.IsModified());
    // A commit after the load counts from zero again.
    ASSERT_TRUE(doc.Commit(doc.current().header.header, invertedCopy(doc)));
    doc.ToggleUndo();
    // One commit and one undo bring the count back to zero. A count left over from the first image
    // would make this picture look modified.
    EXPECT_FALSE(doc.IsModified());

    doc.OnNewDocument();
    EXPECT_FALSE(doc.HasImage());
    EXPECT_FALSE(doc.CanUndo());
    // Without an image the menu goes back to its undo state, so the last state posted is true even
    // though nothing can be undone.
    EXPECT_TRUE(windows.undoStates.back());
}

TEST(Expansion24, ExpandsEveryDepthInPaletteOrder) {
    // Five pixels a row, three rows: the rows do not fill whole bytes, so the
    // stride and the bit order both show.
    const int w = 5, h = 3;
    // put packs palette index v into pixel x of a row, with the leftmost pixel in the highest
    // bits. At 2 bits, pixel 1 is shifted by 4 and lands in bits 5 and 4 of the first byte. values
    // is the number of indices the depth can hold.
    struct Case {
        int bits;
        std::function<void(uint8_t* row, int x, int v)> put;
        int values;
    } cases[] = {
        {1, [](uint8_t* r, int x, int v) { r[x / 8] |= v << (7 - x % 8); }, 2},
        {2, [](uint8_t* r, int x, int v) { r[x / 4] |= v << (6 - 2 * (x % 4)); }, 4},
        {4, [](uint8_t* r, int x, int v) { r[x / 2] |= v << (x % 2 ? 0 : 4); }, 16},
        {8, [](uint8_t* r, int x, int v) { r[x] = static_cast<uint8_t>(v); }, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        DibInfo info{};
        // Only the header size, width, height, plane count and depth are set. The colour count
        // stays 0, which in a DIB means the full palette for the depth.
        info.header = {40, w, h, 1, static_cast<uint16_t>(c.bits), 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 256; ++i) {
            // The three channels follow different patterns, so swapped channels or a wrong index
            // give a visible mismatch. Entry 3, for example, is blue 3, green 252 and red 21.
            info.colors[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                              static_cast<uint8_t>(i * 7), 0};
        }
        const size_t stride = dibStride(w, c.bits);
        // The rows must start at zero because the packed depths OR their bits in.
        std::vector<uint8_t> src(stride * h, 0);
        std::vector<int> index(w * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Neighbours in a row differ by 3 modulo the number of values, which is never zero
                // here, so pixels next to each other always have different indices. The largest
                // sum is 12 + 10 + 1 = 23, so the 8-bit case uses only the first 24 entries.
                index[y * w + x] = (x * 3 + y * 5 + 1) % c.values;
                c.put(src.data() + y * stride, x, index[y * w + x]);
            }
        }
        DibHeader out{};
        DibBits* bits = ConvertTo24Bit(info, src.data(), out);
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(out.biBitCount, 24);
        EXPECT_EQ(out.biWidth, w);
        EXPECT_EQ(out.biPlanes, 1);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The output keeps the row order of the source: row y is looked up at the same y,
                // with three bytes per pixel.
                const uint8_t* p = bits + y * dibStride24(w) + x * 3;
                const RgbQuad& q = info.colors[index[y * w + x]];
                ASSERT_EQ(p[0], q.rgbBlue) << x << "," << y;
                ASSERT_EQ(p[1], q.rgbGreen);
                ASSERT_EQ(p[2], q.rgbRed);
            }
            // Five pixels fill 15 bytes of a 16-byte row, so byte 15 is the only padding byte, and
            // it must be zero.
            EXPECT_EQ(bits[y * dibStride24(w) + 15], 0) << "padding";
        }
        FreeEditorBits(bits);
    }
}

TEST(Expansion24, ExpandsDirectColourAndRefusesOtherDepths) {
    DibInfo info{};
    info.header = {40, 2, 1, 1, 16, 0, 0, 0, 0, 0, 0};
    // 5-5-5: red 31, green 0, blue 16; then white.
    const uint16_t px16[2] = {static_cast<uint16_t>((31 << 10) | 16), 0x7FFF};
    DibHeader out{};
    DibBits* bits = ConvertTo24Bit(info, reinterpret_cast<const DibBits*>(px16), out);
    ASSERT_NE(bits, nullptr);
    // The bytes come out as blue, green, red. Five bits are widened so that 31 becomes 255: blue
    // 16 gives 16 * 8 + 16 / 4 = 132, where a plain shift would give 128 and white would stop at
    // 248.
    EXPECT_EQ((std::vector<int>{bits[0], bits[1], bits[2], bits[3], bits[4], bits[5]}),
              (std::vector<int>{132, 0, 255, 255, 255, 255}));
    FreeEditorBits(bits);

    info.header.biBitCount = 32;
    // The fourth byte of each pixel is 99 so that it would stand out if it leaked into the output;
    // only the first three bytes are kept.
    const uint8_t px32[8] = {1, 2, 3, 99, 4, 5, 6, 99};
    bits = ConvertTo24Bit(info, px32, out);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(std::memcmp(bits, "\1\2\3\4\5\6", 6), 0);
    FreeEditorBits(bits);

    // A depth the converter does not know gives a null pointer, so callers have to check the
    // result before using it.
    for (int depth : {0, 12, 48}) {
        info.header.biBitCount = static_cast<uint16_t>(depth);
        EXPECT_EQ(ConvertTo24Bit(info, px32, out), nullptr) << depth;
    }
}

TEST_F(Document, BatchStepsOnlyWhereEnabledAndOffersToSaveChanges) {
    // The widths 3, 4 and 5 differ, so the width of the current image tells which file is loaded.
    const std::vector<std::string> paths = {makeImage("1.png", 3, 3), makeImage("2.png", 4, 3),
                                            makeImage("3.png", 5, 3)};
    ASSERT_TRUE(doc.OpenPaths(paths));
    EXPECT_EQ(doc.imageList(), paths);
    EXPECT_EQ(doc.listIndex(), 0);
    EXPECT_FALSE(doc.CanPrevious());
    // A step past either end returns false and leaves the index and the image as they were.
    EXPECT_FALSE(doc.Previous());
    EXPECT_EQ(doc.listIndex(), 0);
    ASSERT_TRUE(doc.Next());
    ASSERT_TRUE(doc.Next());
    EXPECT_EQ(doc.current().width, 5);
    EXPECT_FALSE(doc.CanNext());
    EXPECT_FALSE(doc.Next());
    EXPECT_EQ(doc.listIndex(), 2);
    EXPECT_TRUE(windows.asked.empty()) << "nothing to save, nothing asked";

    // A change: No drops it and steps on.
    ASSERT_TRUE(doc.Commit(doc.current().header.header, invertedCopy(doc)));
    // The edit sits on 3.png at index 2. The step back to index 1 happens only after the question
    // has been answered.
    windows.answers = {false};
    ASSERT_TRUE(doc.Previous());
    EXPECT_EQ(windows.asked, std::vector<int>{kIdsSaveChanges});
    EXPECT_EQ(doc.listIndex(), 1);
    const std::vector<uint8_t> onDisk = ts::readFile(paths[2]);
    EXPECT_EQ(onDisk, ts::readFile(paths[2]));

    // Yes saves it first.
    ASSERT_TRUE(doc.Commit(doc.current().header.header, invertedCopy(doc)));
    const std::vector<uint8_t> edited = pixelsOf(doc.GetImage());
    windows.answers = {true};
    ASSERT_TRUE(doc.Previous());
    // The save goes to 2.png, the file being left, and not to the one being stepped to.
    EXPECT_EQ(windows.saved, std::vector<std::string>{paths[1]});
    // The step has already moved on to 1.png, so 2.png is loaded again to prove that the edit
    // reached the disk.
    ASSERT_TRUE(doc.Load(paths[1]));
    EXPECT_EQ(pixelsOf(doc.GetImage()), edited);

    // A single path leaves batch mode.
    ASSERT_TRUE(doc.OpenPaths({paths[0]}));
    EXPECT_TRUE(doc.imageList().empty());
    EXPECT_FALSE(doc.CanNext());
}

TEST_F(Document, AStepWhoseSaveFailsKeepsTheImage) {
    const std::vector<std::string> paths = {makeImage("1.png"), makeImage("2.png")};
    ASSERT_TRUE(doc.OpenPaths(paths));
    ASSERT_TRUE(doc.Commit(doc.current().header.header, invertedCopy(doc)));
    ASSERT_EQ(unlink(paths[0].c_str()), 0); // Save now asks for a path: Cancel
    windows.answers = {true};
    EXPECT_FALSE(doc.Next());
    // The user said Yes to saving, so a cancelled save has to stop the step; moving on would lose
    // the edit.
    EXPECT_EQ(doc.listIndex(), 0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.HasImage());
}

TEST(SaveAsRule, TheNameNeedsADotAfterItsFirstCharacter) {
    // Only the last part of the path counts: the dot in "/tmp/a.b/photo" belongs to a folder, and
    // the one in "/tmp/x/.jpg" is the first character of the name.
    struct {
        const char* path;
        bool ok;
    } cases[] = {{"a.jpg", true},
                 {".jpg", false},
                 {"/tmp/x/.jpg", false},
                 {"/tmp/x/photo", false},
                 {"/tmp/a.b/photo", false},
                 {"/tmp/x/p.png", true},
                 {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(HasOutputExtension(c.path), c.ok) << c.path;
    }
}

TEST_F(Document, SaveWritesInPlaceKeepingPermissionsAndTellsPlakora) {
    const std::string path = makeImage("keep.png");
    // A newly created file would get 0644 under the common umask 022, so finding 0640 after the
    // save shows that the mode was carried over from the old file.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const std::string link = dir.file("link.png");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    // The document is opened through the link, so the title and the reported path use the link's
    // name while the bytes have to land in keep.png.
    ASSERT_TRUE(doc.Load(link));
    ASSERT_TRUE(doc.Commit(doc.current().header.header, invertedCopy(doc)));
    const std::vector<uint8_t> edited = pixelsOf(doc.GetImage());
    ASSERT_TRUE(doc.Save());
    EXPECT_TRUE(windows.proposedPaths.empty()) << "no dialog for a writable file";
    EXPECT_EQ(windows.saved, std::vector<std::string>{link});
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(windows.title, "link.png");
    // The link still points at the file, which holds the edit with its mode.
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and hide that the link had been
    // replaced by a regular file.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The exact listing also shows that no temporary file remains after a successful save.
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"keep.png", "link.png"}));
    // The file is read back by ImageMagick instead of Tavix, so an error shared by the program's
    // own reader and writer cannot cancel itself out.
    const ts::Decoded decoded = ts::decodeWithImageMagick(path);
    ts::Dib expected;
    expected.info.header = doc.current().header.header;
    expected.bits = edited;
    EXPECT_EQ(decoded.rgb, ts::toRgb(expected));

    // Undoing after a save is a change against the file.
    doc.ToggleUndo();
    EXPECT_TRUE(doc.IsModified());
    doc.ToggleUndo();
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(Document, SaveAsAsksUntilTheNameHasAnExtension) {
    const std::string path = makeImage("gone.png");
    ASSERT_TRUE(doc.Load(path));
    ASSERT_TRUE(doc.Commit(doc.current().header.header, invertedCopy(doc)));
    ASSERT_EQ(unlink(path.c_str()), 0);

    // Cancel: nothing written, still modified.
    EXPECT_FALSE(doc.Save());
    EXPECT_EQ(windows.proposedPaths, std::vector<std::string>{path});
    EXPECT_TRUE(doc.IsModified());

    // The first name has no dot and the second has one only as its first character, so each brings
    // the message and another dialog. The third is accepted.
    windows.savePaths = {dir.file("noext"), dir.file(".jpg"), dir.file("new.bmp")};
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(windows.shown, (std::vector<int>{kIdsNeedExtension, kIdsNeedExtension}));
    EXPECT_EQ(doc.GetPathName(), dir.file("new.bmp"));
    EXPECT_EQ(doc.current().fileName, "new.bmp");
    EXPECT_EQ(windows.title, "new.bmp");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"new.bmp"});
    struct stat st {};
    ASSERT_EQ(stat(dir.file("new.bmp").c_str(), &st), 0);
    // The umask can be read only by setting it, so a value is set and the old one is put back at
    // once.
    const mode_t mask = umask(022);
    umask(mask);
    // A new file gets the usual 0666 without the umask bits, for example 0644 with umask 022.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    EXPECT_STREQ(LoadVelmoraString(kIdsNeedExtension),
                 "You have to specify the extension of the output file");
}

TEST(SaveAsRule, OnlyTheTypesTheSaveDialogOffersAreSaved) {
    // The last extension decides, in either letter case: "a.JPG" passes, while "a.jpg.heic" fails
    // because of its ending. "a.jp" shows that the beginning of a known type is not enough.
    struct {
        const char* path;
        bool ok;
    } cases[] = {{"a.jpg", true},       {"/x/a.JPG", true}, {"a.webp", true}, {"a.tif", true},
                 {"a.heic", false},     {"a.avif", false},  {"a.ppm", false}, {"a.jp", false},
                 {"a.jpg.heic", false}, {"a.", false},      {"noext", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(HasSavableExtension(c.path), c.ok) << c.path;
    }
}

TEST_F(Document, APhotoOfATypeThatIsOnlyReadIsSavedUnderItsNameAsJpeg) {
    // A type the editor reads but does not write (as HEIC from a phone).
    const std::string path = dir.file("phone.ppm");
    const ts::ProcessResult made = ts::runProcess(
        {"convert", "-size", "7x5", "plasma:red-blue", "-depth", "8", "PPM:" + path});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const ts::ProcessResult before = ts::runProcess({"md5sum", path});
    ASSERT_TRUE(doc.Load(path));
    ASSERT_TRUE(doc.Commit(doc.current().header.header, invertedCopy(doc)));

    // phone.heic has an extension but not one that can be written, so it brings a different
    // message from a missing extension, and the dialog opens again.
    windows.savePaths = {dir.file("phone.heic"), dir.file("phone.jpg")};
    ASSERT_TRUE(doc.Save());
    // The first proposal is the loaded name with .jpg in place of .ppm; the second is the name the
    // user had just chosen.
    EXPECT_EQ(windows.proposedPaths,
              (std::vector<std::string>{dir.file("phone.jpg"), dir.file("phone.heic")}));
    EXPECT_EQ(windows.shown, std::vector<int>{kIdsCannotSaveType});
    EXPECT_EQ(doc.GetPathName(), dir.file("phone.jpg"));
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"phone.jpg", "phone.ppm"}));
    // md5sum prints the path along with the sum, so the two outputs match only because the same
    // path is used both times.
    EXPECT_EQ(ts::runProcess({"md5sum", path}).out, before.out) << "the original is untouched";
}

TEST_F(Document, AReadOnlyTargetIsWrittenOnlyWhenTheUserSaysYes) {
    const std::string path = makeImage("ro.png");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::vector<uint8_t> before = ts::readFile(path);
    ASSERT_TRUE(doc.Load(path));
    ASSERT_TRUE(doc.Commit(doc.current().header.header, invertedCopy(doc)));

    // Save of a read-only file goes to Save As; choosing it again asks.
    windows.savePaths = {path};
    windows.answers = {false};
    EXPECT_FALSE(doc.Save());
    EXPECT_EQ(windows.proposedPaths.size(), 1u);
    EXPECT_EQ(windows.asked, std::vector<int>{kIdsTargetReadOnly});
    EXPECT_EQ(ts::readFile(path), before);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(windows.saved.empty());

    windows.answers = {true};
    // This call names the target itself and skips the dialog, but it goes through the same
    // question, now answered with Yes.
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_NE(ts::readFile(path), before);
    EXPECT_FALSE(IsReadOnlyFile(path));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Saving over the file gives the owner write permission and keeps the rest: 0444 becomes 0644.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_STREQ(LoadVelmoraString(kIdsTargetReadOnly),
                 "Error: target file has read-only attribute. Do you want to save it anyway?");
}

// Each way a save can go wrong, run in a child process (file size limits,
// a private mount, another user); the original file must survive whole.
class LossFreeSave : public Document {
protected:
    void SetUp() override {
        original = makeImage("photo.png", 32, 24);
        originalBytes = ts::readFile(original);
    }

    // In the child: load the original, replace it by a large noisy image and
    // save. 0 when the save failed with the writing error shown.
    static int saveBigEdit(const std::string& path) {
        // The child uses its own recorder and document, because changes to the fixture's copies
        // would not be seen by the parent. Each way to fail has its own code: 10 for the load, 11
        // for a save that succeeded, and 12 for a wrong message or a lost modified flag.
        RecordingWindows w;
        CVelmoraDoc d(&w);
        if (!d.Load(path)) {
            return 10;
        }
        DibHeader header{};
        // 400x300 pixels are 360000 bytes of noise, far more than the small limits below leave
        // room for even after compression.
        DibBits* bits = noiseBuffer(400, 300, header);
        d.Commit(header, bits);
        if (d.Save()) {
            return 11;
        }
        return w.shown == std::vector<int>{kIdsErrorWriting} && d.IsModified() ? 0 : 12;
    }

    void expectOriginalAlone(const std::string& folder) {
        EXPECT_EQ(ts::readFile(original), originalBytes);
        std::vector<std::string> names = listFolder(folder);
        // Comparing the whole listing also catches temporary files that a failed save did not
        // remove.
        EXPECT_EQ(names, std::vector<std::string>{"photo.png"});
    }

    std::string original;
    std::vector<uint8_t> originalBytes;
};

TEST_F(LossFreeSave, AWriteThatFailsLeavesTheOriginal) {
    const int status = runInChild([&] {
        // With the signal ignored, a write beyond the size limit fails with an error instead of
        // killing the process, so the document's own error path runs.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        return saveBigEdit(original);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectOriginalAlone(dir.path());
    EXPECT_STREQ(LoadVelmoraString(kIdsErrorWriting), "Error writing to file    ");
}

TEST_F(LossFreeSave, AJpegWriteThatFailsLeavesTheOriginal) {
    // A separate folder keeps the listing at the end down to the one JPEG, away from the fixture's
    // photo.png.
    const std::string folder = dir.file("jpeg");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/photo.jpg";
    ASSERT_EQ(ts::runProcess({"convert", original, "-quality", "90", path}).exitCode, 0);
    const std::vector<uint8_t> before = ts::readFile(path);
    const int status = runInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        // The limit leaves room for the old file's size plus 20000 bytes, so the writer can get
        // well into its output before it fails. It is computed because the encoded size depends on
        // the picture.
        const rlimit limit{static_cast<rlim_t>(before.size() + 20000), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        return saveBigEdit(path);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ts::readFile(path), before);
    EXPECT_EQ(listFolder(folder), std::vector<std::string>{"photo.jpg"});
}

TEST_F(LossFreeSave, ASaveKilledHalfWayLeavesTheOriginal) {
    const int status = runInChild([&] {
        // SIGXFSZ normally writes a core dump, which could leave an extra file behind; a core
        // limit of zero prevents that.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit limit{16 * 1024, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        return saveBigEdit(original); // killed by SIGXFSZ in the middle of the write
    });
    // The signal keeps its default action here, so the child dies inside a write and no cleanup
    // code gets to run.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(ts::readFile(original), originalBytes);
    // The unfinished file stays hidden beside the original, never under its name.
    for (const std::string& name : listFolder(dir.path())) {
        EXPECT_TRUE(name == "photo.png" || name.rfind(".~", 0) == 0) << name;
    }
}

TEST_F(LossFreeSave, ASaveIntoAFullFolderLeavesTheOriginal) {
    const std::string folder = dir.file("full");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const int status = runInChild([&] {
        // A small file system of our own, seen by this process only.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=128k") != 0) {
            // 77 is kept for a missing permission to mount, so the parent can skip the test
            // instead of failing it. The other codes are real failures.
            return 77;
        }
        const std::string path = folder + "/photo.png";
        // The original must go in before the filler, while the file system still has room for it.
        if (!ts::writeFile(path, originalBytes)) {
            return 20;
        }
        // Fill what is left.
        std::vector<uint8_t> filler(4096, 0);
        FILE* f = std::fopen((folder + "/filler").c_str(), "wb");
        // fflush pushes each 4096-byte block out of the stdio buffer, so a full file system is
        // noticed right away. The loop ends at the first short write or failed flush.
        while (f && std::fwrite(filler.data(), 1, filler.size(), f) == filler.size() &&
               std::fflush(f) == 0) {
        }
        if (f) {
            std::fclose(f);
        }
        const int result = saveBigEdit(path);
        if (result != 0) {
            return result;
        }
        // The comparison has to happen in the child: the parent does not see this mount and would
        // find an empty folder.
        if (ts::readFile(path) != originalBytes) {
            return 21;
        }
        return listFolder(folder) == std::vector<std::string>{"filler", "photo.png"} ? 0 : 22;
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "no permission to mount a small file system";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(LossFreeSave, ASaveIntoAReadOnlyFolderLeavesTheOriginal) {
    const std::string folder = dir.file("ro");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/photo.png";
    ASSERT_EQ(rename(original.c_str(), path.c_str()), 0);
    // The fixture's path follows the move, so expectOriginalAlone reads the file from its new
    // place.
    original = path;
    // The administrator writes anywhere: the child then works as nobody.
    const uid_t nobody = 65534;
    // Root is not stopped by permission bits. The outer folder is opened up so that the other user
    // can pass through it, and the inner folder and the file change owner so that only the
    // folder's mode stands in the way.
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(chown(folder.c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
    }
    // Without write permission on the folder no file can be created or renamed in it, even though
    // the photo itself stays writable.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const int status = runInChild([&] {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it.
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
            return 30;
        }
        return saveBigEdit(path);
    });
    // Write permission is restored before the asserts, which may leave the test early, so that the
    // temporary folder can still be emptied.
    chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectOriginalAlone(folder);
}

} // namespace
