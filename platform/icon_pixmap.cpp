/*
 * Turns an icon's bottom-up colour rows and its 1-bit mask into a top-down Qt image, and that
 * image into a pixmap. Icons without a set mask bit take a shorter path and get no alpha channel.
 */
#include "platform/icon_pixmap.h"

namespace platform {

namespace {

// The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
bool maskBit(const Bitmap& mask, int x, int y) { return (mask.rowAt(y)[x / 8] >> (7 - x % 8)) & 1; }

} // namespace

QImage iconToImage(const Icon* icon) {
    if (!icon || !icon->colour || !icon->mask || icon->colour->bitCount != 24) {
        return {};
    }
    const Bitmap& colour = *icon->colour;
    const Bitmap& mask = *icon->mask;
    // The rows are stored bottom-up; the wrapper over them does not copy,
    // mirrored() does.
    const QImage stored(colour.bits, colour.width, colour.height,
                        static_cast<qsizetype>(colour.stride()), QImage::Format_BGR888);
    const QImage view = stored.mirrored(false, true);
    bool anyTransparent = false;
    for (int y = 0; y < mask.height && !anyTransparent; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            if (maskBit(mask, x, y)) {
                anyTransparent = true;
                break;
            }
        }
    }
    // A fully opaque icon needs no per-pixel pass.
    if (!anyTransparent) {
        return view.convertToFormat(QImage::Format_RGB32);
    }
    QImage image = view.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Image coordinates index the mask directly, which relies on both bitmaps having the
            // same size, as createIconIndirect() ensures.
            if (maskBit(mask, x, y)) {
                line[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    return image;
}

QPixmap iconToPixmap(const Icon* icon) {
    const QImage image = iconToImage(icon);
    // A null image becomes a null pixmap without a conversion.
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace platform
