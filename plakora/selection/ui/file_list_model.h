// The file list as a virtual item model: it holds no rows of its own. The
// row count, every text and every picture are asked of the control when a
// view needs them, so a folder of any size opens at once.
#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <vector>

namespace plakora {

class FileListRows {
public:
    virtual ~FileListRows() = default;
    virtual int rowCount() const = 0;
    virtual QString rowText(int row, int column) const = 0;
    // The row's picture for the current view.
    virtual QPixmap rowImage(int row) const = 0;
    virtual QString rowPath(int row) const = 0;
};

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FileListModel(const FileListRows* rows, QObject* parent = nullptr);

    // The details columns: titles and widths in pixels; column 1 is right-aligned.
    void setColumns(const QStringList& titles, const std::vector<int>& widths);
    const std::vector<int>& columnWidths() const { return widths_; }

    // The row count changed: the views start again from the control's rows.
    void reset();
    // One row appended at row (the control's vector grows between the two).
    void beginInsert(int row) { beginInsertRows(QModelIndex(), row, row); }
    void endInsert() { endInsertRows(); }
    void beginRemove(int row) { beginRemoveRows(QModelIndex(), row, row); }
    void endRemove() { endRemoveRows(); }
    // A row's picture or texts changed.
    void rowChanged(int row);
    void allRowsChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    const FileListRows* rows_;
    QStringList titles_;
    std::vector<int> widths_;
};

} // namespace plakora
