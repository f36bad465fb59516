#include "velmora/doc/convert_24bit.h"

#include <cstring>

#include "velmora/doc/editor_bits.h"

namespace velmora {

namespace {

// Palette index of pixel x in a row of bitCount-bit pixels, the leftmost pixel
// in the most significant bits of each byte.
inline unsigned paletteIndex(const DibBits* row, int x, int bitCount) {
    switch (bitCount) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
    case 4: return (row[x >> 1] >> (x & 1 ? 0 : 4)) & 15u;
    default: return row[x];
    }
}

inline uint8_t expand5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

} // namespace

DibBits* ConvertTo24Bit(const DibInfo& source, const DibBits* bits, DibHeader& header24) {
    const DibHeader& h = source.header;
    const int bitCount = h.biBitCount;
    const int width = h.biWidth;
    const int height = h.biHeight;
    if (!bits || width <= 0 || height <= 0) {
        return nullptr;
    }
    switch (bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return nullptr;
    }
    const size_t srcStride = dibStride(width, bitCount);
    const size_t dstStride = dibStride24(width);
    DibBits* out = AllocateEditorBits(dstStride * static_cast<size_t>(height));
    if (!out) {
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        const DibBits* src = bits + static_cast<size_t>(y) * srcStride;
        DibBits* dst = out + static_cast<size_t>(y) * dstStride;
        if (bitCount == 24) {
            std::memcpy(dst, src, static_cast<size_t>(width) * 3);
            continue;
        }
        for (int x = 0; x < width; ++x, dst += 3) {
            if (bitCount == 16) {
                const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
                dst[0] = expand5(v & 31u);
                dst[1] = expand5((v >> 5) & 31u);
                dst[2] = expand5((v >> 10) & 31u);
            } else if (bitCount == 32) {
                std::memcpy(dst, src + 4 * x, 3);
            } else {
                const RgbQuad& c = source.colors[paletteIndex(src, x, bitCount)];
                dst[0] = c.rgbBlue;
                dst[1] = c.rgbGreen;
                dst[2] = c.rgbRed;
            }
        }
    }
    header24 = DibHeader{};
    header24.biSize = 40;
    header24.biWidth = width;
    header24.biHeight = height;
    header24.biPlanes = 1;
    header24.biBitCount = 24;
    header24.biCompression = kBiRgb;
    header24.biSizeImage = static_cast<uint32_t>(static_cast<size_t>(width) * 3 * height);
    return out;
}

Pixels24::Pixels24(const DibHeader& header, const DibBits* bits) : header_(header), bits_(bits) {
    if (header.biBitCount != 24) {
        expanded_ = ConvertTo24Bit(*reinterpret_cast<const DibInfo*>(&header), bits, header_);
        bits_ = expanded_;
    }
}

Pixels24::~Pixels24() { FreeEditorBits(expanded_); }

} // namespace velmora
