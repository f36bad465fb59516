// The one list control behind every file list of the image selection step:
// the folder contents of the file browser tab, the print list and the saved
// print projects. Rows live in the control's entry vector; the views ask for
// each text and picture when they paint it. Everything it knows about folders
// and files it asks of the folder plug-in through its CFolderModel.
//
// The owner's notifications are signals, emitted where the owner would be told.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "navlet/navlet.h"
#include "plakora/selection/folder_model.h"
#include "plakora/selection/list_mode.h"
#include "plakora/selection/ui/file_list_model.h"
#include "plakora/selection/ui/file_list_view.h"
#include "plakora/selection/ui/thumbnail_image_list.h"

class QAbstractItemView;
class QFileSystemWatcher;
class QListView;
class QMenu;
class QStackedWidget;
class QTreeView;

namespace plakora {

struct FileListEntry {
    navlet::Item* item = nullptr;         // one reference
    navlet::Folder* folder = nullptr;     // one reference
    navlet::ItemIdList* idList = nullptr; // relative to folder; the entry's
    IdListKey key;                        // the absolute id list's bytes: which file the row is
    int tile = -1;                        // in the thumbnail image list; -1 not made yet
    bool seen = false;
    bool marked = false;
    bool thumbDone = false;
};

class CFileListCtrl : public QWidget, public ThumbnailReceiver, private FileListRows {
    Q_OBJECT
public:
    explicit CFileListCtrl(QWidget* parent = nullptr);
    ~CFileListCtrl() override;

    // Once, before use. PrintList shares the given model; the other modes make
    // their own with the options (workers, icon maker, plug-in for tests).
    void Initialise(ListMode mode, CFolderModel* sharedModel = nullptr,
                    const CFolderModel::Options& options = {});

    // Reads the folder again to the end (rows kept by their id lists).
    void Refresh();
    // True while a folder change or a change on disk is still being read in.
    bool isLoading() const;
    void Clear();
    bool AddFile(const QString& path);
    QString GetItemPath(int row) const;
    bool IsFolder(int row) const;
    void Prioritise(int row, bool keep);
    void RebuildTiles();
    // The thumbnail size of the model changed: tiles at the new size.
    void ThumbnailSizeChanged();
    void SetView(FileListView view);
    FileListView view() const { return view_; }
    void SortBy(int column);
    int sortColumn() const { return sortColumn_; }
    bool sortAscending() const { return ascending_; }
    void SelectAllImages();
    void DeleteSelectedFiles();

    ListMode mode() const { return mode_; }
    CFolderModel* model() const { return model_; }
    int count() const { return static_cast<int>(entries_.size()); }
    const FileListEntry& entry(int row) const { return entries_[static_cast<size_t>(row)]; }
    std::vector<FileListEntry>& entries() { return entries_; }
    const ThumbnailImageList& thumbnails() const { return thumbnails_; }
    // The rows selected, in row order.
    std::vector<int> selectedRows() const;
    void selectRow(int row, bool add = false);
    const QStringList& droppedFiles() const { return dropped_; }
    // The view shown now (the list or the details view).
    QAbstractItemView* currentView() const;
    QListView* listView() const { return list_; }
    QTreeView* detailsView() const { return details_; }
    FileListModel* itemModel() const { return items_; }
    // The context menu for the selected rows, built afresh (Browse mode).
    std::unique_ptr<QMenu> makeContextMenu();

    // A print project's file name as the last prints list shows it.
    static QString projectDisplayName(const QString& name);

    int thumbnailReady(const ThumbnailRecord& record, int previousTile) override;

signals:
    void itemClicked(const QString& path, plakora::ListMode mode);
    void itemOpened(plakora::ListMode mode);
    void updateControls();
    void folderShown(const QString& path);
    void showViewMenu(plakora::ListMode mode);
    void removeSelected();
    void filesDropped(const QStringList& paths);
    // The folder has been read to its end (after a folder change or a change
    // on disk); the rows are complete.
    void folderRead();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // FileListRows
    int rowCount() const override { return count(); }
    QString rowText(int row, int column) const override;
    QPixmap rowImage(int row) const override;
    QString rowPath(int row) const override { return GetItemPath(row); }

    void onFolderChanged(const QString& path);
    void onClicked();
    void onDoubleClicked();
    void onContextMenu(const QPoint& pos);
    bool onKey(QKeyEvent* event);
    bool onDragMove(class QDragMoveEvent* event);
    void onDrop(class QDropEvent* event);
    void prioritiseVisible();
    void watchCurrentFolder();

    int placeholderTile(navlet::Folder* folder, navlet::Item* item);
    QPixmap systemIcon(int index, int size) const;
    void releaseEntry(FileListEntry& entry);
    void resetRows();
    void sortEntries();
    std::function<bool(const FileListEntry&, const FileListEntry&)> sortOrder() const;
    struct Loading;
    void startLoading(bool sorted);
    bool loadStep(int budgetMs);
    void stopLoading();
    void applyView();
    QString folderPath() const;
    bool fileOperationsAvailable(const FileListEntry& entry) const;

    ListMode mode_ = ListMode::Browse;
    // The print list shares the folder list's model, which may go first.
    QPointer<CFolderModel> model_;
    bool ownsModel_ = false;
    std::vector<FileListEntry> entries_;
    ThumbnailImageList thumbnails_;
    QStringList dropped_;
    int sortColumn_ = 0;
    bool ascending_ = true;
    FileListView view_ = FileListView::Thumbnails;

    FileListModel* items_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QListView* list_ = nullptr;
    QTreeView* details_ = nullptr;
    QFileSystemWatcher* watcher_ = nullptr;
    std::unique_ptr<Loading> loading_;
    QTimer loadTimer_;
    QTimer changedLater_;
    QTimer visibleFirst_;
    mutable QHash<qint64, QPixmap> iconCache_;
    // Rows by their key, for thumbnails as they arrive; made again after the
    // rows changed.
    std::unordered_map<std::string, std::vector<int>> rowsByKey_;
    bool keyIndexDirty_ = true;
};

} // namespace plakora
