// The readers of what lies beside the pixels: the orientation in TIFF
// structures of every byte order and size, damaged ones answered "none";
// TIFF files' tags taken and neutralised; JPEG profiles split over several
// segments; PNG profiles inflated, and dropped where the file says sRGB.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "tavix/exif.h"
#include "tavix/metadata_reading.h"
#include "tavix/placement.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends bytes; written out so that the compiler sees the sizes it checks.
void append(Bytes& to, const void* from, size_t n) {
    const size_t at = to.size();
    to.resize(at + n);
    if (n > 0) {
        std::memcpy(to.data() + at, from, n);
    }
}
void append(Bytes& to, const Bytes& from) { append(to, from.data(), from.size()); }
void append(Bytes& to, const std::string& from) { append(to, from.data(), from.size()); }

void put(Bytes& b, uint64_t v, int bytes, bool little) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (little ? i : bytes - 1 - i);
        b.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// A TIFF structure whose first directory holds one entry, the tag with the
// type, count and value given; big: the 64-bit form.
Bytes tiff(bool little, bool big, uint16_t tag, uint16_t type, uint64_t count, uint64_t value) {
    Bytes b = {static_cast<uint8_t>(little ? 'I' : 'M'), static_cast<uint8_t>(little ? 'I' : 'M')};
    put(b, big ? 43 : 42, 2, little);
    if (big) {
        put(b, 8, 2, little);
        put(b, 0, 2, little);
        put(b, 16, 8, little);
    } else {
        put(b, 8, 4, little);
    }
    put(b, 1, big ? 8 : 2, little);
    put(b, tag, 2, little);
    put(b, type, 2, little);
    put(b, count, big ? 8 : 4, little);
    // A SHORT sits in the first bytes of the value field.
    const int field = big ? 8 : 4;
    if (type == 3) {
        put(b, value, 2, little);
        put(b, 0, field - 2, little);
    } else {
        put(b, value, field, little);
    }
    put(b, 0, field, little); // no next directory
    return b;
}

TEST(Exif, OrientationInEveryFormOfTheStructure) {
    struct Case {
        const char* name;
        Bytes block;
        int orientation;
    };
    Bytes cut = tiff(true, false, 0x112, 3, 1, 6);
    cut.resize(cut.size() - 10);
    Bytes farDirectory = tiff(true, false, 0x112, 3, 1, 6);
    farDirectory[4] = 0xF0;
    const Case cases[] = {
        {"little-endian", tiff(true, false, 0x112, 3, 1, 6), 6},
        {"big-endian", tiff(false, false, 0x112, 3, 1, 8), 8},
        {"big TIFF", tiff(true, true, 0x112, 3, 1, 3), 3},
        {"big TIFF, big-endian", tiff(false, true, 0x112, 3, 1, 5), 5},
        {"a LONG", tiff(false, false, 0x112, 4, 1, 7), 7},
        {"no such orientation", tiff(true, false, 0x112, 3, 1, 9), 0},
        {"zero", tiff(true, false, 0x112, 3, 1, 0), 0},
        {"two values", tiff(true, false, 0x112, 3, 2, 6), 0},
        {"a RATIONAL", tiff(true, false, 0x112, 5, 1, 6), 0},
        {"another tag", tiff(true, false, 0x100, 3, 1, 6), 0},
        {"cut short", cut, 0},
        {"directory past the end", farDirectory, 0},
        {"no header", Bytes{'I', 'I', 42}, 0},
        {"empty", Bytes{}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tavix::exifOrientation(c.block.data(), c.block.size()), c.orientation) << c.name;
    }
    for (int o = 1; o <= 8; ++o) {
        const Bytes made = tavix::exifBlockWithOrientation(o);
        EXPECT_EQ(tavix::exifOrientation(made.data(), made.size()), o);
    }
}

TEST(Exif, TiffFilesGiveTheirTagsAndAreLeftUnturned) {
    for (const bool little : {true, false}) {
        Bytes file = tiff(little, false, 0x112, 3, 1, 6);
        const tavix::TiffFacts facts = tavix::takeTiffFacts(file.data(), file.size());
        EXPECT_EQ(facts.orientation, 6);
        EXPECT_EQ(tavix::exifOrientation(file.data(), file.size()), 1) << "not neutralised";
    }
    // A profile stored behind the directory.
    Bytes file = tiff(true, false, 34675, 7, 6, 26);
    const Bytes profile = {'p', 'r', 'o', 'f', 'i', 'l'};
    append(file, profile);
    EXPECT_EQ(tavix::takeTiffFacts(file.data(), file.size()).icc, profile);
    // One that would lie past the end is none.
    file.resize(file.size() - 1);
    EXPECT_TRUE(tavix::takeTiffFacts(file.data(), file.size()).icc.empty());
}

Bytes segment(uint8_t marker, const std::string& name, const Bytes& body) {
    Bytes s = {0xFF, marker};
    const size_t length = 2 + name.size() + body.size();
    s.push_back(static_cast<uint8_t>(length >> 8));
    s.push_back(static_cast<uint8_t>(length));
    append(s, name);
    append(s, body);
    return s;
}

Bytes iccSegment(int sequence, int count, const std::string& part) {
    Bytes body = {static_cast<uint8_t>(sequence), static_cast<uint8_t>(count)};
    append(body, part);
    return segment(0xE2, std::string("ICC_PROFILE\0", 12), body);
}

Bytes jpeg(const std::vector<Bytes>& segments) {
    Bytes file = {0xFF, 0xD8};
    for (const Bytes& s : segments) {
        append(file, s);
    }
    const Bytes scan = {0xFF, 0xDA, 0, 2, 0xFF, 0xD9};
    append(file, scan);
    return file;
}

TEST(Exif, JpegSegments) {
    const Bytes exif = tiff(true, false, 0x112, 3, 1, 6);
    const Bytes file =
        jpeg({segment(0xE0, std::string("JFIF\0", 5), {1, 2}), iccSegment(2, 3, "two-"),
              segment(0xE1, std::string("Exif\0\0", 6), exif), iccSegment(1, 3, "one-"),
              iccSegment(3, 3, "three")});
    const tavix::PictureMetadata m = tavix::readJpegMetadata(file.data(), file.size());
    EXPECT_EQ(m.exif, exif);
    const std::string icc(m.icc.begin(), m.icc.end());
    EXPECT_EQ(icc, "one-two-three");

    // A segment missing, or one told twice: no profile.
    for (const auto& broken :
         {jpeg({iccSegment(1, 3, "a"), iccSegment(3, 3, "c")}),
          jpeg({iccSegment(1, 2, "a"), iccSegment(1, 2, "a")}), jpeg({iccSegment(0, 1, "a")})}) {
        EXPECT_TRUE(tavix::readJpegMetadata(broken.data(), broken.size()).icc.empty());
    }
    // A length past the end stops the walk without reading past it.
    Bytes cut = file;
    cut.resize(30);
    EXPECT_TRUE(tavix::readJpegMetadata(cut.data(), cut.size()).exif.empty());
}

Bytes pngChunk(const char* type, const Bytes& body) {
    // Length, type, body, and a CRC the readers do not check.
    Bytes c(12 + body.size(), 0);
    const size_t n = body.size();
    c[0] = static_cast<uint8_t>(n >> 24);
    c[1] = static_cast<uint8_t>(n >> 16);
    c[2] = static_cast<uint8_t>(n >> 8);
    c[3] = static_cast<uint8_t>(n);
    std::memcpy(c.data() + 4, type, 4);
    if (n > 0) {
        std::memcpy(c.data() + 8, body.data(), n);
    }
    return c;
}

Bytes png(const std::vector<Bytes>& chunks) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& c : chunks) {
        append(file, c);
    }
    const Bytes end = pngChunk("IEND", {});
    append(file, end);
    return file;
}

TEST(Exif, PngChunks) {
    const std::string profile(3000, 'p');
    Bytes compressed(compressBound(profile.size()));
    uLongf size = compressed.size();
    ASSERT_EQ(compress(compressed.data(), &size, reinterpret_cast<const Bytef*>(profile.data()),
                       profile.size()),
              Z_OK);
    compressed.resize(size);
    Bytes iccp = {'I', 'C', 'C', 0, 0};
    append(iccp, compressed);
    const Bytes exif = tiff(false, false, 0x112, 3, 1, 8);
    Bytes prefixed = {'E', 'x', 'i', 'f', 0, 0};
    append(prefixed, exif);

    const Bytes file =
        png({pngChunk("IHDR", Bytes(13)), pngChunk("iCCP", iccp), pngChunk("eXIf", prefixed)});
    const tavix::PictureMetadata m = tavix::readPngMetadata(file.data(), file.size());
    EXPECT_EQ(std::string(m.icc.begin(), m.icc.end()), profile);
    EXPECT_EQ(m.exif, exif);

    const Bytes srgb =
        png({pngChunk("IHDR", Bytes(13)), pngChunk("sRGB", {0}), pngChunk("iCCP", iccp)});
    EXPECT_TRUE(tavix::readPngMetadata(srgb.data(), srgb.size()).icc.empty());

    Bytes damaged = iccp;
    damaged.resize(damaged.size() - 4); // the stream ends before its end
    const Bytes cut = png({pngChunk("iCCP", damaged)});
    EXPECT_TRUE(tavix::readPngMetadata(cut.data(), cut.size()).icc.empty());
}

TEST(Exif, PlacementsCombineAsTheirPixelMovesDo) {
    // Where a placement takes the top-left pixel's neighbours tells it apart
    // from all others; combining must agree with doing one after the other.
    auto apply = [](tavix::Placement p, int& x, int& y, int& w, int& h) {
        if (p.mirror) {
            x = w - 1 - x;
        }
        for (int t = 0; t < p.turns; ++t) {
            const int nx = h - 1 - y, ny = x;
            x = nx;
            y = ny;
            std::swap(w, h);
        }
    };
    for (int a = 0; a < 8; ++a) {
        for (int b = 0; b < 8; ++b) {
            const tavix::Placement first{(a & 4) != 0, a & 3}, then{(b & 4) != 0, b & 3};
            for (const auto& point : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}}) {
                int x1 = point.first, y1 = point.second, w1 = 5, h1 = 3;
                apply(first, x1, y1, w1, h1);
                apply(then, x1, y1, w1, h1);
                int x2 = point.first, y2 = point.second, w2 = 5, h2 = 3;
                apply(tavix::combine(first, then), x2, y2, w2, h2);
                EXPECT_TRUE(x1 == x2 && y1 == y2 && w1 == w2) << a << " then " << b;
            }
        }
    }
}

} // namespace
