// The plug-in interface object.
#pragma once

#include "navlet/folder_watch.h"
#include "navlet/navlet.h"
#include "navlet/ref_counted.h"

namespace navlet {

class BrowserPlugin final : public IBrowserPlugin {
public:
    BrowserPlugin();
    BrowserPlugin(const BrowserPlugin&) = delete;
    BrowserPlugin& operator=(const BrowserPlugin&) = delete;

    HRESULT WatchFolder(Folder* folder) override;
    HRESULT HasFolderChanged(uint8_t* changed) override;
    ItemIdList* GetDesktopIdList(WindowHandle owner) override;
    IEnumIdList* EnumFolder(WindowHandle owner, Folder* folder, uint32_t flags) override;
    void FreeIdList(ItemIdList* list) override;
    HRESULT FolderFromIdList(Folder* parent, const ItemIdList* list, Folder** folder) override;
    HRESULT OpenSubfolder(Folder* folder, Item* item, Folder** subfolder) override;
    HRESULT FolderFromPath(WindowHandle owner, const char* path, Folder** folder) override;
    HRESULT GetFolderIdList(Folder* folder, ItemIdList** list) override;
    int32_t CompareFolders(Folder* a, Folder* b) override;
    HRESULT MakeItem(Folder* folder, const ItemIdList* child, Item** item) override;
    HRESULT GetFolderIcons(Folder* folder, int32_t* icon, int32_t* openIcon) override;
    HRESULT GetIconIndex(Folder* folder, Item* item, int32_t* index) override;
    IShellFolder* GetShellFolder(Folder* folder) override;
    HRESULT GetFolderDisplayName(Folder* folder, char* text) override;
    HRESULT GetFolderPath(Folder* folder, char* path) override;
    HRESULT GetColumnText(Folder* folder, Item* item, int32_t column, char* text) override;
    HRESULT GetItemPath(Folder* folder, Item* item, char* path) override;
    int32_t CompareItems(Folder* folder, Item* a, Item* b, int32_t column) override;
    HRESULT GetColumns(void* ignored, int32_t* count, const int32_t** widths,
                       const char* const** titles) override;
    IEnumIdList* Search(WindowHandle owner, Folder* folder) override;
    HRESULT OpenItemStream(Folder* folder, Item* item, IStream** stream, char* extension) override;
    HRESULT OpenStream(Folder* folder, Item* item, IStream** stream, char* extension) override;
    HRESULT BeginDrag(Folder* folder, Item* const* items, int32_t count,
                      IDragSource* source) override;
    HRESULT RenameItem(Folder* folder, Item* item, WindowHandle owner, const char* newName,
                       ItemIdList** newList) override;
    HRESULT CopyToClipboard(Folder* folder, Item* const* items, int32_t count, void* ignored,
                            bool testOnly) override;
    HRESULT Paste(Folder* folder, void* ignored, WindowHandle owner, bool testOnly) override;
    HRESULT CutToClipboard(Folder* folder, Item* const* items, int32_t count, void* ignored,
                           bool testOnly) override;
    HRESULT CopyOrMoveTo(Folder* folder, Item* const* items, int32_t count, const char* destination,
                         WindowHandle owner, bool copy, bool testOnly) override;
    HRESULT DeleteItems(Folder* folder, Item* const* items, int32_t count, WindowHandle owner,
                        bool testOnly) override;
    HRESULT ShowProperties(Folder* folder, Item* item, WindowHandle owner, bool testOnly) override;
    int32_t ShowContextMenu(Folder* folder, Item* item, WindowHandle owner, int32_t screenX,
                            int32_t screenY) override;
    HRESULT OpenItem(Folder* folder, Item* item, WindowHandle owner) override;
    uint32_t DropFiles(Folder* folder, Item* target, const DroppedFiles* files,
                       uint32_t keyStateOrEffect, WindowHandle owner) override;
    void Destroy(uint32_t flags) override;

private:
    ~BrowserPlugin();

    class ItemObject* details(Folder* folder, Item* item);

    IMalloc* malloc_ = nullptr;
    Ref<IShellFolder> desktop_;
    FolderWatch watch_;
};

} // namespace navlet
