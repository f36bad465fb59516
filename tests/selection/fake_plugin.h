// A folder plug-in over a real directory tree for the selection tests: the
// desktop's one place is the tree's root, below it every directory is a
// folder and every file an item. Id lists are Navlet's byte form. The plug-in
// counts the calls the tests care about and can be told to fail some.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "navlet/navlet.h"

namespace fake {

class Plugin : public navlet::IBrowserPlugin {
public:
    explicit Plugin(std::string root);
    virtual ~Plugin();

    // Counters and switches for the tests.
    std::map<std::string, int> calls;
    int failMakeItemAfter = -1; // MakeItem fails once this many have succeeded
    bool failEnumeration = false;
    bool reverseEnumeration = false; // lists a folder from the last name to the first
    std::string watched;             // the path last given to WatchFolder
    int liveObjects() const { return *live_; }

    navlet::HRESULT WatchFolder(navlet::Folder* folder) override;
    navlet::HRESULT HasFolderChanged(uint8_t* changed) override;
    navlet::ItemIdList* GetDesktopIdList(navlet::WindowHandle) override;
    navlet::IEnumIdList* EnumFolder(navlet::WindowHandle, navlet::Folder* folder,
                                    uint32_t flags) override;
    void FreeIdList(navlet::ItemIdList* list) override;
    navlet::HRESULT FolderFromIdList(navlet::Folder* parent, const navlet::ItemIdList* list,
                                     navlet::Folder** folder) override;
    navlet::HRESULT OpenSubfolder(navlet::Folder* folder, navlet::Item* item,
                                  navlet::Folder** subfolder) override;
    navlet::HRESULT FolderFromPath(navlet::WindowHandle, const char* path,
                                   navlet::Folder** folder) override;
    navlet::HRESULT GetFolderIdList(navlet::Folder* folder, navlet::ItemIdList** list) override;
    int32_t CompareFolders(navlet::Folder*, navlet::Folder*) override { return 0; }
    navlet::HRESULT MakeItem(navlet::Folder* folder, const navlet::ItemIdList* child,
                             navlet::Item** item) override;
    navlet::HRESULT GetFolderIcons(navlet::Folder*, int32_t* icon, int32_t* open) override;
    navlet::HRESULT GetIconIndex(navlet::Folder* folder, navlet::Item* item,
                                 int32_t* index) override;
    navlet::IShellFolder* GetShellFolder(navlet::Folder*) override { return nullptr; }
    navlet::HRESULT GetFolderDisplayName(navlet::Folder* folder, char* text) override;
    navlet::HRESULT GetFolderPath(navlet::Folder* folder, char* path) override;
    navlet::HRESULT GetColumnText(navlet::Folder* folder, navlet::Item* item, int32_t column,
                                  char* text) override;
    navlet::HRESULT GetItemPath(navlet::Folder* folder, navlet::Item* item, char* path) override;
    int32_t CompareItems(navlet::Folder* folder, navlet::Item* a, navlet::Item* b,
                         int32_t column) override;
    navlet::HRESULT GetColumns(void*, int32_t* count, const int32_t** widths,
                               const char* const** titles) override;
    navlet::IEnumIdList* Search(navlet::WindowHandle, navlet::Folder*) override { return nullptr; }
    navlet::HRESULT OpenItemStream(navlet::Folder*, navlet::Item*, navlet::IStream**,
                                   char*) override {
        return navlet::E_NOTIMPL;
    }
    navlet::HRESULT OpenStream(navlet::Folder*, navlet::Item*, navlet::IStream**, char*) override {
        return navlet::E_NOTIMPL;
    }
    navlet::HRESULT BeginDrag(navlet::Folder*, navlet::Item* const*, int32_t,
                              navlet::IDragSource*) override {
        return navlet::E_NOTIMPL;
    }
    navlet::HRESULT RenameItem(navlet::Folder*, navlet::Item*, navlet::WindowHandle, const char*,
                               navlet::ItemIdList**) override {
        return navlet::E_NOTIMPL;
    }
    navlet::HRESULT CopyToClipboard(navlet::Folder*, navlet::Item* const*, int32_t, void*,
                                    bool) override {
        return navlet::E_NOTIMPL;
    }
    navlet::HRESULT Paste(navlet::Folder*, void*, navlet::WindowHandle, bool) override {
        return navlet::E_NOTIMPL;
    }
    navlet::HRESULT CutToClipboard(navlet::Folder*, navlet::Item* const*, int32_t, void*,
                                   bool) override {
        return navlet::E_NOTIMPL;
    }
    navlet::HRESULT CopyOrMoveTo(navlet::Folder*, navlet::Item* const*, int32_t, const char*,
                                 navlet::WindowHandle, bool, bool) override {
        return navlet::E_NOTIMPL;
    }
    navlet::HRESULT DeleteItems(navlet::Folder*, navlet::Item* const*, int32_t,
                                navlet::WindowHandle, bool) override {
        return navlet::E_NOTIMPL;
    }
    navlet::HRESULT ShowProperties(navlet::Folder*, navlet::Item*, navlet::WindowHandle,
                                   bool) override {
        return navlet::E_NOTIMPL;
    }
    int32_t ShowContextMenu(navlet::Folder*, navlet::Item*, navlet::WindowHandle, int32_t,
                            int32_t) override {
        return 0;
    }
    navlet::HRESULT OpenItem(navlet::Folder*, navlet::Item*, navlet::WindowHandle) override {
        return navlet::E_NOTIMPL;
    }
    uint32_t DropFiles(navlet::Folder*, navlet::Item*, const navlet::DroppedFiles*, uint32_t,
                       navlet::WindowHandle) override;
    void Destroy(uint32_t) override {}

    // Folder and item objects alive; shared with them, since they may outlive
    // the plug-in as the real ones do.
    std::shared_ptr<int> live_ = std::make_shared<int>(0);
    std::string root_;
};

} // namespace fake
