// GetThumbnailExDirect against GetThumbnailEx: the same header, bits, full
// size and depth for every JPEG file the direct way takes, and nothing
// written for the files it leaves to the library's way; and the same bytes
// from several threads at once, beside the library's way on another.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;

namespace {

const char* const kWideGamut = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const char* const kCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// Photograph-like pictures (gradients with noise, so that every scaling and
// placement step shows) encoded by Pillow in the forms the reduced decoder
// meets: 4:4:4, grey, a wide-gamut profile, CMYK as Photoshop writes it
// (inverted, with an Adobe marker) and through a CMYK profile, when there is
// one.
const char* const kPillowFixtures = R"PY(
import os, sys
from PIL import Image
out, wide, cmyk_profile = sys.argv[1:4]

def photo(w, h, seed):
    noise = Image.effect_noise((w, h), 30 + seed)
    r = Image.linear_gradient('L').resize((w, h))
    g = Image.radial_gradient('L').resize((w, h))
    b = Image.blend(noise, r.rotate(90).resize((w, h)), 0.6)
    return Image.merge('RGB', (Image.blend(r, noise, 0.3), g, b))

photo(1000, 700, 1).save(out + '/s444.jpg', quality=90, subsampling=0)
photo(900, 620, 2).convert('L').save(out + '/grey.jpg', quality=90)
photo(900, 620, 3).save(out + '/wide.jpg', quality=90, icc_profile=open(wide, 'rb').read())
ink = photo(820, 560, 4).convert('CMYK')
ink.save(out + '/cmyk.jpg', quality=90)
if os.path.exists(cmyk_profile):
    ink.save(out + '/cmyk-profiled.jpg', quality=90, icc_profile=open(cmyk_profile, 'rb').read())
photo(320, 240, 5).save(out + '/fits.jpg', quality=90)
photo(200, 150, 6).save(out + '/tiny.jpg', quality=90)
photo(500, 400, 7).save(out + '/picture.png')
)PY";

class ThumbnailDirect : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitDllData();
        dir = new ts::TempDir;
        const ts::ProcessResult pillow =
            ts::runPython(kPillowFixtures, {dir->path(), kWideGamut, kCmykProfile});
        ASSERT_EQ(pillow.exitCode, 0) << pillow.err;
        // ImageMagick's encoder: chroma at half resolution, and progressive.
        run({"convert", "-seed", "5", "-size", "1700x1100", "plasma:orange-navy", "-quality", "88",
             "-sampling-factor", "2x2", file("s420.jpg")});
        run({"convert", "-seed", "6", "-size", "1300x900", "plasma:green-purple", "-quality", "85",
             "-interlace", "Plane", file("progressive.jpg")});
        // Stored turned: orientations written by exiftool into copies.
        for (const auto& [source, o] : std::vector<std::pair<std::string, int>>{
                 {"s420.jpg", 3}, {"s420.jpg", 6}, {"s444.jpg", 8}, {"grey.jpg", 6}}) {
            const std::string turned = std::string("o").append(std::to_string(o)) + "-" + source;
            run({"exiftool", "-q", std::string("-Orientation#=").append(std::to_string(o)), "-o",
                 file(turned), file(source)});
        }
        // Cut short: the reduced decoder refuses it, and so does the library's way.
        const std::vector<uint8_t> whole = ts::readFile(file("s420.jpg"));
        ts::writeFile(file("cut.jpg"),
                      std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static void run(const std::vector<std::string>& argv) {
        const ts::ProcessResult r = ts::runProcess(argv);
        ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
    }
    static std::string file(const std::string& name) { return dir->file(name); }

    static ts::TempDir* dir;
};
ts::TempDir* ThumbnailDirect::dir = nullptr;

// Every output of one call, each filled with a marker first, so that what
// a call leaves untouched shows as well as what it writes.
struct Outputs {
    bool ok = false;
    std::array<uint8_t, sizeof(DibHeader)> header{};
    std::vector<uint8_t> bits;
    int32_t full[2] = {-7, -7};
    int32_t depth = -7;

    bool operator==(const Outputs&) const = default;
};

enum class Way { Library, Direct };

Outputs thumbnail(Way way, const std::string& path, int box, bool alwaysScale) {
    Outputs o;
    DibHeader header;
    std::memset(&header, 0x5A, sizeof header);
    o.bits.assign(dibImageBytes(box, box, 24), 0xA5);
    const auto call = way == Way::Library ? GetThumbnailEx : GetThumbnailExDirect;
    o.ok = call(path.c_str(), box, box, &header, o.bits.data(), o.full, &o.depth, alwaysScale);
    std::memcpy(o.header.data(), &header, sizeof header);
    return o;
}

Outputs untouched(int box) {
    Outputs o;
    o.header.fill(0x5A);
    o.bits.assign(dibImageBytes(box, box, 24), 0xA5);
    return o;
}

struct Case {
    const char* file;
    bool direct;   // the direct way takes it
    bool readable; // GetThumbnailEx makes a thumbnail of it
};

const Case kCases[] = {
    {"s420.jpg", true, true},        {"s444.jpg", true, true},
    {"grey.jpg", true, true},        {"o3-s420.jpg", true, true},
    {"o6-s420.jpg", true, true},     {"o8-s444.jpg", true, true},
    {"o6-grey.jpg", true, true},     {"wide.jpg", true, true},
    {"cmyk.jpg", true, true},        {"cmyk-profiled.jpg", true, true},
    {"progressive.jpg", true, true}, {"fits.jpg", true, true},
    {"tiny.jpg", true, true},        {"cut.jpg", false, false},
    {"picture.png", false, true},    {"missing.jpg", false, false},
};

struct Box {
    int side;
    bool alwaysScale;
};
// Plakora's previews, and the file lists' tiles.
const Box kBoxes[] = {{400, false}, {71, true}};

TEST_F(ThumbnailDirect, SameBytesAsTheLibrarysWay) {
    for (const Case& c : kCases) {
        if (std::string(c.file) == "cmyk-profiled.jpg" && ts::readFile(file(c.file)).empty()) {
            continue; // no CMYK profile on this machine
        }
        for (const Box& box : kBoxes) {
            SCOPED_TRACE(std::string(c.file) + " into " + std::to_string(box.side));
            const Outputs library =
                thumbnail(Way::Library, file(c.file), box.side, box.alwaysScale);
            const Outputs direct = thumbnail(Way::Direct, file(c.file), box.side, box.alwaysScale);
            EXPECT_EQ(library.ok, c.readable);
            if (c.direct) {
                ASSERT_TRUE(direct.ok);
                EXPECT_EQ(direct.header, library.header);
                EXPECT_EQ(direct.full[0], library.full[0]);
                EXPECT_EQ(direct.full[1], library.full[1]);
                EXPECT_EQ(direct.depth, library.depth);
                EXPECT_TRUE(direct.bits == library.bits) << "the pixels differ";
            } else {
                EXPECT_TRUE(direct == untouched(box.side)) << "an output was written";
            }
        }
    }
    // The fixtures cover what they are meant to: a reduced decode fitted
    // into the box, turned ones, a grey one and one that keeps its size.
    EXPECT_EQ(thumbnail(Way::Direct, file("s420.jpg"), 400, false).full[0], 1700);
    const Outputs turned = thumbnail(Way::Direct, file("o6-s420.jpg"), 400, false);
    EXPECT_EQ(turned.full[0], 1100);
    EXPECT_EQ(turned.full[1], 1700);
    EXPECT_EQ(thumbnail(Way::Direct, file("grey.jpg"), 400, false).depth, 8);
    const Outputs fits = thumbnail(Way::Direct, file("fits.jpg"), 400, false);
    DibHeader header;
    std::memcpy(&header, fits.header.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 320);
    EXPECT_EQ(header.biHeight, 240);
}

// Four threads make the direct thumbnails of every file the direct way takes
// while this thread makes them the library's way: every result is the one
// made alone before.
TEST_F(ThumbnailDirect, ThreadsAtOnceGiveTheSameBytes) {
    std::vector<std::string> files;
    std::vector<Outputs> expected;
    for (const Case& c : kCases) {
        if (c.direct && !ts::readFile(file(c.file)).empty()) {
            files.push_back(file(c.file));
            expected.push_back(thumbnail(Way::Library, files.back(), 400, false));
        }
    }
    constexpr int kThreads = 4;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < files.size(); ++k) {
                // Each thread starts elsewhere in the list, so different
                // files and the same ones meet.
                const size_t i = (k + static_cast<size_t>(t) * 3) % files.size();
                if (!(thumbnail(Way::Direct, files[i], 400, false) == expected[i])) {
                    ++mismatches;
                }
            }
        });
    }
    int libraryMismatches = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!(thumbnail(Way::Library, files[i], 400, false) == expected[i])) {
            ++libraryMismatches;
        }
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(libraryMismatches, 0);
}

} // namespace
