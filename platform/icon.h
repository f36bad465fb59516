// Icons and bitmaps in memory, in place of the window system's icon and bitmap
// handles. A bitmap holds device-independent rows (bottom-up, each padded to 4
// bytes): 24-bit B, G, R for colour, 1 bit a pixel for masks. An icon holds a
// colour bitmap and a mask of the same size; a mask bit of 0 is opaque.
//
// The calls never throw; creating answers null when memory runs out. Handles
// belong to whoever created them and are released with deleteBitmap or
// destroyIcon (null is allowed).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dib.h"

#define QUORVELLE_ICON_API __attribute__((visibility("default")))

namespace platform {

struct Size {
    int32_t cx = 0;
    int32_t cy = 0;
};

// Device coordinates: x to the right, y downwards from the top row; right and
// bottom are exclusive.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Colour {
    uint8_t red = 0, green = 0, blue = 0;
};

struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0; // 24 or 1
    uint8_t* bits = nullptr;

    size_t stride() const { return dibStride(width, bitCount); }
    // The stored row that shows at device row y (rows are stored bottom-up).
    uint8_t* rowAt(int32_t y) { return bits + static_cast<size_t>(height - 1 - y) * stride(); }
    const uint8_t* rowAt(int32_t y) const {
        return bits + static_cast<size_t>(height - 1 - y) * stride();
    }
};
using BitmapHandle = Bitmap*;

struct Icon {
    bool isIcon = true; // false for a cursor
    int32_t hotspotX = 0, hotspotY = 0;
    Bitmap* mask = nullptr;
    Bitmap* colour = nullptr;
};
using IconHandle = Icon*;

struct IconInfo {
    bool isIcon = true;
    int32_t hotspotX = 0, hotspotY = 0;
    const Bitmap* mask = nullptr;
    const Bitmap* colour = nullptr;
};

// Bits per pixel of the screen (planes × bits a plane): 24 unless a test set
// another depth. Bitmaps keep 24-bit rows whatever the depth; the depth only
// tells drawing code whether the screen shows a palette of 256 colours.
QUORVELLE_ICON_API int screenBitsPerPixel();
QUORVELLE_ICON_API void setScreenBitsPerPixel(int bits);

// A colour bitmap for the screen, all black; null for sizes that are not
// positive or too large to hold.
QUORVELLE_ICON_API BitmapHandle createCompatibleBitmap(int32_t width, int32_t height);
// A monochrome bitmap, all black (0 bits).
QUORVELLE_ICON_API BitmapHandle createMonochromeBitmap(int32_t width, int32_t height);
QUORVELLE_ICON_API void deleteBitmap(BitmapHandle bitmap);

// An icon from copies of the two bitmaps, which stay the caller's; null when
// either is missing, their sizes differ or the mask is not monochrome.
QUORVELLE_ICON_API IconHandle createIconIndirect(const IconInfo& info);
QUORVELLE_ICON_API void destroyIcon(IconHandle icon);

// Drawing on a colour bitmap, clipped to it.
QUORVELLE_ICON_API void fillRect(Bitmap* bitmap, const Rect& rect, Colour colour);
// A one-pixel border along the inside of the rectangle.
QUORVELLE_ICON_API void frameRect(Bitmap* bitmap, const Rect& rect, Colour colour);
// Copies a 24-bit bottom-up picture one to one with its top-left corner at
// (x, y).
QUORVELLE_ICON_API void drawDib24(Bitmap* bitmap, int32_t x, int32_t y, int32_t width,
                                  int32_t height, const uint8_t* rows);

} // namespace platform
