// The file list's thumbnail tiles, by index: two reserved images first, then
// one tile per row as rows are made (a placeholder from the item's icon at
// first, the real thumbnail later). Placeholders of the same icon share one
// picture, so a large folder costs little until its thumbnails arrive.
#pragma once

#include <QColor>
#include <QHash>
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
    // False for an index outside the list.
    bool replace(int index, const QPixmap& image);
    // Back to the two reserved images.
    void clear();
    // Destroyed and made again at another size, with only the reserved images.
    void recreate(QSize size);

    // A placeholder tile: the icon centred on the window colour inside a
    // one-pixel light grey frame, at the list's size. Made once per icon key.
    QPixmap placeholder(int iconKey, const QPixmap& icon);

private:
    QSize size_;
    std::vector<QPixmap> images_;
    QHash<int, QPixmap> placeholders_;
};

} // namespace plakora
