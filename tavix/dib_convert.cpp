#include "tavix/dib_convert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/large_pages.h"
#include "tavix/limits.h"

namespace tavix {

namespace {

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
        static_cast<uint64_t>(width * height) > kMaxPixels) {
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

void writeRowsTurned(const uint8_t* const* rows, int first, int count, int width, int height,
                     int quarterTurns, DibBits* out, bool mirror) {
    const int turns = quarterTurns & 3;
    const bool quarter = (turns & 1) != 0;
    const size_t outStride = dibStride24(quarter ? height : width);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    if (!quarter) {
        // A half turn keeps each row at its place counted from the bottom;
        // it and a mirror each reverse the pixels of a row, and both together
        // leave them as they are.
        const bool reversed = (turns == 2) != mirror;
        for (int i = 0; i < count; ++i) {
            const int y = first + i;
            const uint8_t* in = rows[i];
            DibBits* dst = out + static_cast<size_t>(turns == 0 ? height - 1 - y : y) * outStride;
            if (!reversed) {
                std::memcpy(dst, in, rowBytes);
                continue;
            }
            dst += rowBytes;
            for (int x = 0; x < width; ++x) {
                dst -= 3;
                std::memcpy(dst, in + 3 * static_cast<size_t>(x), 3);
            }
        }
        return;
    }
    // A quarter turn: each source column becomes a row of the turned block,
    // the band's rows a run of `count` pixels in it. Columns are taken a tile
    // at a time so that the band's reads stay in the cache.
    constexpr int kTile = 64;
    constexpr int kMaxRun = 256;
    const bool clockwise = turns == 1;
    // The run is written from its left end: clockwise the band's last row
    // comes first. Each pixel but the run's last is moved as four bytes, the
    // fourth overwritten by the next pixel, so nothing outside the run is
    // written.
    const uint8_t* ordered[kMaxRun];
    for (int start = 0; start < count; start += kMaxRun) {
        const int n = std::min(kMaxRun, count - start);
        for (int k = 0; k < n; ++k) {
            ordered[k] = clockwise ? rows[start + n - 1 - k] : rows[start + k];
        }
        // Clockwise, (x, y) goes to row x from the top of a picture width
        // high, that is row width-1-x from the bottom, column height-1-y; the
        // other way to row width-1-x from the top, column y. Mirrored first,
        // column x comes from column width-1-x.
        const int y0 = first + start;
        const size_t left = 3 * static_cast<size_t>(clockwise ? height - y0 - n : y0);
        for (int x0 = 0; x0 < width; x0 += kTile) {
            const int x1 = std::min(width, x0 + kTile);
            for (int x = x0; x < x1; ++x) {
                DibBits* dst =
                    out + static_cast<size_t>(clockwise ? width - 1 - x : x) * outStride + left;
                const int column = mirror ? width - 1 - x : x;
                const size_t from = 3 * static_cast<size_t>(column);
                if (column + 1 < width) {
                    // Four bytes can be read: the next pixel of the row follows.
                    for (int k = 0; k + 1 < n; ++k) {
                        uint32_t pixel;
                        std::memcpy(&pixel, ordered[k] + from, 4);
                        std::memcpy(dst + 3 * static_cast<size_t>(k), &pixel, 4);
                    }
                } else {
                    for (int k = 0; k + 1 < n; ++k) {
                        std::memcpy(dst + 3 * static_cast<size_t>(k), ordered[k] + from, 3);
                    }
                }
                std::memcpy(dst + 3 * static_cast<size_t>(n - 1), ordered[n - 1] + from, 3);
            }
        }
    }
}

void zeroDibPadding(DibBits* block, int width, int height) {
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const size_t stride = dibStride24(width);
    if (stride == rowBytes) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        std::memset(block + static_cast<size_t>(y) * stride + rowBytes, 0, stride - rowBytes);
    }
}

DibBits* placedDib24(const DibBits* bits, int width, int height, Placement placement) {
    if (!bits || width <= 0 || height <= 0) {
        return nullptr;
    }
    const bool quarter = placement.transposes();
    const int outWidth = quarter ? height : width;
    const int outHeight = quarter ? width : height;
    auto* out = static_cast<DibBits*>(
        platform::allocateLargeBlock(dibStride24(outWidth) * static_cast<size_t>(outHeight)));
    if (!out) {
        return nullptr;
    }
    constexpr int kBand = 32;
    const size_t stride = dibStride24(width);
    const uint8_t* rows[kBand];
    for (int first = 0; first < height; first += kBand) {
        const int count = std::min(kBand, height - first);
        for (int i = 0; i < count; ++i) {
            rows[i] = bits + static_cast<size_t>(height - 1 - (first + i)) * stride;
        }
        writeRowsTurned(rows, first, count, width, height, placement.turns, out, placement.mirror);
    }
    zeroDibPadding(out, outWidth, outHeight);
    return out;
}

DibBits* turnedDib24(const DibBits* bits, int width, int height, int quarterTurns) {
    return placedDib24(bits, width, height, turnsPlacement(quarterTurns));
}

uint8_t* placedRgb(const uint8_t* rgb, int width, int height, bool topDown, Placement placement) {
    if (!rgb || width <= 0 || height <= 0) {
        return nullptr;
    }
    const bool quarter = placement.transposes();
    const size_t outWidth = static_cast<size_t>(quarter ? height : width);
    auto* out = static_cast<uint8_t*>(
        std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 3));
    if (!out) {
        return nullptr;
    }
    const int turns = placement.turns & 3;
    for (int y = 0; y < height; ++y) {
        // Row y of the picture as seen, counted from the top.
        const uint8_t* in = rgb + static_cast<size_t>(topDown ? y : height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x, in += 3) {
            const int mx = placement.mirror ? width - 1 - x : x;
            int ox = mx, oy = y;
            switch (turns) {
            case 1:
                ox = height - 1 - y;
                oy = mx;
                break;
            case 2:
                ox = width - 1 - mx;
                oy = height - 1 - y;
                break;
            case 3:
                ox = y;
                oy = width - 1 - mx;
                break;
            default: break;
            }
            std::memcpy(out + (static_cast<size_t>(oy) * outWidth + static_cast<size_t>(ox)) * 3,
                        in, 3);
        }
    }
    return out;
}

} // namespace tavix
