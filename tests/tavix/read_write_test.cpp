// The read and write exports' contracts: header values, row form, ownership,
// failures that leave the caller's data alone, routing by name, replacement of
// existing files, and the compatibility entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;
namespace fs = std::filesystem;

namespace {

// The library is started once for the whole suite, while every test gets a fixture object and so a
// temporary folder of its own. Tests can therefore reuse file names, and those that count the
// folder's entries see only what they made themselves.
class TavixApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitDllData(); }

    // Writes the pattern through ImageMagick so the input is not of our making.
    std::string makeFile(const std::string& name, const std::string& format, int w = 3, int h = 5,
                         const std::vector<std::string>& options = {}) {
        const std::string path = dir.file(name);
        // The fixed seed has to come before the plasma source it applies to; it keeps the
        // generated picture the same from run to run.
        std::vector<std::string> argv = {
            "convert",        "-seed", "4", "-size", std::to_string(w) + "x" + std::to_string(h),
            "plasma:red-blue"};
        // convert applies operators to the images read so far, so the options must follow the
        // source and precede the output name.
        argv.insert(argv.end(), options.begin(), options.end());
        // The prefix decides the encoding whatever extension the name has.
        argv.push_back(format + ":" + path);
        const ts::ProcessResult r = ts::runProcess(argv);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failed convert the test goes on and still gets the path.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return path;
    }

    ts::TempDir dir;
};

// A header full of a sentinel and a pointer that is not null: a failed read
// must change neither.
struct Untouched {
    DibInfo info;
    // Only ever compared, never dereferenced, unless a successful read has replaced it.
    DibBits* bits = reinterpret_cast<DibBits*>(0x1234);
    Untouched() { std::memset(&info, 0x5A, sizeof info); }
    bool still() const {
        // The expected value is filled by memset just like info, so the byte comparison covers the
        // colour table behind the header and any structure padding as well.
        DibInfo expected;
        std::memset(&expected, 0x5A, sizeof expected);
        return bits == reinterpret_cast<DibBits*>(0x1234) &&
               std::memcmp(&expected, &info, sizeof info) == 0;
    }
};

TEST_F(TavixApi, NarrowImageRowsArePaddedWithZerosAndSizedWithout) {
    const std::string path = makeFile("narrow.png", "PNG24");
    DibInfo info{};
    DibBits* bits = nullptr;
    ASSERT_TRUE(ReadImage(path.c_str(), &info.header, &bits));
    EXPECT_EQ(info.header.biWidth, 3);
    EXPECT_EQ(info.header.biHeight, 5);
    // The header counts pixel bytes only, 45 here, while the rows in memory are 12 bytes apart and
    // span 60. Code that walks or copies the rows must use the stride and not this field.
    EXPECT_EQ(info.header.biSizeImage, 9u * 5);
    for (int y = 0; y < 5; ++y) {
        // The OR is zero only if all three padding bytes of the row are.
        EXPECT_EQ(bits[y * 12 + 9] | bits[y * 12 + 10] | bits[y * 12 + 11], 0) << "row " << y;
    }
    EXPECT_TRUE(FreeImageBits(bits));
    EXPECT_TRUE(FreeImageBits(nullptr));
}

TEST_F(TavixApi, BottomRowComesFirstWhateverTheFileOrder) {
    // A picture whose top row is red and the rest blue, in a top-down format
    // (PNG, JPEG) and a bottom-up one (BMP).
    for (const char* format : {"PNG24", "BMP3", "JPEG"}) {
        const std::string path = dir.file(std::string("rows.") + format);
        // The rectangle includes both corners, so exactly the 16 pixels of row 0 turn red.
        const ts::ProcessResult r = ts::runProcess(
            {"convert", "-size", "16x8", "xc:blue", "-fill", "red", "-draw", "rectangle 0,0 15,0",
             "-quality", "100", std::string(format) + ":" + path});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        DibInfo info{};
        DibBits* bits = nullptr;
        ASSERT_TRUE(ReadImage(path.c_str(), &info.header, &bits)) << format;
        const size_t stride = dibStride24(16);
        const DibBits* bottom = bits;
        // The last of the eight rows in memory: 7 * 48 = 336 bytes in.
        const DibBits* top = bits + 7 * stride;
        // Pixels are B, G, R, so index 0 is blue and index 2 red. Limits are used instead of exact
        // values because JPEG is lossy.
        EXPECT_GT(bottom[0], 200) << format << ": bottom row is blue";
        EXPECT_LT(bottom[2], 60) << format;
        EXPECT_GT(top[2], 200) << format << ": top row is red";
        EXPECT_LT(top[0], 60) << format;
        FreeImageBits(bits);
    }
}

TEST_F(TavixApi, FailedReadsLeaveHeaderAndPointerAlone) {
    const std::string png = makeFile("good.png", "PNG24", 8, 8);
    const std::vector<uint8_t> bytes = ts::readFile(png);
    ASSERT_GT(bytes.size(), 40u);
    const std::string truncated = dir.file("truncated.png");
    ts::writeFile(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    // One byte of the compressed picture changed: its chunk's checksum fails.
    std::vector<uint8_t> damagedBytes = bytes;
    const auto idat = std::search(damagedBytes.begin(), damagedBytes.end(), std::begin("IDAT"),
                                  std::end("IDAT") - 1);
    // Ends the test before the write below if the chunk name was not found.
    ASSERT_LT(idat + 8, damagedBytes.end());
    // The name takes four bytes, so index 6 is the third byte of the chunk's data. The length and
    // the name stay intact, leaving the checksum as what gives the damage away.
    idat[6] ^= 0x55;
    const std::string damaged = dir.file("damaged.png");
    ts::writeFile(damaged, damagedBytes);
    const std::string empty = dir.file("empty.jpg");
    ts::writeFile(empty, {});
    // The bytes are a valid PNG, yet the read has to fail: a .bmp name is not rescued by looking
    // at the content.
    const std::string mislabelled = dir.file("really-a-png.bmp");
    ts::writeFile(mislabelled, bytes);
    const std::string pcd = dir.file("photo.pcd");
    ts::writeFile(pcd, bytes); // a valid picture, but the pcd name is refused
    // Without an extension, the name gives no hint of a format.
    const std::string noise = dir.file("noise");
    ts::writeFile(noise, std::vector<uint8_t>(300, 0x7F));

    const std::string cases[] = {dir.file("missing.png"),
                                 truncated,
                                 damaged,
                                 empty,
                                 mislabelled,
                                 pcd,
                                 noise,
                                 dir.path(),
                                 ""};
    for (const std::string& path : cases) {
        // A new sentinel for each path, so that one failure cannot spoil the checks of the next
        // case.
        Untouched out;
        EXPECT_FALSE(ReadImage(path.c_str(), &out.info.header, &out.bits)) << path;
        EXPECT_TRUE(out.still()) << path;
    }
    // A null path needs its own call because the table holds std::string, which cannot be built
    // from null.
    Untouched out;
    EXPECT_FALSE(ReadImage(nullptr, &out.info.header, &out.bits));
    EXPECT_TRUE(out.still());
}

// Files cut short anywhere: a picture is either refused or, where the format
// lets the loader finish early, comes back complete; the caller's header and
// pointer stay alone on refusal and nothing leaks (sanitizer build).
TEST_F(TavixApi, FilesCutShortAreRefused) {
    const struct {
        const char* name;
        const char* format;
    } kCases[] = {
        {"cut.png", "PNG24"}, {"cut.bmp", "BMP3"}, {"cut.tga", "TGA"}, {"cut.jpg", "JPEG"},
        {"cut.gif", "GIF"},   {"cut.pcx", "PCX"},  {"cut.psd", "PSD"}, {"cut.tif", "TIFF"},
        {"cut.sgi", "SGI"},   {"cut.ppm", "PPM"},  {"cut.xpm", "XPM"}, {"cut.dds", "DDS"},
        {"cut.ico", "ICO"},
    };
    for (const auto& c : kCases) {
        const std::vector<uint8_t> whole = ts::readFile(makeFile(c.name, c.format, 12, 7));
        // Also keeps the size() - 1 below from wrapping round on an empty file.
        ASSERT_GT(whole.size(), 16u) << c.name;
        // The prefix leaves the extension alone, so the cut copy is routed by name just like the
        // whole file.
        const std::string path = dir.file(std::string("short-") + c.name);
        // Every length up to 64 bytes, then 48 lengths spread over the rest.
        std::vector<size_t> lengths;
        // A file of 960 bytes is cut at 0, 1, 2 and so on up to 64, then at 84, 104 and every 20
        // bytes after that.
        for (size_t n = 0; n < whole.size();
             n += n < 64 ? 1 : std::max<size_t>(1, whole.size() / 48)) {
            lengths.push_back(n);
        }
        // The wider steps can jump over the cut that lacks just the last byte, the one most easily
        // missed by a loader. In a small file this repeats a length, which does no harm.
        lengths.push_back(whole.size() - 1);
        DibInfo complete{};
        DibBits* completeBits = nullptr;
        // The library's own reading of the whole file is the reference, so a cut file that is
        // accepted must match it exactly, lossy formats included.
        ASSERT_TRUE(ReadImage(dir.file(c.name).c_str(), &complete.header, &completeBits)) << c.name;
        const size_t bytes = dibImageBytes(complete.header.biWidth, complete.header.biHeight, 24);
        for (const size_t n : lengths) {
            ts::writeFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + n));
            Untouched out;
            if (ReadImage(path.c_str(), &out.info.header, &out.bits)) {
                // Only the bytes after the picture were missing.
                EXPECT_EQ(std::memcmp(&out.info.header, &complete.header, sizeof(DibHeader)), 0)
                    << c.name << " cut to " << n << " of " << whole.size() << " bytes";
                EXPECT_EQ(std::memcmp(out.bits, completeBits, bytes), 0)
                    << c.name << " cut to " << n << " of " << whole.size() << " bytes";
                FreeImageBits(out.bits);
            } else {
                EXPECT_TRUE(out.still()) << c.name << " cut to " << n;
            }
        }
        FreeImageBits(completeBits);
    }
}

TEST_F(TavixApi, MemoryJpegMatchesTheFileReader) {
    // At width 41 a row has 123 bytes of pixels, which is not a multiple of four, so row padding
    // comes into play.
    const std::string path = makeFile("photo.jpg", "JPEG", 41, 17);
    const std::vector<uint8_t> bytes = ts::readFile(path);
    DibInfo fromFile{}, fromMemory{};
    DibBits *a = nullptr, *b = nullptr;
    ASSERT_TRUE(ReadImage(path.c_str(), &fromFile.header, &a));
    ASSERT_TRUE(ReadMemoryJPEG(bytes.data(), bytes.size(), &fromMemory.header, &b));
    EXPECT_EQ(std::memcmp(&fromFile.header, &fromMemory.header, sizeof(DibHeader)), 0);
    EXPECT_EQ(std::memcmp(a, b, dibImageBytes(41, 17, 24)), 0);
    FreeImageBits(a);
    FreeImageBits(b);

    // One sentinel serves all three refusals; a change made by any of them shows in the final
    // check.
    Untouched out;
    EXPECT_FALSE(ReadMemoryJPEG(bytes.data(), bytes.size() / 3, &out.info.header, &out.bits));
    EXPECT_FALSE(ReadMemoryJPEG(nullptr, 10, &out.info.header, &out.bits));
    EXPECT_FALSE(ReadMemoryJPEG(bytes.data(), 0, &out.info.header, &out.bits));
    EXPECT_TRUE(out.still());
}

// A flat Photoshop file (no layers) of 8-bit channels, planes given top row first.
std::vector<uint8_t> makePsd(int width, int height,
                             const std::vector<std::vector<uint8_t>>& planes) {
    // The signature, version 1 and six reserved zero bytes. Numbers in this format are big-endian,
    // so put16 and put32 write the high byte first: put32(3) appends 0, 0, 0, 3.
    std::vector<uint8_t> f = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    auto put16 = [&](uint32_t v) { f.insert(f.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    auto put32 = [&](uint32_t v) {
        put16(v >> 16);
        put16(v & 0xFFFF);
    };
    // The number of planes becomes the channel count, so a fourth plane is read as alpha. Each
    // plane must hold width * height bytes; nothing here checks it.
    put16(static_cast<uint32_t>(planes.size()));
    put32(height);
    put32(width);
    put16(8); // bits per channel
    put16(3); // RGB
    put32(0); // colour mode data
    put32(0); // image resources
    put32(0); // layers and masks
    put16(0); // raw image data
    // Channels are stored one whole plane after another, not interleaved by pixel.
    for (const auto& plane : planes) {
        f.insert(f.end(), plane.begin(), plane.end());
    }
    return f;
}

TEST_F(TavixApi, MemoryPsdKeepsChannelOrderAlphaAndUnpaddedRows) {
    // 3 x 2: top row red, green, blue, opaque; bottom row white at alpha 128,
    // black at 64, grey opaque.
    const std::vector<uint8_t> bytes = makePsd(3, 2,
                                               {{255, 0, 0, 255, 0, 128},
                                                {0, 255, 0, 255, 0, 128},
                                                {0, 0, 255, 255, 0, 128},
                                                {255, 255, 255, 128, 64, 255}});
    DibInfo info{};
    DibBits* bits = nullptr;
    ASSERT_TRUE(ReadMemoryPSD(bytes.data(), bytes.size(), &info.header, &bits));
    EXPECT_EQ(info.header.biBitCount, 32);
    EXPECT_EQ(info.header.biSizeImage, 3u * 4 * 2);
    // Pixels are R, G, B, A, unlike the B, G, R of ReadImage. Colours are not multiplied by alpha:
    // white at alpha 128 stays 255, 255, 255.
    const uint8_t expected[2][12] = {
        {255, 255, 255, 128, 0, 0, 0, 64, 128, 128, 128, 255}, // bottom row first
        {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255},
    };
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + sizeof expected),
              std::vector<uint8_t>(&expected[0][0], &expected[0][0] + sizeof expected));
    FreeImageBits(bits);

    // ImageMagick's own file (with a layer, run-length encoded) against Pillow's decode.
    const std::string imPsd = makeFile(
        "layered.psd", "PSD", 7, 5,
        {"-alpha", "set", "-channel", "A", "-fx", "(i+j*7)/40", "+channel", "-depth", "8"});
    const std::vector<uint8_t> imBytes = ts::readFile(imPsd);
    // Pillow's rows are flipped to match Tavix's bottom-up order, and the bytes go through
    // stdout.buffer so that no text encoding alters them.
    const ts::ProcessResult alpha = ts::runPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
        "sys.stdout.buffer.write(im.transpose(Image.FLIP_TOP_BOTTOM).tobytes())\n",
        {imPsd});
    ASSERT_EQ(alpha.exitCode, 0) << alpha.err;
    ASSERT_TRUE(ReadMemoryPSD(imBytes.data(), imBytes.size(), &info.header, &bits));
    ASSERT_EQ(info.header.biBitCount, 32);
    // The length is given explicitly because the pixel data contains zero bytes, which would
    // otherwise end the string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bits), 7 * 5 * 4), alpha.out);
    FreeImageBits(bits);

    // Without alpha: R, G, B, 24 bits, still unpadded.
    const std::string flat = makeFile("flat.psd", "PSD", 3, 2, {"-alpha", "off", "-depth", "8"});
    const std::vector<uint8_t> flatBytes = ts::readFile(flat);
    ASSERT_TRUE(ReadMemoryPSD(flatBytes.data(), flatBytes.size(), &info.header, &bits));
    EXPECT_EQ(info.header.biBitCount, 24);
    EXPECT_EQ(info.header.biSizeImage, 18u);
    // The same file through ReadImage serves as the reference. Both results are bottom-up, so y
    // means the same row in each, but the memory reader steps 9 bytes and the file reader 12, with
    // red and blue swapped.
    DibInfo viaFile{};
    DibBits* padded = nullptr;
    ASSERT_TRUE(ReadImage(flat.c_str(), &viaFile.header, &padded));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t* rgb = bits + y * 9 + x * 3;
            const uint8_t* bgr = padded + y * 12 + x * 3;
            EXPECT_EQ(rgb[0], bgr[2]);
            EXPECT_EQ(rgb[1], bgr[1]);
            EXPECT_EQ(rgb[2], bgr[0]);
        }
    }
    FreeImageBits(bits);
    FreeImageBits(padded);
}

TEST_F(TavixApi, OnlyEightTwentyFourAndThirtyTwoBitsAreWritten) {
    for (int bitCount : {1, 4, 16}) {
        ts::Dib dib = ts::makeDib(5, 3, bitCount);
        for (size_t i = 0; i < dib.bits.size(); ++i) {
            // Varied bytes make it visible if a refused write has converted the caller's pixels in
            // place.
            dib.bits[i] = static_cast<uint8_t>(i * 31);
        }
        const std::vector<uint8_t> before = dib.bits;
        const std::string path = dir.file("out" + std::to_string(bitCount) + ".png");
        EXPECT_FALSE(WriteImage(path.c_str(), &dib.info.header, dib.bits.data())) << bitCount;
        EXPECT_EQ(dib.bits, before);
        // The refusal has to come without leaving even an empty file behind.
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(TavixApi, NamesEndingInGifGoToTheGifWriter) {
    // Relative names are needed for this: with the folder in front, even the shortest name would
    // be longer than the limit under test.
    const ts::Dib dib = ts::makePattern(6, 4);
    // The check looks at the last three characters of paths of five or more.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    struct Case {
        const char* path;
        bool gif;
    };
    // The cases sit on both sides of the limit: a.gif has exactly five characters, dgif and .gif
    // have four. The first three also show that letter case does not matter.
    for (const Case& c : {Case{"a.gif", true}, Case{"b.GIF", true}, Case{"c.GiF", true},
                          Case{"dgif", false}, Case{".gif", false}}) {
        const bool written = WriteImage(c.path, &dib.info.header, dib.bits.data());
        if (c.gif) {
            ASSERT_TRUE(written) << c.path;
            const std::vector<uint8_t> head = ts::readFile(c.path);
            ASSERT_GE(head.size(), 6u);
            // The signature in the file, not its name, tells that the GIF writer made it.
            EXPECT_EQ(std::string(head.begin(), head.begin() + 6), "GIF89a") << c.path;
        } else {
            // Too short for the GIF writer, and no extension the image library saves.
            EXPECT_FALSE(written) << c.path;
        }
    }
}

TEST_F(TavixApi, WritingReplacesAnExistingFileAndKeepsItsPermissions) {
    // The old picture's size differs from the new one's, so reading back 10 x 7 proves the content
    // was replaced.
    const std::string path = makeFile("old.jpg", "JPEG", 64, 64);
    // Set to a mode that files do not normally get on creation, so a replacement that ignored the
    // old mode would be noticed.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const ts::Dib dib = ts::makePattern(10, 7);
    ASSERT_TRUE(WriteImage(path.c_str(), &dib.info.header, dib.bits.data()));
    DibInfo info{};
    DibBits* bits = nullptr;
    ASSERT_TRUE(ReadImage(path.c_str(), &info.header, &bits));
    EXPECT_EQ(info.header.biWidth, 10);
    EXPECT_EQ(info.header.biHeight, 7);
    FreeImageBits(bits);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(TavixApi, WritingThroughALinkReplacesTheFileItNames) {
    const std::string target = makeFile("target.png", "PNG24", 4, 4);
    const std::string link = dir.file("link.png");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const ts::Dib dib = ts::makePattern(9, 2);
    ASSERT_TRUE(WriteImage(link.c_str(), &dib.info.header, dib.bits.data()));
    // Replacing the link itself would turn it into an ordinary file and leave the target at 4 x 4.
    // Both halves are checked, the link here and the target's new width below.
    EXPECT_TRUE(fs::is_symlink(link));
    DibInfo info{};
    DibBits* bits = nullptr;
    ASSERT_TRUE(ReadImage(target.c_str(), &info.header, &bits));
    EXPECT_EQ(info.header.biWidth, 9);
    FreeImageBits(bits);
}

TEST_F(TavixApi, AFailedSaveLeavesTheOldFileWhole) {
    // A palette file cannot be made from a 24-bit picture, and no extension
    // outside the saving table is written: either way the old file stays.
    const std::string pal = dir.file("colours.pal");
    const std::string odd = dir.file("picture.xyz");
    // Three known bytes stand for the old file, so truncation, a partial write or removal would
    // each show in the comparison.
    ts::writeFile(pal, {'o', 'l', 'd'});
    ts::writeFile(odd, {'o', 'l', 'd'});
    const ts::Dib dib = ts::makePattern(4, 4);
    EXPECT_FALSE(WriteImage(pal.c_str(), &dib.info.header, dib.bits.data()));
    EXPECT_FALSE(WriteImage(odd.c_str(), &dib.info.header, dib.bits.data()));
    EXPECT_EQ(ts::readFile(pal), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(ts::readFile(odd), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Just the two old files remain, so the failed saves left no temporary file either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    // A folder that does not exist takes nothing.
    EXPECT_FALSE(
        WriteImage(dir.file("no/such/folder.png").c_str(), &dib.info.header, dib.bits.data()));
}

TEST_F(TavixApi, OtherSavingFormatsProduceTheirFiles) {
    // The .pal writer needs a palette, hence a separate 8-bit picture. biClrUsed limits it to four
    // entries, whose first bytes are 0, 60, 120 and 180.
    ts::Dib indexed = ts::makeDib(8, 4, 8);
    indexed.info.header.biClrUsed = 4;
    for (int i = 0; i < 4; ++i) {
        indexed.info.colors[i] = {static_cast<uint8_t>(i * 60), 10, 200, 0};
    }
    const ts::Dib colour = ts::makePattern(8, 4);
    ASSERT_TRUE(WriteImage(dir.file("image.h").c_str(), &colour.info.header, colour.bits.data()));
    const std::vector<uint8_t> header = ts::readFile(dir.file("image.h"));
    // The .h output is C source text, recognised by a name it contains and not by a full
    // comparison.
    EXPECT_NE(std::string(header.begin(), header.end()).find("IL_IMAGE"), std::string::npos);
    ASSERT_TRUE(WriteImage(dir.file("image.raw").c_str(), &colour.info.header, colour.bits.data()));
    ASSERT_TRUE(
        WriteImage(dir.file("image.pal").c_str(), &indexed.info.header, indexed.bits.data()));
    const std::vector<uint8_t> pal = ts::readFile(dir.file("image.pal"));
    EXPECT_EQ(std::string(pal.begin(), pal.begin() + 8), "JASC-PAL");
    ASSERT_TRUE(WriteImage(dir.file("image.dds").c_str(), &colour.info.header, colour.bits.data()));
    // Decoded by ImageMagick, so the file has to be readable outside the library that wrote it.
    // Only its size is checked.
    const ts::Decoded dds = ts::decodeWithImageMagick(dir.file("image.dds"));
    EXPECT_EQ(dds.width, 8);
    EXPECT_EQ(dds.height, 4);
}

TEST_F(TavixApi, ConvertCopiesThePictureIntoTheNamedFormat) {
    const std::string png = makeFile("in.png", "PNG24", 13, 6);
    const std::string bmp = dir.file("out.bmp");
    ASSERT_TRUE(Convert(png.c_str(), bmp.c_str()));
    // Both formats are lossless, so the pixels must be identical. Each side is decoded by a tool
    // other than Tavix, which keeps a matching read and write error from cancelling out.
    EXPECT_EQ(ts::decodeWithImageMagick(png).rgb, ts::decodeWithPillow(bmp).rgb);

    EXPECT_FALSE(Convert(dir.file("missing.png").c_str(), dir.file("x.bmp").c_str()));
    // A source that cannot be read must not create the output file.
    EXPECT_FALSE(fs::exists(dir.file("x.bmp")));
    EXPECT_FALSE(Convert(png.c_str(), dir.file("out.unknown").c_str()));
    // WriteImage does accept such a name, through its separate GIF writer, so the two functions
    // differ here.
    EXPECT_FALSE(Convert(png.c_str(), dir.file("out.gif").c_str())); // not in the saving table
    EXPECT_FALSE(fs::exists(dir.file("out.unknown")));
}

TEST_F(TavixApi, CompatibilityEntryPointsAnswerTheirFixedValues) {
    EXPECT_TRUE(IsImageSupported("x.png"));
    // The null arguments here and below are part of the contract: these functions have to answer
    // without needing them.
    EXPECT_TRUE(IsOutputSupported(nullptr));
    EXPECT_FALSE(GetSrcFormatFilter(nullptr));
    EXPECT_FALSE(GetDstFormatFilter(nullptr));
    // Refused even for an ordinary file name; callers get pictures through ReadImage.
    EXPECT_FALSE(ReadImage24("x.png", nullptr, nullptr));
    EXPECT_EQ(GetSrcFormatFilterEx(nullptr, 0), 0);
    EXPECT_EQ(GetDstFormatFilterEx(nullptr, 0), 0);
    TavixILImage* image = CreateILImage();
    EXPECT_NE(image, nullptr);
    DeleteILImage(image);
    // Deleting null is allowed and does nothing that a caller has to guard against.
    DeleteILImage(nullptr);
}

TEST_F(TavixApi, TheLibraryCanBeShutDownAndStartedAgain) {
    const std::string path = makeFile("again.png", "PNG24");
    ShutdownDllData();
    // The restart is also needed by any test that runs later, since the suite calls InitDllData
    // just once at its beginning.
    EXPECT_TRUE(InitDllData());
    DibInfo info{};
    DibBits* bits = nullptr;
    // An actual read shows that the loaders work again, which the return value of InitDllData
    // alone would not.
    ASSERT_TRUE(ReadImage(path.c_str(), &info.header, &bits));
    FreeImageBits(bits);
}

} // namespace
