// The engine behind the file lists: the folder plug-in's interface, the
// current folder with its back and forward history, the thumbnail size, the
// lists that show its items, and the queue of thumbnails to make.
//
// Thumbnails are made by worker threads in the queue's order: the
// user-interface thread takes each request off the front as a worker comes
// free, names its file through the plug-in, and hands the worker only the path
// and the size. Finished tiles come back on the user-interface thread and go
// to every attached list in attachment order. The plug-in and the lists are
// only ever called on the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "navlet/navlet.h"
#include "plakora/selection/list_mode.h"
#include "plakora/selection/thumbnail_queue.h"
#include "plakora/selection/thumbnail_workers.h"

namespace plakora {

// A finished thumbnail: the tile and the item it is for, by its id list
// relative to its folder and by its absolute id list. Lists match their rows
// by the absolute list: files of the same name in two folders (side by side
// in the print list) are two items.
struct ThumbnailRecord {
    platform::IconHandle icon = nullptr; // borrowed for the call
    const navlet::ItemIdList* idList = nullptr;
    const navlet::ItemIdList* absoluteIdList = nullptr;
};

// What the model tells the lists attached to it.
class ThumbnailReceiver {
public:
    virtual ~ThumbnailReceiver() = default;
    // previousTile is what the list before answered (-1 for the first);
    // answers the tile index the thumbnail went to, or -1.
    virtual int thumbnailReady(const ThumbnailRecord& record, int previousTile) = 0;
};

class CFolderModel : public QObject {
    Q_OBJECT
public:
    struct Options {
        int workers = 0;                             // 0: defaultThumbnailWorkerCount()
        ThumbnailWorkers::MakerFactory makerFactory; // empty: the image library
        // Another plug-in in place of Navlet's (tests); empty: GetPluginInterface
        // and ReleasePluginInterface.
        std::function<navlet::IBrowserPlugin*()> bindPlugin;
        std::function<void(navlet::IBrowserPlugin*)> releasePlugin;
    };

    // Binds the plug-in and reads "thumb_size" from the application's settings.
    explicit CFolderModel(const QString& applicationName, QObject* parent = nullptr);
    CFolderModel(const QString& applicationName, const Options& options, QObject* parent = nullptr);
    // Writes "thumb_size", frees the history and returns the interface.
    ~CFolderModel() override;

    navlet::IBrowserPlugin* Interface() const { return plugin_; }
    navlet::Folder* CurrentFolder() const;
    const navlet::ItemIdList* CurrentIdList() const;

    void Attach(ThumbnailReceiver* list);
    void Detach(ThumbnailReceiver* list);

    ListMode mode() const { return mode_; }
    void setMode(ListMode mode) { mode_ = mode; }

    int thumbnailSize() const { return thumbSize_; }
    // The tiles made from now on have this size; those under way are dropped
    // (the lists queue their rows again when they rebuild their tiles).
    void setThumbnailSize(int size);

    void Navigate(navlet::Folder* folder);
    void NavigateToPath(const QString& path);
    void Up();
    void Back();
    void Forward();
    bool CanGoUp() const;
    bool CanGoBack() const;
    bool CanGoForward() const;
    int historyLength() const { return static_cast<int>(history_.size()); }
    int historyIndex() const { return index_; }

    // Requests are known by the item's absolute id list (the folder's list
    // followed by the item's).
    void Enqueue(navlet::Folder* folder, navlet::Item* item, const navlet::ItemIdList* idList);
    void Prioritise(navlet::Folder* folder, const navlet::ItemIdList* idList, bool keep);
    // The absolute id list's bytes of a folder's child; empty when the folder
    // has no id list.
    IdListKey absoluteKey(navlet::Folder* folder, const navlet::ItemIdList* idList) const;
    void DropUnkept();
    // One request made on this thread; the number of requests left, or 0.
    int ProcessOneRequest();

    const ThumbnailQueue& queue() const { return queue_; }
    // True while requests wait or are being made.
    bool busy() const { return !queue_.empty() || workers_->pending() > 0; }

    // The file a request names: the item's path, with a print project's
    // ".prp" turned into its preview's ".jpg" in the last prints list.
    std::string thumbnailPath(const std::string& itemPath) const;

signals:
    // The current folder changed (navigation, back, forward); posted.
    void folderChanged(const QString& path);
    // Every request so far is made or given up.
    void thumbnailsDone();

private:
    struct HistoryEntry {
        navlet::ItemIdList* idList = nullptr;
        navlet::Folder* folder = nullptr;
        navlet::IBrowserPlugin* plugin = nullptr;
    };
    void showCurrent();
    void freeEntry(HistoryEntry& entry);
    void pump();
    void schedule();
    void made(quint64 ticket, quintptr icon, int tries);
    void deliver(platform::IconHandle icon, const IdListKey& key);

    QString applicationName_;
    navlet::IBrowserPlugin* plugin_ = nullptr;
    std::function<void(navlet::IBrowserPlugin*)> releasePlugin_;
    int thumbSize_ = 71;
    ListMode mode_ = ListMode::Browse;
    std::vector<ThumbnailReceiver*> lists_;
    std::vector<HistoryEntry> history_;
    int index_ = 0; // from 1; 0 before the first folder
    ThumbnailQueue queue_;
    std::unique_ptr<IconMaker> ownMaker_; // for ProcessOneRequest
    ThumbnailWorkers::MakerFactory makerFactory_;
    std::unique_ptr<ThumbnailWorkers> workers_;
    QTimer idle_;
};

} // namespace plakora
