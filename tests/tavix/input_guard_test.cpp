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

#include "tavix/byte_order.h"
#include "tavix/input_guard.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;
namespace fs = std::filesystem;

namespace {

const fs::path kDamaged = fs::path(QUORVELLE_TEST_DATA) / "fuzz";
// Findings of the fuzzers that the readers now read (the part of the file the
// loader can decode whole) rather than refuse.
const fs::path kReadable = kDamaged / "loaded";

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (e.is_regular_file()) {
            names.push_back(e.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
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
    {
        // The thumbnail path loads through the same checks; its box is the
        // size of the buffer, so a write past it shows under the sanitizer.
        DibInfo info;
        std::memset(&info, 0x5A, sizeof info);
        std::vector<uint8_t> buffer(dibImageBytes(71, 71, 24), 0xA5);
        int32_t full[2] = {-7, -7};
        int32_t bits = -7;
        EXPECT_FALSE(
            GetThumbnailEx(path.c_str(), 71, 71, &info.header, buffer.data(), full, &bits, true));
        EXPECT_EQ(info.header.biSize, 0x5A5A5A5Au) << "GetThumbnailEx: header written";
        EXPECT_EQ(full[0], -7) << "GetThumbnailEx: size written";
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

INSTANTIATE_TEST_SUITE_P(Tavix, DamagedFile, ::testing::ValuesIn(filesIn(kDamaged)), testName);

class ReadableFinding : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { InitDllData(); }
};

// Read whole by both paths; under the sanitizers a write past a loader's
// buffer or a leak of its pictures shows here.
TEST_P(ReadableFinding, IsReadAsFarAsItIsWhole) {
    const fs::path path = kReadable / GetParam();
    DibHeader header{};
    DibBits* bits = nullptr;
    ASSERT_TRUE(ReadImage(path.c_str(), &header, &bits));
    ASSERT_GT(header.biWidth, 0);
    ASSERT_GT(header.biHeight, 0);
    const size_t bytes = dibImageBytes(header.biWidth, header.biHeight, 24);
    EXPECT_EQ(header.biSizeImage, static_cast<uint32_t>(header.biWidth) * 3 * header.biHeight);
    volatile uint8_t last = bits[bytes - 1];
    (void)last;
    FreeImageBits(bits);

    DibInfo info{};
    std::vector<uint8_t> buffer(dibImageBytes(16, 16, 24));
    EXPECT_TRUE(GetThumbnail(path.c_str(), 16, 16, &info.header, buffer.data()));
}

INSTANTIATE_TEST_SUITE_P(Tavix, ReadableFinding, ::testing::ValuesIn(filesIn(kReadable)), testName);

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

// GIF LZW data for `pixels` pixels of colour 1 (code size 2), each its own
// code, a clear code before every two so that the codes stay three bits wide
// (and the last pixel never comes from the first code after a clear, where
// the loader's decoder fails), then the end code unless told otherwise; in
// sub-blocks, with their terminator.
Bytes gifData(size_t pixels, bool endCode = true) {
    std::vector<uint32_t> codes;
    if (pixels % 2 == 1) {
        codes.push_back(1);
    }
    for (size_t i = 0; i < pixels / 2; ++i) {
        codes.insert(codes.end(), {4, 1, 1});
    }
    if (endCode) {
        codes.push_back(5);
    }
    Bytes packed;
    uint32_t bits = 0;
    int count = 0;
    for (uint32_t code : codes) {
        bits |= code << count;
        count += 3;
        for (; count >= 8; count -= 8, bits >>= 8) {
            packed.push_back(static_cast<uint8_t>(bits));
        }
    }
    if (count > 0) {
        packed.push_back(static_cast<uint8_t>(bits));
    }
    Bytes b = {2};
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), packed.begin() + static_cast<long>(at),
                 packed.begin() + static_cast<long>(at + n));
    }
    b.push_back(0);
    return b;
}

// A screen of the given size with a two-colour table.
Bytes gifScreen(int width, int height) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    put16le(b, 6, static_cast<uint32_t>(width));
    put16le(b, 8, static_cast<uint32_t>(height));
    return b;
}

// A frame descriptor of that place and size (flags 0x40: interlaced).
void appendGifFrame(Bytes& b, int left, int top, int width, int height, uint8_t flags = 0) {
    b.push_back(0x2C);
    for (int v : {left, top, width, height}) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    b.push_back(flags);
}

TEST(InputGuard, GifFramesStayOnTheScreen) {
    // A 4x3 screen, then one frame of the given place and size.
    auto gif = [](int left, int top, int width, int height, uint8_t codeSize) {
        Bytes b = gifScreen(4, 3);
        appendGifFrame(b, left, top, width, height);
        Bytes data = gifData(static_cast<size_t>(width * height));
        data[0] = codeSize;
        append(b, data);
        b.push_back(0x3B);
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

// A TIFF file's layout as the checks see it: its byte order, and for the
// first directory where it starts and where each entry lies.
struct TiffLayout {
    bool little = true;
    uint32_t directory = 0;

    explicit TiffLayout(const Bytes& b) : little(b[0] == 'I') { directory = u32(b, 4); }
    uint32_t u16(const Bytes& b, size_t at) const {
        return little ? uint32_t{b[at]} | uint32_t{b[at + 1]} << 8
                      : uint32_t{b[at]} << 8 | uint32_t{b[at + 1]};
    }
    uint32_t u32(const Bytes& b, size_t at) const {
        return little ? u16(b, at) | u16(b, at + 2) << 16 : u16(b, at) << 16 | u16(b, at + 2);
    }
    void put(Bytes& b, size_t at, uint32_t v) const {
        little ? put32le(b, at, v) : put32be(b, at, v);
    }
    // Where the entry with this tag lies, or 0.
    size_t entry(const Bytes& b, uint32_t tag) const {
        const uint32_t count = u16(b, directory);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = directory + 2 + 12 * i;
            if (u16(b, at) == tag) {
                return at;
            }
        }
        return 0;
    }
    size_t nextDirectoryField(const Bytes& b) const {
        return directory + 2 + 12 * u16(b, directory);
    }
};

TEST_F(WithImageMagick, TiffSamplesAPixelCountTowardsTheLimits) {
    // The reader holds a picture of all the samples a file states: a wide
    // picture of thousands of samples a pixel would take gigabytes.
    const Bytes tiff = make("samples.tif", {"-endian", "LSB", "-compress", "None"});
    const TiffLayout layout(tiff);
    auto setAt = [&](Bytes& b, size_t at, uint32_t value) {
        if (layout.u16(b, at + 2) == 3) {
            b[at + 8] = static_cast<uint8_t>(value);
            b[at + 9] = static_cast<uint8_t>(value >> 8);
        } else {
            layout.put(b, at + 8, value);
        }
    };
    auto set = [&](Bytes& b, uint32_t tag, uint32_t value) {
        const size_t at = layout.entry(b, tag);
        ASSERT_NE(at, 0u) << tag;
        setAt(b, at, value);
    };
    Bytes wide = tiff;
    set(wide, 256, 65000);
    EXPECT_TRUE(safe(IL_TIF, wide)) << "wide, three samples a pixel";
    Bytes many = wide;
    set(many, 277, 7425);
    EXPECT_FALSE(safe(IL_TIF, many)) << "wide, 7425 samples a pixel";

    // A width told twice, the second time small (in place of the colour
    // model's entry): the first counts too.
    Bytes twice = tiff;
    set(twice, 256, 30222);
    set(twice, 257, 9737);
    const size_t second = layout.entry(twice, 262);
    ASSERT_NE(second, 0u);
    std::copy_n(twice.begin() + static_cast<std::ptrdiff_t>(layout.entry(twice, 256)), 12,
                twice.begin() + static_cast<std::ptrdiff_t>(second));
    setAt(twice, second, 13);
    EXPECT_FALSE(safe(IL_TIF, twice)) << "a width of 30222 told beside one of 13";
}

TEST_F(WithImageMagick, TiffDirectoriesValuesAndStripsStayInsideTheFile) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"plain.tif", {"-compress", "None"}},
        {"msb-lzw.tif", {"-endian", "MSB", "-compress", "LZW"}},
        {"lsb-lzw.tif", {"-endian", "LSB", "-compress", "LZW", "-depth", "8"}},
        {"tiled.tif", {"-define", "tiff:tile-geometry=16x16", "-compress", "Zip"}},
        {"tiled-msb.tif",
         {"-endian", "MSB", "-compress", "LZW", "-define", "tiff:tile-geometry=16x16"}},
        {"grey16.tif", {"-colorspace", "Gray", "-depth", "16"}},
        {"palette.tif", {"-type", "Palette"}},
        {"pages.tif", {"(", "+clone", "-negate", ")", "-compress", "LZW"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes tiff = make(c.name, c.options);
        ASSERT_GT(tiff.size(), 8u);
        EXPECT_TRUE(safe(IL_TIF, tiff));
        Untouched out;
        ASSERT_TRUE(ReadImage(dir.file(c.name).c_str(), &out.header, &out.bits));
        EXPECT_EQ(out.header.biWidth, 13);
        EXPECT_EQ(out.header.biHeight, 7);
        FreeImageBits(out.bits);

        const TiffLayout layout(tiff);
        const size_t strips =
            layout.entry(tiff, 273) ? layout.entry(tiff, 273) : layout.entry(tiff, 324);
        const size_t bits = layout.entry(tiff, 258); // bits a sample, stored away for three samples
        ASSERT_NE(strips, 0u);
        const uint32_t end = static_cast<uint32_t>(tiff.size());
        struct Damage {
            const char* what;
            size_t at;
            uint32_t value;
        } damages[] = {
            {"first directory before the data", 4, 0xFFFF00ECu},
            {"first directory past the end", 4, end - 1},
            {"next directory past the end", layout.nextDirectoryField(tiff), end + 100},
            {"strip or tile past the end", strips + 8, end + 1},
            {"strip or tile before the data", strips + 8, 0x80000000u},
        };
        for (const Damage& d : damages) {
            SCOPED_TRACE(d.what);
            Bytes damaged = tiff;
            // With several strips the entry holds the offset of their table:
            // the first offset in it is damaged instead.
            const bool table = d.at == strips + 8 && layout.u32(tiff, strips + 4) > 1;
            layout.put(damaged, table ? layout.u32(tiff, strips + 8) : d.at, d.value);
            EXPECT_FALSE(safe(IL_TIF, damaged));
        }
        if (bits != 0 && layout.u32(tiff, bits + 4) > 2) {
            Bytes damaged = tiff;
            layout.put(damaged, bits + 8, 0xFFFFFFF0u);
            EXPECT_FALSE(safe(IL_TIF, damaged)) << "values before the data";
            damaged = tiff;
            layout.put(damaged, bits + 8, end - 2);
            EXPECT_FALSE(safe(IL_TIF, damaged)) << "values running past the end";
        }
        // A chain that comes back to its first directory is read up to there.
        Bytes loop = tiff;
        layout.put(loop, layout.nextDirectoryField(tiff), layout.directory);
        EXPECT_TRUE(safe(IL_TIF, loop));
        ASSERT_TRUE(ts::writeFile(dir.file("loop.tif"), loop));
        ASSERT_TRUE(ReadImage(dir.file("loop.tif").c_str(), &out.header, &out.bits));
        FreeImageBits(out.bits);
    }

    // The 64-bit variant: eight-byte offsets, the first directory's at 8.
    const std::string path = dir.file("big.tif");
    const ts::ProcessResult r = ts::runProcess(
        {"convert", "-size", "13x7", "plasma:red-blue", "-compress", "LZW", "TIFF64:" + path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes big = ts::readFile(path);
    ASSERT_EQ(big[2], 43);
    EXPECT_TRUE(safe(IL_TIF, big));
    Untouched out;
    ASSERT_TRUE(ReadImage(path.c_str(), &out.header, &out.bits));
    FreeImageBits(out.bits);
    for (uint32_t high : {0x1u, 0xFFFFFFFFu}) {
        Bytes damaged = big;
        put32le(damaged, 12, high); // the upper half of the first directory's offset
        EXPECT_FALSE(safe(IL_TIF, damaged));
    }
}

TEST(InputGuard, TiffHeaderDirectoryAndPictureSize) {
    // A directory of two entries (width and height, inline) and no next one.
    auto tiff = [](uint32_t directory, uint16_t entries, uint32_t width, uint32_t height) {
        Bytes b = {'I', 'I', 42, 0, 0, 0, 0, 0};
        put32le(b, 4, directory);
        Bytes d(2 + 2 * 12 + 4);
        put16le(d, 0, entries);
        const uint32_t values[2][2] = {{256, width}, {257, height}};
        for (int i = 0; i < 2; ++i) {
            put16le(d, 2 + 12 * i, values[i][0]);
            put16le(d, 4 + 12 * i, 4); // one LONG
            put32le(d, 6 + 12 * i, 1);
            put32le(d, 10 + 12 * i, values[i][1]);
        }
        append(b, d);
        return b;
    };
    EXPECT_TRUE(safe(IL_TIF, tiff(8, 2, 13, 7)));
    // Read as four bytes a pixel: held to the bytes of an 8-bit RGB picture
    // at the pixel cap (and room for row tables), so below the cap itself.
    EXPECT_TRUE(safe(IL_TIF, tiff(8, 2, 16384, 12544)));
    EXPECT_FALSE(safe(IL_TIF, tiff(8, 2, 16384, 12545)));
    EXPECT_FALSE(safe(IL_TIF, tiff(8, 2, 16384, 16385))); // over the pixel cap
    EXPECT_FALSE(safe(IL_TIF, tiff(8, 2, 0x10000, 0x10000)));
    EXPECT_FALSE(safe(IL_TIF, tiff(8, 3, 13, 7)));      // the third entry runs past the end
    EXPECT_FALSE(safe(IL_TIF, tiff(0, 2, 13, 7)));      // no directory at all
    EXPECT_FALSE(safe(IL_TIF, cut(tiff(8, 2, 13, 7)))); // the next-directory field cut short
    Bytes version = tiff(8, 2, 13, 7);
    version[2] = 41;
    EXPECT_FALSE(safe(IL_TIF, version));
    EXPECT_FALSE(safe(IL_TIF, Bytes{'I', 'I', 42, 0}));
}

TEST(InputGuard, TiffOldStyleJpegTablesStayInsideTheFile) {
    // Width and height 8, then one table offset (a LONG held in the entry).
    auto tiff = [](uint32_t table) {
        Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
        Bytes d(2 + 3 * 12 + 4);
        put16le(d, 0, 3);
        const uint32_t values[3][2] = {{256, 8}, {257, 8}, {519, table}};
        for (int i = 0; i < 3; ++i) {
            put16le(d, 2 + 12 * i, static_cast<uint16_t>(values[i][0]));
            put16le(d, 4 + 12 * i, 4);
            put32le(d, 6 + 12 * i, 1);
            put32le(d, 10 + 12 * i, values[i][1]);
        }
        append(b, d);
        return b;
    };
    EXPECT_TRUE(safe(IL_TIF, tiff(8)));
    EXPECT_FALSE(safe(IL_TIF, tiff(0x80000000u))); // read as negative: before the buffer
    EXPECT_FALSE(safe(IL_TIF, tiff(1000)));
}

TEST(InputGuard, PixRunsCoverThePictureWithinTheFile) {
    // 2 x 2, 24 bits: a run of three pixels and one of one.
    Bytes pix(10);
    put16be(pix, 0, 2);
    put16be(pix, 2, 2);
    put16be(pix, 8, 24);
    append(pix, {3, 10, 20, 30, 1, 40, 50, 60});
    EXPECT_TRUE(safe(IL_PIX, pix));
    // The loader agrees: the same file reads.
    InitDllData();
    ts::TempDir dir;
    ASSERT_TRUE(ts::writeFile(dir.file("small.pix"), pix));
    Untouched out;
    ASSERT_TRUE(ReadImage(dir.file("small.pix").c_str(), &out.header, &out.bits));
    EXPECT_EQ(out.header.biWidth, 2);
    EXPECT_EQ(out.header.biHeight, 2);
    FreeImageBits(out.bits);
    EXPECT_FALSE(safe(IL_PIX, cut(pix)));
    Bytes overrun = pix;
    overrun[14] = 2; // five pixels into four
    EXPECT_FALSE(safe(IL_PIX, overrun));
    Bytes eightBits = pix;
    put16be(eightBits, 8, 8);
    EXPECT_FALSE(safe(IL_PIX, eightBits));
    EXPECT_FALSE(safe(IL_PIX, Bytes(pix.begin(), pix.begin() + 9)));
}

// A run-length SGI picture of one pixel: planes of one row each, every row a
// packet repeating one sample of bpc bytes, then the zero that ends the row.
Bytes sgiRle(uint8_t bpc, uint16_t planes) {
    Bytes b(512);
    put16be(b, 0, 474);
    b[2] = 1;
    b[3] = bpc;
    put16be(b, 4, planes == 1 ? 2 : 3);
    put16be(b, 6, 1);
    put16be(b, 8, 1);
    put16be(b, 10, planes);
    const uint32_t rowStart = 512 + 8 * planes;
    const uint32_t rowLength = 3 * bpc;
    b.resize(rowStart + planes * rowLength);
    for (uint16_t p = 0; p < planes; ++p) {
        put32be(b, 512 + 4 * p, rowStart + p * rowLength);
        put32be(b, 512 + 4 * (planes + p), rowLength);
        b[rowStart + p * rowLength] = 1; // count 1, repeated; the value and the end stay zero
    }
    return b;
}

TEST(InputGuard, SgiRunLengthSampleSizes) {
    EXPECT_TRUE(safe(IL_SGI, sgiRle(1, 3)));
    EXPECT_TRUE(safe(IL_SGI, sgiRle(2, 1)));
    // Two bytes a sample and several planes: the loader assembles the picture
    // from plane entries past the end of its table of them.
    EXPECT_FALSE(safe(IL_SGI, sgiRle(2, 3)));
    EXPECT_FALSE(safe(IL_SGI, sgiRle(2, 4)));
    EXPECT_FALSE(safe(IL_SGI, sgiRle(3, 1)));
}

TEST_F(WithImageMagick, SgiPlanesAndRowsStayInsideTheFile) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool rle;
    } cases[] = {
        {"rgb.sgi", {"-depth", "8", "-compress", "None"}, false},
        {"rgba.sgi",
         {"-alpha", "set", "-channel", "A", "-evaluate", "set", "40%", "-depth", "8", "-compress",
          "None"},
         false},
        {"grey.sgi", {"-colorspace", "Gray", "-depth", "8", "-compress", "None"}, false},
        {"rgb16.sgi", {"-depth", "16", "-compress", "None"}, false},
        {"rle.sgi", {"-depth", "8", "-compress", "RLE"}, true},
        {"rle-grey.sgi", {"-colorspace", "Gray", "-depth", "8", "-compress", "RLE"}, true},
        {"rle-rgba.sgi",
         {"-alpha", "set", "-channel", "A", "-evaluate", "set", "40%", "-depth", "8", "-compress",
          "RLE"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes sgi = make(c.name, c.options);
        ASSERT_GT(sgi.size(), 512u);
        ASSERT_EQ(sgi[2], c.rle ? 1 : 0);
        EXPECT_TRUE(safe(IL_SGI, sgi));
        Untouched out;
        ASSERT_TRUE(ReadImage(dir.file(c.name).c_str(), &out.header, &out.bits));
        EXPECT_EQ(out.header.biWidth, 13);
        FreeImageBits(out.bits);

        EXPECT_FALSE(safe(IL_SGI, Bytes(sgi.begin(), sgi.begin() + 511)));
        Bytes tall = sgi;
        put16be(tall, 8, 0xFFFF); // far more rows than the file holds
        EXPECT_FALSE(safe(IL_SGI, tall));
        Bytes planes = sgi;
        put16be(planes, 10, 0x8E8E); // refused by the loader, after allocating them
        EXPECT_FALSE(safe(IL_SGI, planes));
        if (!c.rle) {
            EXPECT_FALSE(safe(IL_SGI, cut(sgi))); // the last plane ends the file
            continue;
        }
        // The first row's offset, then its first packet.
        const uint32_t first =
            static_cast<uint32_t>(sgi[512]) << 24 | sgi[513] << 16 | sgi[514] << 8 | sgi[515];
        Bytes before = sgi;
        put32be(before, 512, 0x80000000u);
        EXPECT_FALSE(safe(IL_SGI, before));
        Bytes past = sgi;
        put32be(past, 512, static_cast<uint32_t>(sgi.size()));
        EXPECT_FALSE(safe(IL_SGI, past));
        Bytes longRun = sgi;
        longRun[first] = 14; // one value repeated 14 times in a row of 13
        EXPECT_FALSE(safe(IL_SGI, longRun));
        longRun[first] = 0x80 | 14; // 14 literal values
        EXPECT_FALSE(safe(IL_SGI, longRun));
    }
}

TEST_F(WithImageMagick, DirectDrawLevelsFitTheBuffersTheLoaderReads) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"dxt1.dds", {"-define", "dds:compression=dxt1"}},
        {"dxt1-mipmaps.dds", {"-resize", "16x8!", "-define", "dds:compression=dxt1"}},
        {"dxt5-mipmaps.dds",
         {"-resize", "16x8!", "-alpha", "set", "-channel", "A", "-evaluate", "set", "40%",
          "-define", "dds:compression=dxt5"}},
        {"plain.dds", {"-define", "dds:compression=none"}},
        {"plain-mipmaps.dds", {"-resize", "16x8!", "-define", "dds:compression=none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes dds = make(c.name, c.options);
        ASSERT_GT(dds.size(), 128u);
        EXPECT_TRUE(safe(IL_DDS, dds));
        Untouched out;
        ASSERT_TRUE(ReadImage(dir.file(c.name).c_str(), &out.header, &out.bits));
        FreeImageBits(out.bits);

        EXPECT_FALSE(safe(IL_DDS, cut(dds))); // the last level ends the file
        Bytes wide = dds;
        put32le(wide, 16, 0x8000E); // a far wider picture from the same data
        EXPECT_FALSE(safe(IL_DDS, wide));
        Bytes levels = dds;
        put32le(levels, 8, tavix::le32(dds.data() + 8) | 0x20000);
        put32le(levels, 28, 0xFFFF); // more mipmaps than the file holds
        EXPECT_FALSE(safe(IL_DDS, levels));
    }
    // The first level's stated size is what the loader reads it from.
    Bytes small = make("small.dds", {"-define", "dds:compression=dxt1"});
    put32le(small, 20, 8);
    EXPECT_FALSE(safe(IL_DDS, small));
}

// An 8x8 DXT1 cube map with the given faces (bits 10 to 15 of the second caps
// word), each face four blocks of zeros.
Bytes ddsCube(uint32_t faces) {
    Bytes b(128);
    std::memcpy(b.data(), "DDS ", 4);
    put32le(b, 4, 124);
    put32le(b, 8, 0x81007); // caps, height, width, pixel format, stated size
    put32le(b, 12, 8);
    put32le(b, 16, 8);
    put32le(b, 20, 32);
    put32le(b, 76, 32);
    put32le(b, 80, 0x4);
    std::memcpy(b.data() + 84, "DXT1", 4);
    put32le(b, 108, 0x1008);
    put32le(b, 112, 0x200 | faces << 10);
    for (uint32_t f = faces; f != 0; f >>= 1) {
        if (f & 1) {
            append(b, Bytes(32));
        }
    }
    return b;
}

TEST(InputGuard, DirectDrawSizesAreMultipliedWithoutWrapping) {
    // 8192 x 0x60000000 x 0x20000000 is 3 * 2^71: zero in 64 bits.
    Bytes wraps = ddsCube(0x01);
    put32le(wraps, 8, 0x81007 | 0x800000); // with a depth
    put32le(wraps, 12, 0x60000000);
    put32le(wraps, 16, 8192);
    put32le(wraps, 24, 0x20000000);
    EXPECT_FALSE(safe(IL_DDS, wraps));
}

TEST(InputGuard, DirectDrawCubeFacesComeInOrder) {
    const struct {
        uint32_t faces;
        bool safe;
    } cases[] = {{0x3F, true},  {0x01, true},  {0x07, true}, {0x00, false},
                 {0x02, false}, {0x0D, false}, {0x33, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faces);
        EXPECT_EQ(safe(IL_DDS, ddsCube(c.faces)), c.safe);
    }
    EXPECT_FALSE(safe(IL_DDS, cut(ddsCube(0x3F))));
    InitDllData();
    ts::TempDir dir;
    ASSERT_TRUE(ts::writeFile(dir.file("cube.dds"), ddsCube(0x3F)));
    Untouched out;
    ASSERT_TRUE(ReadImage(dir.file("cube.dds").c_str(), &out.header, &out.bits));
    EXPECT_EQ(out.header.biWidth, 8);
    FreeImageBits(out.bits);
}

// --- Declared sizes, the limits and the walks the loaders make ----------------

TEST(ReaderLimits, AreTheOnesTheLibraryStates) {
    EXPECT_EQ(TavixMaxPixels(), uint64_t{1} << 28);
    EXPECT_EQ(TavixReadMemoryBoundMB(), 2048u);
}

TEST(ReaderLimits, FilesOverTheSizeLimitAreNotRead) {
    // A whole 8x8 grey Targa picture, then made longer than 512 MB (sparse,
    // so nothing of it is written): refused before it is read.
    InitDllData();
    ts::TempDir dir;
    Bytes tga(18 + 64, 0x40);
    std::fill(tga.begin(), tga.begin() + 18, 0);
    tga[2] = 3;
    put16le(tga, 12, 8);
    put16le(tga, 14, 8);
    tga[16] = 8;
    const std::string path = dir.file("long.tga");
    ASSERT_TRUE(ts::writeFile(path, tga));
    DibHeader header{};
    DibBits* bits = nullptr;
    ASSERT_TRUE(ReadImage(path.c_str(), &header, &bits));
    FreeImageBits(bits);
    fs::resize_file(path, (uintmax_t{512} << 20) + 1);
    Untouched out;
    EXPECT_FALSE(ReadImage(path.c_str(), &out.header, &out.bits));
    out.expectUntouched("long file");
}

// A PNG file of the given header, a few rows of zeros (or none) and the end,
// every chunk with its checksum; tRNS before the data when asked.
Bytes pngFile(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
              bool transparency = false) {
    auto chunk = [](Bytes& out, const char* type, const Bytes& body) {
        const size_t at = out.size();
        out.resize(at + 4);
        put32be(out, at, static_cast<uint32_t>(body.size()));
        out.insert(out.end(), type, type + 4);
        append(out, body);
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = at + 4; i < out.size(); ++i) {
            c ^= out[i];
            for (int k = 0; k < 8; ++k) {
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
        }
        const size_t end = out.size();
        out.resize(end + 4);
        put32be(out, end, c ^ 0xFFFFFFFFu);
    };
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header(13);
    put32be(header, 0, width);
    put32be(header, 4, height);
    header[8] = depth;
    header[9] = colourType;
    chunk(b, "IHDR", header);
    if (colourType == 3) {
        chunk(b, "PLTE", Bytes(6));
    }
    if (transparency) {
        chunk(b, "tRNS", Bytes(colourType == 2 ? 6 : 2));
    }
    // A zlib stream of one stored block of zeros.
    chunk(b, "IDAT", {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0, 0, 0, 0, 0, 0, 0, 1});
    chunk(b, "IEND", {});
    return b;
}

TEST(ReaderLimits, PngDeclaredSizesAreHeldToThemBeforeTheLoaderAllocates) {
    const struct {
        uint32_t width, height;
        uint8_t depth, colourType;
        bool transparency;
        bool safe;
    } cases[] = {
        {1, 1, 8, 2, false, true},
        {16384, 16384, 8, 2, false, true},  // RGB at the pixel cap
        {16384, 16385, 8, 2, false, false}, // over it
        {16384, 16384, 8, 3, false, true},  // palette: a byte a pixel
        {16384, 16384, 1, 0, false, true},  // grey, widened to a byte
        {65536, 21846, 8, 2, false, false}, // wraps the loader's 32-bit size
        {60000, 60000, 8, 2, false, false},
        {20000, 20000, 8, 2, false, false},
        {0x7FFFFFFF, 1, 8, 0, false, false},
        {1, 0x10000000, 8, 0, false, false}, // within the cap, but a row pointer a row
        {16384, 16384, 8, 6, false, false},  // RGBA at the cap: four bytes a pixel
        {16384, 12288, 8, 6, false, true},   // the same bytes as RGB at the cap
        {16384, 12288, 8, 2, true, true},    // transparency makes RGB four bytes
        {16384, 16384, 8, 2, true, false},
        {8192, 8192, 16, 6, false, true}, // eight bytes a pixel
        {16384, 8192, 16, 6, false, false},
        {0, 7, 8, 2, false, false},
        {7, 7, 7, 2, false, false}, // no such bit depth
        {7, 7, 8, 5, false, false}, // nor colour type
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " depth " +
                     std::to_string(c.depth) + " type " + std::to_string(c.colourType));
        EXPECT_EQ(safe(IL_PNG, pngFile(c.width, c.height, c.depth, c.colourType, c.transparency)),
                  c.safe);
    }
    // The header chunk must come first, as the loader reads it.
    Bytes late = pngFile(7, 7, 8, 2);
    Bytes first(late.begin(), late.begin() + 8);
    Bytes header(late.begin() + 8, late.begin() + 33);
    Bytes rest(late.begin() + 33, late.end());
    Bytes swapped = first;
    append(swapped, Bytes(rest.begin(), rest.end() - 12)); // the data chunk
    append(swapped, header);
    append(swapped, Bytes(rest.end() - 12, rest.end())); // the end chunk
    EXPECT_FALSE(safe(IL_PNG, swapped));

    // The files themselves are refused, without the loader touching them.
    InitDllData();
    ts::TempDir dir;
    for (const auto& [width, height] : {std::pair{65536u, 21846u}, {60000u, 60000u}}) {
        const std::string path = dir.file(std::to_string(width) + ".png");
        ASSERT_TRUE(ts::writeFile(path, pngFile(width, height, 8, 2)));
        Untouched out;
        EXPECT_FALSE(ReadImage(path.c_str(), &out.header, &out.bits));
        out.expectUntouched(path);
    }
}

// Two frames on a 6x5 screen: a plain one, then an interlaced one in part of it.
struct TwoFrames {
    Bytes file;
    size_t firstEnd; // just past the first frame's data
};

TwoFrames twoFrames(size_t secondPixels = 12, bool secondEndCode = true) {
    TwoFrames g;
    g.file = gifScreen(6, 5);
    appendGifFrame(g.file, 0, 0, 6, 5);
    append(g.file, gifData(30));
    g.firstEnd = g.file.size();
    appendGifFrame(g.file, 1, 1, 4, 3, 0x40);
    append(g.file, gifData(secondPixels, secondEndCode));
    g.file.push_back(0x3B);
    return g;
}

TEST(ReaderLimits, GifLoaderIsGivenTheFirstFrameOnlyWhenItIsWhole) {
    const TwoFrames g = twoFrames();
    const Bytes& file = g.file;
    EXPECT_EQ(tavix::gifLoadableLength(file.data(), file.size()), g.firstEnd);
    // Cut at every byte: nothing before the first frame is whole, the first
    // frame after it, however the second is cut.
    for (size_t n = 13; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(tavix::gifLoadableLength(file.data(), n), n < g.firstEnd ? 0 : g.firstEnd);
    }
    // An interlaced first frame cut at every byte of its data is refused.
    Bytes interlaced = gifScreen(6, 5);
    appendGifFrame(interlaced, 0, 0, 6, 5, 0x40);
    const size_t dataStart = interlaced.size();
    append(interlaced, gifData(30));
    interlaced.push_back(0x3B);
    EXPECT_EQ(tavix::gifLoadableLength(interlaced.data(), interlaced.size()),
              interlaced.size() - 1);
    for (size_t n = dataStart; n < interlaced.size() - 1; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(safe(IL_GIF, Bytes(interlaced.begin(), interlaced.begin() + n)));
    }

    // Data that ends early though its sub-blocks are whole: codes that stop
    // short of the frame, with or without the end code (the bits padding the
    // last byte decode as up to two more pixels). The decoder would read on
    // into the blocks after them, or leave the rest of the frame undecoded.
    Bytes shortFirst = gifScreen(6, 5);
    appendGifFrame(shortFirst, 0, 0, 6, 5, 0x40);
    append(shortFirst, gifData(20, false));
    append(shortFirst, {0x2C, 0, 0, 0, 0, 6, 0, 5, 0, 0});
    append(shortFirst, gifData(30));
    shortFirst.push_back(0x3B);
    EXPECT_FALSE(safe(IL_GIF, shortFirst));
    const TwoFrames shortSecond = twoFrames(8, false);
    EXPECT_EQ(tavix::gifLoadableLength(shortSecond.file.data(), shortSecond.file.size()),
              shortSecond.firstEnd);
    const TwoFrames fewer = twoFrames(10);
    EXPECT_EQ(tavix::gifLoadableLength(fewer.file.data(), fewer.file.size()), fewer.firstEnd);
    // A frame full without the end code makes the decoder read past its
    // sub-blocks for one: the loader then needs the trailer after them.
    Bytes full = gifScreen(6, 5);
    appendGifFrame(full, 0, 0, 6, 5);
    append(full, gifData(30, false));
    EXPECT_EQ(tavix::gifLoadableLength(full.data(), full.size()), 0u);
    full.push_back(0x3B);
    EXPECT_EQ(tavix::gifLoadableLength(full.data(), full.size()), full.size());
    // A graphic control extension is read as its usual six bytes, whatever
    // they say: one of other sizes puts the loader off the frame.
    for (const auto& [extension, whole] :
         {std::pair{Bytes{0x21, 0xF9, 4, 0, 0, 0, 0, 0}, true},
          {Bytes{0x21, 0xF9, 4, 0, 0, 0, 0, 0x2C}, true}, // the terminator is not looked at
          {Bytes{0x21, 0xF9, 5, 0, 0, 0, 0, 0, 0}, false},
          {Bytes{0x21, 0xF9, 4, 0, 0, 0, 0, 2, 0xAA, 0xBB, 0}, false},
          {Bytes{0x21, 0xFE, 3, 'a', 'b', 'c', 0}, true}}) {
        Bytes b = gifScreen(6, 5);
        append(b, extension);
        appendGifFrame(b, 0, 0, 6, 5);
        append(b, gifData(30));
        b.push_back(0x3B);
        EXPECT_EQ(safe(IL_GIF, b), whole) << extension.size();
    }
    // The first code after a clear code must not end the frame.
    Bytes clearLast = gifScreen(6, 5);
    appendGifFrame(clearLast, 0, 0, 1, 1);
    append(clearLast, {2, 2, 0x0C, 0x05, 0, 0x3B}); // clear, 1, end
    EXPECT_FALSE(safe(IL_GIF, clearLast));

    // The screen's picture and a frame's are held to the limits.
    Bytes large = gifScreen(16384, 16384);
    appendGifFrame(large, 0, 0, 1, 1);
    append(large, gifData(1));
    EXPECT_EQ(tavix::gifLoadableLength(large.data(), large.size()), large.size());
    put16le(large, 8, 16385);
    EXPECT_EQ(tavix::gifLoadableLength(large.data(), large.size()), 0u);

    // What is left after the whole frames reads as the first frame, under the
    // sanitizers without a read or write outside the library's buffers.
    InitDllData();
    ts::TempDir dir;
    for (size_t n : {g.firstEnd, g.firstEnd + 11, file.size() - 4, file.size()}) {
        SCOPED_TRACE(n);
        const std::string path = dir.file("cut.gif");
        ASSERT_TRUE(ts::writeFile(path, Bytes(file.begin(), file.begin() + static_cast<long>(n))));
        DibHeader header{};
        DibBits* bits = nullptr;
        ASSERT_TRUE(ReadImage(path.c_str(), &header, &bits));
        EXPECT_EQ(header.biWidth, 6);
        EXPECT_EQ(header.biHeight, 5);
        FreeImageBits(bits);
    }
}

TEST(ReaderLimits, DirectDrawCubeMapWithMipmapsReadsItsFirstFaceWithoutLeaks) {
    // 8x8 BGRA faces of four levels each; face f, level l filled with f * 16 + l.
    auto cube = [](uint32_t faces) {
        Bytes b(128);
        std::memcpy(b.data(), "DDS ", 4);
        put32le(b, 4, 124);
        put32le(b, 8, 0x21007); // caps, height, width, pixel format, mipmap count
        put32le(b, 12, 8);
        put32le(b, 16, 8);
        put32le(b, 28, 4);
        put32le(b, 76, 32);
        put32le(b, 80, 0x41);
        put32le(b, 88, 32);
        put32le(b, 92, 0xFF0000);
        put32le(b, 96, 0xFF00);
        put32le(b, 100, 0xFF);
        put32le(b, 104, 0xFF000000);
        put32le(b, 108, 0x401008);
        put32le(b, 112, 0x200 | faces << 10);
        int face = 0;
        for (uint32_t f = faces; f != 0; f >>= 1, ++face) {
            for (int level = 0, side = 8; level < 4; ++level, side = std::max(side / 2, 1)) {
                append(b, Bytes(static_cast<size_t>(side * side * 4),
                                static_cast<uint8_t>(face * 16 + level)));
            }
        }
        return b;
    };
    Bytes six = cube(0x3F);
    EXPECT_TRUE(safe(IL_DDS, six));
    EXPECT_FALSE(safe(IL_DDS, cut(six)));
    // The file as the loader gets it: the first face only, its bytes as they were.
    Bytes adapted = six;
    tavix::adaptForLoader(IL_DDS, adapted.data(), adapted.size());
    EXPECT_EQ(tavix::le32(adapted.data() + 112), 0x200u | 0x400u);
    EXPECT_TRUE(std::equal(adapted.begin() + 128, adapted.end(), six.begin() + 128));
    EXPECT_TRUE(safe(IL_DDS, adapted));

    InitDllData();
    ts::TempDir dir;
    ASSERT_TRUE(ts::writeFile(dir.file("six.dds"), six));
    DibHeader header{};
    DibBits* bits = nullptr;
    ASSERT_TRUE(ReadImage(dir.file("six.dds").c_str(), &header, &bits));
    EXPECT_EQ(header.biWidth, 8);
    EXPECT_EQ(header.biHeight, 8);
    EXPECT_EQ(bits[0], 0); // the first face's first level
    EXPECT_EQ(bits[dibImageBytes(8, 8, 24) - 1], 0);
    FreeImageBits(bits);
}

TEST(ReaderLimits, TiffLoaderIsGivenTheFirstPictureOnly) {
    // Two directories of width and height 4, the first pointing at the second.
    Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    for (uint32_t next : {38u, 0u}) {
        Bytes d(2 + 2 * 12 + 4);
        put16le(d, 0, 2);
        for (int i = 0; i < 2; ++i) {
            put16le(d, 2 + 12 * i, static_cast<uint32_t>(256 + i));
            put16le(d, 4 + 12 * i, 4);
            put32le(d, 6 + 12 * i, 1);
            put32le(d, 10 + 12 * i, 4);
        }
        put32le(d, 26, next);
        append(b, d);
    }
    ASSERT_EQ(tavix::le32(b.data() + 34), 38u);
    tavix::adaptForLoader(IL_TIF, b.data(), b.size());
    EXPECT_EQ(tavix::le32(b.data() + 34), 0u);
    EXPECT_TRUE(safe(IL_TIF, b));
    Bytes bigEndian = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    tavix::adaptForLoader(IL_TIF, bigEndian.data(), bigEndian.size()); // no entries: no change
    EXPECT_EQ(bigEndian[10], 0);
}

TEST(ReaderLimits, ModelTexturesAndSoftimagePictures) {
    // A Half-Life model with `count` textures in its table, each 4x4 with
    // its pixels and palette.
    auto mdl = [](uint32_t count, int32_t width, int32_t height) {
        Bytes b(244);
        std::memcpy(b.data(), "IDST", 4);
        put32le(b, 4, 10);
        put32le(b, 180, count);
        put32le(b, 184, 244);
        put32le(b, 188, 244 + 80 * count);
        for (uint32_t i = 0; i < count; ++i) {
            Bytes entry(80);
            put32le(entry, 68, static_cast<uint32_t>(width));
            put32le(entry, 72, static_cast<uint32_t>(height));
            put32le(entry, 76, 244 + 80 * count + i * (16 + 768));
            append(b, entry);
        }
        append(b, Bytes(count * (16 + 768), 7));
        return b;
    };
    EXPECT_TRUE(safe(IL_MDL, mdl(1, 4, 4)));
    EXPECT_FALSE(safe(IL_MDL, cut(mdl(1, 4, 4))));
    EXPECT_FALSE(safe(IL_MDL, mdl(2, 4, 4))); // the loader writes through a null pointer
    EXPECT_FALSE(safe(IL_MDL, mdl(0, 4, 4)));
    EXPECT_FALSE(safe(IL_MDL, mdl(1, 65536, 65537)));
    EXPECT_FALSE(safe(IL_MDL, mdl(1, -4, 4)));
    // No Softimage picture goes to its loader.
    EXPECT_FALSE(safe(IL_PIC, Bytes(200, 0)));

    // A file of a format only its contents name is read by that format's
    // checks and loader, and refused for a format no name is read by.
    InitDllData();
    ts::TempDir dir;
    ASSERT_TRUE(ts::writeFile(dir.file("texture.bin"), mdl(1, 4, 4)));
    ASSERT_TRUE(ts::writeFile(dir.file("two.bin"), mdl(2, 4, 4)));
    DibHeader header{};
    DibBits* bits = nullptr;
    ASSERT_TRUE(ReadImage(dir.file("texture.bin").c_str(), &header, &bits));
    FreeImageBits(bits);
    Untouched out;
    EXPECT_FALSE(ReadImage(dir.file("two.bin").c_str(), &out.header, &out.bits));
    out.expectUntouched("two textures");
}

TEST(ReaderLimits, OtherLoadersDeclaredSizes) {
    // Run-length Targa pictures of one-byte grey pixels and of 16-bit ones:
    // runs of 128 pixels (a packet byte and a pixel each) cover the picture.
    auto tga = [](uint16_t width, uint16_t height, uint8_t bits) {
        Bytes b(18);
        b[2] = bits == 8 ? 11 : 10;
        put16le(b, 12, width);
        put16le(b, 14, height);
        b[16] = bits;
        const size_t packets = (size_t{width} * height + 127) / 128;
        const size_t packetBytes = 1 + size_t{bits} / 8;
        b.resize(18 + packets * packetBytes, 0x11);
        for (size_t at = 18; at < b.size(); at += packetBytes) {
            b[at] = 0xFF;
        }
        return b;
    };
    EXPECT_TRUE(safe(IL_TGA, tga(16384, 16384, 8)));   // at the pixel cap
    EXPECT_FALSE(safe(IL_TGA, tga(16384, 16384, 16))); // widened to 24 bits beside
    EXPECT_TRUE(safe(IL_TGA, tga(8192, 8192, 16)));
    EXPECT_FALSE(safe(IL_TGA, tga(65535, 65535, 8)));

    // Dr. Halo and PIX pictures state 16-bit sides: up to 2^32 pixels.
    Bytes cutFile(8);
    put16le(cutFile, 0, 0xFFFF);
    put16le(cutFile, 2, 0xFFFF);
    for (int i = 0; i < 70000; ++i) {
        append(cutFile, {0xFF, 1}); // runs of 127
    }
    EXPECT_FALSE(safe(IL_CUT, cutFile));
    put16le(cutFile, 0, 0x100);
    put16le(cutFile, 2, 0x100); // 65536 pixels: 516 runs of 127 and one of 4
    Bytes wholeCut(cutFile.begin(), cutFile.begin() + 8 + 2 * 516);
    append(wholeCut, {0x84, 1});
    EXPECT_TRUE(safe(IL_CUT, wholeCut));
    Bytes pix(10);
    put16be(pix, 0, 0xFFFF);
    put16be(pix, 2, 0xFFFF);
    put16be(pix, 8, 24);
    append(pix, Bytes(4 * 70000, 0xFF));
    EXPECT_FALSE(safe(IL_PIX, pix));
}

TEST(ReaderLimits, BitmapRunsCoverEveryRow) {
    // A 5x3 picture of 8-bit run-length rows.
    auto bmp = [](uint32_t height, const Bytes& runs) {
        Bytes b(14 + 40 + 1024);
        b[0] = 'B';
        b[1] = 'M';
        put32le(b, 10, static_cast<uint32_t>(b.size()));
        put32le(b, 14, 40);
        put32le(b, 18, 5);
        put32le(b, 22, height);
        put16le(b, 26, 1);
        put16le(b, 28, 8);
        put32le(b, 30, 1);
        append(b, runs);
        return b;
    };
    const Bytes row = {5, 7, 0, 0};          // five pixels, end of row
    const Bytes padded = {3, 7, 5, 7, 0, 0}; // on over the row's padding to 8
    const Bytes literal = {0, 5, 1, 2, 3, 4, 5, 0, 0, 0};
    Bytes whole;
    for (const Bytes& r : {row, padded, literal}) {
        append(whole, r);
    }
    const struct {
        const char* name;
        Bytes runs;
        bool safe;
    } cases[] = {
        {"whole", whole, true},
        {"whole, end of picture",
         [&] {
             Bytes r = whole;
             append(r, {0, 1});
             return r;
         }(),
         true},
        {"end of picture early",
         [&] {
             Bytes r = row;
             append(r, {0, 1});
             return r;
         }(),
         false},
        {"row ended early",
         [&] {
             Bytes r = row;
             append(r, {4, 7, 0, 0});
             append(r, row);
             return r;
         }(),
         false},
        {"a move",
         [&] {
             Bytes r = row;
             append(r, {0, 2, 0, 1});
             append(r, row);
             return r;
         }(),
         false},
        {"run past the padding",
         [&] {
             Bytes r = row;
             append(r, {9, 7, 0, 0});
             append(r, row);
             return r;
         }(),
         false},
        {"cut short", cut(whole), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(safe(IL_BMP, bmp(3, c.runs)), c.safe);
    }
    // A few runs can no longer stand for millions of rows.
    EXPECT_FALSE(safe(IL_BMP, bmp(13565961, whole)));
}

} // namespace
