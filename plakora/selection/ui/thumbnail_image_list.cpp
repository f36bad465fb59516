/*
 * Stores the picture of each tile either as a shared pixmap or as JPG bytes, and image() decodes
 * the bytes on demand through a cache limited by cost. An empty packed array is what marks a slot
 * as shared. The cache is keyed by tile index, so whatever changes a slot must also drop its
 * cached pixmap.
 */
#include "plakora/selection/ui/thumbnail_image_list.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace plakora {

namespace {

// The palette needs a QGuiApplication; without one the colour falls back to white.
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

// Decoded tiles kept: a few screens full.
constexpr int kDecodedKilobytes = 24 * 1024;
constexpr int kQuality = 92;

int kilobytes(const QPixmap& pixmap) {
    // A 71 x 71 tile at 32 bits is 20164 bytes and costs 19, so about 1290 such tiles fit in the
    // cache. The 64-bit product avoids overflow, and the minimum of 1 keeps tiny or null pixmaps
    // from being free.
    return std::max(1, static_cast<int>(static_cast<qint64>(pixmap.width()) * pixmap.height() *
                                        pixmap.depth() / 8 / 1024));
}

} // namespace

ThumbnailImageList::ThumbnailImageList(QSize size) : size_(size) {
    decoded_.setMaxCost(kDecodedKilobytes);
    clear();
}

QPixmap ThumbnailImageList::image(int index) const {
    if (index < 0 || index >= count()) {
        return QPixmap();
    }
    const Slot& slot = images_[static_cast<size_t>(index)];
    if (slot.packed.isEmpty()) {
        return slot.shared;
    }
    if (const QPixmap* cached = decoded_.object(index)) {
        return *cached;
    }
    auto* pixmap = new QPixmap(QPixmap::fromImage(QImage::fromData(slot.packed, "JPG")));
    // Copied before the insert: the cache takes ownership of pixmap and may delete it at once if
    // it costs more than the whole cache allows.
    const QPixmap result = *pixmap;
    decoded_.insert(index, pixmap, kilobytes(*pixmap));
    return result;
}

ThumbnailImageList::Slot ThumbnailImageList::pack(const QImage& thumbnail) {
    Slot slot;
    QBuffer buffer(&slot.packed);
    buffer.open(QIODevice::WriteOnly);
    if (!thumbnail.save(&buffer, "JPG", kQuality)) {
        // Clearing also drops partly written bytes, which would otherwise make image() try to
        // decode this slot.
        slot.packed.clear(); // no encoder: kept as it is
        slot.shared = QPixmap::fromImage(thumbnail);
    }
    buffer.close();
    slot.packed.squeeze(); // the buffer grew by doubling
    return slot;
}

int ThumbnailImageList::add(const QPixmap& image) {
    images_.push_back(Slot{image, QByteArray()});
    return count() - 1;
}

int ThumbnailImageList::add(const QImage& thumbnail) {
    images_.push_back(pack(thumbnail));
    return count() - 1;
}

bool ThumbnailImageList::replace(int index, const QPixmap& image) {
    if (index < 0 || index >= count()) {
        return false;
    }
    // Without this, image() could go on returning the decoded picture of the slot's former
    // thumbnail.
    decoded_.remove(index);
    images_[static_cast<size_t>(index)] = Slot{image, QByteArray()};
    return true;
}

bool ThumbnailImageList::replace(int index, const QImage& thumbnail) {
    if (index < 0 || index >= count()) {
        return false;
    }
    decoded_.remove(index);
    images_[static_cast<size_t>(index)] = pack(thumbnail);
    return true;
}

// Indexes are handed out again from kReserved (2) on, so the decoded pictures must go with the
// slots. Placeholders stay, as the tile size is unchanged.
void ThumbnailImageList::clear() {
    images_.clear();
    decoded_.clear();
    const QPixmap reserved = reservedImage(size_);
    for (int i = 0; i < kReserved; ++i) {
        images_.push_back(Slot{reserved, QByteArray()});
    }
}

void ThumbnailImageList::recreate(QSize size) {
    size_ = size;
    // Placeholders are drawn at the list's size, so those of the old size cannot be reused.
    placeholders_.clear();
    clear();
}

// Only the key is looked up: once a tile exists for iconKey, the icon passed in later calls is
// ignored.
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
            // The size in logical units, as the painter uses: a 64-pixel icon at device ratio 2
            // counts as 32 and starts at (71 - 32) / 2 = 19.
            const QSize iconSize = icon.deviceIndependentSize().toSize();
            painter.drawPixmap((size_.width() - iconSize.width()) / 2,
                               (size_.height() - iconSize.height()) / 2, icon);
        }
        painter.setPen(QColor(192, 192, 192));
        // An outline covers one pixel more than its width and height, hence the - 1 to keep the
        // right and bottom edges inside the tile.
        painter.drawRect(0, 0, size_.width() - 1, size_.height() - 1);
    }
    // The painter's scope has ended by now, so the tile is finished before it is shared.
    placeholders_.insert(iconKey, tile);
    return tile;
}

} // namespace plakora
