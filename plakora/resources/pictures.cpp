/*
 * Loads numbered pictures from the Qt resources and turns them into images and pixmaps. JPEG and
 * PSD pictures go through LoadPicture, which decodes them under the image library's lock into a
 * Picture with its own pixels; PictureToBitmap and BlendedBitmap then convert that to a pixmap.
 * Plain bitmaps skip this path and are read by QImage. The pixmap functions prefer the double-size
 * copy above a ratio of 1, fall back to the normal one, and mark the pixmap with the scale that
 * was really loaded.
 */
#include "plakora/resources/pictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <cstring>
#include <mutex>

#include "plakora/print/strings.h"
#include "plakora/selection/tavix_lock.h"
#include "platform/message_box.h"
#include "tavix/tavix.h"

namespace plakora {

namespace {

QString resourcePath(int id, const char* extension, int scale) {
    const QString suffix = scale > 1 ? QStringLiteral("@%1x").arg(scale) : QString();
    return QStringLiteral(":/plakora/pictures/%1%2.%3").arg(id).arg(suffix, extension);
}

QByteArray readResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// Anything above 1 takes the double-size copy, so 1.25, 1.5 and 3 all give 2. A ratio of 0 is
// first replaced by the application's.
int scaleFor(qreal ratio) { return defaultPixelRatio(ratio) > 1.0 ? 2 : 1; }

// The picture at the screen's scale, else the normal one drawn larger.
bool loadScaled(int id, PictureType type, qreal ratio, Picture& picture, int& scale) {
    // On return scale names the copy that was loaded, not the one wanted, because the callers set
    // it as the pixmap's ratio. A wrong value would show the picture at half or twice its size.
    scale = scaleFor(ratio);
    if (scale > 1 && LoadPicture(id, type, picture, scale)) {
        return true;
    }
    scale = 1;
    return LoadPicture(id, type, picture, 1);
}

void reportLoadFailure() {
    platform::showMessage(kStrLoadFailed, loadString(kStrLoadFailed), platform::MessageIcon::Error);
}

QColor buttonFace(const QWidget* window) {
    return (window ? window->palette() : QGuiApplication::palette()).color(QPalette::Button);
}

} // namespace

// Zero or a negative ratio means the caller named none. Without an application object the answer
// is 1.0.
qreal defaultPixelRatio(qreal devicePixelRatio) {
    if (devicePixelRatio > 0) {
        return devicePixelRatio;
    }
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

bool LoadPicture(int id, PictureType type, Picture& picture, int scale) {
    // Cleared first, so a failure leaves an empty picture and not the previous one.
    picture = Picture();
    const QByteArray data =
        readResource(resourcePath(id, type == PictureType::Jpeg ? "jpg" : "psd", scale));
    if (data.isEmpty()) {
        return false;
    }
    // The thumbnail workers read images at the same time; the image
    // library's state is one per process.
    const std::lock_guard<std::mutex> lock(tavixLock());
    DibInfo info{};
    DibBits* bits = nullptr;
    const auto size = static_cast<size_t>(data.size());
    const bool read = type == PictureType::Jpeg
                          ? ReadMemoryJPEG(data.constData(), size, &info.header, &bits)
                          : ReadMemoryPSD(data.constData(), size, &info.header, &bits);
    if (!read || !bits) {
        return false;
    }
    const DibHeader& h = info.header;
    const int bpp = h.biBitCount;
    // The code that uses a Picture relies on these depths: three bytes a pixel for JPEG, three or
    // four for PSD. A height of zero or less is refused because the row arithmetic counts upwards
    // from the bottom row.
    const bool known = (type == PictureType::Jpeg && bpp == 24) ||
                       (type == PictureType::Psd && (bpp == 24 || bpp == 32));
    if (!known || h.biWidth <= 0 || h.biHeight <= 0) {
        FreeImageBits(bits);
        return false;
    }
    // JPEG rows come padded to 4 bytes, Photoshop rows unpadded.
    const size_t rowBytes = dibRowBytes(h.biWidth, bpp);
    // Rounds up to a multiple of 4: a row of 15 bytes takes 16 in a JPEG picture and stays 15 in a
    // PSD one.
    picture.stride = type == PictureType::Jpeg ? (rowBytes + 3) & ~size_t{3} : rowBytes;
    picture.header = h;
    picture.type = type;
    // Copies the rows so that the library's buffer can be released at once, still under the lock.
    picture.pixels.assign(bits, bits + picture.stride * static_cast<size_t>(h.biHeight));
    FreeImageBits(bits);
    return true;
}

// Returns an opaque image with rows top-down and R, G, B order, whichever way the picture was
// stored; an empty picture gives a null image.
QImage blendPicture(const Picture& picture, QColor face) {
    const int w = picture.width();
    const int h = picture.height();
    if (picture.pixels.empty() || w <= 0 || h <= 0) {
        return {};
    }
    QImage out(w, h, QImage::Format_RGB888);
    const bool alpha = picture.bitsPerPixel() == 32;
    const bool bgr = picture.type == PictureType::Jpeg;
    const int fr = face.red(), fg = face.green(), fb = face.blue();
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up.
        const uint8_t* src =
            picture.pixels.data() + picture.stride * static_cast<size_t>(h - 1 - y);
        uint8_t* dst = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // With c = 200, a = 128 and a face value of 240, the sum is 25600 + 30480 = 56080, and
            // dividing by 255 gives 219. Alpha 0 gives exactly the face value and 255 exactly c;
            // the toolbar strips rely on the former to find their transparent pixels.
            if (alpha) {
                const int a = src[4 * x + 3];
                // c * a / 255 + face * (1 - a / 255), truncated: exact in integers.
                dst[3 * x] = static_cast<uint8_t>((src[4 * x] * a + fr * (255 - a)) / 255);
                dst[3 * x + 1] = static_cast<uint8_t>((src[4 * x + 1] * a + fg * (255 - a)) / 255);
                dst[3 * x + 2] = static_cast<uint8_t>((src[4 * x + 2] * a + fb * (255 - a)) / 255);
            } else if (bgr) {
                // JPEG pixels are stored B, G, R, so the outer two change places.
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            } else {
                std::memcpy(dst + 3 * x, src + 3 * x, 3);
            }
        }
    }
    return out;
}

bool PictureToBitmap(int id, QPixmap& bitmap, qreal devicePixelRatio) {
    bitmap = QPixmap();
    Picture picture;
    int scale = 1;
    if (!loadScaled(id, PictureType::Jpeg, devicePixelRatio, picture, scale)) {
        reportLoadFailure();
        return false;
    }
    // The rows are B, G, R bottom-up; the image is drawn top-down.
    const QImage rows(picture.pixels.data(), picture.width(), picture.height(),
                      static_cast<qsizetype>(picture.stride), QImage::Format_BGR888);
    // The image above only borrows the pixels of picture, which must live until here; mirroring
    // makes an upright copy with memory of its own.
    bitmap = QPixmap::fromImage(rows.mirrored());
    bitmap.setDevicePixelRatio(scale);
    return true;
}

bool BlendedBitmap(const QWidget* window, int id, QPixmap& bitmap, qreal devicePixelRatio) {
    bitmap = QPixmap();
    if (devicePixelRatio <= 0 && window) {
        devicePixelRatio = window->devicePixelRatioF();
    }
    Picture picture;
    int scale = 1;
    if (!loadScaled(id, PictureType::Psd, devicePixelRatio, picture, scale)) {
        reportLoadFailure();
        return false;
    }
    // The button colour becomes part of the pixels, so a pixmap made before a palette change keeps
    // the old colour.
    bitmap = QPixmap::fromImage(blendPicture(picture, buttonFace(window)));
    bitmap.setDevicePixelRatio(scale);
    return true;
}

// Unlike the JPEG and PSD versions, this one shows no message on failure and leaves that to the
// caller.
bool PlainBitmap(int id, QPixmap& bitmap, qreal devicePixelRatio) {
    int scale = scaleFor(devicePixelRatio);
    QImage image(resourcePath(id, "bmp", scale));
    if (image.isNull() && scale > 1) {
        scale = 1;
        image = QImage(resourcePath(id, "bmp", 1));
    }
    bitmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    bitmap.setDevicePixelRatio(scale);
    return !image.isNull();
}

// Reads just the scale asked for, without falling back to the normal size, so a null result tells
// the caller that this copy is missing.
QImage loadPlainBitmap(int id, QRgb maskColour, int scale) {
    QImage image(resourcePath(id, "bmp", scale));
    if (image.isNull()) {
        return image;
    }
    // The loop below treats each row as 32-bit QRgb values, so the format must be fixed first.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb mask = maskColour | 0xff000000u;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is forced to opaque on both sides, so only the colour counts: a mask of
            // 0x00ff00ff and one of 0xffff00ff both match magenta.
            if ((row[x] | 0xff000000u) == mask) {
                row[x] = 0;
            }
        }
    }
    return image;
}

} // namespace plakora
