// Plakora's own pictures: JPEG and Photoshop pictures embedded in the program
// by number, decoded with Tavix and turned into pixmaps for the screen. Every
// picture is also stored at twice its size, for screens at 2x.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <cstdint>
#include <vector>

#include "platform/dib.h"

class QWidget;

namespace plakora {

enum PictureId : int {
    kBmpTipBand = 103,        // plain bitmap 160 x 48, the Tip of the Day's band
    kPicWatermark = 168,      // JPEG, the wizard's watermark
    kPicStep1 = 176,          // JPEG, step picture of the image selection
    kPicStep2 = 177,          // JPEG, step picture of the layout
    kPicSplash = 178,         // JPEG, the splash window
    kBmpPreviousPage = 195,   // plain bitmap 16 x 16, magenta transparent
    kBmpNextPage = 196,       // plain bitmap 16 x 16, magenta transparent
    kPicLayoutToolbar = 198,  // PSD, eight 24 x 24 buttons of the layout page
    kPicBrowserToolbar = 199, // PSD, five 16 x 16 buttons of the file browser
    kPicSetButton = 201,      // PSD, the layout page's 24 x 24 "Set" button
    kPicAddRemove = 202,      // PSD, two 16 x 16 buttons: add and remove
    kPicViewButton = 203,     // PSD, the print list's 16 x 16 view button
    kPicEnhance = 208,        // PSD, the 16 x 16 picture of the "enhance" button
};

enum class PictureType { Jpeg, Psd };

// A decoded picture in a buffer of the program's own, rows bottom-up: JPEG
// pictures as B, G, R rows padded to 4 bytes, PSD pictures as unpadded R, G,
// B, A rows (R, G, B without an alpha channel).
struct Picture {
    DibHeader header{};
    std::vector<uint8_t> pixels;
    size_t stride = 0; // bytes from one row to the next
    PictureType type = PictureType::Jpeg;

    int width() const { return header.biWidth; }
    int height() const { return header.biHeight; }
    int bitsPerPixel() const { return header.biBitCount; }
};

// Reads picture `id` of that type at `scale` 1 or 2 (2: the double-size
// copy); false when it is missing or cannot be decoded.
bool LoadPicture(int id, PictureType type, Picture& picture, int scale = 1);

// A pixmap of JPEG picture `id` for the screen, the double-size copy on a
// screen at 2x (the pixmap then carries that ratio). On failure shows message
// 114 and leaves `bitmap` empty.
bool PictureToBitmap(int id, QPixmap& bitmap, qreal devicePixelRatio = 0);

// A 24-bit pixmap of PSD picture `id` blended by its alpha onto the button
// colour of `window`'s palette (the application's without a window).
bool BlendedBitmap(const QWidget* window, int id, QPixmap& bitmap, qreal devicePixelRatio = 0);

// The blend itself: every pixel c with alpha a becomes c * a / 255 +
// face * (1 - a / 255), truncated. Pictures without alpha come back as they are.
QImage blendPicture(const Picture& picture, QColor face);

// Plain bitmap `id` as it is, at the screen's scale; false (and an empty
// pixmap) when it is missing.
bool PlainBitmap(int id, QPixmap& bitmap, qreal devicePixelRatio = 0);

// Plain bitmap `id` with its mask colour made transparent; null when missing.
QImage loadPlainBitmap(int id, QRgb maskColour, int scale = 1);

// The ratio to draw for when the caller names none: the application's.
qreal defaultPixelRatio(qreal devicePixelRatio);

} // namespace plakora
