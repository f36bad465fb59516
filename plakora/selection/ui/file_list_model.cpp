/*
 * Answers a view's questions about a file list by passing them on to a FileListRows object, which
 * the model does not own and which must outlive it. Only the column titles and widths are kept
 * here. Since the rows live elsewhere, their owner has to announce changes through the reset,
 * insert, remove and changed calls, or the views keep showing what they last read. Drags leave as
 * a list of local file URLs.
 */
#include "plakora/selection/ui/file_list_model.h"

#include <QMimeData>
#include <QUrl>
#include <set>

namespace plakora {

FileListModel::FileListModel(const FileListRows* rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows) {}

void FileListModel::setColumns(const QStringList& titles, const std::vector<int>& widths) {
    beginResetModel();
    titles_ = titles;
    widths_ = widths;
    endResetModel();
}

void FileListModel::reset() {
    beginResetModel();
    endResetModel();
}

void FileListModel::rowChanged(int row) {
    // A row outside the list is dropped without a signal, since index() would give an invalid
    // index for it.
    if (row >= 0 && row < rowCount()) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

void FileListModel::allRowsChanged() {
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_->rowCount();
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    // At least one column even before setColumns(), so that icon and list views have a column 0 to
    // show and columnCount() - 1 is never negative in the dataChanged ranges.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(titles_.size()));
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    // The row count is asked afresh, so an index that outlived a shrinking list gets an empty
    // answer instead of reaching the rows object.
    if (!index.isValid() || row < 0 || row >= rows_->rowCount()) {
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole: return rows_->rowText(row, index.column());
    case Qt::DecorationRole:
        if (index.column() == 0) {
            const QPixmap image = rows_->rowImage(row);
            return image.isNull() ? QVariant() : QVariant(image);
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == 1 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                   : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ToolTipRole: return rows_->rowPath(row);
    default: return QVariant();
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= titles_.size()) {
        return QVariant();
    }
    if (role == Qt::DisplayRole) {
        return titles_[section];
    }
    if (role == Qt::TextAlignmentRole) {
        return section == 1 ? int(Qt::AlignRight | Qt::AlignVCenter)
                            : int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return QVariant();
}

// Only the empty area, the invalid index, takes drops; rows can be dragged but not dropped on.
Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

QStringList FileListModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const {
    // A view passes one index per selected cell, so a details row arrives once per column. The set
    // reduces cells (5,0), (5,1), (2,0) to rows 2 and 5, in list order.
    std::set<int> rows;
    for (const QModelIndex& index : indexes) {
        rows.insert(index.row());
    }
    QList<QUrl> urls;
    for (int row : rows) {
        const QString path = rows_->rowPath(row);
        if (!path.isEmpty()) {
            urls.push_back(QUrl::fromLocalFile(path));
        }
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions FileListModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::LinkAction;
}

} // namespace plakora
