/*
 * Shows a folder's contents, or a list of files added one by one, in an icon view and a details
 * view that share one item model and one selection. The rows live in entries_: startLoading and
 * repeated calls of loadStep fill them from a folder, AddFile adds a single file. A new row starts
 * with a placeholder tile and is queued at the folder model; thumbnailReady later puts the picture
 * into the rows with the same key. Initialise has to run first, as rows, columns and icons are
 * read through the model it sets.
 */
#include "plakora/selection/ui/file_list_ctrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>

#include "navlet/system_image_list.h"
#include "plakora/print/strings.h"
#include "plakora/selection/supported_image.h"
#include "platform/icon_pixmap.h"

namespace plakora {

namespace {

constexpr uint32_t kFoldersAndFiles = navlet::SHCONTF_FOLDERS | navlet::SHCONTF_NONFOLDERS;
constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 32;
// Time a step of reading a folder may take: the first shows the first rows,
// the others keep the user-interface thread free between them.
constexpr int kFirstStepMs = 3;
constexpr int kStepMs = 8;
// Rows a step reads at most: each step's rows are merged into all the rows so
// far, which must stay quick however large the folder.
constexpr int kRowsPerStep = 256;

// The wait cursor while a long step runs.
class WaitCursor {
public:
    // Only a QApplication has a cursor to override; without one nothing is shown, and shown_ keeps
    // the destructor from restoring what was not set. Qt stacks override cursors, so one
    // WaitCursor may live inside another.
    WaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            shown_ = true;
        }
    }
    ~WaitCursor() {
        if (shown_) {
            QApplication::restoreOverrideCursor();
        }
    }

private:
    bool shown_ = false;
};

// The buffers are made at full length and filled with zeros, so the text is taken up to the first
// zero; converting the whole string would carry the padding along.
QString fromBuffer(const std::string& buffer) { return QString::fromUtf8(buffer.c_str()); }

// The key is a copy of the bytes IdListSize counts, so it stays usable after the list has been
// freed.
IdListKey keyBytes(const navlet::ItemIdList* list) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(list);
    return IdListKey(bytes, bytes + navlet::IdListSize(list));
}

} // namespace

CFileListCtrl::CFileListCtrl(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus); // the tab-stop style
    items_ = new FileListModel(this, this);
    stack_ = new QStackedWidget(this);
    list_ = new QListView(stack_);
    details_ = new QTreeView(stack_);
    list_->setObjectName(QStringLiteral("icons"));
    details_->setObjectName(QStringLiteral("details"));
    list_->setModel(items_);
    details_->setModel(items_);
    // Must come after both setModel calls, because setModel gives a view a new selection model of
    // its own. With one shared model the selection survives a change of view, and the selection
    // methods below need to ask list_ only.
    details_->setSelectionModel(list_->selectionModel());
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(list_), static_cast<QAbstractItemView*>(details_)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setDragEnabled(true);
        view->setDragDropMode(QAbstractItemView::DragOnly);
        view->setDefaultDropAction(Qt::CopyAction);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // Both are filtered because Qt delivers key events to the view but mouse and drop events
        // to its viewport.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::clicked, this, &CFileListCtrl::onClicked);
        connect(view, &QAbstractItemView::doubleClicked, this, &CFileListCtrl::onDoubleClicked);
        connect(view, &QWidget::customContextMenuRequested, this, &CFileListCtrl::onContextMenu);
        // Scrolling brings other rows on screen. The timer is single-shot with an interval of 0,
        // so several scroll steps in one turn of the event loop end in a single call of
        // prioritiseVisible.
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this] { visibleFirst_.start(); });
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                [this] { visibleFirst_.start(); });
    }
    list_->setUniformItemSizes(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setLayoutMode(QListView::Batched);
    list_->setBatchSize(200);
    details_->setRootIsDecorated(false);
    details_->setUniformRowHeights(true);
    details_->setItemsExpandable(false);
    details_->setAllColumnsShowFocus(true);
    details_->header()->setSectionsClickable(true);
    details_->header()->setSortIndicatorShown(false);
    connect(details_->header(), &QHeaderView::sectionClicked, this, &CFileListCtrl::SortBy);
    stack_->addWidget(list_);
    stack_->addWidget(details_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    setFocusProxy(list_);

    changedLater_.setSingleShot(true);
    changedLater_.setInterval(250); // a burst of changes is one refresh
    // A refresh after a change on disk: rows already shown are matched by key and keep their
    // tiles. The first step runs at once, and the timer is started only when that step did not
    // reach the end.
    connect(&changedLater_, &QTimer::timeout, this, [this] {
        startLoading(false);
        if (loadStep(kStepMs)) {
            loadTimer_.start();
        }
    });
    // Idle work: runs only while a folder is being read.
    loadTimer_.setInterval(0);
    connect(&loadTimer_, &QTimer::timeout, this, [this] {
        if (!loadStep(kStepMs)) {
            loadTimer_.stop();
        }
    });
    visibleFirst_.setSingleShot(true);
    visibleFirst_.setInterval(0);
    connect(&visibleFirst_, &QTimer::timeout, this, &CFileListCtrl::prioritiseVisible);
}

// The list is detached before its rows are released, so the model no longer counts it among its
// listeners while entries_ is emptied. Clear also ends a read in progress, which gives back its
// enumerator and folder, all before an owned model is deleted.
CFileListCtrl::~CFileListCtrl() {
    if (model_) {
        model_->Detach(this);
    }
    Clear();
    if (ownsModel_) {
        delete model_.data();
    }
}

// A print list borrows the caller's model and gets neither the folderChanged connection nor a
// watcher; the other modes make a model of their own, delete it in the destructor and watch its
// folder. With a null shared model the list stays empty, and the methods that answer for a row
// test for that.
void CFileListCtrl::Initialise(ListMode mode, CFolderModel* sharedModel,
                               const CFolderModel::Options& options) {
    mode_ = mode;
    if (mode == ListMode::PrintList) {
        model_ = sharedModel;
        // Needed once only, since applyView resets the drag and drop settings of list_ alone and
        // does so itself for that viewport.
        details_->viewport()->setAcceptDrops(true);
    } else {
        model_ = new CFolderModel(QString::fromUtf8(loadString(kStrAppName)), options);
        ownsModel_ = true;
        connect(model_, &CFolderModel::folderChanged, this, &CFileListCtrl::onFolderChanged);
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
                [this] { changedLater_.start(); });
    }
    if (!model_) {
        return;
    }
    model_->setMode(mode);
    model_->Attach(this);
    const int size = model_->thumbnailSize();
    thumbnails_.recreate(QSize(size, size));

    QStringList titles;
    std::vector<int> widths;
    int32_t columns = 0;
    const int32_t* columnWidths = nullptr;
    const char* const* columnTitles = nullptr;
    if (model_->Interface() && navlet::SUCCEEDED(model_->Interface()->GetColumns(
                                   nullptr, &columns, &columnWidths, &columnTitles))) {
        for (int32_t i = 0; i < columns; ++i) {
            titles << QString::fromUtf8(columnTitles[i]);
            widths.push_back(columnWidths[i]);
        }
    }
    items_->setColumns(titles, widths);
    for (size_t i = 0; i < widths.size(); ++i) {
        details_->setColumnWidth(static_cast<int>(i), widths[i]);
    }
    SetView(FileListView::Thumbnails);
}

// --- rows ----------------------------------------------------------------

QString CFileListCtrl::folderPath() const {
    if (!model_ || !model_->CurrentFolder()) {
        return QString();
    }
    std::string buffer(navlet::kPathChars, '\0');
    model_->Interface()->GetFolderPath(model_->CurrentFolder(), buffer.data());
    return fromBuffer(buffer);
}

QPixmap CFileListCtrl::systemIcon(int index, int size) const {
    if (index < 0) {
        return QPixmap();
    }
    // Index and size are packed into one number: icon 3 at 32 pixels gives 3 * 65536 + 32 =
    // 196640. Sizes below 65536 cannot run into the index, so no two pairs share a key.
    const qint64 key = (static_cast<qint64>(index) << 16) | size;
    auto it = iconCache_.constFind(key);
    if (it != iconCache_.constEnd()) {
        return *it;
    }
    QPixmap pixmap = QPixmap::fromImage(navlet::SystemImageList::instance().image(index, size));
    iconCache_.insert(key, pixmap);
    return pixmap;
}

int CFileListCtrl::placeholderTile(navlet::Folder* folder, navlet::Item* item) {
    int32_t index = -1;
    // On failure the index is set back to -1, whatever the call left in it; systemIcon then
    // answers an empty pixmap and the placeholder is made from that.
    if (navlet::FAILED(model_->Interface()->GetIconIndex(folder, item, &index))) {
        index = -1;
    }
    return thumbnails_.add(thumbnails_.placeholder(index, systemIcon(index, kLargeIcon)));
}

// Gives back what a row owns: its id list and one reference each to item and folder. The entry is
// blanked afterwards, so no pointer to a released object stays behind in it. The tile is not freed
// here.
void CFileListCtrl::releaseEntry(FileListEntry& entry) {
    navlet::TaskMemFree(entry.idList);
    if (entry.item) {
        entry.item->Release();
    }
    if (entry.folder) {
        entry.folder->Release();
    }
    entry = FileListEntry{};
}

void CFileListCtrl::resetRows() {
    // Row numbers may have shifted, so rowsByKey_ no longer fits. It is rebuilt only when the next
    // thumbnail arrives, so several resets in a row cost one rebuild.
    keyIndexDirty_ = true;
    items_->reset();
}

void CFileListCtrl::Clear() {
    // Reading stops first, because a running job holds positions in entries_ that are about to
    // vanish.
    stopLoading();
    for (FileListEntry& entry : entries_) {
        releaseEntry(entry);
    }
    entries_.clear();
    thumbnails_.clear();
    resetRows();
}

// A refresh reads the folder in steps: each step takes items from the
// enumerator until its time is up, so that a folder of many thousands of files
// shows its first rows at once and the user-interface thread never stalls.
struct CFileListCtrl::Loading {
    navlet::IEnumIdList* enumerator = nullptr;
    navlet::Folder* folder = nullptr;
    // The folder's id list without its terminator; an item's list appended to it gives the key of
    // the row.
    IdListKey folderKey;
    bool wasEmpty = false;
    bool sorted = false; // new rows go into the sort order (a folder change)
    // Where the next subfolder goes, which is also the number of subfolders placed at the front so
    // far.
    size_t folderInsertion = 0;
    std::unordered_map<std::string, size_t> shown; // rows present at the start, by key
    // Both references belong to the job, so dropping loading_ at any point, finished or not, gives
    // them back.
    ~Loading() {
        if (enumerator) {
            enumerator->Release();
        }
        if (folder) {
            folder->Release();
        }
    }
};

// With a budget of 0 the first loadStep reads to the end and answers false, so the rows are
// complete when this returns.
void CFileListCtrl::Refresh() {
    startLoading(false);
    while (loading_ && loadStep(0)) {
    }
}

bool CFileListCtrl::isLoading() const { return loading_ != nullptr; }

void CFileListCtrl::stopLoading() {
    loading_.reset();
    loadTimer_.stop();
}

// Prepares a read but takes no item yet; loadStep does that. A read already under way is dropped
// first, so there is one at most. A print list is left alone, as its rows come from AddFile and
// not from the model's current folder.
void CFileListCtrl::startLoading(bool sorted) {
    stopLoading();
    if (mode_ == ListMode::PrintList || !model_ || !model_->Interface() ||
        !model_->CurrentFolder()) {
        return;
    }
    navlet::IBrowserPlugin* plugin = model_->Interface();
    navlet::Folder* folder = model_->CurrentFolder();
    navlet::IEnumIdList* enumerator = plugin->EnumFolder(nullptr, folder, kFoldersAndFiles);
    if (!enumerator) {
        return; // no row is removed
    }
    auto job = std::make_unique<Loading>();
    job->enumerator = enumerator;
    job->folder = folder;
    folder->AddRef(); // the model may let go of it while the folder is read
    job->sorted = sorted;
    for (FileListEntry& entry : entries_) {
        // The marks sort out vanished files: loadStep sets seen on each row the enumerator brings
        // again, and the end of a complete read removes the rows still unmarked.
        entry.seen = false;
    }
    job->wasEmpty = entries_.empty();
    navlet::ItemIdList* list = nullptr;
    if (navlet::SUCCEEDED(plugin->GetFolderIdList(folder, &list)) && list) {
        job->folderKey = keyBytes(list);
        // The two bytes that end an id list are cut off so that an item's list can follow. A
        // folder list of 20 bytes and an item list of 30 give a key of 18 + 30 = 48 bytes.
        job->folderKey.resize(job->folderKey.size() - 2);
    }
    plugin->FreeIdList(list);
    job->shown.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        job->shown.emplace(std::string(entries_[i].key.begin(), entries_[i].key.end()), i);
    }
    loading_ = std::move(job);
}

// One step of reading the folder; with a budget of 0 milliseconds it reads
// on to the end. True while there is more to read.
bool CFileListCtrl::loadStep(int budgetMs) {
    if (!loading_) {
        return false;
    }
    WaitCursor wait;
    Loading& job = *loading_;
    navlet::IBrowserPlugin* plugin = model_->Interface();
    navlet::Folder* folder = job.folder;
    QElapsedTimer clock;
    clock.start();
    std::string path(navlet::kPathChars, '\0');
    std::vector<FileListEntry> fresh;
    bool more = true;
    bool abandoned = false;
    int read = 0;
    // The time is looked at before each item, so one slow item can overrun the budget but not be
    // cut short. read counts every item tried, also those skipped or already shown: it passes the
    // test at 0 to 255, which makes 256 items, and fails at 256. A budget of 0 switches off both
    // limits.
    while (budgetMs <= 0 || (clock.elapsed() < budgetMs && read++ < kRowsPerStep)) {
        navlet::ItemIdList* idList = nullptr;
        uint32_t fetched = 0;
        if (job.enumerator->Next(1, &idList, &fetched) != navlet::S_OK || fetched != 1 || !idList) {
            more = false;
            break;
        }
        // Each row owns a reference to its folder. It is taken before the item is made, so each
        // way out below that makes no row has to release it.
        folder->AddRef();
        navlet::Item* item = nullptr;
        if (navlet::FAILED(plugin->MakeItem(folder, idList, &item)) || !item) {
            // Abandoned at once: the rows not seen yet stay.
            folder->Release();
            plugin->FreeIdList(idList);
            more = false;
            abandoned = true;
            break;
        }
        if (mode_ == ListMode::LastPrints) {
            // The buffer is used again for each item. Without this, a call that fails and writes
            // nothing would leave the previous item's path to be tested.
            path[0] = '\0';
            plugin->GetItemPath(folder, item, path.data());
            if (std::string_view(path.c_str()).find(".prp") == std::string_view::npos) {
                item->Release();
                folder->Release();
                plugin->FreeIdList(idList);
                continue;
            }
        }
        IdListKey key = job.folderKey;
        const auto* tail = reinterpret_cast<const uint8_t*>(idList);
        key.insert(key.end(), tail, tail + navlet::IdListSize(idList));
        auto found = job.shown.find(std::string(key.begin(), key.end()));
        if (found != job.shown.end()) {
            // The file is already shown: its row keeps its item, folder, tile and thumbnail state
            // and only takes over the new id list. The old list is freed first, and the item and
            // folder reference made for this pass are given back.
            FileListEntry& entry = entries_[found->second];
            plugin->FreeIdList(entry.idList);
            entry.idList = idList;
            entry.seen = true;
            item->Release();
            folder->Release();
            continue;
        }
        FileListEntry entry;
        entry.item = item;
        entry.folder = folder;
        entry.idList = idList;
        entry.key = std::move(key);
        entry.tile = placeholderTile(folder, item);
        entry.seen = true;
        model_->Enqueue(folder, item, idList);
        navlet::Folder* sub = nullptr;
        // Subfolders are put before files only when an unsorted read began with an empty list;
        // job.shown is then empty, so no stored position shifts. folderInsertion keeps them in the
        // order read: the first goes to 0, the second to 1, in front of files that earlier steps
        // appended.
        if (!job.sorted && job.wasEmpty &&
            navlet::SUCCEEDED(plugin->OpenSubfolder(folder, item, &sub)) && sub) {
            sub->Release();
            entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(job.folderInsertion++),
                            std::move(entry));
        } else {
            fresh.push_back(std::move(entry));
        }
    }
    if (job.sorted && !fresh.empty()) {
        // The new rows in order, merged into the rows so far.
        const auto before = sortOrder();
        std::stable_sort(fresh.begin(), fresh.end(), before);
        // The boundary between the old rows and the new. With 512 rows shown and 256 fresh ones
        // the merge joins 0 to 511 with 512 to 767. Both parts must already be in the same order;
        // the merge is stable, so among equals the older row stays first.
        const size_t middle = entries_.size();
        entries_.insert(entries_.end(), std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
        std::inplace_merge(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(middle),
                           entries_.end(), before);
    } else {
        entries_.insert(entries_.end(), std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
    }
    if (!more) {
        // Rows not seen are dropped only after a read that reached its end. After an abandoned
        // one, an unmarked row may simply not have been reached, and its file may still exist.
        if (!abandoned) {
            std::vector<FileListEntry> kept;
            kept.reserve(entries_.size());
            for (FileListEntry& entry : entries_) {
                if (entry.seen) {
                    kept.push_back(std::move(entry));
                } else {
                    releaseEntry(entry);
                }
            }
            entries_.swap(kept);
        }
        // This destroys the job and its reference to the folder, so job and folder must not be
        // used below.
        loading_.reset();
        watchCurrentFolder();
    }
    resetRows();
    visibleFirst_.start();
    // Emitted last, when the rows are final, the views have been reset and isLoading already
    // answers false.
    if (!more) {
        emit folderRead();
    }
    return more;
}

// Runs when a read has ended. The old watch is removed before the new one is set, so at most one
// folder is watched. A folder whose path is no directory on disk is not watched, and a print list
// has no watcher at all.
void CFileListCtrl::watchCurrentFolder() {
    if (!watcher_) {
        return;
    }
    if (!watcher_->directories().isEmpty()) {
        watcher_->removePaths(watcher_->directories());
    }
    const QString path = folderPath();
    if (QFileInfo(path).isDir()) {
        watcher_->addPath(path);
    }
}

// The plug-in makes items only from id lists, so the file is found by listing its parent folder
// and comparing each item's path with the wanted one. The file is opened beforehand just to see
// that it can be read. False when that fails, when the folder cannot be listed, when no item
// matches or when the path names a folder; no row is added then.
bool CFileListCtrl::AddFile(const QString& path) {
    WaitCursor wait;
    if (!model_ || !model_->Interface()) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    file.close();
    navlet::IBrowserPlugin* plugin = model_->Interface();
    const QFileInfo info(path);
    const QByteArray directory = info.absolutePath().toLocal8Bit();
    const QByteArray wanted = info.absoluteFilePath().toLocal8Bit();
    navlet::Folder* folder = nullptr;
    if (navlet::FAILED(plugin->FolderFromPath(nullptr, directory.constData(), &folder)) ||
        !folder) {
        return false;
    }
    navlet::IEnumIdList* enumerator = plugin->EnumFolder(nullptr, folder, kFoldersAndFiles);
    if (!enumerator) {
        folder->Release();
        return false;
    }
    bool added = false;
    std::string itemPath(navlet::kPathChars, '\0');
    for (;;) {
        navlet::ItemIdList* idList = nullptr;
        uint32_t fetched = 0;
        if (enumerator->Next(1, &idList, &fetched) != navlet::S_OK || fetched != 1 || !idList) {
            break;
        }
        navlet::Item* item = nullptr;
        if (navlet::FAILED(plugin->MakeItem(folder, idList, &item)) || !item) {
            // Unlike in loadStep, an item that cannot be made is passed over, since the wanted
            // file may still follow.
            plugin->FreeIdList(idList);
            continue;
        }
        itemPath[0] = '\0';
        plugin->GetItemPath(folder, item, itemPath.data());
        // File names differ by case here, so the match is exact.
        if (wanted != QByteArray(itemPath.c_str())) {
            item->Release();
            plugin->FreeIdList(idList);
            continue;
        }
        navlet::Folder* sub = nullptr;
        // Only an item that opens as a folder gets here with sub set; the search ends with added
        // still false.
        if (navlet::SUCCEEDED(plugin->OpenSubfolder(folder, item, &sub)) && sub) {
            sub->Release();
            item->Release();
            plugin->FreeIdList(idList);
            break;
        }
        FileListEntry entry;
        entry.item = item;
        entry.folder = folder;
        // The row needs a reference of its own, because the one from FolderFromPath is released
        // after the loop.
        folder->AddRef();
        entry.idList = idList;
        entry.key = model_->absoluteKey(folder, idList);
        // The same file may be in the list more than once. A further row takes the tile and state
        // of the first and makes no request of its own; if the picture is still being made,
        // thumbnailReady sets it in all rows with this key.
        for (const FileListEntry& other : entries_) {
            if (other.key == entry.key) {
                entry.tile = other.tile;
                entry.thumbDone = other.thumbDone;
                break;
            }
        }
        if (entry.tile < 0) {
            entry.tile = placeholderTile(folder, item);
            model_->Enqueue(folder, item, idList);
        }
        const int row = count();
        // The insertion is announced before entries_ grows and closed after it, as Qt's item
        // models require. No reset is made here, so the key index has to be marked stale by hand.
        items_->beginInsert(row);
        entries_.push_back(std::move(entry));
        items_->endInsert();
        keyIndexDirty_ = true;
        added = true;
        break;
    }
    enumerator->Release();
    folder->Release();
    return added;
}

// Empty for a row out of range, without a model or when the plug-in fails. The bytes are read in
// the local 8-bit encoding, the one AddFile uses to compare paths.
QString CFileListCtrl::GetItemPath(int row) const {
    if (row < 0 || row >= count() || !model_ || !model_->Interface()) {
        return QString();
    }
    const FileListEntry& e = entry(row);
    std::string buffer(navlet::kPathChars, '\0');
    if (navlet::FAILED(model_->Interface()->GetItemPath(e.folder, e.item, buffer.data()))) {
        return QString();
    }
    return QString::fromLocal8Bit(buffer.c_str());
}

// Opening the item as a folder is the test itself; the opened folder is released at once, as only
// the success matters.
bool CFileListCtrl::IsFolder(int row) const {
    if (row < 0 || row >= count() || !model_ || !model_->Interface()) {
        return false;
    }
    const FileListEntry& e = entry(row);
    navlet::Folder* sub = nullptr;
    if (navlet::SUCCEEDED(model_->Interface()->OpenSubfolder(e.folder, e.item, &sub)) && sub) {
        sub->Release();
        return true;
    }
    return false;
}

void CFileListCtrl::Prioritise(int row, bool keep) {
    if (row >= 0 && row < count() && model_) {
        model_->Prioritise(entry(row).folder, entry(row).idList, keep);
    }
}

// The rows on screen go to the front of the queue, the top one first. Rows
// are laid out in order, so the ones on screen follow the first one; no more
// than a few screens full are looked at.
void CFileListCtrl::prioritiseVisible() {
    if (!model_ || view_ != FileListView::Thumbnails || entries_.empty()) {
        return;
    }
    QAbstractItemView* view = currentView();
    const QRect area = view->viewport()->rect();
    // The first row is looked up a few pixels inside the corner. If no item lies under that point,
    // nothing is moved forward this time.
    const QModelIndex first = view->indexAt(area.topLeft() + QPoint(4, 4));
    if (!first.isValid()) {
        return;
    }
    constexpr int kMostOnScreen = 1000;
    std::vector<int> visible;
    // The cap bounds the work when very many rows fit: starting at row 5000 of 20000, the loop
    // stops at 6000 at the latest.
    const int end = std::min(count(), first.row() + kMostOnScreen);
    for (int row = first.row(); row < end; ++row) {
        if (!view->visualRect(items_->index(row, 0)).intersects(area)) {
            break;
        }
        // A row that has its thumbnail has nothing left to bring forward.
        if (!entry(row).thumbDone) {
            visible.push_back(row);
        }
    }
    // Each call puts its row at the very front, so the rows are taken from the bottom up: with 10,
    // 11 and 12 visible, 12 goes first and 10 last, which leaves 10 at the head of the queue.
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
        Prioritise(*it, false);
    }
}

// Sends every row back to a placeholder and asks for its thumbnail anew. thumbDone has to be
// cleared, or prioritiseVisible would pass over these rows.
void CFileListCtrl::RebuildTiles() {
    WaitCursor wait;
    for (FileListEntry& e : entries_) {
        e.thumbDone = false;
        model_->Enqueue(e.folder, e.item, e.idList);
        e.tile = placeholderTile(e.folder, e.item);
    }
    items_->allRowsChanged();
    visibleFirst_.start();
}

// The order matters: the tile list is recreated at the new size, then each row gets a tile from
// it, and only then is the view laid out, because applyView takes icon and grid size from the
// list. The other views do not depend on the thumbnail size.
void CFileListCtrl::ThumbnailSizeChanged() {
    if (!model_) {
        return;
    }
    const int size = model_->thumbnailSize();
    thumbnails_.recreate(QSize(size, size));
    RebuildTiles();
    if (view_ == FileListView::Thumbnails) {
        applyView();
    }
}

// Answers the tile that now holds the picture, or -1 when the record has no id list or no row has
// its key, as when the file has left the list in the meantime.
int CFileListCtrl::thumbnailReady(const ThumbnailRecord& record, int) {
    if (!record.absoluteIdList) {
        return -1;
    }
    // The index is rebuilt here and only when stale, so a run of thumbnails between two changes of
    // the rows costs one pass over entries_. Each key maps to its rows in ascending order.
    if (keyIndexDirty_) {
        rowsByKey_.clear();
        rowsByKey_.reserve(entries_.size());
        for (size_t row = 0; row < entries_.size(); ++row) {
            const IdListKey& key = entries_[row].key;
            rowsByKey_[std::string(key.begin(), key.end())].push_back(static_cast<int>(row));
        }
        keyIndexDirty_ = false;
    }
    const IdListKey key = keyBytes(record.absoluteIdList);
    auto found = rowsByKey_.find(std::string(key.begin(), key.end()));
    if (found == rowsByKey_.end() || found->second.empty()) {
        return -1;
    }
    // Every row of the same file shares the first row's tile.
    FileListEntry& first = entries_[static_cast<size_t>(found->second.front())];
    const QImage tile = platform::iconToImage(record.icon);
    // Tiles below kReserved are not overwritten; a row on one of them, or one whose tile cannot be
    // replaced, gets a new tile. Otherwise the picture takes the placeholder's place and the tile
    // number stays.
    if (first.tile < ThumbnailImageList::kReserved || !thumbnails_.replace(first.tile, tile)) {
        first.tile = thumbnails_.add(tile);
    }
    for (int row : found->second) {
        FileListEntry& e = entries_[static_cast<size_t>(row)];
        e.tile = first.tile;
        e.thumbDone = true;
        items_->rowChanged(row);
    }
    return first.tile;
}

// --- what the views ask for -----------------------------------------------

QString CFileListCtrl::projectDisplayName(const QString& name) {
    // "%s %s %d %s.%s.%s.prp": the seconds' dot sits seven from the end.
    if (!name.endsWith(QLatin1String(".prp")) || name.size() < 8 ||
        name[name.size() - 7] != QLatin1Char('.')) {
        return name;
    }
    QString shown = name.left(name.size() - 7);
    const qsizetype dot = shown.lastIndexOf('.');
    if (dot >= 0) {
        shown[dot] = ':';
    }
    return shown;
}

// The text is fetched from the plug-in at each call and not kept in the row. Only the name column
// of the saved projects is rewritten for display.
QString CFileListCtrl::rowText(int row, int column) const {
    if (row < 0 || row >= count() || !model_ || !model_->Interface()) {
        return QString();
    }
    const FileListEntry& e = entry(row);
    std::string buffer(navlet::kTextChars, '\0');
    if (navlet::FAILED(
            model_->Interface()->GetColumnText(e.folder, e.item, column, buffer.data()))) {
        return QString();
    }
    QString text = QString::fromUtf8(buffer.c_str());
    if (mode_ == ListMode::LastPrints && column == navlet::kColumnName) {
        text = projectDisplayName(text);
    }
    return text;
}

QPixmap CFileListCtrl::rowImage(int row) const {
    if (row < 0 || row >= count() || !model_ || !model_->Interface()) {
        return QPixmap();
    }
    const FileListEntry& e = entry(row);
    if (view_ == FileListView::Thumbnails) {
        // A row without a tile gets its placeholder when it is first painted. That changes the
        // entry inside a const method, hence the const_cast.
        if (e.tile < 0) {
            auto* self = const_cast<CFileListCtrl*>(this);
            self->entries_[static_cast<size_t>(row)].tile = self->placeholderTile(e.folder, e.item);
        }
        return thumbnails_.image(e.tile);
    }
    int32_t index = -1;
    if (navlet::FAILED(model_->Interface()->GetIconIndex(e.folder, e.item, &index))) {
        return QPixmap();
    }
    return systemIcon(index, view_ == FileListView::LargeIcons ? kLargeIcon : kSmallIcon);
}

// --- views and order -----------------------------------------------------

QAbstractItemView* CFileListCtrl::currentView() const {
    return view_ == FileListView::Details ? static_cast<QAbstractItemView*>(details_)
                                          : static_cast<QAbstractItemView*>(list_);
}

void CFileListCtrl::SetView(FileListView view) {
    view_ = view;
    applyView();
}

void CFileListCtrl::applyView() {
    const int text = fontMetrics().height();
    switch (view_) {
    case FileListView::Thumbnails: {
        const QSize tile = thumbnails_.imageSize();
        list_->setViewMode(QListView::IconMode);
        list_->setFlow(QListView::LeftToRight);
        list_->setWrapping(true);
        list_->setIconSize(tile);
        // A cell is 40 pixels wider than the tile but at least 104, and leaves room for two lines
        // of text. A tile of 100 x 100 with a text height of 16 gives 140 x 144; tiles up to 64
        // pixels wide stay at the minimum of 104.
        list_->setGridSize(QSize(std::max(tile.width() + 40, 104), tile.height() + 2 * text + 12));
        list_->setWordWrap(true);
        list_->setTextElideMode(Qt::ElideMiddle);
        break;
    }
    case FileListView::LargeIcons:
        list_->setViewMode(QListView::IconMode);
        list_->setFlow(QListView::LeftToRight);
        list_->setWrapping(true);
        list_->setIconSize(QSize(kLargeIcon, kLargeIcon));
        list_->setGridSize(QSize(104, kLargeIcon + 2 * text + 12));
        list_->setWordWrap(true);
        list_->setTextElideMode(Qt::ElideMiddle);
        break;
    case FileListView::SmallIcons:
        list_->setViewMode(QListView::ListMode);
        list_->setFlow(QListView::LeftToRight);
        list_->setWrapping(true);
        list_->setIconSize(QSize(kSmallIcon, kSmallIcon));
        list_->setGridSize(QSize(180, std::max(kSmallIcon, text) + 6));
        list_->setWordWrap(false);
        list_->setTextElideMode(Qt::ElideRight);
        break;
    case FileListView::List:
        list_->setViewMode(QListView::ListMode);
        list_->setFlow(QListView::TopToBottom);
        list_->setWrapping(true);
        list_->setIconSize(QSize(kSmallIcon, kSmallIcon));
        list_->setGridSize(QSize(220, std::max(kSmallIcon, text) + 6));
        list_->setWordWrap(false);
        list_->setTextElideMode(Qt::ElideRight);
        break;
    case FileListView::Details: details_->setIconSize(QSize(kSmallIcon, kSmallIcon)); break;
    }
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    // The list view ties dragging to movable items; here rows never move, but
    // files are dragged out of every list and dropped only on the print list.
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    list_->viewport()->setAcceptDrops(mode_ == ListMode::PrintList);
    QAbstractItemView* shown = currentView();
    // Asked before the switch, because the view that goes into hiding loses the focus and the
    // question could no longer be answered.
    const bool hadFocus = stack_->currentWidget() && stack_->currentWidget()->hasFocus();
    stack_->setCurrentWidget(shown);
    setFocusProxy(shown);
    if (hadFocus) {
        shown->setFocus();
    }
    items_->allRowsChanged(); // the pictures differ from view to view
    visibleFirst_.start();
}

// A second click on the same column turns the order round; another column starts ascending. The
// flag and column are also what loadStep merges by through sortOrder.
void CFileListCtrl::SortBy(int column) {
    if (column == sortColumn_) {
        ascending_ = !ascending_;
    } else {
        sortColumn_ = column;
        ascending_ = true;
    }
    sortEntries();
}

// The plug-in's comparison answers "after" for two files of equal size in
// either order, which is no order a sort may be given; two rows count as
// before one another only when the comparison says so one way and not the
// other, and a stable sort keeps such rows as they were.
std::function<bool(const FileListEntry&, const FileListEntry&)> CFileListCtrl::sortOrder() const {
    // The returned function holds plain pointers to the plug-in and the folder without a
    // reference, so it is meant for use at once and not for keeping across a folder change.
    navlet::IBrowserPlugin* plugin = model_->Interface();
    navlet::Folder* folder = model_->CurrentFolder();
    const int column = sortColumn_;
    const int sign = ascending_ ? 1 : -1;
    return [plugin, folder, column, sign](const FileListEntry& a, const FileListEntry& b) {
        // Without a current folder the comparison is made in the folder of the first row.
        navlet::Folder* f = folder ? folder : a.folder;
        // With two files of equal size the plug-in answers, say, 1 both ways. Ascending, 1 >= 0
        // ends here with false; descending, -1 passes this test but the reverse gives -1 too, so
        // the last line answers false. Neither row comes before the other in either direction.
        if (sign * plugin->CompareItems(f, a.item, b.item, column) >= 0) {
            return false;
        }
        return sign * plugin->CompareItems(f, b.item, a.item, column) >= 0;
    };
}

void CFileListCtrl::sortEntries() {
    // With fewer than two rows there is nothing to compare, yet the views are still reset.
    if (!model_ || !model_->Interface() || entries_.size() < 2) {
        resetRows();
        return;
    }
    std::stable_sort(entries_.begin(), entries_.end(), sortOrder());
    resetRows();
}

// The old folder's rows are released and its unkept requests dropped before the new folder is
// read, so its thumbnails do not hold up the new ones. The sort column is reset before the first
// step, as each step sorts its rows by it.
void CFileListCtrl::onFolderChanged(const QString& path) {
    Clear();
    model_->DropUnkept();
    sortColumn_ = 0;
    // The first rows are read, sorted and shown now; the rest follow in
    // steps, each merged into the order.
    startLoading(true);
    const bool more = loadStep(kFirstStepMs);
    if (count() > 0) {
        QAbstractItemView* view = currentView();
        const QModelIndex first = items_->index(0, 0);
        view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        view->scrollTo(first);
        if (more && view->isVisible()) {
            // The first rows are painted before the rest is read.
            view->doItemsLayout();
            view->viewport()->repaint();
        }
    }
    if (more) {
        loadTimer_.start();
    }
    // A small folder is read to its end in the first step above, so folderRead can come before
    // folderShown.
    if (mode_ != ListMode::LastPrints) {
        emit folderShown(path);
    }
}

std::vector<int> CFileListCtrl::selectedRows() const {
    // The icon views select the first column only, the details view whole
    // rows: a row counts once whichever of its cells are selected.
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Without add the old selection is cleared in the same call, so the views see one change. The
// current index then moves with NoUpdate, which leaves the selection as it was just set.
void CFileListCtrl::selectRow(int row, bool add) {
    if (row < 0 || row >= count()) {
        return;
    }
    auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (!add) {
        flags |= QItemSelectionModel::Clear;
    }
    list_->selectionModel()->select(items_->index(row, 0), flags);
    list_->selectionModel()->setCurrentIndex(items_->index(row, 0), QItemSelectionModel::NoUpdate);
}

// Adds the rows with a supported extension to what is already selected. The ranges run to the last
// column, so that the details view shows whole rows. All of them are gathered first and applied in
// one call, which spares the views a change for each row.
void CFileListCtrl::SelectAllImages() {
    QItemSelection selection;
    for (int row = 0; row < count(); ++row) {
        // A row whose path cannot be read gives an empty text, which matches no extension, so it
        // is left out.
        if (IsSupportedImage(GetItemPath(row).toStdString())) {
            selection.select(items_->index(row, 0), items_->index(row, items_->columnCount() - 1));
        }
    }
    list_->selectionModel()->select(selection, QItemSelectionModel::Select);
    emit updateControls();
}

} // namespace plakora
