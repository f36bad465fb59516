// The direct JPEG decoder: byte for byte the image library's pixels on files
// of the common encoders' kinds, turned as a plain quarter-turn loop turns,
// and the files it leaves to the library (cut short) still read the
// library's way.
#include <gtest/gtest.h>

#include <IL/il.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tavix/jpeg_whole.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;

namespace {

// A file's pixels as Tavix's library path produces them: the image library's
// JPEG loader, three 8-bit channels, then bottom-up padded B, G, R rows.
ts::Dib libraryWay(const std::vector<uint8_t>& bytes) {
    const ILuint name = ilGenImage();
    ilBindImage(name);
    ts::Dib out;
    if (ilLoadL(IL_JPG, bytes.data(), static_cast<ILuint>(bytes.size())) &&
        ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE)) {
        const int w = ilGetInteger(IL_IMAGE_WIDTH);
        const int h = ilGetInteger(IL_IMAGE_HEIGHT);
        const bool topDown = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT;
        const ILubyte* data = ilGetData();
        out = ts::makeDib(w, h, 24);
        for (int y = 0; y < h; ++y) {
            const ILubyte* src = data + static_cast<size_t>(topDown ? y : h - 1 - y) * w * 3;
            uint8_t* dst = out.rowFromTop(y);
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
    }
    ilDeleteImage(name);
    return out;
}

// The plain turn: clockwise, (x, y) counted from the top left goes to column
// h-1-y, row x; n turns are n such steps.
ts::Dib turnedPlainly(const ts::Dib& source, int quarterTurns) {
    ts::Dib picture = source;
    for (int t = 0; t < (quarterTurns & 3); ++t) {
        const int w = picture.width(), h = picture.height();
        ts::Dib turned = ts::makeDib(h, w, 24);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::memcpy(turned.rowFromTop(x) + 3 * (h - 1 - y), picture.rowFromTop(y) + 3 * x,
                            3);
            }
        }
        picture = turned;
    }
    return picture;
}

ts::Dib adopt(const DibHeader& header, DibBits* bits) {
    ts::Dib dib;
    dib.info.header = header;
    dib.bits.assign(bits, bits + dibImageBytes(header.biWidth, header.biHeight, 24));
    std::free(bits);
    return dib;
}

// Header and every byte of the rows, padding included.
void expectSame(const ts::Dib& got, const ts::Dib& expected, const std::string& what) {
    ASSERT_FALSE(expected.bits.empty()) << what;
    EXPECT_EQ(std::memcmp(&got.info.header, &expected.info.header, sizeof(DibHeader)), 0) << what;
    EXPECT_EQ(got.width(), expected.width()) << what;
    EXPECT_EQ(got.height(), expected.height()) << what;
    EXPECT_TRUE(got.bits == expected.bits) << what;
}

struct Encoding {
    const char* name;
    int width, height;
    bool cjpeg; // written by cjpeg from a PPM, else by ImageMagick
    std::vector<std::string> options;
};

const std::vector<Encoding>& encodings() {
    static const std::vector<Encoding> table = {
        {"baseline 4:2:0", 130, 75, false, {"-sampling-factor", "2x2", "-quality", "85"}},
        {"4:4:4", 130, 75, false, {"-sampling-factor", "1x1", "-quality", "92"}},
        {"4:2:2", 71, 40, false, {"-sampling-factor", "2x1"}},
        {"progressive", 130, 75, false, {"-interlace", "Plane", "-sampling-factor", "2x2"}},
        {"grey", 70, 45, false, {"-colorspace", "Gray"}},
        {"restart markers", 97, 66, true, {"-restart", "1", "-sample", "2x2"}},
        {"RGB colour model", 40, 33, true, {"-rgb"}},
        {"odd size 17 x 9", 17, 9, false, {"-sampling-factor", "2x2"}},
    };
    return table;
}

class JpegWhole : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitDllData(); }

    // A seeded plasma of the given size written as the encoding says.
    std::string write(const Encoding& e) {
        const std::string size = std::to_string(e.width) + "x" + std::to_string(e.height);
        const std::string path =
            dir.file(std::string("picture-") + std::to_string(++files_) + ".jpg");
        std::vector<std::string> argv = {"convert", "-seed", "7", "-size", size, "plasma:"};
        if (e.cjpeg) {
            const std::string ppm = path + ".ppm";
            argv.push_back("PPM:" + ppm);
            const ts::ProcessResult made = ts::runProcess(argv);
            EXPECT_EQ(made.exitCode, 0) << made.err;
            std::vector<std::string> encode = {"cjpeg"};
            encode.insert(encode.end(), e.options.begin(), e.options.end());
            encode.insert(encode.end(), {"-outfile", path, ppm});
            const ts::ProcessResult r = ts::runProcess(encode);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            return path;
        }
        argv.insert(argv.end(), e.options.begin(), e.options.end());
        argv.push_back("JPEG:" + path);
        const ts::ProcessResult r = ts::runProcess(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return path;
    }

    ts::TempDir dir;
    int files_ = 0;
};

TEST_F(JpegWhole, DecodesEachKindOfFileAsTheImageLibraryDoes) {
    for (const Encoding& e : encodings()) {
        const std::string path = write(e);
        const std::vector<uint8_t> bytes = ts::readFile(path);
        const ts::Dib expected = libraryWay(bytes);

        DibHeader header{};
        DibBits* bits = nullptr;
        ASSERT_TRUE(tavix::decodeJpegWhole(bytes.data(), bytes.size(), 0, &header, &bits))
            << e.name << ": not taken";
        expectSame(adopt(header, bits), expected, e.name);

        DibInfo info{};
        ASSERT_TRUE(ReadImage(path.c_str(), &info.header, &bits)) << e.name;
        expectSame(adopt(info.header, bits), expected, std::string(e.name) + ", ReadImage");
    }
}

TEST_F(JpegWhole, TurnedWhileDecodingAsThePlainTurnGives) {
    // -1 is a turn the other way, the same as three.
    for (const Encoding& e : encodings()) {
        const std::string path = write(e);
        const ts::Dib plain = libraryWay(ts::readFile(path));
        for (const int turns : {1, 2, 3, -1, 6}) {
            const std::string what = std::string(e.name) + ", turns " + std::to_string(turns);
            DibInfo info{};
            DibBits* bits = nullptr;
            ASSERT_TRUE(ReadImageTurned(path.c_str(), turns, &info.header, &bits)) << what;
            expectSame(adopt(info.header, bits), turnedPlainly(plain, turns), what);
        }
    }
}

TEST_F(JpegWhole, OtherFormatsAreTurnedByACopyAlike) {
    // 70 x 45: rows of 210 bytes in the file, padded to 212 turned or not.
    const std::string png = dir.file("plasma.png");
    ASSERT_EQ(ts::runProcess({"convert", "-seed", "3", "-size", "70x45", "plasma:", "PNG24:" + png})
                  .exitCode,
              0);
    DibInfo plainInfo{};
    DibBits* plainBits = nullptr;
    ASSERT_TRUE(ReadImage(png.c_str(), &plainInfo.header, &plainBits));
    const ts::Dib plain = adopt(plainInfo.header, plainBits);
    for (const int turns : {0, 1, 2, 3}) {
        DibInfo info{};
        DibBits* bits = nullptr;
        ASSERT_TRUE(ReadImageTurned(png.c_str(), turns, &info.header, &bits));
        expectSame(adopt(info.header, bits), turnedPlainly(plain, turns),
                   "png, turns " + std::to_string(turns));
    }
}

TEST_F(JpegWhole, FilesItDoesNotTakeGoTheLibrarysWay) {
    // Cut short: the decoder would fill the rest with grey; it refuses, and so
    // does the library, so the read fails and leaves the outputs alone.
    const std::string whole = write(encodings()[0]);
    std::vector<uint8_t> bytes = ts::readFile(whole);
    bytes.resize(bytes.size() * 3 / 5);
    const std::string cut = dir.file("cut.jpg");
    ASSERT_TRUE(ts::writeFile(cut, bytes));
    DibHeader header{};
    DibBits* bits = nullptr;
    EXPECT_FALSE(tavix::decodeJpegWhole(bytes.data(), bytes.size(), 0, &header, &bits));
    EXPECT_EQ(bits, nullptr);
    for (const int turns : {0, 1}) {
        DibInfo info;
        std::memset(&info, 0x5A, sizeof info);
        DibInfo sentinel = info;
        auto* untouched = reinterpret_cast<DibBits*>(0x1234);
        bits = untouched;
        EXPECT_FALSE(ReadImageTurned(cut.c_str(), turns, &info.header, &bits)) << turns;
        EXPECT_EQ(bits, untouched);
        EXPECT_EQ(std::memcmp(&info, &sentinel, sizeof info), 0);
    }

    // CMYK: the decoder's too, turned as it is read.
    const std::string cmyk = dir.file("cmyk.jpg");
    ASSERT_EQ(ts::runProcess({"convert", "-seed", "5", "-size", "33x20", "plasma:", "-colorspace",
                              "CMYK", "JPEG:" + cmyk})
                  .exitCode,
              0);
    const std::vector<uint8_t> cmykBytes = ts::readFile(cmyk);
    ASSERT_TRUE(tavix::decodeJpegWhole(cmykBytes.data(), cmykBytes.size(), 0, &header, &bits));
    const ts::Dib expected = adopt(header, bits);
    for (const int turns : {0, 3}) {
        DibInfo info{};
        ASSERT_TRUE(ReadImageTurned(cmyk.c_str(), turns, &info.header, &bits)) << turns;
        expectSame(adopt(info.header, bits), turnedPlainly(expected, turns),
                   "cmyk, turns " + std::to_string(turns));
    }
}

// A caller may lend the picture's block: one large enough is decoded into
// (dirty as it may be, every byte of it is written, padding included), a
// smaller one is declined and Tavix allocates its own; the picture is the
// same either way. A file the direct read refuses asks for no block.
TEST_F(JpegWhole, ReadIntoALentBlockGivesTheSamePicture) {
    const std::string path = write(encodings()[0]); // 130 x 75
    struct Lender {
        size_t bytes;
        size_t asked = 0;
        int calls = 0;
        DibBits* block = nullptr;
    };
    const auto lend = [](size_t bytes, void* context) -> void* {
        auto* l = static_cast<Lender*>(context);
        ++l->calls;
        l->asked = bytes;
        if (l->bytes < bytes) {
            return nullptr;
        }
        l->block = static_cast<DibBits*>(std::malloc(l->bytes));
        std::memset(l->block, 0xA5, l->bytes);
        return l->block;
    };
    for (const int turns : {0, 1}) {
        DibInfo plainInfo{};
        DibBits* plainBits = nullptr;
        ASSERT_TRUE(ReadImageTurned(path.c_str(), turns, &plainInfo.header, &plainBits));
        const ts::Dib expected = adopt(plainInfo.header, plainBits);
        const size_t bytes = expected.bits.size();
        for (const size_t lent : {bytes, bytes + 4096, bytes - 1, size_t{0}}) {
            const std::string what =
                "turns " + std::to_string(turns) + ", lent " + std::to_string(lent);
            Lender lender{lent};
            DibInfo info{};
            DibBits* bits = nullptr;
            ASSERT_TRUE(
                ReadImageTurnedDirectInto(path.c_str(), turns, lend, &lender, &info.header, &bits))
                << what;
            EXPECT_EQ(lender.calls, 1) << what;
            EXPECT_EQ(lender.asked, bytes) << what;
            EXPECT_EQ(bits == lender.block, lent >= bytes) << what;
            expectSame(adopt(info.header, bits), expected, what);
        }
    }
    const std::string png = dir.file("picture.png");
    ASSERT_EQ(ts::runProcess({"convert", "-size", "20x10", "xc:red", "PNG24:" + png}).exitCode, 0);
    Lender lender{1 << 20};
    DibInfo info{};
    DibBits* bits = nullptr;
    EXPECT_FALSE(ReadImageTurnedDirectInto(png.c_str(), 0, lend, &lender, &info.header, &bits));
    EXPECT_EQ(lender.calls, 0);
    EXPECT_EQ(bits, nullptr);
}

} // namespace
