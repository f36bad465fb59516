// Every readable and writable format against encoders and decoders that are not
// ours: files made by ImageMagick and Pillow are read by Tavix and compared with
// what an independent decoder makes of them, and every file Tavix writes is
// decoded by ImageMagick and Pillow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;

namespace {

constexpr int kWidth = 37; // odd: every row of a 24-bit image carries padding
constexpr int kHeight = 23;

enum class Source { Colour, FewColours, Grey };

// Writes the test picture as a binary PPM, the neutral input of every encoder.
std::string writeSourcePpm(const ts::TempDir& dir, Source kind) {
    ts::Dib dib = ts::makePattern(kWidth, kHeight, 7);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = dib.rowFromTop(y);
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = row + 3 * x;
            if (kind == Source::FewColours) {
                // 16 colours in blocks, well apart so no encoder merges them.
                const int c = ((x / 5) + (y / 4) * 3) % 16;
                p[0] = static_cast<uint8_t>((c & 3) * 85);
                p[1] = static_cast<uint8_t>(((c >> 2) & 3) * 85);
                p[2] = static_cast<uint8_t>(c * 17);
            } else if (kind == Source::Grey) {
                p[0] = p[1] = p[2] = p[1];
            }
        }
    }
    const std::vector<uint8_t> rgb = ts::toRgb(dib);
    std::string header =
        "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    const std::string path = dir.file(kind == Source::Colour ? "colour.ppm"
                                      : kind == Source::Grey ? "grey.ppm"
                                                             : "few.ppm");
    EXPECT_TRUE(ts::writeFile(path, bytes));
    return path;
}

// What ReadImage returned, as top-down R, G, B, after checking the header and
// the row form every read path promises.
std::vector<uint8_t> readWithTavix(const std::string& path, int* width, int* height) {
    DibInfo info;
    std::memset(&info, 0xAB, sizeof info);
    DibBits* bits = nullptr;
    if (!ReadImage(path.c_str(), &info.header, &bits)) {
        return {};
    }
    const DibHeader& h = info.header;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, static_cast<uint32_t>(h.biWidth * 3 * h.biHeight));
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biYPelsPerMeter, 0);
    // The palette room is never written on reading.
    EXPECT_EQ(info.colors[0].rgbBlue, 0xAB);
    ts::Dib dib = ts::makeDib(h.biWidth, h.biHeight, 24);
    std::memcpy(dib.bits.data(), bits, dib.bits.size());
    FreeImageBits(bits);
    const size_t rowBytes = static_cast<size_t>(h.biWidth) * 3;
    for (int y = 0; y < h.biHeight; ++y) {
        for (size_t i = rowBytes; i < dib.stride(); ++i) {
            EXPECT_EQ(dib.bits[y * dib.stride() + i], 0) << "padding of row " << y;
        }
    }
    *width = h.biWidth;
    *height = h.biHeight;
    return ts::toRgb(dib);
}

struct ReadCase {
    const char* name;
    Source source;
    const char* tool;       // "convert" (ImageMagick) or "pillow"
    const char* encoderArg; // ImageMagick output prefix and options, or Pillow save arguments
    const char* extension;
    double minPsnr;                 // infinity: must match the independent decode exactly
    // The independent decoder the result is judged by: "magick", "pillow", or
    // "pillow-over-white" (Pillow's picture composited over a white ground).
    const char* referee = "magick";
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

constexpr double kExact = INFINITY;

const ReadCase kReadCases[] = {
    {"png24", Source::Colour, "convert", "PNG24:", "png", kExact},
    {"png_palette", Source::FewColours, "convert", "PNG8:", "png", kExact},
    {"png_grey", Source::Grey, "convert", "-type Grayscale PNG:", "png", kExact},
    {"png_16bit", Source::Colour, "convert", "-depth 16 PNG48:", "png", kExact},
    // Transparency is laid over white, as paper is.
    {"png_alpha", Source::Colour, "convert",
     "-alpha set -channel A -evaluate set 50% PNG32:", "png", kExact, "pillow-over-white"},
    {"bmp24", Source::Colour, "convert", "BMP3:", "bmp", kExact},
    {"bmp8", Source::FewColours, "convert", "-type Palette BMP3:", "bmp", kExact},
    {"bmp_as_dib", Source::Colour, "convert", "BMP3:", "dib", kExact},
    {"tga", Source::Colour, "convert", "-compress None TGA:", "tga", kExact},
    {"tga_rle", Source::Colour, "convert", "-compress RLE TGA:", "tga", kExact},
    {"tga_as_vda", Source::Colour, "convert", "TGA:", "vda", kExact},
    {"tga_pillow_rle", Source::Colour, "pillow", "TGA compression=tga_rle", "tga", kExact},
    {"jpeg", Source::Colour, "convert", "-quality 90 JPEG:", "jpg", 40.0},
    {"jpeg_progressive", Source::Colour, "convert", "-quality 90 -interlace Plane JPEG:", "jpeg",
     40.0},
    {"jpeg_grey", Source::Grey, "convert", "-type Grayscale -quality 95 JPEG:", "jpe", 40.0},
    {"gif", Source::FewColours, "convert", "GIF:", "gif", kExact},
    // PCX rows hold an even number of bytes; ImageMagick breaks that rule at odd
    // widths (and the image library refuses those files), so its PCX files are even.
    {"pcx24", Source::Colour, "convert", "-crop 36x23+0+0 +repage PCX:", "pcx", kExact},
    {"pcx8", Source::FewColours, "convert", "-crop 36x23+0+0 +repage -type Palette PCX:", "pcx",
     kExact},
    {"pcx_pillow", Source::Colour, "pillow", "PCX", "pcx", kExact},
    {"ppm", Source::Colour, "convert", "PPM:", "ppm", kExact},
    {"ppm_ascii", Source::Colour, "convert", "-depth 8 -compress None PPM:", "ppm", kExact},
    {"ppm_ascii_16bit", Source::Colour, "convert", "-depth 16 -compress None PPM:", "ppm", 50.0},
    {"ppm_16bit", Source::Colour, "convert", "-depth 16 PPM:", "ppm", 50.0},
    {"pgm", Source::Grey, "convert", "PGM:", "pgm", kExact},
    {"pgm_16bit", Source::Grey, "convert", "-depth 16 PGM:", "pgm", 50.0},
    {"pgm_ascii_maxval_15", Source::Grey, "convert", "-depth 4 -compress None PGM:", "pgm", kExact},
    {"pbm", Source::FewColours, "convert", "-threshold 50% PBM:", "pbm", kExact},
    {"pbm_ascii", Source::FewColours, "convert", "-threshold 50% -compress None PBM:", "pbm",
     kExact},
    {"pnm", Source::Colour, "convert", "PNM:", "pnm", kExact},
    {"psd", Source::Colour, "convert", "PSD:", "psd", kExact},
    {"psd_as_pdd", Source::Colour, "convert", "PSD:", "pdd", kExact},
    {"sgi", Source::Colour, "convert", "-compress None SGI:", "sgi", kExact},
    {"sgi_rle", Source::Colour, "convert", "-compress RLE SGI:", "rgb", kExact},
    {"sgi_grey", Source::Grey, "convert", "-type Grayscale SGI:", "bw", kExact},
    {"sgi_pillow", Source::Colour, "pillow", "SGI", "sgi", kExact},
    {"tiff", Source::Colour, "convert", "-compress None TIFF:", "tif", kExact},
    {"tiff_lzw", Source::Colour, "convert", "-compress LZW TIFF:", "tiff", kExact},
    {"tiff_zip_palette", Source::FewColours, "convert", "-compress Zip -type Palette TIFF:", "tif",
     kExact},
    {"tiff_pillow", Source::Colour, "pillow", "TIFF compression=tiff_deflate", "tif", kExact},
    {"xpm", Source::FewColours, "convert", "XPM:", "xpm", kExact},
    {"ico", Source::Colour, "convert", "ICO:", "ico", kExact},
    {"dds", Source::Colour, "convert", "-define dds:compression=none DDS:", "dds", kExact},
    {"dcx", Source::FewColours, "convert", "-crop 36x23+0+0 +repage DCX:", "dcx", kExact},
    {"bmp_pillow", Source::Colour, "pillow", "BMP", "bmp", kExact},
    {"png_no_extension", Source::Colour, "convert", "PNG24:", "", kExact},
    {"jpeg_unknown_extension", Source::Colour, "convert", "-quality 90 JPEG:", "photo", 40.0},
};

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return words;
}

// Encodes source into path with the case's encoder.
bool encode(const ReadCase& c, const std::string& source, const std::string& path) {
    std::vector<std::string> words = splitWords(c.encoderArg);
    if (std::string(c.tool) == "pillow") {
        std::string code =
            "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nkw = {}\n"
            "for a in sys.argv[4:]:\n    k, v = a.split('=')\n    kw[k] = v\n"
            "im.save(sys.argv[2], sys.argv[3], **kw)\n";
        std::vector<std::string> args = {source, path};
        args.insert(args.end(), words.begin(), words.end());
        const ts::ProcessResult r = ts::runPython(code, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.exitCode == 0;
    }
    std::vector<std::string> argv = {"convert", source};
    argv.insert(argv.end(), words.begin(), words.end() - 1);
    argv.push_back(words.back() + path);
    const ts::ProcessResult r = ts::runProcess(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0;
}

// Pillow's decode of the file laid over white.
ts::Decoded decodeOverWhiteWithPillow(const std::string& path) {
    const ts::ProcessResult r = ts::runPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
        "white = Image.new('RGBA', im.size, (255, 255, 255, 255))\n"
        "out = Image.alpha_composite(white, im).convert('RGB')\n"
        "sys.stdout.write('%d %d\\n' % out.size)\nsys.stdout.flush()\n"
        "sys.stdout.buffer.write(out.tobytes())\n",
        {path});
    ts::Decoded d;
    const auto newline = r.out.find('\n');
    if (r.exitCode != 0 || newline == std::string::npos ||
        std::sscanf(r.out.c_str(), "%d %d", &d.width, &d.height) != 2) {
        return {};
    }
    d.rgb.assign(r.out.begin() + static_cast<std::ptrdiff_t>(newline) + 1, r.out.end());
    return d;
}

class ReadFormat : public ::testing::TestWithParam<ReadCase> {
protected:
    static void SetUpTestSuite() { InitDllData(); }
};

TEST_P(ReadFormat, MatchesAnIndependentDecoder) {
    const ReadCase& c = GetParam();
    ts::TempDir dir;
    const std::string source = writeSourcePpm(dir, c.source);
    const std::string path =
        dir.file(std::string("image") + (*c.extension ? "." : "") + c.extension);
    ASSERT_TRUE(encode(c, source, path));

    int width = 0, height = 0;
    const std::vector<uint8_t> ours = readWithTavix(path, &width, &height);
    ASSERT_FALSE(ours.empty()) << "Tavix could not read " << c.name;

    // Judge by an independent decode of the very same file: ImageMagick's, or
    // Pillow's where Pillow made the file or ImageMagick is known to misread it.
    const ts::Decoded reference =
        std::string(c.referee) == "pillow-over-white" ? decodeOverWhiteWithPillow(path)
        : std::string(c.referee) == "pillow" || std::string(c.tool) == "pillow"
            ? ts::decodeWithPillow(path)
            : ts::decodeWithImageMagick(path);
    ASSERT_FALSE(reference.rgb.empty()) << "the independent decoder could not read " << c.name;
    ASSERT_EQ(width, reference.width);
    ASSERT_EQ(height, reference.height);
    if (c.minPsnr == kExact) {
        EXPECT_TRUE(ours == reference.rgb)
            << c.name << " differs from the independent decoder, PSNR "
            << ts::psnr(ours, reference.rgb);
    } else {
        EXPECT_GE(ts::psnr(ours, reference.rgb), c.minPsnr) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Tavix, ReadFormat, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Writing: every format of the saving table that a second decoder can open.
struct WriteCase {
    const char* extension;
    int bitCount;          // 24, 8 (palette) or 32 (with alpha)
    double minPsnr;        // against the picture written
    uint32_t colours = 16; // palette entries stated for 8 bits (0: all 256)
    // ImageMagick 6.9 refuses every indexed Photoshop file, its own included;
    // Pillow judges those alone.
    bool imageMagickReads = true;
};

const WriteCase kWriteCases[] = {
    {"png", 24, kExact},   {"bmp", 24, kExact},
    {"tif", 24, kExact},   {"tiff", 24, kExact},
    {"tga", 24, kExact},   {"pcx", 24, kExact},
    {"ppm", 24, kExact},   {"sgi", 24, kExact},
    {"rgb", 24, kExact},   {"psd", 24, kExact},
    {"jpg", 24, 40.0},     {"JPEG", 24, 40.0},
    {"jpe", 24, 40.0},     {"png", 8, kExact},
    {"bmp", 8, kExact},    {"tga", 8, kExact},
    {"pcx", 8, kExact},    {"tif", 8, kExact},
    {"png", 32, kExact},   {"tga", 32, kExact},
    {"tif", 32, kExact},   {"psd", 8, kExact, 16, false},
    {"png", 8, kExact, 0}, {"bmp", 8, kExact, 0},
    {"pcx", 8, kExact, 0}, {"tif", 8, kExact, 0},
    {"tga", 8, kExact, 0},
};

// The picture to write: the colour pattern (a smooth picture for the lossy
// format, whose colour subsampling is meant for photographs, not noise), or its
// 8-bit form with a 16-colour palette, or a 32-bit form with a varying alpha.
ts::Dib pictureFor(const WriteCase& c) {
    const int bitCount = c.bitCount;
    ts::Dib colour = c.minPsnr == kExact ? ts::makePattern(kWidth, kHeight, 3)
                                         : ts::makeSmoothPicture(kWidth, kHeight);
    if (bitCount == 24) {
        return colour;
    }
    ts::Dib dib = ts::makeDib(kWidth, kHeight, bitCount);
    if (bitCount == 8) {
        dib.info.header.biClrUsed = c.colours;
        for (int i = 0; i < 16; ++i) {
            dib.info.colors[i] = {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 9),
                                  static_cast<uint8_t>((i * 53) & 0xFF), 0};
        }
    }
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = dib.rowFromTop(y) + x * (bitCount / 8);
            const uint8_t* q = colour.rowFromTop(y) + 3 * x;
            if (bitCount == 8) {
                p[0] = static_cast<uint8_t>((x / 3 + y) % 16);
            } else {
                std::memcpy(p, q, 3);
                p[3] = static_cast<uint8_t>(x * 7 + y * 3);
            }
        }
    }
    return dib;
}

// Top-down R, G, B of the picture as it should look.
std::vector<uint8_t> expectedRgb(const ts::Dib& dib) {
    std::vector<uint8_t> rgb;
    const int bpp = dib.info.header.biBitCount / 8;
    for (int y = 0; y < dib.height(); ++y) {
        for (int x = 0; x < dib.width(); ++x) {
            const uint8_t* p = dib.rowFromTop(y) + x * bpp;
            if (bpp == 1) {
                const RgbQuad& q = dib.info.colors[p[0]];
                rgb.insert(rgb.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
            } else {
                rgb.insert(rgb.end(), {p[2], p[1], p[0]});
            }
        }
    }
    return rgb;
}

class WriteFormat : public ::testing::TestWithParam<WriteCase> {
protected:
    static void SetUpTestSuite() { InitDllData(); }
};

TEST_P(WriteFormat, IndependentDecodersSeeThePicture) {
    const WriteCase& c = GetParam();
    ts::TempDir dir;
    const ts::Dib picture = pictureFor(c);
    const std::vector<uint8_t> before = picture.bits;
    const std::string path = dir.file(std::string("out.") + c.extension);
    ASSERT_TRUE(WriteImage(path.c_str(), &picture.info.header, picture.bits.data()));
    EXPECT_EQ(picture.bits, before) << "the caller's pixels changed";

    const std::vector<uint8_t> expected = expectedRgb(picture);
    std::vector<ts::Decoded> decodes = {ts::decodeWithPillow(path)};
    if (c.imageMagickReads) {
        decodes.push_back(ts::decodeWithImageMagick(path));
    }
    for (const ts::Decoded& d : decodes) {
        ASSERT_EQ(d.width, kWidth) << c.extension << "/" << c.bitCount;
        ASSERT_EQ(d.height, kHeight);
        if (c.minPsnr == kExact) {
            EXPECT_TRUE(d.rgb == expected)
                << c.extension << "/" << c.bitCount << " PSNR " << ts::psnr(d.rgb, expected);
        } else {
            EXPECT_GE(ts::psnr(d.rgb, expected), c.minPsnr) << c.extension;
        }
    }
    if (c.minPsnr != kExact) {
        // A JFIF file at quality 99, as ImageMagick estimates it from the tables.
        const std::vector<uint8_t> bytes = ts::readFile(path);
        ASSERT_GT(bytes.size(), 11u);
        EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 11), std::string("JFIF\0", 5));
        const ts::ProcessResult q = ts::runProcess({"identify", "-format", "%Q", path});
        EXPECT_EQ(q.out, "99") << q.err;
    }
    if (c.bitCount == 32) {
        // The alpha channel survives: Pillow reads it back.
        const ts::ProcessResult r = ts::runPython("import sys\nfrom PIL import Image\n"
                                                  "im = Image.open(sys.argv[1]).convert('RGBA')\n"
                                                  "sys.stdout.buffer.write(im.tobytes()[3::4])\n",
                                                  {path});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(r.out.size(), static_cast<size_t>(kWidth * kHeight));
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                EXPECT_EQ(static_cast<uint8_t>(r.out[y * kWidth + x]),
                          picture.rowFromTop(y)[4 * x + 3]);
            }
        }
    }
}

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.extension << "/" << c.bitCount; }

INSTANTIATE_TEST_SUITE_P(Tavix, WriteFormat, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) {
                             std::string name = std::string(info.param.extension) + "_" +
                                                std::to_string(info.param.bitCount);
                             if (info.param.bitCount == 8 && info.param.colours == 0) {
                                 name += "_full_palette";
                             }
                             return name;
                         });

// The image library's savers finish a truncated file and report success when
// their writes fail. A write that meets a real write error (the file may not
// grow past 4096 bytes) must answer false and leave the file it was to
// replace as it was, with no temporary file left behind.
TEST(WriteImage, AWriteErrorAnswersFalseAndKeepsTheOldFile) {
    InitDllData();
    const ts::Dib picture = ts::makePattern(300, 200, 5);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    ts::TempDir dir;
    for (const char* extension : {"png", "jpg", "bmp", "tif", "tga", "pcx", "ppm", "sgi", "psd"}) {
        SCOPED_TRACE(extension);
        const std::string path = dir.file(std::string("existing.") + extension);
        ASSERT_TRUE(ts::writeFile(path, old));
        const auto write = [&] {
            return WriteImage(path.c_str(), &picture.info.header, picture.bits.data()) ? 1 : 0;
        };
        EXPECT_EQ(ts::exitStatusWithFileSizeLimit(4096, write), 0);
        EXPECT_EQ(ts::readFile(path), old);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1);
        // Without the limit the same call replaces the file.
        EXPECT_EQ(ts::exitStatusWithFileSizeLimit(~0ull, write), 1);
        EXPECT_GT(ts::readFile(path).size(), 4096u);
        std::filesystem::remove(path);
    }
}

} // namespace
