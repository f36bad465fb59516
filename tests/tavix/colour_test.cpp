// Colour as the user is meant to see it: pictures with an embedded profile
// come back converted to sRGB (judged against Little CMS's own transicc),
// sRGB profiles and broken ones change nothing, CMYK JPEG files become RGB
// (judged against ImageMagick's conversion), and transparency is laid over
// white (judged against Pillow's composite), in full reads, turned reads and
// thumbnails alike. The files are written by Pillow.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "picture_checks.h"
#include "tavix/colour_profile.h"
#include "tavix/jpeg_whole.h"
#include "tavix/metadata_reading.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;
namespace pc = picture_checks;

namespace {

const char* const kWideGamut = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const char* const kSrgbProfile = "/usr/share/color/icc/sRGB.icc";
const char* const kCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

constexpr int kStripes = 8;
constexpr int kWidth = 640; // over 300 pixels a side: thumbnails decode JPEG files reduced
constexpr int kHeight = 400;

// Eight stripes of 80 x 400 pixels. Writes, with the wide-gamut profile
// (argv[2]) embedded: wide.png, wide.tif, wide.jpg; with sRGB profiles
// (argv[3] and one Little CMS makes): srgb-file.png, srgb-lcms.jpg; with
// broken ones: broken.png, broken.jpg; the plain picture: plain.png. Then
// CMYK stripes: inverted.jpg (as Photoshop writes them, with an Adobe
// marker), inverted-stray.jpg (the same with two stray bytes the decoder
// warns about), plain-cmyk.jpg (the values as they are, no marker) and, when
// argv[4] exists, profiled-cmyk.jpg with that profile embedded. Prints, for
// wide.* and profiled-cmyk.jpg, the values Pillow decodes at each stripe's
// centre, ignoring the profile, as "file value value value [value]".
const char* const kFixtures = R"PY(
import io, os, struct, sys
from PIL import Image, ImageCms
out, wide, srgb, cmyk_profile = sys.argv[1:5]
colours = [(0, 255, 0), (64, 200, 64), (200, 60, 40), (50, 80, 200),
           (128, 128, 128), (240, 230, 40), (20, 20, 20), (255, 255, 255)]
inks = [(0, 0, 0, 0), (255, 0, 0, 0), (0, 255, 0, 0), (0, 0, 255, 0),
        (0, 0, 0, 255), (40, 80, 120, 30), (200, 10, 90, 60), (128, 128, 128, 0)]

def stripes(mode, values):
    im = Image.new(mode, (640, 400))
    for i, v in enumerate(values):
        im.paste(v, (80 * i, 0, 80 * i + 80, 400))
    return im

def centres(path):
    im = Image.open(path)
    return [im.getpixel((80 * i + 40, 200)) for i in range(8)]

def report(name):
    for v in centres(out + '/' + name):
        print(name, *v)

rgb = stripes('RGB', colours)
wide_icc = open(wide, 'rb').read()
rgb.save(out + '/wide.png', icc_profile=wide_icc)
rgb.save(out + '/wide.tif', icc_profile=wide_icc)
rgb.save(out + '/wide.jpg', quality=100, subsampling=0, icc_profile=wide_icc)
rgb.save(out + '/plain.png')
rgb.save(out + '/srgb-file.png', icc_profile=open(srgb, 'rb').read())
lcms_srgb = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()
rgb.save(out + '/srgb-lcms.jpg', quality=100, subsampling=0, icc_profile=lcms_srgb)
rgb.save(out + '/plain.jpg', quality=100, subsampling=0)
broken = b'\0\0\1\0' + b'not a profile at all' * 20
rgb.save(out + '/broken.png', icc_profile=broken)
rgb.save(out + '/broken.jpg', quality=100, subsampling=0, icc_profile=broken)
for name in ('wide.png', 'wide.tif', 'wide.jpg'):
    report(name)

ink = stripes('CMYK', inks)
ink.save(out + '/inverted.jpg', quality=100, subsampling=0)
# Two stray bytes after the start: the decoder warns, and the file is read
# the image library's way.
inverted = open(out + '/inverted.jpg', 'rb').read()
open(out + '/inverted-stray.jpg', 'wb').write(inverted[:2] + b'\0\0' + inverted[2:])
# The values as they are: Pillow stores CMYK inverted, so it is given them
# inverted, and its Adobe marker is left out of the file.
flipped = Image.eval(ink, lambda v: 255 - v)
buf = io.BytesIO()
flipped.save(buf, 'JPEG', quality=100, subsampling=0)
data, at, kept = buf.getvalue(), 2, [buf.getvalue()[:2]]
while data[at + 1] != 0xDA:
    length = struct.unpack('>H', data[at + 2:at + 4])[0]
    if data[at + 1] != 0xEE:
        kept.append(data[at:at + 2 + length])
    at += 2 + length
kept.append(data[at:])
open(out + '/plain-cmyk.jpg', 'wb').write(b''.join(kept))
if os.path.exists(cmyk_profile):
    ink.save(out + '/profiled-cmyk.jpg', quality=100, subsampling=0,
             icc_profile=open(cmyk_profile, 'rb').read())
    report('profiled-cmyk.jpg')
)PY";

class Colour : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitDllData();
        dir = new ts::TempDir;
        const ts::ProcessResult r =
            ts::runPython(kFixtures, {dir->path(), kWideGamut, kSrgbProfile, kCmykProfile});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Every stripe's raw value converted by transicc, perceptual intent,
        // clipped to the sRGB gamut; CMYK values go to it in percent.
        std::istringstream lines(r.out);
        std::string name, rgbInput, inkInput;
        std::vector<std::string> names;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            words >> name;
            std::vector<double> v;
            for (double x; words >> x;) {
                v.push_back(x);
            }
            names.push_back(name);
            std::string& input = v.size() == 4 ? inkInput : rgbInput;
            for (const double x : v) {
                input += std::to_string(v.size() == 4 ? x * 100 / 255 : x) + " ";
            }
            input += "\n";
        }
        const std::vector<uint8_t> rgbConverted = transicc(kWideGamut, rgbInput);
        const std::vector<uint8_t> inkConverted = transicc(kCmykProfile, inkInput);
        size_t rgbAt = 0, inkAt = 0;
        for (const std::string& n : names) {
            const bool ink = n.find("cmyk") != std::string::npos;
            const std::vector<uint8_t>& from = ink ? inkConverted : rgbConverted;
            size_t& at = ink ? inkAt : rgbAt;
            ASSERT_LE(at + 3, from.size()) << n;
            auto& list = (*expected)[n];
            list.insert(list.end(), from.begin() + static_cast<std::ptrdiff_t>(at),
                        from.begin() + static_cast<std::ptrdiff_t>(at + 3));
            at += 3;
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
        expected->clear();
    }

    static std::vector<uint8_t> transicc(const char* profile, const std::string& input) {
        if (input.empty()) {
            return {};
        }
        const std::string in = dir->file("transicc-input.txt");
        EXPECT_TRUE(ts::writeFile(in, std::vector<uint8_t>(input.begin(), input.end())));
        const ts::ProcessResult r = ts::runProcess(
            {"sh", "-c", "transicc -s -n -t0 -i \"$1\" -o '*sRGB' < \"$2\"", "sh", profile, in});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<uint8_t> values;
        std::istringstream numbers(r.out);
        for (double v; numbers >> v;) {
            values.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))));
        }
        return values;
    }

    static std::string file(const std::string& name) { return dir->file(name); }

    static ts::TempDir* dir;
    // The sRGB values each file's stripes are meant to show, stripe by stripe.
    static std::map<std::string, std::vector<uint8_t>>* expected;
};

ts::TempDir* Colour::dir = nullptr;
std::map<std::string, std::vector<uint8_t>>* Colour::expected =
    new std::map<std::string, std::vector<uint8_t>>;

// The largest difference between each stripe's centre in the picture and the
// colours given, stripe by stripe.
double worstStripe(const pc::Decoded& picture, const std::vector<uint8_t>& colours) {
    if (picture.rgb.empty() || colours.size() != 3 * kStripes) {
        return INFINITY;
    }
    double worst = 0;
    for (int i = 0; i < kStripes; ++i) {
        const int x = (80 * i + 40) * picture.width / kWidth;
        const int y = picture.height / 2;
        const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
        worst = std::max(worst, pc::deltaE(p, &colours[3 * static_cast<size_t>(i)]));
    }
    return worst;
}

std::vector<uint8_t> stripeColours(const pc::Decoded& picture) {
    std::vector<uint8_t> colours;
    for (int i = 0; i < kStripes; ++i) {
        const int x = (80 * i + 40) * picture.width / kWidth;
        const uint8_t* p =
            &picture.rgb[(static_cast<size_t>(picture.height / 2) * picture.width + x) * 3];
        colours.insert(colours.end(), p, p + 3);
    }
    return colours;
}

TEST_F(Colour, AnEmbeddedProfileIsConvertedToSrgbInEveryReadPath) {
    for (const char* name : {"wide.png", "wide.tif", "wide.jpg"}) {
        const std::vector<uint8_t>& colours = (*expected)[name];
        ASSERT_EQ(colours.size(), 3u * kStripes) << name;
        EXPECT_LE(worstStripe(pc::readTurned(file(name), 0), colours), 2.0) << name;
        const pc::Decoded turned = pc::readTurned(file(name), 2);
        EXPECT_LE(worstStripe(pc::turned(turned, 2), colours), 2.0) << name << ", turned";
        // JPEG thumbnails are decoded reduced, and converted as they are.
        EXPECT_LE(worstStripe(pc::thumbnail(file(name), 200).picture, colours), 2.0)
            << name << ", thumbnail";
    }
    // The conversion shows: the stripes as stored are far from what they mean.
    EXPECT_GT(worstStripe(pc::readTurned(file("plain.png"), 0), (*expected)["wide.png"]), 5.0);
}

TEST_F(Colour, SrgbAndBrokenProfilesChangeNothing) {
    const pc::Decoded png = pc::readTurned(file("plain.png"), 0);
    const pc::Decoded jpeg = pc::readTurned(file("plain.jpg"), 0);
    ASSERT_FALSE(png.rgb.empty());
    ASSERT_FALSE(jpeg.rgb.empty());
    EXPECT_TRUE(pc::readTurned(file("srgb-file.png"), 0).rgb == png.rgb);
    EXPECT_TRUE(pc::readTurned(file("broken.png"), 0).rgb == png.rgb);
    EXPECT_TRUE(pc::readTurned(file("srgb-lcms.jpg"), 0).rgb == jpeg.rgb);
    EXPECT_TRUE(pc::readTurned(file("broken.jpg"), 0).rgb == jpeg.rgb);
    EXPECT_TRUE(pc::thumbnail(file("broken.jpg"), 71).picture.rgb ==
                pc::thumbnail(file("plain.jpg"), 71).picture.rgb);
}

TEST_F(Colour, CmykJpegFilesBecomeRgb) {
    // ImageMagick's conversion of the file Photoshop's way is the reference
    // for both forms of the same inks.
    const pc::Decoded reference = ts::decodeWithImageMagick(file("inverted.jpg"));
    ASSERT_FALSE(reference.rgb.empty());
    const std::vector<uint8_t> colours = stripeColours(reference);
    for (const char* name : {"inverted.jpg", "plain-cmyk.jpg", "inverted-stray.jpg"}) {
        EXPECT_LE(worstStripe(pc::readTurned(file(name), 0), colours), 3.0) << name;
        EXPECT_LE(worstStripe(pc::turned(pc::readTurned(file(name), 1), 3), colours), 3.0)
            << name << ", turned";
        EXPECT_LE(worstStripe(pc::thumbnail(file(name), 200).picture, colours), 3.0)
            << name << ", thumbnail";
        DibHeader header{};
        DibBits* bits = nullptr;
        const std::vector<uint8_t> bytes = ts::readFile(file(name));
        ASSERT_TRUE(ReadMemoryJPEG(bytes.data(), bytes.size(), &header, &bits)) << name;
        FreeImageBits(bits);
    }
    struct stat st {};
    if (::stat(kCmykProfile, &st) != 0) {
        GTEST_SKIP() << "no CMYK profile at " << kCmykProfile;
    }
    // Through its profile, as transicc converts it.
    const std::vector<uint8_t>& profiled = (*expected)["profiled-cmyk.jpg"];
    EXPECT_LE(worstStripe(pc::readTurned(file("profiled-cmyk.jpg"), 0), profiled), 3.0);
    EXPECT_LE(worstStripe(pc::thumbnail(file("profiled-cmyk.jpg"), 200).picture, profiled), 3.0);
}

// Pictures with transparency of each kind: alpha channels (TIFF's loader
// hands its colours on multiplied by alpha), a palette with transparent
// entries, a GIF's transparent colour; under the transparent pixels lie
// colours other than white.
const char* const kTransparent = R"PY(
import sys
from PIL import Image
out = sys.argv[1]
w, h = 37, 23
im = Image.new('RGBA', (w, h))
im.putdata([((x * 7) % 256, (y * 11) % 256, (x * y) % 256, min(255, (x + y * w) * 255 // (w * h - 20)))
            for y in range(h) for x in range(w)])
im.save(out + '/rgba.png')
im.save(out + '/rgba.tga')
im.save(out + '/rgba.tif')
im.convert('RGB').convert('P', palette=Image.ADAPTIVE, colors=16).save(
    out + '/palette.png', transparency=bytes([0, 64, 128, 200] + [255] * 12))
im.convert('RGB').convert('P', palette=Image.ADAPTIVE, colors=16).save(
    out + '/transparent.gif', transparency=3)
for name in ('rgba.png', 'rgba.tga', 'rgba.tif', 'palette.png', 'transparent.gif'):
    src = Image.open(out + '/' + name).convert('RGBA')
    white = Image.new('RGBA', src.size, (255, 255, 255, 255))
    Image.alpha_composite(white, src).convert('RGB').save(out + '/' + name + '.ppm')
)PY";

TEST_F(Colour, TransparencyIsLaidOverWhite) {
    const ts::ProcessResult r = ts::runPython(kTransparent, {dir->path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name :
         {"rgba.png", "rgba.tga", "rgba.tif", "palette.png", "transparent.gif"}) {
        const pc::Decoded reference = pc::readPpm(file(std::string(name) + ".ppm"));
        ASSERT_FALSE(reference.rgb.empty()) << name;
        const pc::Decoded ours = pc::readTurned(file(name), 0);
        EXPECT_LE(pc::largestDeltaE(ours, reference), 0.5) << name;
        EXPECT_LE(pc::largestDeltaE(pc::readTurned(file(name), 3), pc::turned(reference, 3)), 0.5)
            << name << ", turned";
        // A box larger than the picture, unscaled: the same pixels.
        EXPECT_LE(pc::largestDeltaE(pc::thumbnail(file(name), 64, false).picture, reference), 0.5)
            << name << ", thumbnail";
    }
}

TEST_F(Colour, ConversionsAreSharedByThreadsAtOnce) {
    // JPEG files may be decoded on several threads; their conversions come
    // from one cache, which these threads also churn with profiles that
    // differ in their ID bytes only, so that entries are dropped while others
    // still convert through them.
    const std::vector<uint8_t> bytes = ts::readFile(file("wide.jpg"));
    const tavix::PictureMetadata metadata = tavix::readJpegMetadata(bytes.data(), bytes.size());
    ASSERT_FALSE(metadata.icc.empty());
    auto decode = [&](std::vector<uint8_t>& out) {
        DibHeader header{};
        DibBits* bits = nullptr;
        if (tavix::decodeJpegWhole(bytes.data(), bytes.size(), tavix::Placement{}, metadata.icc,
                                   &header, &bits)) {
            out.assign(bits, bits + dibImageBytes(header.biWidth, header.biHeight, 24));
            std::free(bits);
        }
    };
    std::vector<uint8_t> alone;
    decode(alone);
    ASSERT_FALSE(alone.empty());
    constexpr int kThreads = 4;
    std::vector<std::vector<uint8_t>> results(kThreads);
    std::vector<int> made(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round) {
                decode(results[t]);
                for (int k = 0; k < 6; ++k) {
                    std::vector<uint8_t> variant = metadata.icc;
                    variant[84] = static_cast<uint8_t>(1 + t * 6 + k);
                    uint8_t pixel[3] = {0, 255, 0};
                    const auto conversion = tavix::conversionToSrgb(
                        variant, tavix::PixelLayout::Rgb, tavix::PixelLayout::Rgb);
                    if (conversion) {
                        conversion->convert(pixel, pixel, 1);
                        ++made[t];
                    }
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(results[t] == alone) << "thread " << t;
        EXPECT_EQ(made[t], 12) << "thread " << t;
    }
}

} // namespace
