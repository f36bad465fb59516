// The GIF writer: file layout and LZW framing are read back here byte by byte;
// the pictures themselves are judged by ImageMagick and Pillow.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tavix/tavix.h"
#include "test_support.h"

namespace {

using namespace testing_support;

// Header, biClrUsed palette entries and rows in one block, as WriteImage hands
// them to the writer.
std::vector<uint8_t> pack(const Dib& dib) {
    const DibHeader& h = dib.info.header;
    std::vector<uint8_t> packed(sizeof(DibHeader) + h.biClrUsed * sizeof(RgbQuad));
    std::memcpy(packed.data(), &h, sizeof h);
    std::memcpy(packed.data() + sizeof h, dib.info.colors, h.biClrUsed * sizeof(RgbQuad));
    packed.insert(packed.end(), dib.bits.begin(), dib.bits.end());
    return packed;
}

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// A GIF file taken apart. parse() fails the test on anything out of place in
// the framing: missing parts, a sub-block of the wrong size, bytes after the
// trailer.
struct GifFile {
    int screenWidth = 0, screenHeight = 0, screenFlags = 0;
    std::vector<Rgb> globalTable;
    std::vector<uint8_t> graphicControl;
    int left = -1, top = -1, width = 0, height = 0, imageFlags = 0;
    std::vector<Rgb> localTable;
    int minCodeSize = 0;
    std::vector<uint8_t> data; // the image data with the sub-block framing removed
    std::vector<size_t> blockSizes;
};

::testing::AssertionResult parse(const std::vector<uint8_t>& f, GifFile& gif) {
    size_t at = 0;
    auto need = [&](size_t n) { return at + n <= f.size(); };
    auto word = [&] {
        const int v = f[at] | (f[at + 1] << 8);
        at += 2;
        return v;
    };
    auto table = [&](int flags, std::vector<Rgb>& out) {
        const size_t entries = size_t{1} << ((flags & 7) + 1);
        if (!need(entries * 3)) {
            return false;
        }
        for (size_t i = 0; i < entries; ++i, at += 3) {
            out.push_back(Rgb{f[at], f[at + 1], f[at + 2]});
        }
        return true;
    };
    if (!need(13) || std::memcmp(f.data(), "GIF89a", 6) != 0) {
        return ::testing::AssertionFailure() << "no GIF89a signature";
    }
    at = 6;
    gif.screenWidth = word();
    gif.screenHeight = word();
    gif.screenFlags = f[at];
    if (f[at + 1] != 0 || f[at + 2] != 0) {
        return ::testing::AssertionFailure() << "background or aspect not 0";
    }
    at += 3;
    if (!table(gif.screenFlags, gif.globalTable) || !need(8)) {
        return ::testing::AssertionFailure() << "short global table";
    }
    gif.graphicControl.assign(f.begin() + long(at), f.begin() + long(at) + 8);
    at += 8;
    if (!need(10) || f[at] != 0x2C) {
        return ::testing::AssertionFailure() << "no image descriptor";
    }
    ++at;
    gif.left = word();
    gif.top = word();
    gif.width = word();
    gif.height = word();
    gif.imageFlags = f[at++];
    if (!table(gif.imageFlags, gif.localTable) || !need(1)) {
        return ::testing::AssertionFailure() << "short local table";
    }
    gif.minCodeSize = f[at++];
    for (;;) {
        if (!need(1)) {
            return ::testing::AssertionFailure() << "image data not ended";
        }
        const size_t n = f[at++];
        if (n == 0) {
            break;
        }
        if (!need(n)) {
            return ::testing::AssertionFailure() << "short sub-block";
        }
        gif.blockSizes.push_back(n);
        gif.data.insert(gif.data.end(), f.begin() + long(at), f.begin() + long(at + n));
        at += n;
    }
    if (at + 1 != f.size() || f[at] != 0x3B) {
        return ::testing::AssertionFailure() << "trailer missing or not last";
    }
    return ::testing::AssertionSuccess();
}

// The codes of an LZW stream, read with the code width a decoder uses: it grows
// when the decoder's next free code reaches 2^width, and falls back on clear.
std::vector<int> readCodes(const std::vector<uint8_t>& data, int minCodeSize) {
    std::vector<int> codes;
    const int clear = 1 << minCodeSize;
    int width = minCodeSize + 1;
    int next = clear + 2;
    bool first = true;
    size_t bit = 0;
    while (bit + size_t(width) <= data.size() * 8) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit) {
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        }
        codes.push_back(code);
        if (code == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (code == clear + 1) {
            break;
        }
        if (!first && next < 4096 && ++next == (1 << width) && width < 12) {
            ++width;
        }
        first = false;
    }
    return codes;
}

// The palette and the index of every pixel (top row first) as Pillow reads them.
struct PillowIndices {
    std::string mode;
    int width = 0, height = 0;
    std::vector<Rgb> palette;
    std::vector<uint8_t> indices;
};

PillowIndices readWithPillow(const std::string& path) {
    const ProcessResult r = runPython("import sys\n"
                                      "from PIL import Image\n"
                                      "im = Image.open(sys.argv[1])\n"
                                      "print(im.mode, im.size[0], im.size[1])\n"
                                      "print(' '.join(map(str, im.getpalette() or [])))\n"
                                      "print(im.tobytes().hex())\n",
                                      {path});
    PillowIndices p;
    if (r.exitCode != 0) {
        ADD_FAILURE() << "Pillow: " << r.err;
        return p;
    }
    std::istringstream in(r.out);
    in >> p.mode >> p.width >> p.height;
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    std::istringstream values(line);
    int r8 = 0, g8 = 0, b8 = 0;
    while (values >> r8 >> g8 >> b8) {
        p.palette.push_back(Rgb{uint8_t(r8), uint8_t(g8), uint8_t(b8)});
    }
    std::string hex;
    in >> hex;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        p.indices.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return p;
}

// ImageMagick's colours mapped back to indices through the palette the file
// should have (whose colours used by the picture are all different); -1 marks a
// colour the palette does not hold.
std::vector<int> readWithImageMagick(const std::string& path, const std::vector<Rgb>& palette,
                                     int& width, int& height) {
    const Decoded d = decodeWithImageMagick(path);
    width = d.width;
    height = d.height;
    std::vector<int> indices;
    for (size_t i = 0; i + 2 < d.rgb.size(); i += 3) {
        const Rgb c{d.rgb[i], d.rgb[i + 1], d.rgb[i + 2]};
        int found = -1;
        for (size_t k = 0; k < palette.size() && found < 0; ++k) {
            if (palette[k] == c) {
                found = int(k);
            }
        }
        indices.push_back(found);
    }
    return indices;
}

// Checks that both decoders see exactly the given indices (top row first) and
// palette colours.
void expectIndices(const std::string& path, const std::vector<uint8_t>& expected,
                   const std::vector<Rgb>& palette, int width, int height) {
    const PillowIndices pillow = readWithPillow(path);
    EXPECT_EQ(pillow.mode, "P");
    EXPECT_EQ(pillow.width, width);
    EXPECT_EQ(pillow.height, height);
    ASSERT_GE(pillow.palette.size(), palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        EXPECT_EQ(pillow.palette[i], palette[i]) << "Pillow palette entry " << i;
    }
    EXPECT_EQ(pillow.indices, expected) << "Pillow indices";

    int imWidth = 0, imHeight = 0;
    const std::vector<int> im = readWithImageMagick(path, palette, imWidth, imHeight);
    EXPECT_EQ(imWidth, width);
    EXPECT_EQ(imHeight, height);
    EXPECT_EQ(im, std::vector<int>(expected.begin(), expected.end())) << "ImageMagick colours";
}

std::vector<Rgb> tableOf(const Dib& dib, size_t entries) {
    std::vector<Rgb> t(entries, Rgb{0, 0, 0});
    for (size_t i = 0; i < entries && i < dib.info.header.biClrUsed; ++i) {
        const RgbQuad& q = dib.info.colors[i];
        t[i] = Rgb{q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    return t;
}

// An 8-bit picture of seeded random indices below colourCount, with a palette of
// that many different colours.
Dib randomIndexed(int width, int height, int bitCount, int colourCount, uint32_t seed) {
    Dib dib = makeDib(width, height, bitCount);
    dib.info.header.biClrUsed = uint32_t(colourCount);
    for (int i = 0; i < colourCount; ++i) {
        dib.info.colors[i] = RgbQuad{uint8_t(i * 37 + 11), uint8_t(255 - i), uint8_t(i), 0};
    }
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dib.rowFromTop(y);
        for (int x = 0; x < width; ++x) {
            const unsigned v = rng() % unsigned(colourCount);
            if (bitCount == 8) {
                row[x] = uint8_t(v);
            } else {
                const int perByte = 8 / bitCount;
                row[x / perByte] |= uint8_t(v << (8 - bitCount * (x % perByte + 1)));
            }
        }
    }
    return dib;
}

// The index of every pixel, top row first, of a picture of at most 8 bits.
std::vector<uint8_t> indicesOf(const Dib& dib) {
    const int bits = dib.info.header.biBitCount;
    std::vector<uint8_t> out;
    for (int y = 0; y < dib.height(); ++y) {
        const uint8_t* row = dib.rowFromTop(y);
        for (int x = 0; x < dib.width(); ++x) {
            const int perByte = 8 / bits;
            out.push_back(
                uint8_t((row[x / perByte] >> (8 - bits * (x % perByte + 1))) & ((1 << bits) - 1)));
        }
    }
    return out;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(GifWriter, FewColoursBecomeThePaletteInOrderOfAppearance) {
    // Colours appear in memory order: bottom row first, left to right.
    const RgbQuad red{0, 0, 200, 0}, teal{150, 120, 10, 0}, white{255, 255, 255, 0};
    for (int bitCount : {24, 32}) {
        SCOPED_TRACE(bitCount);
        TempDir dir;
        Dib dib = makeDib(7, 5, bitCount);
        const int bpp = bitCount / 8;
        std::vector<uint8_t> expected; // top row first
        for (int y = 0; y < 5; ++y) {
            uint8_t* row = dib.rowFromTop(y);
            for (int x = 0; x < 7; ++x) {
                // Bottom row: red, then teal; white only in the top rows.
                const int index = y == 4 ? (x < 3 ? 0 : 1) : (x + y) % 3 == 0 ? 2 : (x + y) % 3 - 1;
                const RgbQuad c = index == 0 ? red : index == 1 ? teal : white;
                row[bpp * x] = c.rgbBlue;
                row[bpp * x + 1] = c.rgbGreen;
                row[bpp * x + 2] = c.rgbRed;
                if (bpp == 4) {
                    row[bpp * x + 3] = uint8_t(x * 30); // alpha plays no part
                }
                expected.push_back(uint8_t(index));
            }
        }
        const std::string path = dir.file("three.gif");
        ASSERT_TRUE(WriteImage(path.c_str(), &dib.info.header, dib.bits.data()));

        GifFile gif;
        ASSERT_TRUE(parse(readFile(path), gif));
        EXPECT_EQ(gif.screenWidth, 7);
        EXPECT_EQ(gif.screenHeight, 5);
        EXPECT_EQ(gif.screenFlags, 0xF7);
        const std::vector<Rgb> colours = {{200, 0, 0}, {10, 120, 150}, {255, 255, 255}};
        std::vector<Rgb> table(256, Rgb{0, 0, 0});
        std::copy(colours.begin(), colours.end(), table.begin());
        EXPECT_EQ(gif.globalTable, table);
        EXPECT_EQ(gif.localTable, table);
        EXPECT_EQ(gif.graphicControl, (std::vector<uint8_t>{0x21, 0xF9, 4, 0, 0, 0, 0, 0}));
        EXPECT_EQ(gif.left, 0);
        EXPECT_EQ(gif.top, 0);
        EXPECT_EQ(gif.width, 7);
        EXPECT_EQ(gif.height, 5);
        EXPECT_EQ(gif.imageFlags, 0x87);
        EXPECT_EQ(gif.minCodeSize, 8);
        expectIndices(path, expected, colours, 7, 5);
    }
}

TEST(GifWriter, CodeStreamsOfSmallPictures) {
    // Codes for 8-bit pictures of one row: clear 256, end 257, first free 258.
    struct Case {
        std::vector<uint8_t> pixels;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {{9}, {256, 9, 257}},
        {{0, 0, 0, 0}, {256, 0, 258, 0, 257}},
        {{1, 2, 1, 2, 1, 2, 1}, {256, 1, 2, 258, 260, 257}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Dib dib = randomIndexed(int(c.pixels.size()), 1, 8, 16, 1);
        std::copy(c.pixels.begin(), c.pixels.end(), dib.bits.begin());
        const std::string path = dir.file("small.gif");
        ASSERT_EQ(WriteDib2Gif(path.c_str(), pack(dib).data()), 1);
        GifFile gif;
        ASSERT_TRUE(parse(readFile(path), gif));
        EXPECT_EQ(readCodes(gif.data, 8), c.codes);
        // All codes here are 9 bits wide: the data is just long enough for them.
        EXPECT_EQ(gif.data.size(), (c.codes.size() * 9 + 7) / 8);
        expectIndices(path, c.pixels, tableOf(dib, 16), int(c.pixels.size()), 1);
    }
}

TEST(GifWriter, OnePixelTrueColourPicture) {
    TempDir dir;
    Dib dib = makeDib(1, 1, 24);
    dib.bits[0] = 40, dib.bits[1] = 80, dib.bits[2] = 120;
    const std::string path = dir.file("dot.gif");
    ASSERT_TRUE(WriteImage(path.c_str(), &dib.info.header, dib.bits.data()));
    GifFile gif;
    ASSERT_TRUE(parse(readFile(path), gif));
    EXPECT_EQ(readCodes(gif.data, 8), (std::vector<int>{256, 0, 257}));
    expectIndices(path, {0}, {{120, 80, 40}}, 1, 1);
}

// Pictures long enough to fill the 4096-code dictionary many times. Every run
// between two clear codes holds the codes that take the dictionary from its
// first free code to 4095, plus the single pixel sent before the clear.
TEST(GifWriter, LargePicturesRestartTheDictionary) {
    struct Case {
        int bits, colours, minCodeSize;
    };
    for (const Case c : {Case{8, 256, 8}, Case{1, 2, 2}, Case{4, 16, 4}}) {
        SCOPED_TRACE(c.bits);
        TempDir dir;
        const Dib dib = randomIndexed(613, 421, c.bits, c.colours, 7);
        const std::string path = dir.file("large.gif");
        ASSERT_EQ(WriteDib2Gif(path.c_str(), pack(dib).data()), 1);
        GifFile gif;
        ASSERT_TRUE(parse(readFile(path), gif));
        EXPECT_EQ(gif.minCodeSize, c.minCodeSize);
        for (size_t i = 0; i + 1 < gif.blockSizes.size(); ++i) {
            ASSERT_EQ(gif.blockSizes[i], 255u) << "sub-block " << i;
        }

        const std::vector<int> codes = readCodes(gif.data, c.minCodeSize);
        const int clear = 1 << c.minCodeSize;
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), clear);
        EXPECT_EQ(codes.back(), clear + 1);
        std::vector<size_t> clears;
        for (size_t i = 0; i < codes.size(); ++i) {
            if (codes[i] == clear) {
                clears.push_back(i);
            }
        }
        ASSERT_GE(clears.size(), 3u);
        const size_t run = size_t(4095 - (clear + 2) + 2);
        for (size_t k = 1; k < clears.size(); ++k) {
            EXPECT_EQ(clears[k] - clears[k - 1] - 1, run) << "run " << k;
        }
        expectIndices(path, indicesOf(dib), tableOf(dib, size_t(1) << c.bits), 613, 421);
    }
}

TEST(GifWriter, IndexedPicturesKeepTheirPaletteAndIndices) {
    // 8-bit pictures are written as they are; 1-, 2- and 4-bit ones are unpacked
    // and keep a table of 2^bits entries. The tables hold the picture's entries,
    // then black. A header that states no colour count has the full 2^bits.
    struct Case {
        int bits, colours, width, height, minCodeSize;
        bool countStated = true;
    };
    for (const Case c : {Case{8, 5, 13, 9, 8}, Case{8, 256, 31, 17, 8}, Case{4, 16, 13, 9, 4},
                         Case{4, 7, 5, 3, 4}, Case{2, 4, 11, 6, 2}, Case{1, 2, 37, 5, 2},
                         Case{8, 256, 9, 4, 8, false}, Case{4, 16, 6, 5, 4, false}}) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, " << c.colours << " colours"
                                          << (c.countStated ? "" : ", count not stated"));
        TempDir dir;
        Dib dib = randomIndexed(c.width, c.height, c.bits, c.colours, 3);
        const std::vector<Rgb> table = tableOf(dib, size_t(1) << c.bits);
        const std::vector<Rgb> used = tableOf(dib, size_t(c.colours));
        if (!c.countStated) {
            dib.info.header.biClrUsed = 0;
        }
        const std::string path = dir.file("indexed.Gif");
        ASSERT_TRUE(WriteImage(path.c_str(), &dib.info.header, dib.bits.data()));
        GifFile gif;
        ASSERT_TRUE(parse(readFile(path), gif));
        EXPECT_EQ(gif.screenFlags, 0xF0 | (c.bits - 1));
        EXPECT_EQ(gif.imageFlags, 0x80 | (c.bits - 1));
        EXPECT_EQ(gif.globalTable, table);
        EXPECT_EQ(gif.localTable, table);
        EXPECT_EQ(gif.minCodeSize, c.minCodeSize);
        expectIndices(path, indicesOf(dib), used, c.width, c.height);
    }
}

double meanOf(const std::vector<uint8_t>& rgb, int channel) {
    double sum = 0;
    for (size_t i = size_t(channel); i < rgb.size(); i += 3) {
        sum += rgb[i];
    }
    return sum / double(rgb.size() / 3);
}

TEST(GifWriter, ManyColoursAreQuantisedAndDiffused) {
    TempDir dir;
    const Dib dib = makePattern(240, 180, 5);
    const std::string path = dir.file("photo.GIF");
    ASSERT_TRUE(WriteImage(path.c_str(), &dib.info.header, dib.bits.data()));
    GifFile gif;
    ASSERT_TRUE(parse(readFile(path), gif));
    EXPECT_EQ(gif.screenFlags, 0xF7);
    EXPECT_EQ(gif.minCodeSize, 8);
    // 256 different colours, each a mean of 5-bit cell coordinates times 8; the
    // global table carries the same palette.
    std::vector<Rgb> distinct;
    for (const Rgb& c : gif.localTable) {
        EXPECT_TRUE(c.r % 8 == 0 && c.g % 8 == 0 && c.b % 8 == 0);
        if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) {
            distinct.push_back(c);
        }
    }
    EXPECT_EQ(distinct.size(), 256u);
    EXPECT_EQ(gif.globalTable, gif.localTable);

    const std::vector<uint8_t> source = toRgb(dib);
    const Decoded im = decodeWithImageMagick(path);
    const Decoded pillow = decodeWithPillow(path);
    ASSERT_EQ(im.width, 240);
    ASSERT_EQ(im.height, 180);
    EXPECT_EQ(im.rgb, pillow.rgb);
    // The pattern's red channel is mostly noise, which no 256-colour palette
    // holds well: ImageMagick's own GIF of it reaches 24.3 dB.
    EXPECT_GT(psnr(source, im.rgb), 24.0);
    // The palette alone lies below most colours (cell corners); diffusion keeps
    // the picture's mean colour all the same.
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(meanOf(im.rgb, channel), meanOf(source, channel), 1.0) << channel;
    }
}

TEST(GifWriter, RefusesNonsenseHeaders) {
    struct Case {
        const char* what;
        int width, height, bits;
        uint32_t colours;
    };
    const Case cases[] = {
        {"zero width", 0, 4, 24, 0},
        {"negative width", -3, 4, 24, 0},
        {"zero height", 4, 0, 24, 0},
        {"top-down rows", 4, -4, 24, 0},
        {"16 bits", 4, 4, 16, 0},
        {"3 bits", 4, 4, 3, 0},
        {"257 colours", 4, 4, 8, 257},
        {"wider than GIF allows", 65536, 1, 8, 0},
        {"taller than GIF allows", 1, 70000, 8, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> packed(sizeof(DibHeader) + 64, 0);
        DibHeader h{};
        h.biSize = 40;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biPlanes = 1;
        h.biBitCount = uint16_t(c.bits);
        h.biClrUsed = c.colours;
        std::memcpy(packed.data(), &h, sizeof h);
        EXPECT_EQ(WriteDib2Gif(dir.file("bad.gif").c_str(), packed.data()), 0);
    }
    EXPECT_EQ(WriteDib2Gif(nullptr, std::vector<uint8_t>(64).data()), 0);
    EXPECT_EQ(WriteDib2Gif(dir.file("bad.gif").c_str(), nullptr), 0);
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(GifWriter, FolderThatTakesNoFileGivesZero) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("plain"), {1, 2, 3}));
    const Dib dib = makePattern(8, 8);
    for (const std::string& path : {dir.file("missing/out.gif"), dir.file("plain/out.gif")}) {
        EXPECT_EQ(WriteDib2Gif(path.c_str(), pack(dib).data()), 0) << path;
        EXPECT_FALSE(WriteImage(path.c_str(), &dib.info.header, dib.bits.data())) << path;
    }
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"plain"});
}

// Writes in a child process whose files may not grow past limit bytes, so that
// the writer meets a real write error; answers the writer's result, or -1.
int writeWithFileSizeLimit(const std::string& path, const std::vector<uint8_t>& packed,
                           rlim_t limit) {
    return exitStatusWithFileSizeLimit(limit,
                                       [&] { return WriteDib2Gif(path.c_str(), packed.data()); });
}

TEST(GifWriter, WriteErrorGivesZeroAndHarmsNoFile) {
    const Dib dib = makePattern(300, 200, 9); // some 60 kB of GIF
    const std::vector<uint8_t> packed = pack(dib);
    TempDir dir;
    const std::string fresh = dir.file("fresh.gif");
    const std::string existing = dir.file("existing.gif");
    const std::vector<uint8_t> old = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    ASSERT_TRUE(writeFile(existing, old));

    for (rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{4096}, rlim_t{40000}}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(writeWithFileSizeLimit(fresh, packed, limit), 0);
        EXPECT_EQ(writeWithFileSizeLimit(existing, packed, limit), 0);
        EXPECT_EQ(readFile(existing), old);
        // No temporary file stays behind either.
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"existing.gif"});
    }

    // Without the limit the same picture replaces the old file whole.
    EXPECT_EQ(writeWithFileSizeLimit(existing, packed, RLIM_INFINITY), 1);
    GifFile gif;
    EXPECT_TRUE(parse(readFile(existing), gif));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"existing.gif"});
}

} // namespace

namespace {

// A device that takes no byte: writes to it fail with "no space left".
TEST(GifWriter, ADeviceThatTakesNoByteGivesZeroAndStaysADevice) {
    TempDir dir;
    // As root a private copy of the full device is made, so a writer that
    // replaced the name would replace only that copy; otherwise a link to the
    // system's device, whose folder takes no new file from a normal user.
    std::string device = dir.file("full");
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        device = dir.file("full-link");
        ASSERT_EQ(symlink("/dev/full", device.c_str()), 0);
    }
    const Dib dib = makePattern(64, 48);
    EXPECT_EQ(WriteDib2Gif(device.c_str(), pack(dib).data()), 0);
    struct stat st {};
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced by a file";
}

} // namespace
