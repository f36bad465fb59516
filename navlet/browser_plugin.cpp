#include "navlet/browser_plugin.h"

namespace navlet {

BrowserPlugin::BrowserPlugin() : malloc_(GetTaskAllocator()) {}

BrowserPlugin::~BrowserPlugin() = default;

HRESULT BrowserPlugin::WatchFolder(Folder*) { return S_OK; }

HRESULT BrowserPlugin::HasFolderChanged(uint8_t* changed) {
    if (changed)
        *changed = 0;
    return S_OK;
}

ItemIdList* BrowserPlugin::GetDesktopIdList(WindowHandle) { return IdListEmpty(); }

IEnumIdList* BrowserPlugin::EnumFolder(WindowHandle, Folder*, uint32_t) { return nullptr; }

void BrowserPlugin::FreeIdList(ItemIdList* list) { malloc_->Free(list); }

HRESULT BrowserPlugin::FolderFromIdList(Folder*, const ItemIdList*, Folder** folder) {
    if (folder)
        *folder = nullptr;
    return E_FAIL;
}

HRESULT BrowserPlugin::OpenSubfolder(Folder*, Item*, Folder** subfolder) {
    if (subfolder)
        *subfolder = nullptr;
    return E_FAIL;
}

HRESULT BrowserPlugin::FolderFromPath(WindowHandle, const char*, Folder** folder) {
    if (folder)
        *folder = nullptr;
    return E_FAIL;
}

HRESULT BrowserPlugin::GetFolderIdList(Folder*, ItemIdList** list) {
    if (list)
        *list = nullptr;
    return E_FAIL;
}

int32_t BrowserPlugin::CompareFolders(Folder*, Folder*) { return 0; }

HRESULT BrowserPlugin::MakeItem(Folder*, const ItemIdList*, Item** item) {
    if (item)
        *item = nullptr;
    return E_FAIL;
}

HRESULT BrowserPlugin::GetFolderIcons(Folder*, int32_t*, int32_t*) { return E_FAIL; }

HRESULT BrowserPlugin::GetIconIndex(Folder*, Item*, int32_t*) { return E_FAIL; }

IShellFolder* BrowserPlugin::GetShellFolder(Folder*) { return nullptr; }

HRESULT BrowserPlugin::GetFolderDisplayName(Folder*, char* text) {
    if (text)
        *text = 0;
    return E_FAIL;
}

HRESULT BrowserPlugin::GetFolderPath(Folder*, char* path) {
    if (path)
        *path = 0;
    return E_FAIL;
}

HRESULT BrowserPlugin::GetColumnText(Folder*, Item*, int32_t, char* text) {
    if (text)
        *text = 0;
    return E_FAIL;
}

HRESULT BrowserPlugin::GetItemPath(Folder*, Item*, char* path) {
    if (path)
        *path = 0;
    return E_FAIL;
}

int32_t BrowserPlugin::CompareItems(Folder*, Item*, Item*, int32_t) { return 0; }

HRESULT BrowserPlugin::GetColumns(void*, int32_t* count, const int32_t** widths,
                                  const char* const** titles) {
    static const int32_t kWidths[kColumnCount] = {150, 80, 125, 150};
    static const char* const kTitles[kColumnCount] = {"Name", "Size", "Type", "Modified"};
    if (count)
        *count = kColumnCount;
    if (widths)
        *widths = kWidths;
    if (titles)
        *titles = kTitles;
    return S_OK;
}

void BrowserPlugin::Destroy(uint32_t flags) {
    if (malloc_) {
        malloc_->Release();
        malloc_ = nullptr;
    }
    if (flags & 1)
        delete this;
}

} // namespace navlet
