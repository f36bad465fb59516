#include "navlet/system_image_list.h"

#include <map>
#include <mutex>
#include <vector>

#include <QPainter>
#include <QPainterPath>

namespace navlet {
namespace {

enum class Shape { Folder, Image, Page };

Shape shapeFor(const std::string& name) {
    auto startsWith = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    if (startsWith("folder") || startsWith("user-") || startsWith("drive-") ||
        startsWith("inode-directory"))
        return Shape::Folder;
    if (startsWith("image-"))
        return Shape::Image;
    return Shape::Page;
}

const char* fallbackName(Shape shape) {
    switch (shape) {
    case Shape::Folder: return "folder";
    case Shape::Image: return "image-x-generic";
    default: return "text-x-generic";
    }
}

// A plain picture for themes that have neither the icon nor its fallback.
QImage drawnIcon(Shape shape, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(QPen(QColor(70, 70, 70), std::max<qreal>(1.0, s / 24)));
    if (shape == Shape::Folder) {
        QPainterPath path;
        path.moveTo(s * 0.08, s * 0.25);
        path.lineTo(s * 0.40, s * 0.25);
        path.lineTo(s * 0.48, s * 0.33);
        path.lineTo(s * 0.92, s * 0.33);
        path.lineTo(s * 0.92, s * 0.82);
        path.lineTo(s * 0.08, s * 0.82);
        path.closeSubpath();
        painter.setBrush(QColor(240, 200, 90));
        painter.drawPath(path);
    } else {
        QRectF page(s * 0.2, s * 0.08, s * 0.6, s * 0.84);
        painter.setBrush(Qt::white);
        painter.drawRect(page);
        if (shape == Shape::Image) {
            painter.setBrush(QColor(90, 150, 220));
            painter.drawRect(QRectF(s * 0.28, s * 0.3, s * 0.44, s * 0.36));
        }
    }
    return image;
}

} // namespace

struct SystemImageList::Data {
    mutable std::mutex mutex;
    std::vector<std::string> names;
    std::map<std::string, int> indices;
};

SystemImageList& SystemImageList::instance() {
    // Never destroyed: icons may be asked for while the program exits.
    static SystemImageList* list = new SystemImageList;
    return *list;
}

SystemImageList::SystemImageList() : data_(new Data) {}

SystemImageList::~SystemImageList() { delete data_; }

int SystemImageList::indexOf(const std::string& iconName) {
    std::lock_guard lock(data_->mutex);
    auto found = data_->indices.find(iconName);
    if (found != data_->indices.end())
        return found->second;
    int index = static_cast<int>(data_->names.size());
    data_->names.push_back(iconName);
    data_->indices.emplace(iconName, index);
    return index;
}

int SystemImageList::count() const {
    std::lock_guard lock(data_->mutex);
    return static_cast<int>(data_->names.size());
}

std::string SystemImageList::iconName(int index) const {
    std::lock_guard lock(data_->mutex);
    if (index < 0 || index >= static_cast<int>(data_->names.size()))
        return {};
    return data_->names[static_cast<size_t>(index)];
}

QIcon SystemImageList::icon(int index) const {
    const std::string name = iconName(index);
    if (name.empty())
        return {};
    QIcon icon = QIcon::fromTheme(QString::fromStdString(name));
    if (icon.isNull())
        icon = QIcon::fromTheme(QString::fromLatin1(fallbackName(shapeFor(name))));
    if (icon.isNull()) {
        const Shape shape = shapeFor(name);
        for (int size : {16, 32, 48, 64})
            icon.addPixmap(QPixmap::fromImage(drawnIcon(shape, size)));
    }
    return icon;
}

QImage SystemImageList::image(int index, int size) const {
    if (size <= 0)
        return {};
    const std::string name = iconName(index);
    if (name.empty())
        return {};
    QImage picture;
    QIcon themed = QIcon::fromTheme(QString::fromStdString(name));
    if (themed.isNull())
        themed = QIcon::fromTheme(QString::fromLatin1(fallbackName(shapeFor(name))));
    if (!themed.isNull())
        picture = themed.pixmap(size, size).toImage();
    if (picture.isNull())
        picture = drawnIcon(shapeFor(name), size);
    if (picture.width() != size || picture.height() != size) {
        // Centred on a transparent square of the size asked.
        QImage square(size, size, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        const QImage fitted =
            picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage((size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted);
        painter.end();
        picture = square;
    }
    return picture.convertToFormat(QImage::Format_ARGB32);
}

platform::IconHandle SystemImageList::createIcon(int index, int size) const {
    const QImage picture = image(index, size);
    if (picture.isNull())
        return nullptr;
    platform::BitmapHandle colour = platform::createCompatibleBitmap(size, size);
    platform::BitmapHandle mask = platform::createMonochromeBitmap(size, size);
    platform::IconHandle icon = nullptr;
    if (colour && mask) {
        for (int y = 0; y < size; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            uint8_t* colourRow = colour->rowAt(y);
            uint8_t* maskRow = mask->rowAt(y);
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = line[x];
                // Half covered or more shows the icon's colour; the rest is
                // transparent (mask bit 1, colour black).
                if (qAlpha(pixel) >= 128) {
                    colourRow[x * 3] = static_cast<uint8_t>(qBlue(pixel));
                    colourRow[x * 3 + 1] = static_cast<uint8_t>(qGreen(pixel));
                    colourRow[x * 3 + 2] = static_cast<uint8_t>(qRed(pixel));
                } else {
                    maskRow[x / 8] = static_cast<uint8_t>(maskRow[x / 8] | (0x80 >> (x % 8)));
                }
            }
        }
        platform::IconInfo info;
        info.mask = mask;
        info.colour = colour;
        icon = platform::createIconIndirect(info);
    }
    platform::deleteBitmap(colour);
    platform::deleteBitmap(mask);
    return icon;
}

} // namespace navlet
