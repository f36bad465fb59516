// Icon tiles: the picture on a white square, inset by five pixels and centred
// along its shorter side, with a light grey frame around the tile and around
// the picture. On a 256-colour screen the picture is dithered to the levels
// 0, 128 and 255 that every palette holds.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "tavix/dib_convert.h"
#include "tavix/tavix.h"

namespace tavix {

namespace {

constexpr platform::Colour kWhite{255, 255, 255};
constexpr platform::Colour kLightGrey{192, 192, 192};
constexpr int32_t kInset = 5;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The 8 x 8 Bayer index matrix, row by row.
constexpr uint8_t kBayer[64] = {
    0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, //
    12, 44, 4,  36, 14, 46, 6,  38, 60, 28, 52, 20, 62, 30, 54, 22, //
    3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27, 49, 17, 57, 25, //
    15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21,
};

// Where the picture goes in a cx x cy tile: the tile less five pixels on each
// side, and of that as much as the picture's aspect allows, centred. Sizes of
// the picture are those of its header; a side of 0 counts as 1 for the
// division.
platform::Rect pictureRect(int64_t w, int64_t h, int64_t cx, int64_t cy) {
    const int64_t right = cx - kInset;
    const int64_t bottom = cy - kInset;
    if (h * right < w * bottom) {
        const int64_t s = h * right / (w == 0 ? 1 : w);
        const int64_t off = (bottom - s) >> 1;
        return {kInset, static_cast<int32_t>(off + kInset), static_cast<int32_t>(right),
                static_cast<int32_t>(off + s)};
    }
    const int64_t s = w * bottom / (h == 0 ? 1 : h);
    const int64_t off = (right - s) >> 1;
    return {static_cast<int32_t>(off + kInset), kInset, static_cast<int32_t>(off + s),
            static_cast<int32_t>(bottom)};
}

// Which of `from` source positions each of `to` destination positions takes:
// an accumulator steps through the source, emitting destination positions
// while it is below `to` and adding `from` for each, then giving back `to`.
std::unique_ptr<int32_t[]> nearestPicks(int32_t from, int32_t to) {
    std::unique_ptr<int32_t[]> picks(new (std::nothrow) int32_t[static_cast<size_t>(to)]);
    if (!picks) {
        return picks;
    }
    int64_t a = 0;
    int32_t d = 0;
    for (int32_t s = 0; s < from && d < to; ++s) {
        while (a < to && d < to) {
            picks[static_cast<size_t>(d++)] = s;
            a += from;
        }
        a -= to;
    }
    while (d < to) {
        picks[static_cast<size_t>(d++)] = from - 1; // not reached: the steps cover `to`
    }
    return picks;
}

// A bottom-up 24-bit copy of the packed bitmap's rows at width x height.
std::unique_ptr<uint8_t, FreeDeleter> nearestCopy(const uint8_t* rows, int32_t w, int32_t h,
                                                  int32_t width, int32_t height) {
    std::unique_ptr<uint8_t, FreeDeleter> copy(
        static_cast<uint8_t*>(std::calloc(dibImageBytes(width, height, 24), 1)));
    const auto columns = nearestPicks(w, width);
    const auto lines = nearestPicks(h, height);
    if (!copy || !columns || !lines) {
        return nullptr;
    }
    const size_t sourceStride = dibStride24(w);
    const size_t stride = dibStride24(width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in =
            rows + static_cast<size_t>(lines[static_cast<size_t>(y)]) * sourceStride;
        uint8_t* out = copy.get() + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, out += 3) {
            std::memcpy(out, in + 3 * static_cast<size_t>(columns[static_cast<size_t>(x)]), 3);
        }
    }
    return copy;
}

// Ordered dither to three levels, by position in memory order.
void dither(uint8_t* rows, int32_t width, int32_t height) {
    const size_t stride = dibStride24(width);
    for (int32_t i = 0; i < height; ++i) {
        uint8_t* p = rows + static_cast<size_t>(i) * stride;
        for (int32_t j = 0; j < width; ++j) {
            const int offset = 4 * kBayer[(i % 8) * 8 + j % 8] - 126;
            for (int k = 0; k < 3; ++k, ++p) {
                const int v = *p + offset;
                *p = v > 128 ? 255 : v == 128 ? 128 : 0;
            }
        }
    }
}

} // namespace

} // namespace tavix

int32_t GenerateIconBitmaps(const void* packedBitmap, const platform::Size& size,
                            platform::BitmapHandle* mask, platform::BitmapHandle* colour) {
    if (mask) {
        *mask = nullptr;
    }
    if (colour) {
        *colour = nullptr;
    }
    if (!packedBitmap || !mask || !colour) {
        return 1;
    }
    DibHeader header;
    std::memcpy(&header, packedBitmap, sizeof header);
    if (header.biBitCount != 24 || header.biWidth < 0 || header.biHeight < 0) {
        return 1;
    }
    platform::BitmapHandle picture = platform::createCompatibleBitmap(size.cx, size.cy);
    if (!picture) {
        return 1;
    }
    platform::fillRect(picture, {0, 0, size.cx + 1, size.cy + 1}, tavix::kWhite);
    const platform::Rect rect =
        tavix::pictureRect(header.biWidth, header.biHeight, size.cx, size.cy);
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    // A tile too small for any picture, or a picture without pixels, shows
    // only the white ground and the frames.
    if (width > 0 && height > 0 && header.biWidth > 0 && header.biHeight > 0) {
        const auto* rows = static_cast<const uint8_t*>(packedBitmap) + kDibHeaderSize;
        auto copy = tavix::nearestCopy(rows, header.biWidth, header.biHeight, width, height);
        if (!copy) {
            platform::deleteBitmap(picture);
            return 1;
        }
        if (platform::screenBitsPerPixel() == 8) {
            tavix::dither(copy.get(), width, height);
        }
        platform::drawDib24(picture, rect.left, rect.top, width, height, copy.get());
    }
    platform::frameRect(picture, {0, 0, size.cx, size.cy}, tavix::kLightGrey);
    platform::frameRect(picture, rect, tavix::kLightGrey);
    platform::BitmapHandle opaque = platform::createMonochromeBitmap(size.cx, size.cy);
    if (!opaque) {
        platform::deleteBitmap(picture);
        return 1;
    }
    *mask = opaque;
    *colour = picture;
    return 0;
}

platform::IconHandle GenerateIcon(const void* packedBitmap, const platform::Size& size) {
    platform::BitmapHandle mask = nullptr;
    platform::BitmapHandle colour = nullptr;
    if (GenerateIconBitmaps(packedBitmap, size, &mask, &colour) != 0) {
        return nullptr;
    }
    platform::IconInfo info;
    info.isIcon = true;
    info.mask = mask;
    info.colour = colour;
    platform::IconHandle icon = platform::createIconIndirect(info);
    platform::deleteBitmap(mask);
    platform::deleteBitmap(colour);
    return icon;
}

extern "C" {

platform::IconHandle GetItemIcon(const char* path, const platform::Size* size) {
    if (!size || size->cx <= 0 || size->cy <= 0 ||
        int64_t{size->cx} * size->cy > (int64_t{1} << 26)) {
        return nullptr;
    }
    const size_t bytes = kDibHeaderSize + dibImageBytes(size->cx, size->cy, 24);
    std::unique_ptr<uint8_t, tavix::FreeDeleter> block(static_cast<uint8_t*>(std::malloc(bytes)));
    if (!block) {
        return nullptr;
    }
    auto* header = reinterpret_cast<DibHeader*>(block.get());
    if (!GetThumbnailEx(path, size->cx, size->cy, header, block.get() + kDibHeaderSize, nullptr,
                        nullptr, true)) {
        return nullptr;
    }
    return GenerateIcon(block.get(), *size);
}

platform::IconHandle GetItemIconFromBits(const DibHeader* info, const void* bits,
                                         const platform::Size* size) {
    if (!size) {
        return nullptr;
    }
    std::unique_ptr<uint8_t, tavix::FreeDeleter> packed(tavix::convertToPacked24(info, bits));
    if (!packed) {
        return nullptr;
    }
    return GenerateIcon(packed.get(), *size);
}

} // extern "C"
