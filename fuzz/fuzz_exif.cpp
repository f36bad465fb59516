// The readers of what lies beside a picture's pixels, on their own: the EXIF
// orientation of a TIFF structure, a TIFF file's tags (rewritten in place),
// a JPEG file's segments, a PNG file's chunks, and an embedded colour
// profile made into a conversion and run over a row of pixels. The first
// byte picks the reader; the rest is its input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tavix/colour_profile.h"
#include "tavix/exif.h"
#include "tavix/metadata_reading.h"
#include "tavix/placement.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Converts a row holding every kind of pixel through the profile.
void convertThrough(const std::vector<uint8_t>& icc) {
    static const tavix::PixelLayout kLayouts[] = {tavix::PixelLayout::Rgb,
                                                  tavix::PixelLayout::Cmyk};
    for (const tavix::PixelLayout from : kLayouts) {
        const auto conversion = tavix::conversionToSrgb(icc, from, tavix::PixelLayout::Bgr);
        if (!conversion) {
            continue;
        }
        uint8_t in[64 * 4];
        uint8_t out[64 * 3];
        for (size_t i = 0; i < sizeof in; ++i) {
            in[i] = static_cast<uint8_t>(i * 37);
        }
        conversion->convert(in, out, 64);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // A copy of exactly the input's bytes, so that a read past them shows.
    std::vector<uint8_t> bytes(data + 1, data + size);
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    switch (data[0] % 5) {
    case 0: {
        const int o = tavix::exifOrientation(p, bytes.size());
        check(o >= 0 && o <= 8);
        check(tavix::placementForOrientation(o).turns < 4);
        break;
    }
    case 1: {
        const tavix::TiffFacts facts = tavix::takeTiffFacts(bytes.data(), bytes.size());
        // What was taken is neutralised: read again, the file is upright.
        const int again = tavix::exifOrientation(p, bytes.size());
        check(facts.orientation <= 1 || again == 1);
        convertThrough(facts.icc);
        break;
    }
    case 2: {
        const tavix::PictureMetadata m = tavix::readJpegMetadata(p, bytes.size());
        check(m.exif.size() <= bytes.size() && m.icc.size() <= bytes.size());
        tavix::exifOrientation(m.exif.data(), m.exif.size());
        convertThrough(m.icc);
        break;
    }
    case 3: {
        const tavix::PictureMetadata m = tavix::readPngMetadata(p, bytes.size());
        tavix::exifOrientation(m.exif.data(), m.exif.size());
        convertThrough(m.icc);
        break;
    }
    default: convertThrough(bytes); break;
    }
    return 0;
}
