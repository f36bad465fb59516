// The file list's thumbnail tiles, by index: two reserved images first, then
// one tile per row as rows are made (a placeholder from the item's icon at
// first, the real thumbnail later). Placeholders of the same icon share one
// picture. Thumbnails are kept compressed (a few kilobytes each) and the ones
// on screen are kept decoded in a cache of bounded size, so that a folder of
// tens of thousands of images holds all its tiles in little memory.
#pragma once

#include <QByteArray>
#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <vector>

namespace plakora {

class ThumbnailImageList {
public:
    static constexpr int kReserved = 2;

    explicit ThumbnailImageList(QSize size = QSize(71, 71));

    QSize imageSize() const { return size_; }
    int count() const { return static_cast<int>(images_.size()); }
    // The tile at index; a null pixmap outside the list.
    QPixmap image(int index) const;

    int add(const QPixmap& image);
    // A thumbnail, kept compressed.
    int add(const QImage& thumbnail);
    // False for an index outside the list.
    bool replace(int index, const QPixmap& image);
    bool replace(int index, const QImage& thumbnail);
    // Back to the two reserved images.
    void clear();
    // Destroyed and made again at another size, with only the reserved images.
    void recreate(QSize size);

    // A placeholder tile: the icon centred on the window colour inside a
    // one-pixel light grey frame, at the list's size. Made once per icon key.
    QPixmap placeholder(int iconKey, const QPixmap& icon);

private:
    struct Slot {
        QPixmap shared;    // reserved images and placeholders
        QByteArray packed; // a thumbnail, compressed; empty for the others
    };
    static Slot pack(const QImage& thumbnail);

    QSize size_;
    std::vector<Slot> images_;
    mutable QCache<int, QPixmap> decoded_; // cost in kilobytes
    QHash<int, QPixmap> placeholders_;
};

} // namespace plakora
