// Pictures stored turned or mirrored, with an EXIF orientation that says how
// to show them, come back upright from every read path, the caller's turns
// on top; pictures whose EXIF block is damaged read as stored; and what Tavix
// writes carries no orientation, so nothing is turned twice. The files and
// the upright pictures they are judged by come from Pillow (its
// exif_transpose), not from Tavix.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "picture_checks.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;
namespace pc = picture_checks;

namespace {

// Writes, for each orientation o from 1 to 8:
//   small-o.{png,tif,jpg}: a 48 x 32 picture with fine detail, stored as is
//     and tagged with o (PNG in an eXIf chunk, TIFF in its own tag, JPEG in
//     an APP1 segment);
//   upright-small-o.ppm, upright-small-o.png: the picture as o says it is
//     seen; upright-small-o-jpg.ppm: the same of Pillow's decode of the JPEG
//     file;
//   big-o.jpg: a smooth 640 x 400 picture tagged with o, large enough for
//     the reduced decoding; upright-big-o.jpg: it turned upright by Pillow
//     and encoded alike, without a tag.
// And bad-k.jpg: the small picture, untagged, behind damaged EXIF blocks;
// stored.ppm: its pixels as Pillow decodes them.
const char* const kFixtures = R"PY(
import struct, sys
from PIL import Image, ImageOps
out = sys.argv[1]

def pattern(w, h, f):
    im = Image.new('RGB', (w, h))
    im.putdata([f(x, y) for y in range(h) for x in range(w)])
    return im

small = pattern(48, 32, lambda x, y: (x * 5 % 256, y * 7 % 256, (x * y * 3 + 40) % 256))
big = pattern(640, 400, lambda x, y: (x * 255 // 639, y * 255 // 399,
                                      max(0, 255 - ((x - 160) ** 2 + (y - 100) ** 2) // 160)))

def exif(o):
    e = Image.Exif()
    e[0x0112] = o
    return e.tobytes()

def upright(im, o):
    tagged = im.copy()
    tagged.info['exif'] = exif(o)
    tagged.getexif()[0x0112] = o
    return ImageOps.exif_transpose(tagged)

for o in range(1, 9):
    small.save('%s/small-%d.png' % (out, o), exif=exif(o))
    small.save('%s/small-%d.tif' % (out, o), tiffinfo={0x0112: o})
    small.save('%s/small-%d.jpg' % (out, o), quality=95, subsampling=0, exif=exif(o))
    u = upright(small, o)
    u.save('%s/upright-small-%d.ppm' % (out, o))
    u.save('%s/upright-small-%d.png' % (out, o))
    ImageOps.exif_transpose(Image.open('%s/small-%d.jpg' % (out, o))).save(
        '%s/upright-small-%d-jpg.ppm' % (out, o))
    big.save('%s/big-%d.jpg' % (out, o), quality=90, exif=exif(o))
    upright(big, o).save('%s/upright-big-%d.jpg' % (out, o), quality=90)

# Damaged EXIF blocks in front of an untagged JPEG file's pixels.
small.save('%s/plain.jpg' % out, quality=95, subsampling=0)
plain = open('%s/plain.jpg' % out, 'rb').read()
Image.open('%s/plain.jpg' % out).save('%s/stored.ppm' % out)
def entry(tag, typ, count, value):
    return struct.pack('<HHI', tag, typ, count) + value
good = b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', 1) + \
    entry(0x112, 3, 1, struct.pack('<HH', 6, 0)) + b'\0\0\0\0'
bad = [
    good[:12],                                             # cut inside the directory
    b'II*\0' + struct.pack('<I', 0x7FFFFFF0) + good[8:],   # directory past the end
    b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', 0xFFFF) + good[10:],  # count past the end
    good.replace(struct.pack('<HH', 6, 0), struct.pack('<HH', 9, 0)),        # no such orientation
    good.replace(struct.pack('<HHI', 0x112, 3, 1), struct.pack('<HHI', 0x112, 3, 0x40000000)),
    b'XX*\0' + good[4:],                                   # no byte order
    b'',                                                   # nothing behind the name
]
for k, block in enumerate(bad):
    app1 = b'Exif\0\0' + block
    segment = b'\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1
    open('%s/bad-%d.jpg' % (out, k), 'wb').write(plain[:2] + segment + plain[2:])
print(len(bad))
)PY";

class Orientation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitDllData();
        dir = new ts::TempDir;
        const ts::ProcessResult r = ts::runPython(kFixtures, {dir->path()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        damagedFiles = std::stoi(r.out);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::string file(const std::string& name) { return dir->file(name); }
    static std::string named(const char* stem, int o, const char* extension) {
        return file(std::string(stem) + "-" + std::to_string(o) + "." + extension);
    }

    static ts::TempDir* dir;
    static int damagedFiles;
};

ts::TempDir* Orientation::dir = nullptr;
int Orientation::damagedFiles = 0;

double psnr(const pc::Decoded& a, const pc::Decoded& b) {
    return a.width == b.width && a.height == b.height ? ts::psnr(a.rgb, b.rgb) : 0.0;
}

TEST_F(Orientation, EveryOrientationReadsUprightWithTheCallersTurnsOnTop) {
    struct Format {
        const char* extension;
        const char* expected; // the upright picture's file name behind "upright-small-o"
        double minPsnr;       // infinity: equal
    };
    const Format formats[] = {
        {"png", ".ppm", INFINITY},
        {"tif", ".ppm", INFINITY},
        // Pillow's decoder and ours are the same library with the same
        // settings; the little that may differ is rounding.
        {"jpg", "-jpg.ppm", 45.0},
    };
    for (const Format& f : formats) {
        for (int o = 1; o <= 8; ++o) {
            const std::string what =
                std::string(f.extension) + ", orientation " + std::to_string(o);
            const pc::Decoded upright =
                pc::readPpm(file("upright-small-" + std::to_string(o) + f.expected));
            ASSERT_FALSE(upright.rgb.empty()) << what;
            ASSERT_EQ(upright.width, o >= 5 ? 32 : 48) << what;
            for (const int turns : {0, 1, 2, 3}) {
                const pc::Decoded ours = pc::readTurned(named("small", o, f.extension), turns);
                const pc::Decoded expected = pc::turned(upright, turns);
                ASSERT_EQ(ours.width, expected.width) << what << ", turns " << turns;
                ASSERT_EQ(ours.height, expected.height) << what << ", turns " << turns;
                if (std::isinf(f.minPsnr)) {
                    EXPECT_TRUE(ours.rgb == expected.rgb) << what << ", turns " << turns;
                } else {
                    EXPECT_GE(psnr(ours, expected), f.minPsnr) << what << ", turns " << turns;
                }
            }
        }
    }
}

TEST_F(Orientation, ThumbnailsAndTilesAreUpright) {
    for (int o = 1; o <= 8; ++o) {
        const std::string what = "orientation " + std::to_string(o);
        // A picture the library decodes whole: placed before it is scaled,
        // so its thumbnail is exactly that of the upright picture.
        const pc::Thumbnail small = pc::thumbnail(named("small", o, "png"), 20);
        const pc::Thumbnail smallUpright = pc::thumbnail(named("upright-small", o, "png"), 20);
        ASSERT_FALSE(small.picture.rgb.empty()) << what;
        EXPECT_TRUE(small.picture.rgb == smallUpright.picture.rgb) << what;
        EXPECT_EQ(small.picture.width, o >= 5 ? 13 : 20) << what;
        EXPECT_EQ(small.fullWidth, o >= 5 ? 32 : 48) << what;
        EXPECT_EQ(small.fullHeight, o >= 5 ? 48 : 32) << what;

        // A JPEG file decoded at 1/8 (80 x 50) and turned after: close to the
        // reduced decoding of the upright file, and its full size upright.
        const pc::Thumbnail big = pc::thumbnail(named("big", o, "jpg"), 71);
        const pc::Thumbnail bigUpright = pc::thumbnail(named("upright-big", o, "jpg"), 71);
        ASSERT_FALSE(big.picture.rgb.empty()) << what;
        EXPECT_EQ(big.fullWidth, o >= 5 ? 400 : 640) << what;
        EXPECT_EQ(big.fullHeight, o >= 5 ? 640 : 400) << what;
        EXPECT_EQ(big.picture.width, o >= 5 ? 44 : 71) << what;
        EXPECT_GE(psnr(big.picture, bigUpright.picture), 30.0) << what;

        const pc::Decoded tile = pc::tile(named("big", o, "jpg"), 71);
        const pc::Decoded tileUpright = pc::tile(named("upright-big", o, "jpg"), 71);
        ASSERT_FALSE(tile.rgb.empty()) << what;
        EXPECT_GE(psnr(tile, tileUpright), 30.0) << what;
    }
}

TEST_F(Orientation, ADamagedExifBlockIsIgnored) {
    const pc::Decoded stored = pc::readPpm(file("stored.ppm"));
    ASSERT_GT(damagedFiles, 0);
    for (int k = 0; k < damagedFiles; ++k) {
        const std::string path = named("bad", k, "jpg");
        const pc::Decoded ours = pc::readTurned(path, 0);
        ASSERT_EQ(ours.width, 48) << path;
        EXPECT_GE(psnr(ours, stored), 45.0) << path;
        EXPECT_EQ(pc::thumbnail(path, 20).fullWidth, 48) << path;
    }
}

TEST_F(Orientation, WhatIsWrittenIsUprightAndUntagged) {
    // Read upright, saved, read again: the same picture, not turned twice.
    const std::string source = named("small", 6, "jpg");
    DibInfo info{};
    DibBits* bits = nullptr;
    ASSERT_TRUE(ReadImage(source.c_str(), &info.header, &bits));
    ASSERT_EQ(info.header.biWidth, 32);
    for (const char* extension : {"jpg", "png", "tif"}) {
        const std::string saved = file(std::string("saved.") + extension);
        ASSERT_TRUE(WriteImage(saved.c_str(), &info.header, bits)) << extension;
        const ts::ProcessResult tag =
            ts::runProcess({"exiftool", "-s3", "-n", "-Orientation", saved});
        ASSERT_EQ(tag.exitCode, 0) << tag.err;
        EXPECT_TRUE(tag.out.empty() || tag.out == "1\n") << extension << ": " << tag.out;
        EXPECT_EQ(pc::readTurned(saved, 0).width, 32) << extension;
    }
    FreeImageBits(bits);

    // Converted: the file written holds the picture upright.
    const std::string converted = file("converted.png");
    ASSERT_TRUE(Convert(named("small", 6, "png").c_str(), converted.c_str()));
    const pc::Decoded back = ts::decodeWithPillow(converted);
    EXPECT_TRUE(back.width == 32 && back.rgb == pc::readPpm(named("upright-small", 6, "ppm")).rgb);
}

} // namespace
