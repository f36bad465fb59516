#include "tavix/dib_convert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tavix {

namespace {

// As for every other picture the library takes.
constexpr int64_t kMaxPixels = int64_t{1} << 28;
constexpr size_t kSpareBytes = 64;

uint8_t widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

} // namespace

uint8_t* convertToPacked24(const DibHeader* info, const void* bits) {
    if (!info || !bits) {
        return nullptr;
    }
    const int64_t width = info->biWidth;
    const int64_t height = info->biHeight;
    const int bitCount = info->biBitCount;
    const bool known = bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8 ||
                       bitCount == 16 || bitCount == 24 || bitCount == 32;
    if (!known || info->biCompression != kBiRgb || width <= 0 || height <= 0 ||
        width * height > kMaxPixels) {
        return nullptr;
    }
    const size_t stride = dibStride24(width);
    const size_t size = kDibHeaderSize + stride * static_cast<size_t>(height) + kSpareBytes;
    auto* block = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!block) {
        return nullptr;
    }
    DibHeader header{};
    header.biSize = kDibHeaderSize;
    header.biWidth = info->biWidth;
    header.biHeight = info->biHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = kBiRgb;
    std::memcpy(block, &header, sizeof header);

    const auto* source = static_cast<const uint8_t*>(bits);
    const size_t sourceStride = dibStride(width, bitCount);
    const RgbQuad* palette = dibColors(info);
    const uint32_t entries = bitCount <= 8 ? std::min<uint32_t>(dibPaletteEntries(*info), 256) : 0;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* in = source + static_cast<size_t>(y) * sourceStride;
        uint8_t* out = block + kDibHeaderSize + static_cast<size_t>(y) * stride;
        for (int64_t x = 0; x < width; ++x, out += 3) {
            switch (bitCount) {
            case 1:
            case 2:
            case 4:
            case 8: {
                // Indices fill each byte from its most significant bits down.
                const int64_t bit = x * bitCount;
                const unsigned shift = static_cast<unsigned>(8 - bitCount - bit % 8);
                const unsigned index = (in[bit / 8] >> shift) & ((1u << bitCount) - 1);
                if (index < entries) {
                    out[0] = palette[index].rgbBlue;
                    out[1] = palette[index].rgbGreen;
                    out[2] = palette[index].rgbRed;
                }
                break;
            }
            case 16: {
                const unsigned v = in[2 * x] | (in[2 * x + 1] << 8);
                out[0] = widen5(v & 31);
                out[1] = widen5((v >> 5) & 31);
                out[2] = widen5((v >> 10) & 31);
                break;
            }
            case 24: std::memcpy(out, in + 3 * x, 3); break;
            case 32: std::memcpy(out, in + 4 * x, 3); break;
            }
        }
    }
    return block;
}

void writeDib24(const uint8_t* rgb, int width, int height, bool topDown, DibBits* out) {
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const size_t stride = dibStride24(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgb + static_cast<size_t>(topDown ? height - 1 - y : y) * rowBytes;
        DibBits* dst = out + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            src += 3;
            dst += 3;
        }
        for (size_t pad = rowBytes; pad < stride; ++pad) {
            *dst++ = 0;
        }
    }
}

} // namespace tavix
