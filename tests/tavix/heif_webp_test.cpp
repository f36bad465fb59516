// HEIC, AVIF and WebP files made by independent encoders (heif-enc, cwebp,
// ImageMagick) read by Tavix and compared with ImageMagick's and Pillow's
// decoding; WebP files written by Tavix decoded by both; thumbnails, metadata
// and damaged or oversized files.
#include <gtest/gtest.h>

#include <IL/il.h>
#include <cstring>
#include <filesystem>
#include <libheif/heif.h>
#include <string>

#include "tavix/formats.h"
#include "tavix/heif_reader.h"
#include "tavix/il_image.h"
#include "tavix/tavix.h"
#include "tavix/webp_reader.h"
#include "test_support.h"

namespace ts = testing_support;

namespace {

// A top-down R, G, B picture and its size.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Picture readWithTavix(const std::string& path) {
    DibHeader header{};
    DibBits* bits = nullptr;
    if (!ReadImage(path.c_str(), &header, &bits)) {
        return {};
    }
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biSizeImage, static_cast<uint32_t>(header.biWidth * 3 * header.biHeight));
    Picture p{header.biWidth, header.biHeight, {}};
    const size_t stride = dibStride24(p.width);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = bits + static_cast<size_t>(p.height - 1 - y) * stride;
        for (int x = 0; x < p.width; ++x) {
            p.rgb.insert(p.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        }
    }
    FreeImageBits(bits);
    return p;
}

// The source picture as a PNG file written by ImageMagick from a binary PPM,
// with an alpha ramp across it when asked.
std::string sourcePng(const ts::TempDir& dir, const std::string& name, int width, int height,
                      bool alpha = false) {
    const ts::Dib dib = ts::makeSmoothPicture(width, height);
    const std::vector<uint8_t> rgb = ts::toRgb(dib);
    const std::string header =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    const std::string ppm = dir.file(name + ".ppm");
    const std::string png = dir.file(name + ".png");
    EXPECT_TRUE(ts::writeFile(ppm, bytes));
    std::vector<std::string> argv = {"convert", ppm};
    if (alpha) {
        argv.insert(argv.end(), {"(", "-size", std::to_string(height) + "x" + std::to_string(width),
                                 "gradient:white-black", "-rotate", "-90", ")", "-alpha", "off",
                                 "-compose", "copyopacity", "-composite"});
    }
    argv.push_back(png);
    EXPECT_EQ(ts::runProcess(argv).exitCode, 0);
    return png;
}

Picture decodedSource(const std::string& png) {
    const ts::Decoded d = ts::decodeWithImageMagick(png);
    return {d.width, d.height, d.rgb};
}

bool encode(const std::vector<std::string>& argv) {
    const ts::ProcessResult r = ts::runProcess(argv);
    EXPECT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
    return r.exitCode == 0;
}

class HeifWebp : public ::testing::Test {
protected:
    void SetUp() override { InitDllData(); }
    ts::TempDir dir;
};

// Each encoder's file read by Tavix matches an independent decoder's pixels,
// and is as close to the source as that decoder's; under a name that names
// no format the contents choose the decoder.
TEST_F(HeifWebp, ReadsFilesOfIndependentEncodersAsTheirDecodersDo) {
    struct Case {
        const char* name;
        std::vector<std::string> encoder; // the source and output paths follow
        bool pillow;                      // Pillow decodes it too
    };
    const Case cases[] = {
        {"photo.heic", {"heif-enc", "-q", "85"}, false},
        {"photo.heif", {"heif-enc", "-q", "60"}, false},
        // The AV1 encoder here takes only 4:2:2 from heif-enc; ImageMagick
        // gives the usual 4:2:0.
        {"photo.avif", {"heif-enc", "-A", "-p", "chroma=422", "-q", "80"}, false},
        {"im.avif", {"convert", "-quality", "70"}, false},
        {"lossy.webp", {"cwebp", "-quiet", "-q", "80"}, true},
        {"lossless.webp", {"cwebp", "-quiet", "-lossless"}, true},
        {"im.webp", {"convert", "-quality", "90"}, true},
    };
    // Odd sizes: the HEIF encoders pad to whole blocks and crop back.
    const std::string png = sourcePng(dir, "source", 61, 37);
    const Picture source = decodedSource(png);
    ASSERT_FALSE(source.rgb.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(c.name);
        std::vector<std::string> argv = c.encoder;
        if (argv[0] == "convert") {
            argv.insert(argv.begin() + 1, png);
            argv.push_back(file);
        } else {
            argv.insert(argv.end(), {png, "-o", file});
        }
        ASSERT_TRUE(encode(argv));
        const Picture ours = readWithTavix(file);
        ASSERT_EQ(ours.width, 61);
        ASSERT_EQ(ours.height, 37);
        const ts::Decoded magick = ts::decodeWithImageMagick(file);
        ASSERT_EQ(magick.rgb.size(), ours.rgb.size());
        EXPECT_GT(ts::psnr(ours.rgb, magick.rgb), 40.0);
        EXPECT_GE(std::min(ts::psnr(ours.rgb, source.rgb), 99.0),
                  std::min(ts::psnr(magick.rgb, source.rgb), 99.0) - 1.0);
        if (c.pillow) {
            const ts::Decoded pil = ts::decodeWithPillow(file);
            ASSERT_EQ(pil.rgb.size(), ours.rgb.size());
            EXPECT_GT(ts::psnr(ours.rgb, pil.rgb), 40.0);
        }
        const std::string unnamed = dir.file(std::string(c.name) + ".data");
        std::filesystem::copy_file(file, unnamed);
        EXPECT_EQ(readWithTavix(unnamed).rgb, ours.rgb);
        // Turned reads and thumbnails take the same decoders.
        DibHeader header{};
        DibBits* bits = nullptr;
        ASSERT_TRUE(ReadImageTurned(file.c_str(), 1, &header, &bits));
        EXPECT_EQ(header.biWidth, 37);
        EXPECT_EQ(header.biHeight, 61);
        FreeImageBits(bits);
    }
}

TEST_F(HeifWebp, TellsTheFormatsFromTheirFirstBytes) {
    struct Case {
        std::string bytes;
        ILenum type;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"\0\0\0\x18"s
         "ftypheic\0\0\0\0mif1heic"s,
         tavix::kTypeHeif},
        {"\0\0\0\x14"s
         "ftypmif1\0\0\0\0avif"s,
         tavix::kTypeHeif},
        {"\0\0\0\x1c"s
         "ftypavis\0\0\0\0avismsf1miaf"s,
         tavix::kTypeHeif},
        {"\0\0\0\x18"s
         "ftypisom\0\0\0\0mp41heix"s,
         tavix::kTypeHeif}, // a compatible brand
        {"\0\0\0\x18"s
         "ftypisom\0\0\0\0mp41mp42"s,
         IL_TYPE_UNKNOWN}, // a film
        {"\0\0\0\x10"s
         "ftypmp42\0\0\0\0heic"s,
         IL_TYPE_UNKNOWN}, // brand past the box
        {"\0\0\0\x13"s
         "ftypisom\0\0\0\0heic"s,
         IL_TYPE_UNKNOWN}, // not whole brands
        {"RIFF\x10\0\0\0WEBPVP8 "s, tavix::kTypeWebp},
        {"RIFF\x10\0\0\0WAVEfmt "s, IL_TYPE_UNKNOWN},
        {"RIFF\x10\0\0\0WEB"s, IL_TYPE_UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            tavix::ownFormatOf(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
            c.type)
            << c.bytes.substr(4, 8);
    }
}

// Thumbnails: WebP pictures are decoded already scaled to the box, HEIF files
// take an embedded thumbnail that covers it, or the picture reduced by whole
// blocks as far as it still covers it; the full size reported is the
// picture's.
TEST_F(HeifWebp, ThumbnailsDecodeReducedAndReportTheFullSize) {
    const std::string png = sourcePng(dir, "large", 901, 601);
    const std::string webp = dir.file("large.webp");
    const std::string heic = dir.file("large.heic");
    ASSERT_TRUE(encode({"cwebp", "-quiet", "-q", "85", png, "-o", webp}));
    ASSERT_TRUE(encode({"heif-enc", "-q", "85", "-t", "200", png, "-o", heic}));
    for (const std::string& file : {webp, heic}) {
        SCOPED_TRACE(file);
        DibHeader header{};
        std::vector<uint8_t> buffer(dibImageBytes(400, 400, 24));
        int32_t full[2] = {};
        int32_t bitsPerPixel = 0;
        ASSERT_TRUE(GetThumbnailEx(file.c_str(), 400, 400, &header, buffer.data(), full,
                                   &bitsPerPixel, false));
        EXPECT_EQ(header.biWidth, 400);
        EXPECT_EQ(header.biHeight, 267);
        EXPECT_EQ(full[0], 901);
        EXPECT_EQ(full[1], 601);
        EXPECT_EQ(bitsPerPixel, 24);
        // Against ImageMagick's reduction of the same file.
        const std::string reference = dir.file("reference.ppm");
        ASSERT_TRUE(encode({"convert", file, "-resize", "400x267!", reference}));
        const ts::Decoded expected = ts::decodeWithImageMagick(reference);
        std::vector<uint8_t> rgb;
        for (int y = 0; y < 267; ++y) {
            const uint8_t* row = buffer.data() + static_cast<size_t>(266 - y) * dibStride24(400);
            for (int x = 0; x < 400; ++x) {
                rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
            }
        }
        EXPECT_GT(ts::psnr(rgb, expected.rgb), 30.0);
        platform::Size tile{71, 71};
        platform::IconHandle icon = GetItemIcon(file.c_str(), &tile);
        EXPECT_NE(icon, nullptr);
        platform::destroyIcon(icon);
    }
    // What was decoded for a 71-pixel tile and for a 400-pixel preview (odd
    // sides: the last blocks of a reduced HEIF picture are partial).
    const std::vector<uint8_t> webpBytes = ts::readFile(webp);
    const std::vector<uint8_t> heicBytes = ts::readFile(heic);
    struct Case {
        const std::vector<uint8_t>* bytes;
        bool heif;
        int largest;
        int decodedWidth;
    };
    const Case cases[] = {
        {&webpBytes, false, 71, 71},    {&webpBytes, false, 400, 400}, {&webpBytes, false, 0, 901},
        {&webpBytes, false, 2000, 901}, {&heicBytes, true, 71, 200},   {&heicBytes, true, 200, 200},
        {&heicBytes, true, 201, 226},   {&heicBytes, true, 400, 451},  {&heicBytes, true, 0, 901},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.heif ? "heic " : "webp ") << c.largest);
        tavix::BoundImage image;
        tavix::FullSize full;
        ASSERT_TRUE(
            c.heif ? tavix::loadHeif(c.bytes->data(), c.bytes->size(), c.largest, full, nullptr)
                   : tavix::loadWebp(c.bytes->data(), c.bytes->size(), c.largest, full, nullptr));
        EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), c.decodedWidth);
        EXPECT_EQ(full.width, 901);
        EXPECT_EQ(full.height, 601);
        // The smooth picture's last column and row, averaged over what the
        // file has of their blocks, match their neighbours.
        const int w = ilGetInteger(IL_IMAGE_WIDTH);
        const int h = ilGetInteger(IL_IMAGE_HEIGHT);
        const int bpp = ilGetInteger(IL_IMAGE_BPP);
        const ILubyte* pixels = ilGetData();
        auto at = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * w + x) * bpp + 1]; };
        EXPECT_NEAR(at(w - 1, h / 2), at(w - 2, h / 2), 12);
        EXPECT_NEAR(at(w / 2, h - 1), at(w / 2, h - 2), 12);
    }
}

// Transparent pixels come with their alpha; the colour profile and the EXIF
// block (from its TIFF header on) go to the metadata, and only WebP leaves
// the orientation to be applied.
TEST_F(HeifWebp, HandsOnAlphaProfileAndExif) {
    const std::string png = sourcePng(dir, "alpha", 32, 20, true);
    // A profile and an EXIF block, given to each file as its format stores them.
    ASSERT_EQ(ts::runPython("import sys\nfrom PIL import ImageCms\n"
                            "open(sys.argv[1], 'wb').write(ImageCms.ImageCmsProfile("
                            "ImageCms.createProfile('sRGB')).tobytes())\n",
                            {dir.file("profile.icc")})
                  .exitCode,
              0);
    const std::vector<uint8_t> icc = ts::readFile(dir.file("profile.icc"));
    ASSERT_GT(icc.size(), 128u);
    const std::string tiff =
        std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 22) +
        std::string(4, '\0');
    std::string exifChunk = std::string("Exif\0\0", 6) + tiff;
    ASSERT_TRUE(ts::writeFile(dir.file("exif.bin"),
                              std::vector<uint8_t>(exifChunk.begin(), exifChunk.end())));
    const std::string plainWebp = dir.file("plain.webp");
    const std::string webp = dir.file("tagged.webp");
    ASSERT_TRUE(encode({"cwebp", "-quiet", "-lossless", "-exact", png, "-o", plainWebp}));
    ASSERT_TRUE(encode({"webpmux", "-set", "icc", dir.file("profile.icc"), plainWebp, "-o",
                        dir.file("icc.webp")}));
    ASSERT_TRUE(encode(
        {"webpmux", "-set", "exif", dir.file("exif.bin"), dir.file("icc.webp"), "-o", webp}));
    // heif-enc takes the profile of a PNG file.
    const std::string pngIcc = dir.file("icc.png");
    ASSERT_EQ(ts::runPython("import sys\nfrom PIL import Image\n"
                            "Image.open(sys.argv[1]).save(sys.argv[2], "
                            "icc_profile=open(sys.argv[3], 'rb').read())\n",
                            {png, pngIcc, dir.file("profile.icc")})
                  .exitCode,
              0);
    const std::string heic = dir.file("tagged.heic");
    ASSERT_TRUE(encode({"heif-enc", "-L", "-p", "chroma=444", pngIcc, "-o", heic}));

    for (const std::string& file : {webp, heic}) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> bytes = ts::readFile(file);
        const bool heif = file == heic;
        tavix::BoundImage image;
        tavix::FullSize full;
        tavix::PictureMetadata metadata;
        ASSERT_TRUE(heif ? tavix::loadHeif(bytes.data(), bytes.size(), 0, full, &metadata)
                         : tavix::loadWebp(bytes.data(), bytes.size(), 0, full, &metadata));
        EXPECT_EQ(ilGetInteger(IL_IMAGE_FORMAT), IL_RGBA);
        // The alpha ramp runs from opaque at the left to clear at the right.
        const ILubyte* pixels = ilGetData();
        EXPECT_GT(pixels[3], 240);
        EXPECT_LT(pixels[31 * 4 + 3], 15);
        EXPECT_EQ(metadata.icc, icc);
        EXPECT_EQ(metadata.upright, heif);
        if (!heif) {
            EXPECT_EQ(metadata.exif, std::vector<uint8_t>(tiff.begin(), tiff.end()));
        }
    }
    // Read whole, the WebP picture comes turned as its orientation (6: a
    // clockwise quarter turn) says and laid over white: its clear right
    // side becomes the white bottom.
    const Picture read = readWithTavix(webp);
    ASSERT_EQ(read.width, 20);
    ASSERT_EQ(read.height, 32);
    const size_t bottomLeft = static_cast<size_t>(31 * 20) * 3;
    EXPECT_GT(std::min({read.rgb[bottomLeft], read.rgb[bottomLeft + 1], read.rgb[bottomLeft + 2]}),
              235);
}

// A HEIF picture stored sideways carries its turn in the file's own
// transformation (irot), which libheif applies; the EXIF orientation a camera
// left beside it says the same and must not turn it a second time. Made with
// libheif's encoder: the encoders here write no turn of their own.
TEST_F(HeifWebp, AHeifPictureIsTurnedOnceByItsOwnTransformation) {
    constexpr int kWidth = 60, kHeight = 30;
    heif_image* image = nullptr;
    ASSERT_EQ(
        heif_image_create(kWidth, kHeight, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
            .code,
        heif_error_Ok);
    ASSERT_EQ(heif_image_add_plane(image, heif_channel_interleaved, kWidth, kHeight, 8).code,
              heif_error_Ok);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Red on the left half, blue on the right.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = plane + y * stride + 3 * x;
            p[0] = x < kWidth / 2 ? 220 : 20;
            p[1] = 30;
            p[2] = x < kWidth / 2 ? 20 : 220;
        }
    }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code,
              heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation_rotate_90_cw;
    heif_image_handle* handle = nullptr;
    ASSERT_EQ(heif_context_encode_image(context, image, encoder, options, &handle).code,
              heif_error_Ok);
    // EXIF as a HEIF file holds it: the offset of the TIFF header, then the
    // block, whose orientation is 6.
    const std::string exif =
        std::string("\0\0\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 26) +
        std::string(4, '\0');
    ASSERT_EQ(
        heif_context_add_exif_metadata(context, handle, exif.data(), static_cast<int>(exif.size()))
            .code,
        heif_error_Ok);
    const std::string file = dir.file("sideways.heic");
    ASSERT_EQ(heif_context_write_to_file(context, file.c_str()).code, heif_error_Ok);
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_context_free(context);
    heif_image_release(image);

    // Turned once clockwise: the left half is now on top.
    const Picture read = readWithTavix(file);
    ASSERT_EQ(read.width, kHeight);
    ASSERT_EQ(read.height, kWidth);
    EXPECT_GT(read.rgb[0], 150);                                                 // top left: red
    EXPECT_GT(read.rgb[static_cast<size_t>(kWidth - 1) * kHeight * 3 + 2], 150); // bottom: blue
    // The full size a thumbnail reports is the picture's as shown.
    DibHeader header{};
    std::vector<uint8_t> buffer(dibImageBytes(20, 20, 24));
    int32_t full[2] = {};
    ASSERT_TRUE(GetThumbnailEx(file.c_str(), 20, 20, &header, buffer.data(), full, nullptr, true));
    EXPECT_EQ(full[0], kHeight);
    EXPECT_EQ(full[1], kWidth);
    EXPECT_EQ(header.biWidth, 10);
    EXPECT_EQ(header.biHeight, 20);
}

// Damaged files are refused without harm, and so are files whose declared
// size is beyond the readers' limits, before anything is allocated for them.
TEST_F(HeifWebp, RefusesDamagedAndOversizedFiles) {
    const std::string png = sourcePng(dir, "small", 40, 30);
    const std::string heic = dir.file("small.heic");
    const std::string webp = dir.file("small.webp");
    const std::string lossless = dir.file("small-lossless.webp");
    ASSERT_TRUE(encode({"heif-enc", "-q", "80", png, "-o", heic}));
    ASSERT_TRUE(encode({"cwebp", "-quiet", "-q", "80", png, "-o", webp}));
    ASSERT_TRUE(encode({"cwebp", "-quiet", "-lossless", png, "-o", lossless}));
    for (const std::string& file : {heic, webp, lossless}) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> whole = ts::readFile(file);
        const std::string ext = file.substr(file.rfind('.'));
        // Cut short at several places, and with bytes of the middle turned.
        for (const size_t keep : {size_t{12}, whole.size() / 3, whole.size() - 9}) {
            const std::string cut = dir.file("cut" + ext);
            ASSERT_TRUE(ts::writeFile(cut, {whole.begin(), whole.begin() + keep}));
            EXPECT_TRUE(readWithTavix(cut).rgb.empty()) << keep;
        }
        std::vector<uint8_t> turned = whole;
        for (size_t i = whole.size() / 2; i < whole.size() / 2 + 16; ++i) {
            turned[i] ^= 0x5A;
        }
        const std::string damaged = dir.file("damaged" + ext);
        ASSERT_TRUE(ts::writeFile(damaged, turned));
        readWithTavix(damaged); // may decode with errors in the picture; must not fail badly
    }

    // A HEIF picture declaring 30000 x 30000 pixels (its coded size) and a
    // lossless WebP picture of 16000 x 16000, which needs seven bytes a pixel.
    std::vector<uint8_t> big = ts::readFile(heic);
    const uint8_t ispe[] = {'i', 's', 'p', 'e'};
    int sizes = 0;
    for (auto at = big.begin();
         (at = std::search(at, big.end(), std::begin(ispe), std::end(ispe))) != big.end();
         ++at, ++sizes) {
        const uint8_t size30000[] = {0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30};
        std::copy(std::begin(size30000), std::end(size30000), at + 8);
    }
    ASSERT_GT(sizes, 0);
    std::vector<uint8_t> wide = ts::readFile(lossless);
    // The VP8L header behind "VP8L" and its length: a signature byte, then
    // 14 bits of width - 1 and 14 of height - 1.
    const uint8_t vp8l[] = {'V', 'P', '8', 'L'};
    auto header = std::search(wide.begin(), wide.end(), std::begin(vp8l), std::end(vp8l));
    ASSERT_NE(header, wide.end());
    const uint32_t bits = (16000 - 1) | (16000 - 1) << 14 | (uint32_t(header[12]) >> 4 & 0xF) << 28;
    for (int i = 0; i < 4; ++i) {
        header[9 + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    for (const auto& [bytes, ext] : {std::pair{&big, ".heic"}, std::pair{&wide, ".webp"}}) {
        const std::string file = dir.file(std::string("oversized") + ext);
        ASSERT_TRUE(ts::writeFile(file, *bytes));
        EXPECT_TRUE(readWithTavix(file).rgb.empty()) << ext;
        tavix::BoundImage image;
        tavix::FullSize full;
        EXPECT_FALSE(ext == std::string(".heic")
                         ? tavix::loadHeif(bytes->data(), bytes->size(), 0, full, nullptr)
                         : tavix::loadWebp(bytes->data(), bytes->size(), 0, full, nullptr));
        EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 1) << "nothing was allocated for it";
    }
}

// An animation reads as its first frame.
TEST_F(HeifWebp, ReadsTheFirstFrameOfAnAnimation) {
    const std::string gif = dir.file("anim.gif");
    ASSERT_TRUE(
        encode({"convert", "-size", "24x16", "xc:#d02010", "xc:#1030e0", "-loop", "0", gif}));
    const std::string webp = dir.file("anim.webp");
    ASSERT_TRUE(encode({"gif2webp", "-quiet", "-lossy", "-q", "90", gif, "-o", webp}));
    const Picture p = readWithTavix(webp);
    ASSERT_EQ(p.width, 24);
    ASSERT_EQ(p.height, 16);
    EXPECT_NEAR(p.rgb[0], 0xd0, 8);
    EXPECT_NEAR(p.rgb[2], 0x10, 8);
}

// WebP files written by Tavix at the JPEG quality setting, read back by
// ImageMagick and Pillow; the caller's pixels stay as they were.
TEST_F(HeifWebp, WritesWebpFilesOthersRead) {
    const ts::Dib source = ts::makeSmoothPicture(37, 23);
    const std::string file = dir.file("written.webp");
    ts::Dib copy = source;
    ASSERT_TRUE(WriteImage(file.c_str(), &copy.info.header, copy.bits.data()));
    EXPECT_EQ(copy.bits, source.bits);
    const std::vector<uint8_t> expected = ts::toRgb(source);
    for (const ts::Decoded& d : {ts::decodeWithImageMagick(file), ts::decodeWithPillow(file)}) {
        ASSERT_EQ(d.width, 37);
        ASSERT_EQ(d.height, 23);
        EXPECT_GT(ts::psnr(d.rgb, expected), 38.0);
    }
    EXPECT_GT(ts::psnr(readWithTavix(file).rgb, expected), 38.0);

    // 32 bits keep their alpha; 8-bit palette pictures are written in colour.
    ts::Dib alpha = ts::makeDib(8, 4, 32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = alpha.rowFromTop(y) + 4 * x;
            p[0] = 200, p[1] = 100, p[2] = 50, p[3] = static_cast<uint8_t>(x < 4 ? 255 : 0);
        }
    }
    const std::string alphaFile = dir.file("alpha.webp");
    ASSERT_TRUE(WriteImage(alphaFile.c_str(), &alpha.info.header, alpha.bits.data()));
    const ts::ProcessResult mode =
        ts::runPython("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                      "print(im.mode, im.getpixel((0, 0)), im.getpixel((7, 3))[3])\n",
                      {alphaFile});
    EXPECT_EQ(mode.out.substr(0, 5), "RGBA ");
    EXPECT_NE(mode.out.find(" 0\n"), std::string::npos) << mode.out;

    ts::Dib palette = ts::makeDib(5, 3, 8);
    palette.info.header.biClrUsed = 2;
    palette.info.colors[1] = {255, 0, 0, 0}; // blue
    std::fill(palette.bits.begin(), palette.bits.end(), 1);
    const std::string paletteFile = dir.file("palette.webp");
    ASSERT_TRUE(WriteImage(paletteFile.c_str(), &palette.info.header, palette.bits.data()));
    const ts::Rgb blue = ts::pixelAt(ts::decodeWithPillow(paletteFile), 2, 1);
    EXPECT_LT(blue.r + blue.g, 12) << blue;
    EXPECT_GT(blue.b, 245) << blue;

    // Convert writes by the destination's extension too.
    const std::string png = sourcePng(dir, "convert", 20, 10);
    EXPECT_TRUE(Convert(png.c_str(), dir.file("converted.webp").c_str()));
    EXPECT_EQ(ts::decodeWithPillow(dir.file("converted.webp")).width, 20);
}

// A write that fails part way leaves nothing under the name and reports it.
TEST_F(HeifWebp, AFailedWebpWriteLeavesNoFile) {
    const ts::Dib source = ts::makePattern(300, 200);
    const std::string file = dir.file("limited.webp");
    const int status = ts::exitStatusWithFileSizeLimit(2000, [&] {
        return WriteImage(file.c_str(), &source.info.header, source.bits.data()) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              0);
}

} // namespace
