/*
 * Brings Tavix's results and PPM fixtures into one form, top-down R, G, B bytes without row
 * padding, so that tests can compare them byte by byte or by colour difference. Each reader calls
 * a Tavix entry point, copies the bottom-up rows through fromDibRows and only then releases what
 * the library allocated; a failed call yields an empty picture. turned builds an expected
 * orientation without the library's help, and largestDeltaE reduces two pictures to a single
 * number that a test can bound.
 */
#include "picture_checks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include "tavix/tavix.h"

namespace picture_checks {

namespace {

// Top-down R, G, B of bottom-up padded B, G, R rows.
Decoded fromDibRows(const uint8_t* bits, int width, int height) {
    Decoded d;
    d.width = width;
    d.height = height;
    d.rgb.resize(static_cast<size_t>(width) * height * 3);
    // Source rows are padded to four bytes and output rows are not: at width 3 the source steps by
    // 12 bytes and the output by 9.
    const size_t stride = dibStride24(width);
    for (int y = 0; y < height; ++y) {
        // With height 5, output row 0 is read from source row 4. The index needs a positive
        // height, the bottom-up form.
        const uint8_t* row = bits + static_cast<size_t>(height - 1 - y) * stride;
        uint8_t* out = d.rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
        }
    }
    return d;
}

double toLinear(double v) {
    v /= 255.0;
    // The straight segment covers byte values up to 10: 10 / 255 = 0.0392 is below the limit, 11 /
    // 255 = 0.0431 above it.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

void toLab(const uint8_t* rgb, double lab[3]) {
    const double r = toLinear(rgb[0]), g = toLinear(rgb[1]), b = toLinear(rgb[2]);
    // Dividing by the white point makes X and Z of white about 1, so greys get a and b near 0. Y
    // needs no divisor because its weights already add up to 1.
    const double xyz[3] = {
        (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047,
        0.2126 * r + 0.7152 * g + 0.0722 * b,
        (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883,
    };
    double f[3];
    for (int i = 0; i < 3; ++i) {
        // Near black the cube root is too steep, so a line replaces it; both give about 0.2069 at
        // the limit. Black yields 16 / 116, which makes L exactly 0 up to rounding.
        f[i] = xyz[i] > 0.008856 ? std::cbrt(xyz[i]) : 7.787 * xyz[i] + 16.0 / 116.0;
    }
    lab[0] = 116 * f[1] - 16;
    lab[1] = 500 * (f[0] - f[1]);
    lab[2] = 200 * (f[1] - f[2]);
}

} // namespace

Decoded readTurned(const std::string& path, int quarterTurns) {
    DibInfo info{};
    DibBits* bits = nullptr;
    if (!ReadImageTurned(path.c_str(), quarterTurns, &info.header, &bits)) {
        return {};
    }
    Decoded d = fromDibRows(bits, info.header.biWidth, info.header.biHeight);
    FreeImageBits(bits);
    return d;
}

Thumbnail thumbnail(const std::string& path, int side, bool alwaysScale) {
    Thumbnail t;
    DibInfo info{};
    // Sized for the whole box. The picture may fill less of it, so its real size is taken from the
    // header after the call.
    std::vector<uint8_t> buffer(dibImageBytes(side, side, 24));
    int32_t full[2] = {0, 0};
    int32_t bitsPerPixel = 0;
    if (GetThumbnailEx(path.c_str(), side, side, &info.header, buffer.data(), full, &bitsPerPixel,
                       alwaysScale)) {
        t.picture = fromDibRows(buffer.data(), info.header.biWidth, info.header.biHeight);
        t.fullWidth = full[0];
        t.fullHeight = full[1];
    }
    return t;
}

Decoded tile(const std::string& path, int side) {
    const platform::Size size{side, side};
    platform::IconHandle icon = GetItemIcon(path.c_str(), &size);
    if (!icon) {
        return {};
    }
    Decoded d = fromDibRows(icon->colour->bits, icon->colour->width, icon->colour->height);
    platform::destroyIcon(icon);
    return d;
}

Decoded readPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Decoded d;
    in >> magic >> d.width >> d.height >> maxValue;
    // Takes the single whitespace byte after the maximum value. Skipping whitespace in general
    // would also swallow first pixels with values such as 10 or 32.
    in.get();
    if (magic != "P6" || maxValue != 255 || d.width <= 0 || d.height <= 0) {
        return {};
    }
    d.rgb.resize(static_cast<size_t>(d.width) * d.height * 3);
    in.read(reinterpret_cast<char*>(d.rgb.data()), static_cast<std::streamsize>(d.rgb.size()));
    // A file with too few pixel bytes sets the stream's fail state and comes back empty, not
    // padded with zeros.
    return in ? d : Decoded{};
}

Decoded turned(const Decoded& picture, int quarterTurns) {
    Decoded p = picture;
    // The mask also handles negative and large counts: -1 becomes 3 turns, 4 becomes none.
    for (int t = 0; t < (quarterTurns & 3); ++t) {
        // One turn of a 3 x 2 picture gives 2 x 3, and pixel (0, 0) lands in column 1 of row 0.
        Decoded out;
        out.width = p.height;
        out.height = p.width;
        out.rgb.resize(p.rgb.size());
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                // Clockwise: (x, y) goes to column height-1-y, row x.
                std::memcpy(&out.rgb[(static_cast<size_t>(x) * out.width + (p.height - 1 - y)) * 3],
                            &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3], 3);
            }
        }
        p = out;
    }
    return p;
}

double deltaE(const uint8_t* a, const uint8_t* b) {
    double la[3], lb[3];
    toLab(a, la);
    toLab(b, lb);
    return std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1]) +
                     (la[2] - lb[2]) * (la[2] - lb[2]));
}

double largestDeltaE(const Decoded& a, const Decoded& b) {
    // Empty pictures count as infinitely different too, so two failed reads cannot pass as a
    // perfect match.
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() ||
        a.rgb.empty()) {
        return std::numeric_limits<double>::infinity();
    }
    double worst = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        worst = std::max(worst, deltaE(&a.rgb[i], &b.rgb[i]));
    }
    return worst;
}

} // namespace picture_checks
