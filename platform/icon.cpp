/*
 * Implements bitmaps and icons as plain heap blocks with bottom-up rows. Creation goes through
 * createBitmap(), which checks the size and clears the pixels, and failures come back as null. An
 * icon owns private copies of its two bitmaps, so the originals can be changed or deleted
 * afterwards. Drawing accepts 24-bit bitmaps only and cuts its area to the bitmap before a pixel
 * is written.
 */
#include "platform/icon.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

namespace {

// Atomic, so the depth can be read and set from different threads without a lock.
std::atomic<int> g_screenBits{24};

// No bitmap above this many pixels: its rows must be addressable with the
// 32-bit sizes of a bitmap header.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

BitmapHandle createBitmap(int32_t width, int32_t height, uint16_t bitCount) {
    // The product is formed in 64 bits so that it cannot overflow before the comparison. 16384 x
    // 16384 is exactly the limit and passes; one more column is refused.
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) {
        return nullptr;
    }
    auto* bitmap = new (std::nothrow) Bitmap;
    if (!bitmap) {
        return nullptr;
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitCount = bitCount;
    // Zeroed memory makes a colour bitmap black and a mask fully opaque.
    bitmap->bits = static_cast<uint8_t*>(std::calloc(dibImageBytes(width, height, bitCount), 1));
    if (!bitmap->bits) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

BitmapHandle copyBitmap(const Bitmap& from) {
    BitmapHandle copy = createBitmap(from.width, from.height, from.bitCount);
    if (copy) {
        // Equal width, height and depth give equal strides, so the rows can be copied as one
        // block, padding included.
        std::memcpy(copy->bits, from.bits, dibImageBytes(from.width, from.height, from.bitCount));
    }
    return copy;
}

// The rectangle cut to the bitmap; empty (right <= left or bottom <= top) when
// nothing of it lies inside.
Rect clipped(const Bitmap& bitmap, const Rect& r) {
    // For a bitmap 10 wide, left 12 and right 15 become 12 and 10, which callers' loops treat as
    // empty.
    return Rect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, bitmap.width),
                std::min(r.bottom, bitmap.height)};
}

// Does no bounds or depth check: the caller must have clipped x and y and made sure of 24 bits.
void setPixel(Bitmap& bitmap, int32_t x, int32_t y, Colour c) {
    uint8_t* p = bitmap.rowAt(y) + 3 * static_cast<size_t>(x);
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
}

} // namespace

int screenBitsPerPixel() { return g_screenBits.load(); }
void setScreenBitsPerPixel(int bits) { g_screenBits.store(bits); }

BitmapHandle createCompatibleBitmap(int32_t width, int32_t height) {
    return createBitmap(width, height, 24);
}

BitmapHandle createMonochromeBitmap(int32_t width, int32_t height) {
    return createBitmap(width, height, 1);
}

void deleteBitmap(BitmapHandle bitmap) {
    if (bitmap) {
        std::free(bitmap->bits);
        delete bitmap;
    }
}

IconHandle createIconIndirect(const IconInfo& info) {
    // Equal sizes are required so that one pair of coordinates is valid in both bitmaps.
    if (!info.mask || !info.colour || info.mask->bitCount != 1 || info.colour->bitCount != 24 ||
        info.mask->width != info.colour->width || info.mask->height != info.colour->height) {
        return nullptr;
    }
    auto* icon = new (std::nothrow) Icon;
    if (!icon) {
        return nullptr;
    }
    icon->isIcon = info.isIcon;
    icon->hotspotX = info.hotspotX;
    icon->hotspotY = info.hotspotY;
    icon->mask = copyBitmap(*info.mask);
    icon->colour = copyBitmap(*info.colour);
    if (!icon->mask || !icon->colour) {
        // Also frees a half-built icon, since deleteBitmap() accepts the null of the copy that
        // failed.
        destroyIcon(icon);
        return nullptr;
    }
    return icon;
}

void destroyIcon(IconHandle icon) {
    if (icon) {
        deleteBitmap(icon->mask);
        deleteBitmap(icon->colour);
        delete icon;
    }
}

void fillRect(Bitmap* bitmap, const Rect& rect, Colour colour) {
    if (!bitmap || bitmap->bitCount != 24) {
        return;
    }
    const Rect r = clipped(*bitmap, rect);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            setPixel(*bitmap, x, y, colour);
        }
    }
}

void frameRect(Bitmap* bitmap, const Rect& rect, Colour colour) {
    // An empty rectangle must stop here: with left equal to right, the side strips below would
    // still be one pixel wide and get painted.
    if (!bitmap || bitmap->bitCount != 24 || rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    // The four sides are clipped separately, so a side outside the bitmap is left out rather than
    // drawn along its edge. For {0, 0, 5, 4} they are rows 0 and 3 and columns 0 and 4.
    fillRect(bitmap, Rect{rect.left, rect.top, rect.right, rect.top + 1}, colour);
    fillRect(bitmap, Rect{rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
    fillRect(bitmap, Rect{rect.left, rect.top, rect.left + 1, rect.bottom}, colour);
    fillRect(bitmap, Rect{rect.right - 1, rect.top, rect.right, rect.bottom}, colour);
}

void drawDib24(Bitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
               const uint8_t* rows) {
    if (!bitmap || bitmap->bitCount != 24 || !rows || width <= 0 || height <= 0) {
        return;
    }
    const Rect r = clipped(*bitmap, Rect{x, y, x + width, y + height});
    // A negative width would turn into a huge byte count in the cast below. An empty height needs
    // no test, as the loop then does not run.
    if (r.right <= r.left) {
        return;
    }
    const size_t sourceStride = dibStride24(width);
    const size_t bytes = 3 * static_cast<size_t>(r.right - r.left);
    for (int32_t row = r.top; row < r.bottom; ++row) {
        // Device row `row` shows the picture's row (row - y) from the top.
        const uint8_t* from = rows + static_cast<size_t>(height - 1 - (row - y)) * sourceStride +
                              3 * static_cast<size_t>(r.left - x);
        std::memcpy(bitmap->rowAt(row) + 3 * static_cast<size_t>(r.left), from, bytes);
    }
}

} // namespace platform
