/*
 * Keeps a browsing history and turns thumbnail requests into tiles for the attached lists. A
 * successful move through the history ends in showCurrent, which has the plug-in watch the folder
 * and posts folderChanged. Enqueue fills queue_, the zero-interval timer runs pump, pump hands
 * paths to the workers, and their results come back through made to deliver. A ticket ties each
 * result to its request, so one that was cancelled meanwhile can be told apart and thrown away.
 */
#include "plakora/selection/folder_model.h"

#include <QMetaObject>
#include <algorithm>

#include "plakora/selection/supported_image.h"
#include "platform/profile.h"

namespace plakora {

namespace {

constexpr int kDefaultThumbSize = 71;

// A request's hold on its folder and item, and its own copy of the id list.
class RequestSource : public ThumbnailSource {
public:
    // The references and the copied id list let a request wait after its caller has let go of all
    // three. The plug-in pointer is held without a reference, so requests must be gone before the
    // plug-in is released.
    RequestSource(navlet::IBrowserPlugin* plugin, navlet::Folder* folder, navlet::Item* item,
                  const navlet::ItemIdList* idList)
        : plugin_(plugin), folder_(folder), item_(item), idList_(navlet::IdListCopy(idList)) {
        folder_->AddRef();
        item_->AddRef();
    }
    ~RequestSource() override {
        navlet::TaskMemFree(idList_);
        item_->Release();
        folder_->Release();
    }
    std::string path() override {
        // The plug-in writes a zero-terminated string into a buffer of kPathChars; the resize
        // below cuts it at the first zero so the path has no trailing zeros.
        std::string buffer(navlet::kPathChars, '\0');
        if (navlet::FAILED(plugin_->GetItemPath(folder_, item_, buffer.data()))) {
            return std::string();
        }
        buffer.resize(std::char_traits<char>::length(buffer.c_str()));
        return buffer;
    }

private:
    navlet::IBrowserPlugin* plugin_;
    navlet::Folder* folder_;
    navlet::Item* item_;
    navlet::ItemIdList* idList_;
};

std::string folderPath(navlet::IBrowserPlugin* plugin, navlet::Folder* folder) {
    std::string buffer(navlet::kPathChars, '\0');
    if (navlet::FAILED(plugin->GetFolderPath(folder, buffer.data()))) {
        return std::string();
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

} // namespace

CFolderModel::CFolderModel(const QString& applicationName, QObject* parent)
    : CFolderModel(applicationName, Options{}, parent) {}

CFolderModel::CFolderModel(const QString& applicationName, const Options& options, QObject* parent)
    : QObject(parent), applicationName_(applicationName) {
    // A plug-in from bindPlugin is paired with the caller's own release function, which may be
    // empty; the destructor then leaves the plug-in alone.
    if (options.bindPlugin) {
        plugin_ = options.bindPlugin();
        releasePlugin_ = options.releasePlugin;
    } else {
        plugin_ = navlet::GetPluginInterface();
        releasePlugin_ = &navlet::ReleasePluginInterface;
    }
    const platform::Profile profile(applicationName_);
    thumbSize_ = profile.getInt(QString(), QStringLiteral("thumb_size"), kDefaultThumbSize);
    if (thumbSize_ <= 0) {
        thumbSize_ = kDefaultThumbSize; // a damaged setting must not give empty tiles
    }
    makerFactory_ = options.makerFactory ? options.makerFactory : &makeDefaultIconMaker;
    ownMaker_ = options.makerFactory ? options.makerFactory() : makeLibraryIconMaker();
    workers_ = std::make_unique<ThumbnailWorkers>(
        options.workers > 0 ? options.workers : defaultThumbnailWorkerCount(), makerFactory_);
    connect(workers_.get(), &ThumbnailWorkers::made, this, &CFolderModel::made);
    // An interval of 0 fires once the event loop has handled its waiting events, so handing out
    // work does not hold up input.
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, &CFolderModel::pump);
}

// The order matters: the workers go first so that made cannot run on a half-destroyed model, then
// the history and the queue give back what they got from the plug-in, and the plug-in itself is
// released last.
CFolderModel::~CFolderModel() {
    idle_.stop();
    workers_.reset(); // no result arrives after this
    platform::Profile profile(applicationName_);
    profile.writeInt(QString(), QStringLiteral("thumb_size"), thumbSize_);
    for (HistoryEntry& entry : history_) {
        freeEntry(entry);
    }
    history_.clear();
    queue_ = ThumbnailQueue(); // releases the requests' folders and items
    if (releasePlugin_ && plugin_) {
        releasePlugin_(plugin_);
    }
}

// Resetting the entry at the end makes a second call on it do nothing. The id list goes back to
// the plug-in stored in the entry, the one that allocated it.
void CFolderModel::freeEntry(HistoryEntry& entry) {
    if (entry.plugin) {
        entry.plugin->FreeIdList(entry.idList);
    }
    if (entry.folder) {
        entry.folder->Release();
    }
    entry = HistoryEntry{};
}

navlet::Folder* CFolderModel::CurrentFolder() const {
    return index_ > 0 ? history_[static_cast<size_t>(index_ - 1)].folder : nullptr;
}

const navlet::ItemIdList* CFolderModel::CurrentIdList() const {
    return index_ > 0 ? history_[static_cast<size_t>(index_ - 1)].idList : nullptr;
}

// Null and repeated lists are ignored, so a list gets each tile once. The order kept here is the
// order in which deliver passes on the previous tile index.
void CFolderModel::Attach(ThumbnailReceiver* list) {
    if (list && std::find(lists_.begin(), lists_.end(), list) == lists_.end()) {
        lists_.push_back(list);
    }
}

void CFolderModel::Detach(ThumbnailReceiver* list) {
    lists_.erase(std::remove(lists_.begin(), lists_.end(), list), lists_.end());
}

void CFolderModel::setThumbnailSize(int size) {
    if (size <= 0 || size == thumbSize_) {
        return;
    }
    thumbSize_ = size;
    // Requests still waiting need no change: pump reads thumbSize_ only when it submits them, so
    // they are made at the new size.
    queue_.cancelInFlight();
}

// --- history -------------------------------------------------------------

void CFolderModel::Navigate(navlet::Folder* folder) {
    if (!plugin_ || !folder) {
        return;
    }
    navlet::ItemIdList* idList = nullptr;
    if (navlet::FAILED(plugin_->GetFolderIdList(folder, &idList)) || !idList) {
        return;
    }
    // Going to the folder already shown adds no history entry and keeps the forward part; only the
    // fresh id list has to be freed.
    if (index_ > 0 && navlet::IdListEqual(idList, CurrentIdList())) {
        plugin_->FreeIdList(idList);
        return;
    }
    // A new folder cuts off the forward part. With A, B, C in the history and index_ at 2 (B),
    // going to D frees C and leaves A, B, D with index_ at 3.
    for (size_t i = static_cast<size_t>(index_); i < history_.size(); ++i) {
        freeEntry(history_[i]);
    }
    history_.resize(static_cast<size_t>(index_));
    // The history takes its own reference, because Up and NavigateToPath release theirs as soon as
    // Navigate returns.
    folder->AddRef();
    history_.push_back(HistoryEntry{idList, folder, plugin_});
    ++index_;
    showCurrent();
}

// Needs index_ to be at least 1. The path is captured by value, so two quick moves post two
// signals, each with its own folder's path, and listeners run only after the navigation has
// returned.
void CFolderModel::showCurrent() {
    navlet::Folder* folder = CurrentFolder();
    navlet::IBrowserPlugin* plugin = history_[static_cast<size_t>(index_ - 1)].plugin;
    const QString path = QString::fromStdString(folderPath(plugin, folder));
    plugin->WatchFolder(folder);
    QMetaObject::invokeMethod(
        this, [this, path] { emit folderChanged(path); }, Qt::QueuedConnection);
}

void CFolderModel::Up() {
    if (!CanGoUp()) {
        return;
    }
    // Navigate may grow history_ and leave this reference dangling, so nothing reads it after that
    // call. Going up adds a new entry rather than stepping back, which also drops the forward
    // part.
    const HistoryEntry& current = history_[static_cast<size_t>(index_ - 1)];
    navlet::ItemIdList* parent = navlet::IdListParent(current.idList);
    if (!parent) {
        return;
    }
    navlet::Folder* folder = nullptr;
    if (navlet::SUCCEEDED(current.plugin->FolderFromIdList(nullptr, parent, &folder)) && folder) {
        Navigate(folder);
        folder->Release();
    }
    navlet::TaskMemFree(parent);
}

void CFolderModel::Back() {
    if (!CanGoBack()) {
        return;
    }
    --index_;
    showCurrent();
}

void CFolderModel::Forward() {
    if (!CanGoForward()) {
        return;
    }
    ++index_;
    showCurrent();
}

// An id list with no items stands for the top folder, which has no parent to go to.
bool CFolderModel::CanGoUp() const {
    return index_ > 0 && navlet::IdListCount(CurrentIdList()) > 0;
}
bool CFolderModel::CanGoBack() const { return index_ > 1; }
bool CFolderModel::CanGoForward() const { return index_ < historyLength(); }

void CFolderModel::NavigateToPath(const QString& path) {
    // The current entry's plug-in is preferred, with plugin_ used only before the first folder.
    navlet::IBrowserPlugin* plugin =
        index_ > 0 ? history_[static_cast<size_t>(index_ - 1)].plugin : plugin_;
    if (!plugin || path.isEmpty()) {
        return;
    }
    navlet::Folder* folder = nullptr;
    const QByteArray bytes = path.toLocal8Bit();
    if (navlet::SUCCEEDED(plugin->FolderFromPath(nullptr, bytes.constData(), &folder)) && folder) {
        Navigate(folder);
        folder->Release();
    }
}

// --- thumbnail queue -----------------------------------------------------

IdListKey CFolderModel::absoluteKey(navlet::Folder* folder,
                                    const navlet::ItemIdList* idList) const {
    navlet::ItemIdList* folderList = nullptr;
    if (!plugin_ || !folder || navlet::FAILED(plugin_->GetFolderIdList(folder, &folderList)) ||
        !folderList) {
        return IdListKey();
    }
    // The folder's bytes without their ending zero, then the item's.
    const auto* head = reinterpret_cast<const uint8_t*>(folderList);
    const auto* tail = reinterpret_cast<const uint8_t*>(idList);
    // The 2 taken off is the folder list's terminator, so the joined bytes read as one list. A
    // folder list of 12 bytes and an item list of 8 give 10 + 8 = 18 bytes, ending in the item's
    // terminator. The caller must pass a non-null idList.
    IdListKey key(head, head + navlet::IdListSize(folderList) - 2);
    key.insert(key.end(), tail, tail + navlet::IdListSize(idList));
    plugin_->FreeIdList(folderList);
    return key;
}

void CFolderModel::Enqueue(navlet::Folder* folder, navlet::Item* item,
                           const navlet::ItemIdList* idList) {
    if (!plugin_ || !folder || !item || !idList) {
        return;
    }
    IdListKey key = absoluteKey(folder, idList);
    // An empty key means the folder gave no id list, so the request could not be recognised later.
    // A key the queue already holds is not added twice.
    if (key.empty() || queue_.contains(key)) {
        return;
    }
    queue_.enqueue(std::move(key), std::make_unique<RequestSource>(plugin_, folder, item, idList));
    schedule();
}

void CFolderModel::Prioritise(navlet::Folder* folder, const navlet::ItemIdList* idList, bool keep) {
    if (idList && queue_.prioritise(absoluteKey(folder, idList), keep)) {
        schedule();
    }
}

void CFolderModel::DropUnkept() { queue_.dropUnkept(); }

std::string CFolderModel::thumbnailPath(const std::string& itemPath) const {
    std::string path = itemPath;
    if (mode_ == ListMode::LastPrints) {
        // Both endings have four characters, so the replacement moves nothing and the search can
        // go on at at + 4. In the last prints list "/p/card.prp" becomes "/p/card.jpg".
        for (size_t at = path.find(".prp"); at != std::string::npos;
             at = path.find(".prp", at + 4)) {
            path.replace(at, 4, ".jpg");
        }
    }
    return path;
}

int CFolderModel::ProcessOneRequest() {
    if (queue_.empty() || !plugin_) {
        return 0;
    }
    auto started = queue_.startFront();
    const std::string path = thumbnailPath(started->path);
    if (!IsSupportedImage(path)) {
        queue_.finish(started->ticket);
        return 0;
    }
    const platform::Size size{thumbSize_, thumbSize_};
    platform::IconHandle icon = nullptr;
    for (int tries = 0; !icon && tries < kThumbnailTries; ++tries) {
        icon = ownMaker_->make(path, size);
    }
    // finish closes the ticket even when no tile was made. Without a key the request was
    // cancelled, and the icon is only destroyed.
    if (auto key = queue_.finish(started->ticket); key && icon) {
        deliver(icon, *key);
    }
    platform::destroyIcon(icon);
    return static_cast<int>(queue_.size());
}

// With no free worker the timer stays off instead of spinning; made calls this again when a worker
// has finished.
void CFolderModel::schedule() {
    if (!idle_.isActive() && !queue_.empty() && workers_->hasFreeWorker()) {
        idle_.start();
    }
}

// One step of idle work: every free worker gets the next request. Requests
// for folders and other files that are not images are dropped here without
// the image library seeing them.
void CFolderModel::pump() {
    while (!queue_.empty() && workers_->hasFreeWorker() && plugin_) {
        auto started = queue_.startFront();
        const std::string path = thumbnailPath(started->path);
        if (!IsSupportedImage(path)) {
            queue_.finish(started->ticket);
            continue;
        }
        workers_->submit(started->ticket, path, platform::Size{thumbSize_, thumbSize_});
    }
    // Either the queue is empty or the workers are full, so the timer can rest until schedule
    // starts it again. If the whole queue was dropped as non-images, no worker result will follow,
    // and thumbnailsDone has to come from here.
    idle_.stop();
    if (!busy()) {
        emit thumbnailsDone();
    }
}

// The icon crosses threads as a plain number and belongs to this method, which destroys it after
// the lists have seen it. A result whose ticket yields no key reaches no list.
void CFolderModel::made(quint64 ticket, quintptr iconValue, int) {
    auto* icon = reinterpret_cast<platform::IconHandle>(iconValue);
    if (auto key = queue_.finish(ticket); key && icon) {
        deliver(icon, *key);
    }
    platform::destroyIcon(icon);
    schedule();
    if (!busy()) {
        emit thumbnailsDone();
    }
}

// The record points into the key's bytes and borrows the icon, so a list must copy what it wants
// to keep. Each answer goes to the next list: if the first returns 4, the second gets 4 as its
// previous tile.
void CFolderModel::deliver(platform::IconHandle icon, const IdListKey& key) {
    const auto* absolute = reinterpret_cast<const navlet::ItemIdList*>(key.data());
    ThumbnailRecord record{icon, navlet::IdListLast(absolute), absolute};
    int previous = -1;
    // A copy: a list may detach itself while it handles the thumbnail.
    const std::vector<ThumbnailReceiver*> lists = lists_;
    for (ThumbnailReceiver* list : lists) {
        previous = list->thumbnailReady(record, previous);
    }
}

} // namespace plakora
