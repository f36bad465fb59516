// Damaged files that take the image library's loaders down (crashes, endless
// loops, gigabyte allocations, leaks) are refused before they reach them, and
// the checks let the smallest whole files of each layout through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "tavix/input_guard.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;
namespace fs = std::filesystem;

namespace {

const fs::path kDamaged = fs::path(QUORVELLE_TEST_DATA) / "fuzz";

std::vector<std::string> damagedFiles() {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(kDamaged)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What every read export must leave behind when it fails.
class Untouched {
public:
    Untouched() {
        std::memset(&header, 0xAB, sizeof header);
        std::memcpy(&before, &header, sizeof header);
    }
    void expectUntouched(const std::string& what) const {
        EXPECT_EQ(std::memcmp(&header, &before, sizeof header), 0) << what << ": header written";
        EXPECT_EQ(bits, sentinel()) << what << ": pointer written";
    }
    static DibBits* sentinel() { return reinterpret_cast<DibBits*>(std::uintptr_t{0x5A5A5A5A}); }

    DibHeader header;
    DibHeader before;
    DibBits* bits = sentinel();
};

class DamagedFile : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { InitDllData(); }
};

TEST_P(DamagedFile, IsRefusedWithoutTouchingTheCaller) {
    const fs::path path = kDamaged / GetParam();
    {
        Untouched out;
        EXPECT_FALSE(ReadImage(path.c_str(), &out.header, &out.bits));
        out.expectUntouched("ReadImage");
    }
    const std::string ext = path.extension().string();
    const std::vector<uint8_t> bytes = ts::readFile(path.string());
    ASSERT_FALSE(bytes.empty());
    if (ext == ".jpg") {
        Untouched out;
        EXPECT_FALSE(ReadMemoryJPEG(bytes.data(), bytes.size(), &out.header, &out.bits));
        out.expectUntouched("ReadMemoryJPEG");
    }
    if (ext == ".psd") {
        Untouched out;
        EXPECT_FALSE(ReadMemoryPSD(bytes.data(), bytes.size(), &out.header, &out.bits));
        out.expectUntouched("ReadMemoryPSD");
    }
}

INSTANTIATE_TEST_SUITE_P(Tavix, DamagedFile, ::testing::ValuesIn(damagedFiles()),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// --- The checks themselves, at their boundaries ------------------------------

using Bytes = std::vector<uint8_t>;

void put16le(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32le(Bytes& b, size_t at, uint32_t v) {
    put16le(b, at, v & 0xFFFF);
    put16le(b, at + 2, v >> 16);
}
void put16be(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
void put32be(Bytes& b, size_t at, uint32_t v) {
    put16be(b, at, v >> 16);
    put16be(b, at + 2, v & 0xFFFF);
}
void append(Bytes& b, std::initializer_list<uint8_t> more) {
    for (uint8_t v : more) {
        b.push_back(v);
    }
}
void append(Bytes& b, const Bytes& more) {
    for (uint8_t v : more) {
        b.push_back(v);
    }
}

bool safe(ILenum type, const Bytes& b) { return tavix::inputLooksSafe(type, b.data(), b.size()); }
Bytes cut(Bytes b, size_t bytes = 1) {
    b.resize(b.size() - bytes);
    return b;
}

// A 16x16 texture and its mipmaps, packed one after another.
Bytes wal16() {
    Bytes b(100 + 256 + 64 + 16 + 4);
    put32le(b, 32, 16);
    put32le(b, 36, 16);
    const uint32_t offsets[4] = {100, 356, 420, 436};
    for (int i = 0; i < 4; ++i) {
        put32le(b, 40 + 4 * i, offsets[i]);
    }
    return b;
}

TEST(InputGuard, QuakeTextureNeedsEveryMipmapInsideTheFile) {
    const Bytes whole = wal16();
    EXPECT_TRUE(safe(IL_WAL, whole));
    EXPECT_FALSE(safe(IL_WAL, cut(whole)));
    EXPECT_FALSE(safe(IL_WAL, Bytes(whole.begin(), whole.begin() + 99)));
    Bytes outside = whole;
    put32le(outside, 48, 0x80000000u); // the second mipmap's offset
    EXPECT_FALSE(safe(IL_WAL, outside));
    Bytes tiny = whole;
    put32le(tiny, 32, 4); // its smallest mipmap would be 0 wide
    EXPECT_FALSE(safe(IL_WAL, tiny));
}

TEST(InputGuard, RawLayoutsNeedTheirPixelsInsideTheFile) {
    Bytes lif(44 + 6 + 1024);
    put32le(lif, 16, 3);
    put32le(lif, 20, 2);
    EXPECT_TRUE(safe(IL_LIF, lif));
    EXPECT_FALSE(safe(IL_LIF, cut(lif)));

    Bytes pxr(1024 + 3 * 2 * 3);
    put16le(pxr, 416, 2); // height
    put16le(pxr, 418, 3); // width
    pxr[424] = 0x0E;      // RGB
    EXPECT_TRUE(safe(IL_PXR, pxr));
    EXPECT_FALSE(safe(IL_PXR, cut(pxr)));
    EXPECT_FALSE(safe(IL_PXR, Bytes(pxr.begin(), pxr.begin() + 1023)));
}

TEST(InputGuard, HaloPacketsMustCoverThePictureExactly) {
    Bytes cutFile(8);
    put16le(cutFile, 0, 3);
    put16le(cutFile, 2, 2);
    // A run of three, a row end with the two bytes that follow it, three literals.
    append(cutFile, {0x83, 0x07, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03});
    EXPECT_TRUE(safe(IL_CUT, cutFile));
    EXPECT_FALSE(safe(IL_CUT, cut(cutFile)));
    Bytes overrun = cutFile;
    overrun[13] = 0x04; // four literals into the last three pixels
    overrun.push_back(0x04);
    EXPECT_FALSE(safe(IL_CUT, overrun));
}

// "icns", then one 16x16 colour entry of eight header bytes plus its data.
Bytes icns(const Bytes& data) {
    Bytes b(16);
    std::memcpy(b.data(), "icns", 4);
    put32be(b, 4, static_cast<uint32_t>(16 + data.size()));
    std::memcpy(b.data() + 8, "is32", 4);
    put32be(b, 12, static_cast<uint32_t>(8 + data.size()));
    append(b, data);
    return b;
}

TEST(InputGuard, MacIconEntriesAndRunsStayInsideTheFile) {
    EXPECT_TRUE(safe(IL_ICNS, icns(Bytes(16 * 16 * 4))));
    // Three planes of 256 pixels, each two runs of 128 (count byte 0xFD).
    Bytes runs;
    for (int i = 0; i < 6; ++i) {
        append(runs, {0xFD, 0x40});
    }
    EXPECT_TRUE(safe(IL_ICNS, icns(runs)));
    EXPECT_FALSE(safe(IL_ICNS, icns(cut(runs))));
    Bytes shortEntry = icns(runs);
    put32be(shortEntry, 12, 4);
    EXPECT_FALSE(safe(IL_ICNS, shortEntry));
    EXPECT_FALSE(safe(IL_ICNS, cut(icns(Bytes(16 * 16 * 4)))));
}

Bytes hdr(const std::string& size, const Bytes& pixels) {
    const std::string head = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + size + "\n";
    Bytes b(head.begin(), head.end());
    append(b, pixels);
    return b;
}

TEST(InputGuard, RadianceScanlinesStayInsideTheFile) {
    // Two rows of 3: one flat, one in run-length planes.
    const Bytes rows = {10, 20, 30, 128,  11, 21,   31, 128,  1, 1, 1,   1,   2,
                        2,  0,  3,  0x83, 5,  0x83, 6,  0x83, 7, 3, 128, 129, 130};
    EXPECT_TRUE(safe(IL_HDR, hdr("-Y 2 +X 3", rows)));
    EXPECT_FALSE(safe(IL_HDR, hdr("-Y 2 +X 3", cut(rows))));
    EXPECT_FALSE(safe(IL_HDR, hdr("-Y 1 +X 3", {1, 1, 1, 3}))); // repeats before any pixel
    EXPECT_FALSE(safe(IL_HDR, hdr("-Y 16384 +X 16384", Bytes(4 * 16384, 0x80))));
}

TEST(InputGuard, GifFramesStayOnTheScreen) {
    // A 4x3 screen with a two-colour table, then one frame of the given place
    // and size (its LZW data does not matter to the check).
    auto gif = [](int left, int top, int width, int height, uint8_t codeSize) {
        Bytes b = {'G',  'I', 'F', '8', '9', 'a', 4,   0,   3,   0,
                   0x80, 0,   0,   0,   0,   0,   255, 255, 255, 0x2C};
        for (int v : {left, top, width, height}) {
            b.push_back(static_cast<uint8_t>(v));
            b.push_back(0);
        }
        append(b, {0x00, codeSize, 0x02, 0x44, 0x01, 0x00, 0x3B});
        return b;
    };
    EXPECT_TRUE(safe(IL_GIF, gif(0, 0, 4, 3, 2)));
    EXPECT_TRUE(safe(IL_GIF, gif(1, 1, 3, 2, 2)));
    EXPECT_FALSE(safe(IL_GIF, gif(1, 1, 4, 2, 2)));
    EXPECT_FALSE(safe(IL_GIF, gif(0, 1, 4, 3, 2)));
    EXPECT_FALSE(safe(IL_GIF, gif(0, 0, 4, 3, 12)));
    Bytes huge = gif(0, 0, 4, 3, 2);
    put16le(huge, 6, 0xFFFF);
    put16le(huge, 8, 0xFFFF);
    EXPECT_FALSE(safe(IL_GIF, huge));
}

TEST(InputGuard, PaintbrushSpanAndRowsFitTheData) {
    // 4x2, one 8-bit plane of four bytes a row, run-length coded: two runs of 4.
    Bytes pcx(128);
    pcx[0] = 10;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    put16le(pcx, 8, 3);  // Xmax
    put16le(pcx, 10, 1); // Ymax
    pcx[65] = 1;
    put16le(pcx, 66, 4);
    append(pcx, {0xC4, 0x01, 0xC4, 0x02});
    EXPECT_TRUE(safe(IL_PCX, pcx));
    Bytes inverted = pcx;
    put16le(inverted, 4, 5); // Xmin past Xmax
    EXPECT_FALSE(safe(IL_PCX, inverted));
    Bytes narrowRows = pcx;
    put16le(narrowRows, 66, 3); // rows too short for four pixels
    EXPECT_FALSE(safe(IL_PCX, narrowRows));
    Bytes tall = pcx;
    put16le(tall, 10, 300); // 301 rows of 4 bytes cannot come from 4 bytes of runs
    EXPECT_FALSE(safe(IL_PCX, tall));
}

// A JPEG with one application segment of the given data length, then the rest
// of a real file.
Bytes jpegWithSegment(const Bytes& jpeg, size_t dataLength, bool truncate) {
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE5};
    b.push_back(static_cast<uint8_t>((dataLength + 2) >> 8));
    b.push_back(static_cast<uint8_t>(dataLength + 2));
    append(b, Bytes(dataLength, 0x41));
    if (!truncate) {
        append(b, Bytes(jpeg.begin() + 2, jpeg.end()));
    }
    return b;
}

class WithImageMagick : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitDllData(); }

    Bytes make(const std::string& name, const std::vector<std::string>& options) {
        const std::string path = dir.file(name);
        std::vector<std::string> argv = {"convert",         "-size", "13x7",
                                         "plasma:red-blue", "-seed", "2"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(path);
        const ts::ProcessResult r = ts::runProcess(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ts::readFile(path);
    }

    ts::TempDir dir;
};

TEST_F(WithImageMagick, JpegSegmentsAndFrameStayInsideTheFile) {
    const Bytes jpeg = make("a.jpg", {});
    ASSERT_FALSE(jpeg.empty());
    EXPECT_TRUE(safe(IL_JPG, jpeg));
    EXPECT_TRUE(safe(IL_JPG, jpegWithSegment(jpeg, 40, false)));
    // A segment ending exactly at the end of the data is skipped in place...
    EXPECT_TRUE(safe(IL_JPG, jpegWithSegment(jpeg, 40, true)));
    // ... one byte past it sends the skip round for ever.
    EXPECT_FALSE(safe(IL_JPG, cut(jpegWithSegment(jpeg, 40, true))));

    Bytes huge = jpeg;
    const uint8_t startOfFrame[] = {0xFF, 0xC0};
    const auto frame =
        std::search(huge.begin(), huge.end(), std::begin(startOfFrame), std::end(startOfFrame));
    ASSERT_NE(frame, huge.end());
    const size_t at = static_cast<size_t>(frame - huge.begin()) + 5;
    put16be(huge, at, 0x4000);     // height
    put16be(huge, at + 2, 0x4000); // width
    EXPECT_FALSE(safe(IL_JPG, huge));
}

TEST_F(WithImageMagick, PhotoshopPlanesStayInsideTheFile) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"rle.psd", {"-depth", "8", "-compress", "RLE"}},
        {"raw.psd", {"-depth", "8", "-compress", "None"}},
        {"raw16.psd", {"-depth", "16", "-compress", "None"}},
        {"alpha.psd",
         {"-alpha", "set", "-channel", "A", "-evaluate", "set", "40%", "-depth", "8", "-compress",
          "RLE"}},
        {"grey.psd", {"-colorspace", "Gray", "-depth", "8", "-compress", "RLE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes psd = make(c.name, c.options);
        ASSERT_FALSE(psd.empty());
        EXPECT_TRUE(safe(IL_PSD, psd));
        // (ImageMagick ends each run-length row with a no-op byte that the
        // loader never reads, so the picture ends two bytes before the file.)
        EXPECT_FALSE(safe(IL_PSD, cut(psd, 2)));
        Untouched out;
        ASSERT_TRUE(ReadMemoryPSD(psd.data(), psd.size(), &out.header, &out.bits));
        FreeImageBits(out.bits);
    }
}

TEST_F(WithImageMagick, BitmapRowsStayInsideTheFile) {
    for (const char* format : {"BMP3", "BMP"}) {
        SCOPED_TRACE(format);
        const std::string path = dir.file(std::string(format) + ".bmp");
        const ts::ProcessResult r =
            ts::runProcess({"convert", "-size", "13x7", "plasma:red-blue", "-seed", "2", "-type",
                            "TrueColor", std::string(format) + ":" + path});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Bytes bmp = ts::readFile(path);
        EXPECT_TRUE(safe(IL_BMP, bmp));
        EXPECT_FALSE(safe(IL_BMP, cut(bmp))); // the rows end the file
    }
}

TEST_F(WithImageMagick, IconBitmapsStayInsideTheFile) {
    const Bytes ico = make("a.ico", {"-resize", "16x16!"});
    ASSERT_FALSE(ico.empty());
    EXPECT_TRUE(safe(IL_ICO, ico));
    EXPECT_FALSE(safe(IL_ICO, cut(ico)));
}

TEST_F(WithImageMagick, PaletteSmallerThanTheIndexRangeStillReads) {
    // Sixteen palette entries for 8-bit indices: every index used is inside it.
    const std::string path = dir.file("few.tga");
    make("few.tga", {"-colors", "16", "-type", "Palette", "-compress", "None"});
    Untouched out;
    ASSERT_TRUE(ReadImage(path.c_str(), &out.header, &out.bits));
    EXPECT_EQ(out.header.biWidth, 13);
    FreeImageBits(out.bits);
}

} // namespace
