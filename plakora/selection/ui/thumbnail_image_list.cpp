#include "plakora/selection/ui/thumbnail_image_list.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace plakora {

namespace {

QColor windowColour() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::palette().color(QPalette::Base)
               : QColor(Qt::white);
}

QPixmap reservedImage(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(windowColour());
    return pixmap;
}

} // namespace

ThumbnailImageList::ThumbnailImageList(QSize size) : size_(size) { clear(); }

QPixmap ThumbnailImageList::image(int index) const {
    if (index < 0 || index >= count()) {
        return QPixmap();
    }
    return images_[static_cast<size_t>(index)];
}

int ThumbnailImageList::add(const QPixmap& image) {
    images_.push_back(image);
    return count() - 1;
}

bool ThumbnailImageList::replace(int index, const QPixmap& image) {
    if (index < 0 || index >= count()) {
        return false;
    }
    images_[static_cast<size_t>(index)] = image;
    return true;
}

void ThumbnailImageList::clear() {
    images_.clear();
    const QPixmap reserved = reservedImage(size_);
    for (int i = 0; i < kReserved; ++i) {
        images_.push_back(reserved);
    }
}

void ThumbnailImageList::recreate(QSize size) {
    size_ = size;
    placeholders_.clear();
    clear();
}

QPixmap ThumbnailImageList::placeholder(int iconKey, const QPixmap& icon) {
    auto it = placeholders_.constFind(iconKey);
    if (it != placeholders_.constEnd()) {
        return *it;
    }
    QPixmap tile(size_);
    tile.fill(windowColour());
    {
        QPainter painter(&tile);
        if (!icon.isNull()) {
            const QSize iconSize = icon.deviceIndependentSize().toSize();
            painter.drawPixmap((size_.width() - iconSize.width()) / 2,
                               (size_.height() - iconSize.height()) / 2, icon);
        }
        painter.setPen(QColor(192, 192, 192));
        painter.drawRect(0, 0, size_.width() - 1, size_.height() - 1);
    }
    placeholders_.insert(iconKey, tile);
    return tile;
}

} // namespace plakora
