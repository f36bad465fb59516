// The image loader in both modes: the reduced copy with the file's size and
// depth, the whole image from the library, and files that cannot be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "plakora/selection/image_loader.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;

namespace {

// Every field starts with a value the tests treat as untouched, such as 7 for a flag expected to
// be 0 or 1, so a field the loader wrote can be told from one it left alone.
struct Outputs {
    DibInfo header;
    // A made-up address that may be compared but not followed or freed, so release() belongs only
    // after a load that succeeded.
    DibBits* bits = reinterpret_cast<DibBits*>(0x1234);
    uint8_t allocatedHere = 7;
    int32_t bitDepth = -1, fullWidth = -1, fullHeight = -1;
    // Fills the padding as well, so two untouched headers are equal under memcmp.
    Outputs() { std::memset(&header, 0x5A, sizeof header); }
    // The view holds pointers into this object, which must therefore outlive the call it is passed
    // to.
    plakora::PreviewImage view() {
        return {&header, &bits, &allocatedHere, &bitDepth, &fullWidth, &fullHeight};
    }
    // The flag picks the matching deallocator: 1 means a block for free(), anything else goes back
    // through the library's FreeImageBits().
    void release() {
        if (allocatedHere == 1) {
            std::free(bits);
        } else {
            FreeImageBits(bits);
        }
        bits = nullptr;
    }
};

class ImageLoader : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitDllData(); }
    // The format prefix on the output name, as in "PNG24:", makes convert use that encoder
    // whatever the extension says. The options follow the gradient, so they act on the finished
    // image.
    std::string make(const std::string& name, const std::string& size, const std::string& format,
                     const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv = {"convert", "-size", size, "gradient:#e03010-#1030e0"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(format + ":" + dir.file(name));
        EXPECT_EQ(ts::runProcess(argv).exitCode, 0);
        return dir.file(name);
    }
    ts::TempDir dir;
};

// The longer side is cut to 400 and the other follows, rounded: 3000x2000 gives 2000 * 400 / 3000
// = 266.7, so 267, and 500x1500 gives 133.3, so 133. The 200x100 file already fits and keeps its
// size. The copy has 24 bits even for the gray file, whose own depth of 8 is reported apart.
TEST_F(ImageLoader, ThumbnailModeReducesToFit400AndDescribesTheFile) {
    struct Case {
        const char* name;
        const char* size;
        const char* format;
        int width, height, fullWidth, fullHeight, depth;
        std::vector<std::string> options;
    } cases[] = {
        {"photo.jpg", "3000x2000", "JPG", 400, 267, 3000, 2000, 24, {}},
        {"small.png", "200x100", "PNG24", 200, 100, 200, 100, 24, {}},
        {"tall.jpg", "500x1500", "JPG", 133, 400, 500, 1500, 24, {}},
        {"gray.jpg", "900x450", "JPG", 400, 200, 900, 450, 8, {"-colorspace", "Gray"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make(c.name, c.size, c.format, c.options);
        Outputs out;
        ASSERT_TRUE(plakora::LoadPreviewImage(path.c_str(), true, out.view()));
        EXPECT_EQ(out.header.header.biWidth, c.width);
        EXPECT_EQ(out.header.header.biHeight, c.height);
        EXPECT_EQ(out.header.header.biBitCount, 24);
        EXPECT_EQ(out.allocatedHere, 1);
        EXPECT_EQ(out.fullWidth, c.fullWidth);
        EXPECT_EQ(out.fullHeight, c.fullHeight);
        EXPECT_EQ(out.bitDepth, c.depth);
        // Only the header and one palette entry are copied.
        EXPECT_EQ(out.header.colors[0].rgbBlue, 0);
        // Still the fill byte from Outputs(), which shows that the second entry was not written.
        EXPECT_EQ(out.header.colors[1].rgbBlue, 0x5A);
        // The copy lives in a block of the full 480000 bytes.
        out.bits[plakora::kPreviewBlockBytes - 1] = 1;
        out.release();
    }
}

TEST_F(ImageLoader, FullModeGivesTheLibrarysWholeImage) {
    const std::string path = make("photo.jpg", "3000x2000", "JPG");
    Outputs out;
    ASSERT_TRUE(plakora::LoadPreviewImage(path.c_str(), false, out.view()));
    EXPECT_EQ(out.header.header.biWidth, 3000);
    EXPECT_EQ(out.header.header.biHeight, 2000);
    // With 0 here, release() below takes the library's path instead of free().
    EXPECT_EQ(out.allocatedHere, 0);
    EXPECT_EQ(out.fullWidth, 3000);
    EXPECT_EQ(out.fullHeight, 2000);
    EXPECT_EQ(out.bitDepth, -1); // not reported in full mode
    // Touches the last byte of the image, so a memory checker would catch a block that is too
    // short.
    out.bits[dibImageBytes(3000, 2000, 24) - 1] = 1;
    out.release();
}

TEST_F(ImageLoader, UnreadableFilesFailInBothModesAndLeaveTheOutputs) {
    const std::string cut = dir.file("cut.jpg");
    const std::vector<uint8_t> jpeg = ts::readFile(make("whole.jpg", "800x600", "JPG"));
    // The first 300 bytes keep the start of a real JPEG but lose the rest, so this file exists and
    // begins correctly, unlike the missing one.
    ASSERT_TRUE(ts::writeFile(cut, std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 300)));
    for (const std::string& path : {dir.file("missing.jpg"), cut}) {
        for (bool thumbnail : {true, false}) {
            SCOPED_TRACE(path + (thumbnail ? " thumbnail" : " full"));
            Outputs out;
            EXPECT_FALSE(plakora::LoadPreviewImage(path.c_str(), thumbnail, out.view()));
            // A fresh object carries the same starting values, which makes it the reference for
            // what the failed load must not have changed. Nothing is released here, as bits still
            // holds the made-up address.
            const Outputs untouched;
            EXPECT_EQ(std::memcmp(&out.header, &untouched.header, sizeof out.header), 0);
            EXPECT_EQ(out.bits, untouched.bits);
            EXPECT_EQ(out.allocatedHere, 7);
            EXPECT_EQ(out.bitDepth, -1);
            EXPECT_EQ(out.fullWidth, -1);
        }
    }
}

} // namespace
