// Thumbnails: the reduction a JPEG file is decoded at, the box the picture is
// fitted into, the sizes reported, the linear scaling held to the image
// library's own, and files that cannot be read.
#include <gtest/gtest.h>

#include <IL/il.h>
#include <IL/ilu.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "tavix/il_image.h"
#include "tavix/jpeg_reduced.h"
#include "tavix/linear_scale.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;

namespace {

// Files made once for the whole suite by ImageMagick.
class Thumbnails : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitDllData();
        dir = new ts::TempDir;
        // An eighth of this picture is 375x250 and a quarter 750x500, the two decoded sizes that
        // the tests for 71- and 400-pixel boxes tell apart.
        make("photo.jpg", "3000x2000", {"gradient:#f04020-#2040f0", "-quality", "90"});
        // Neither side is over 300, so this JPEG is decoded whole even for a 32-pixel box.
        make("small.jpg", "280x200", {"plasma:red-blue", "-quality", "90"});
        // Chroma at half resolution, where turning fancy upsampling off shows.
        make("sub420.jpg", "800x600",
             {"plasma:orange-navy", "-quality", "85", "-sampling-factor", "2x2"});
        make("small420.jpg", "280x200",
             {"plasma:red-green", "-quality", "85", "-sampling-factor", "2x2"});
        make("progressive.jpg", "800x600",
             {"plasma:yellow-purple", "-quality", "85", "-sampling-factor", "2x2", "-interlace",
              "Plane"});
        make("wide.png", "640x480", {"plasma:green-yellow"}, "PNG24");
        make("fits.png", "300x200", {"plasma:red-blue"}, "PNG24");
        make("little.png", "100x50", {"plasma:red-blue"}, "PNG24");
        // Fitted to a width of 71, the height comes to 71 / 1000 = 0.07 of a pixel, which has to
        // be raised to 1.
        make("thin.png", "1000x1", {"gradient:red-blue"}, "PNG24");
        // PNG48 stores 16 bits for each of three channels, so the depth reported for this file is
        // 48. The PNG8 and PNG32 files after it stand for depths 8 and 32.
        make("deep.png", "64x48", {"gradient:red-blue", "-depth", "16"}, "PNG48");
        make("gray.png", "64x48", {"gradient:", "-colorspace", "Gray"}, "PNG8");
        make("alpha.png", "64x48",
             {"gradient:", "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"}, "PNG32");
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // Runs ImageMagick's convert with -seed and -size ahead of the picture, since they act on
    // images generated after them, and the output name last. The fixed seed gives plasma the same
    // pixels in each run. ASSERT_EQ returns from this helper alone, so a failure is recorded while
    // SetUpTestSuite goes on to the next file.
    static void make(const std::string& name, const std::string& size,
                     const std::vector<std::string>& picture, const std::string& format = "") {
        std::vector<std::string> argv = {"convert", "-seed", "3", "-size", size};
        argv.insert(argv.end(), picture.begin(), picture.end());
        // A format becomes a prefix, as in PNG24:wide.png, and fixes the channels and depth that
        // convert would otherwise choose from the pixels. Without one the file's extension
        // decides.
        argv.push_back((format.empty() ? "" : format + ":") + dir->file(name));
        const ts::ProcessResult r = ts::runProcess(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    static std::string path(const std::string& name) { return dir->file(name); }

    // Shared by the tests of the suite, some of which write files of their own here. Those need
    // names different from the fixtures', because another test may still read the fixtures.
    static ts::TempDir* dir;
};
ts::TempDir* Thumbnails::dir = nullptr;

// A thumbnail with its buffer sized for the box and a guard zone behind it.
struct Thumb {
    // Bytes behind the largest image the box can hold. They get the same 0xA5 as the rest of the
    // buffer, and guardIntact looks for any that changed.
    static constexpr size_t kGuard = 64;
    DibInfo info{};
    std::vector<uint8_t> buffer;
    // GetThumbnail has no parameters for the full size and depth, so with ex false these stay at
    // -1, as the little.png row of BoxesSizesAndDepths expects.
    int32_t full[2] = {-1, -1};
    int32_t bits = -1;
    bool ok = false;

    // The buffer is sized from the box and not from the picture, because the fitted size is known
    // only after the call. A box of 71 has 213 bytes of pixels in a row, padded to 216.
    Thumb(const std::string& path, int maxWidth, int maxHeight, bool alwaysScale, bool ex = true) {
        buffer.assign(dibImageBytes(maxWidth, maxHeight, 24) + kGuard, 0xA5);
        ok = ex ? GetThumbnailEx(path.c_str(), maxWidth, maxHeight, &info.header, buffer.data(),
                                 full, &bits, alwaysScale)
                : GetThumbnail(path.c_str(), maxWidth, maxHeight, &info.header, buffer.data());
    }
    int width() const { return info.header.biWidth; }
    int height() const { return info.header.biHeight; }
    bool guardIntact() const {
        for (size_t i = buffer.size() - kGuard; i < buffer.size(); ++i) {
            if (buffer[i] != 0xA5) {
                return false;
            }
        }
        return true;
    }
};

// The expected denominator is the largest of 8, 4, 2 and 1 whose reduced larger side still covers
// the box: 640 / 8 = 80 misses 100, while 640 / 4 = 160 covers it. A picture with no side over 300
// gets 1 whatever the box, so 300x300 into 1 is not reduced and 301x40 into 37 is.
TEST(JpegReduction, DenominatorFollowsTheBoxAndThe300PixelRule) {
    struct Case {
        int width, height, largest, denominator;
    } cases[] = {
        {3000, 2000, 71, 8},   // 375 still covers a tile
        {3000, 2000, 400, 4},  // 375 does not cover a preview, 750 does
        {3000, 2000, 375, 8},  // exactly covered
        {3000, 2000, 800, 2},  //
        {3000, 2000, 1600, 1}, // no reduction covers it
        {280, 200, 32, 1},     // small pictures are always decoded whole
        {300, 300, 1, 1},      //
        {301, 40, 37, 8},      // one side over 300 is enough
        {40, 640, 100, 4},     // portrait: the larger side counts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tavix::jpegScaleDenominator(c.width, c.height, c.largest), c.denominator)
            << c.width << "x" << c.height << " for " << c.largest;
    }
}

TEST_F(Thumbnails, JpegIsDecodedReducedAndRemembersItsFullSize) {
    const std::vector<uint8_t> photo = ts::readFile(path("photo.jpg"));
    const std::vector<uint8_t> small = ts::readFile(path("small.jpg"));
    struct Case {
        const std::vector<uint8_t>* bytes;
        int largest, width, height, fullWidth, fullHeight;
    } cases[] = {
        {&photo, 71, 375, 250, 3000, 2000},
        {&photo, 400, 750, 500, 3000, 2000},
        {&small, 32, 280, 200, 280, 200},
    };
    InitDllData();
    for (const Case& c : cases) {
        // loadJpegReduced returns only the full size through its arguments. The decoded picture
        // goes into DevIL's bound image, which the ilGetInteger calls below ask, so the image has
        // to be set up before the load.
        tavix::BoundImage image;
        int fullWidth = 0, fullHeight = 0;
        ASSERT_TRUE(tavix::loadJpegReduced(c.bytes->data(), c.bytes->size(), c.largest, fullWidth,
                                           fullHeight));
        EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), c.width) << c.largest;
        EXPECT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), c.height) << c.largest;
        EXPECT_EQ(fullWidth, c.fullWidth);
        EXPECT_EQ(fullHeight, c.fullHeight);
    }
}

// libjpeg's own decoder program at the same scale without fancy upsampling
// gives the same pixels as the reduced decoding.
TEST_F(Thumbnails, ReducedDecodingIsLibjpegsAtTheChosenScaleWithoutFancyUpsampling) {
    // The denominators follow from the larger side of 800: 100 covers 71, 200 covers 200 exactly,
    // 400 covers 300, and for 500 even half is too small. The 280x200 file is under the 300-pixel
    // rule and stays at 1.
    struct Case {
        const char* file;
        int largest, denominator;
    } cases[] = {
        {"sub420.jpg", 71, 8},  {"sub420.jpg", 200, 4},  {"sub420.jpg", 300, 2},
        {"sub420.jpg", 500, 1}, {"small420.jpg", 32, 1}, {"progressive.jpg", 150, 4},
    };
    InitDllData();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " for " + std::to_string(c.largest));
        const ts::ProcessResult djpeg =
            ts::runProcess({"djpeg", "-scale", "1/" + std::to_string(c.denominator), "-nosmooth",
                            "-ppm", path(c.file)});
        ASSERT_EQ(djpeg.exitCode, 0) << djpeg.err;
        int w = 0, h = 0, maxval = 0, consumed = 0;
        // %n stores how many characters were read but is not counted by sscanf, so a complete
        // header gives 3.
        ASSERT_EQ(std::sscanf(djpeg.out.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &consumed), 3);
        // One whitespace byte separates the maximum value from the pixels in a binary PPM.
        // Skipping exactly one matters, since the first pixel byte may itself look like
        // whitespace.
        const std::string theirs = djpeg.out.substr(static_cast<size_t>(consumed) + 1);
        // Holds only with one byte per sample and no row padding, the layout the comparison below
        // relies on.
        ASSERT_EQ(theirs.size(), static_cast<size_t>(w) * h * 3);

        const std::vector<uint8_t> bytes = ts::readFile(path(c.file));
        tavix::BoundImage image;
        int fullWidth = 0, fullHeight = 0;
        ASSERT_TRUE(
            tavix::loadJpegReduced(bytes.data(), bytes.size(), c.largest, fullWidth, fullHeight));
        ASSERT_EQ(ilGetInteger(IL_IMAGE_WIDTH), w);
        ASSERT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), h);
        // djpeg writes the top row first, so the bytes can be compared in one run only if the
        // decoded image starts at the top too.
        ASSERT_EQ(ilGetInteger(IL_IMAGE_ORIGIN), IL_ORIGIN_UPPER_LEFT);
        const auto* ours = reinterpret_cast<const char*>(ilGetData());
        // The length comes from djpeg's output, so the width and height must have been asserted
        // equal before this reads that many bytes from the image.
        EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), ours));
    }
    // With fancy upsampling the same decoder gives other pixels: the fixture
    // shows the difference.
    const ts::ProcessResult fancy = ts::runProcess({"djpeg", "-ppm", path("small420.jpg")});
    const ts::ProcessResult plain =
        ts::runProcess({"djpeg", "-nosmooth", "-ppm", path("small420.jpg")});
    // If both outputs were the same, the comparisons above could not tell whether fancy upsampling
    // was really off.
    EXPECT_NE(fancy.out, plain.out);
}

TEST_F(Thumbnails, BoxesSizesAndDepths) {
    // The fitted side is the box and the other is rounded to the nearest pixel: 200 * 400 / 300 =
    // 266.7 gives 267, 2000 * 71 / 3000 = 47.3 gives 47, and 200 * 32 / 280 = 22.9 gives 23.
    // Without alwaysScale a picture that already fits keeps its size. The depth is that of the
    // file, while the thumbnail itself has 24 bits.
    struct Case {
        const char* file;
        int box;
        bool alwaysScale;
        bool ex;
        int width, height, fullWidth, fullHeight, bits;
    } cases[] = {
        {"wide.png", 400, false, true, 400, 300, 640, 480, 24},
        {"fits.png", 400, false, true, 300, 200, 300, 200, 24},
        {"fits.png", 400, true, true, 400, 267, 300, 200, 24},
        {"photo.jpg", 400, false, true, 400, 267, 3000, 2000, 24},
        {"photo.jpg", 71, true, true, 71, 47, 3000, 2000, 24},
        {"small.jpg", 32, true, true, 32, 23, 280, 200, 24},
        {"gray.png", 400, false, true, 64, 48, 64, 48, 8},
        {"alpha.png", 32, false, true, 32, 24, 64, 48, 32},
        {"deep.png", 400, false, true, 64, 48, 64, 48, 48},
        {"thin.png", 71, true, true, 71, 1, 1000, 1, 24},        // never thinner than a pixel
        {"little.png", 400, false, false, 400, 200, -1, -1, -1}, // GetThumbnail enlarges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " into " + std::to_string(c.box));
        Thumb t(path(c.file), c.box, c.box, c.alwaysScale, c.ex);
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.width(), c.width);
        EXPECT_EQ(t.height(), c.height);
        EXPECT_EQ(t.full[0], c.fullWidth);
        EXPECT_EQ(t.full[1], c.fullHeight);
        EXPECT_EQ(t.bits, c.bits);
        EXPECT_EQ(t.info.header.biBitCount, 24);
        // biSizeImage is expected without the row padding: 71x47 gives 213 * 47 = 10011, although
        // the rows take 216 * 47 = 10152 bytes in the buffer.
        EXPECT_EQ(t.info.header.biSizeImage, static_cast<uint32_t>(c.width * 3 * c.height));
        EXPECT_TRUE(t.guardIntact());
        // Row padding is zero.
        const size_t stride = dibStride24(c.width);
        for (int y = 0; y < c.height; ++y) {
            // Only the rows 71 pixels wide have padding here, bytes 213 to 215. The buffer started
            // as 0xA5, so a zero proves that the call wrote it.
            for (size_t p = static_cast<size_t>(c.width) * 3; p < stride; ++p) {
                ASSERT_EQ(t.buffer[y * stride + p], 0);
            }
        }
    }
}

// The image library's own linear scaling of 8-bit R, G, B rows (thumbnails
// scale with the library's linear filter, ILU_BILINEAR in its terms).
std::vector<uint8_t> libraryScale(const std::vector<uint8_t>& rgb, int w, int h, int toW, int toH) {
    tavix::BoundImage image;
    // EXPECT is used because an ASSERT would have to return without a value, which this function
    // cannot do. The const_cast only satisfies the parameter type; the library copies the pixels
    // into its own image.
    EXPECT_TRUE(ilTexImage(w, h, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, const_cast<uint8_t*>(rgb.data())));
    // The filter is library state that iluScale reads, so it has to be set before the scaling.
    iluImageParameter(ILU_FILTER, ILU_BILINEAR);
    EXPECT_TRUE(iluScale(toW, toH, 1));
    const ILubyte* data = ilGetData();
    // The pointer belongs to the bound image, so the pixels are copied out before that image goes
    // out of scope.
    return std::vector<uint8_t>(data, data + static_cast<size_t>(toW) * toH * 3);
}

TEST(LinearScale, MatchesTheImageLibraryByteForByte) {
    InitDllData();
    std::mt19937 random(7);
    // Holds the sizes the thumbnails above really use, such as 375x250 to 71x47, then single rows
    // and columns, enlargements, and a lone pixel, where a linear filter has no neighbour to blend
    // with.
    struct Case {
        int w, h, toW, toH;
    } cases[] = {
        {375, 250, 71, 47},  {750, 500, 400, 267}, {500, 375, 400, 300}, {640, 480, 400, 300},
        {49, 98, 17, 33},    {1000, 1, 71, 1},     {1, 300, 1, 71},      {300, 200, 400, 267},
        {100, 50, 400, 200}, {7, 3, 2, 1},         {3, 7, 71, 71},       {1, 1, 5, 4},
        {333, 777, 30, 70},  {64, 48, 32, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " +
                     std::to_string(c.toW) + "x" + std::to_string(c.toH));
        std::vector<uint8_t> rgb(static_cast<size_t>(c.w) * c.h * 3);
        for (uint8_t& v : rgb) {
            v = static_cast<uint8_t>(random());
        }
        std::vector<uint8_t> ours(static_cast<size_t>(c.toW) * c.toH * 3);
        ASSERT_TRUE(tavix::scaleLinear(rgb.data(), c.w, c.h, 3, ours.data(), c.toW, c.toH));
        const std::vector<uint8_t> theirs = libraryScale(rgb, c.w, c.h, c.toW, c.toH);
        ASSERT_EQ(ours.size(), theirs.size());
        // Differing bytes are counted to the end, so a failure tells whether a few edge pixels or
        // the whole picture is off.
        size_t differing = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            differing += ours[i] != theirs[i];
        }
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(Thumbnails, PixelsAreTheLibrarysScalingOfTheDecodedPicture) {
    // Decode the PNG with the image library, scale it with its own linear
    // filter, and lay the rows out bottom-up B, G, R.
    tavix::BoundImage image;
    ASSERT_TRUE(ilLoad(IL_PNG, path("wide.png").c_str()));
    ASSERT_TRUE(ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE));
    iluImageParameter(ILU_FILTER, ILU_BILINEAR);
    ASSERT_TRUE(iluScale(400, 300, 1));
    const bool topDown = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT;
    const ILubyte* data = ilGetData();

    // data still points into the image bound above and is read after this call, so the comparison
    // depends on GetThumbnailEx leaving that image alone.
    Thumb t(path("wide.png"), 400, 400, false);
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.width(), 400);
    ASSERT_EQ(t.height(), 300);
    for (int y = 0; y < 300; ++y) {
        // Thumbnail row 0 is the bottom row, hence source row 299 when the library's image starts
        // at the top. 400 pixels take 1200 bytes, a multiple of four, so neither side has padding.
        const ILubyte* src = data + static_cast<size_t>(topDown ? 299 - y : y) * 1200;
        const uint8_t* row = t.buffer.data() + static_cast<size_t>(y) * 1200;
        for (int x = 0; x < 400; ++x) {
            ASSERT_EQ(row[3 * x], src[3 * x + 2]) << x << "," << y;
            ASSERT_EQ(row[3 * x + 1], src[3 * x + 1]);
            ASSERT_EQ(row[3 * x + 2], src[3 * x]);
        }
    }
}

TEST_F(Thumbnails, FilesThatCannotBeReadFailAndTouchNothing) {
    const std::vector<uint8_t> jpeg = ts::readFile(path("photo.jpg"));
    ASSERT_TRUE(ts::writeFile(path("cut.jpg"),
                              std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)));
    ASSERT_TRUE(ts::writeFile(path("header-only.jpg"),
                              std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 600)));
    // The contents are readable, but the name sends them to the wrong decoder. The JPEG named
    // photo.bin in the next test does open, so a mismatch fails only where the extension names
    // another format.
    ASSERT_TRUE(ts::writeFile(path("png-named.jpg"), ts::readFile(path("wide.png"))));
    ASSERT_TRUE(ts::writeFile(path("jpeg-named.png"), jpeg));
    ASSERT_TRUE(ts::writeFile(path("noise.jpg"), std::vector<uint8_t>(5000, 0xFF)));
    ASSERT_TRUE(ts::writeFile(path("empty.jpg"), {}));
    const char* files[] = {"missing.jpg",    "cut.jpg",   "header-only.jpg", "png-named.jpg",
                           "jpeg-named.png", "noise.jpg", "empty.jpg"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        DibInfo info;
        // A biSize of 0x5A5A5A5A below then means that the header was left alone. The other
        // outputs get markers of their own, and both thumbnail calls run before any of them is
        // checked.
        std::memset(&info, 0x5A, sizeof info);
        std::vector<uint8_t> buffer(dibImageBytes(71, 71, 24), 0xA5);
        int32_t full[2] = {-7, -7};
        int32_t bits = -7;
        EXPECT_FALSE(GetThumbnailEx(path(name).c_str(), 71, 71, &info.header, buffer.data(), full,
                                    &bits, true));
        EXPECT_FALSE(GetThumbnail(path(name).c_str(), 71, 71, &info.header, buffer.data()));
        EXPECT_EQ(info.header.biSize, 0x5A5A5A5Au);
        EXPECT_EQ(full[0], -7);
        EXPECT_EQ(bits, -7);
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xA5), static_cast<long>(buffer.size()));
        const platform::Size tile{71, 71};
        EXPECT_EQ(GetItemIcon(path(name).c_str(), &tile), nullptr);
    }
    // Boxes without room and missing arguments.
    std::vector<uint8_t> buffer(16);
    // Each call below has one bad argument and a readable picture, so that argument alone must
    // cause the failure. The 16-byte buffer is enough because nothing may be written.
    DibInfo info{};
    EXPECT_FALSE(GetThumbnail(path("wide.png").c_str(), 0, 71, &info.header, buffer.data()));
    EXPECT_FALSE(GetThumbnail(path("wide.png").c_str(), 71, -1, &info.header, buffer.data()));
    EXPECT_FALSE(GetThumbnail(nullptr, 71, 71, &info.header, buffer.data()));
    EXPECT_FALSE(GetThumbnail(path("wide.png").c_str(), 71, 71, nullptr, buffer.data()));
}

TEST_F(Thumbnails, JpegUnderAnyNameReportsItsFullSize) {
    // The decoder, not the name, tells that the picture was reduced.
    for (const char* name : {"photo.jpe", "photo.JPEG", "photo.bin"}) {
        ASSERT_TRUE(ts::writeFile(path(name), ts::readFile(path("photo.jpg"))));
        Thumb t(path(name), 400, 400, false);
        ASSERT_TRUE(t.ok) << name;
        EXPECT_EQ(t.width(), 400) << name;
        // The box of 400 makes the decoder work at a quarter, 750x500. A full size taken from the
        // decoded image would read 750 here.
        EXPECT_EQ(t.full[0], 3000) << name;
        EXPECT_EQ(t.full[1], 2000) << name;
    }
}

} // namespace
