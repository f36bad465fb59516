// The plug-in's folders and items: binding, naming, details, icons and order.
#include "navlet/browser_plugin.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "navlet/file_details.h"
#include "navlet/messages.h"
#include "navlet/objects.h"
#include "navlet/path_names.h"
#include "navlet/places.h"
#include "navlet/system_image_list.h"

namespace navlet {
namespace {

constexpr const char* kDesktopName = "Desktop";
// What an item's attributes are asked for: folder, has-subfolder and the
// capabilities.
constexpr uint32_t kItemAttributes = 0xA0000177;
constexpr uint32_t kTopFourBits = 0xF0000000;

struct ListDeleter {
    void operator()(ItemIdList* list) const { TaskMemFree(list); }
};
using ListPtr = std::unique_ptr<ItemIdList, ListDeleter>;

std::string nameOf(IShellFolder* folder, const ItemIdList* list, uint32_t flags, bool* ok) {
    std::string buffer(kPathChars, '\0');
    *ok = SUCCEEDED(folder->GetDisplayNameOf(list, flags, buffer.data(), buffer.size()));
    // A copy of the name's own length: every item keeps its names, and the
    // whole buffer's room would cost 4 KB an item in a large folder.
    return std::string(buffer.c_str());
}

const Place* placeAt(const std::vector<Place>& places, std::string_view path) {
    for (const Place& place : places) {
        if (place.path == path)
            return &place;
    }
    return nullptr;
}

int nameOrder(const ItemObject* a, const ItemObject* b) {
    int order = compareNoCase(a->displayName, b->displayName);
    if (order == 0)
        order = a->displayName.compare(b->displayName);
    if (order == 0) {
        // Names that differ only in bytes that do not show.
        size_t sizeA = IdListSize(a->list), sizeB = IdListSize(b->list);
        order = std::memcmp(a->list, b->list, std::min(sizeA, sizeB));
        if (order == 0 && sizeA != sizeB)
            order = sizeA < sizeB ? -1 : 1;
    }
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace

BrowserPlugin::BrowserPlugin() : malloc_(GetTaskAllocator()) { GetDesktopFolder(desktop_.put()); }

BrowserPlugin::~BrowserPlugin() = default;

HRESULT BrowserPlugin::WatchFolder(Folder* folder) {
    watch_.stop();
    FolderObject* object = asFolder(folder);
    if (object && !object->isDesktop)
        watch_.watch(object->path);
    return S_OK;
}

HRESULT BrowserPlugin::HasFolderChanged(uint8_t* changed) {
    if (!changed)
        return E_POINTER;
    *changed = watch_.takeChanged() ? 1 : 0;
    return S_OK;
}

ItemIdList* BrowserPlugin::GetDesktopIdList(WindowHandle) { return IdListEmpty(); }

IEnumIdList* BrowserPlugin::EnumFolder(WindowHandle owner, Folder* folder, uint32_t flags) {
    FolderObject* object = asFolder(folder);
    if (!object || !object->shell)
        return nullptr;
    IEnumIdList* enumerator = nullptr;
    if (FAILED(object->shell->EnumObjects(owner, flags, &enumerator)))
        return nullptr;
    return enumerator;
}

void BrowserPlugin::FreeIdList(ItemIdList* list) { TaskMemFree(list); }

HRESULT BrowserPlugin::FolderFromIdList(Folder* parent, const ItemIdList* list, Folder** folder) {
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    if (!list || !desktop_)
        return E_FAIL;
    FolderObject* parentObject = asFolder(parent);
    ListPtr absolute(parentObject ? IdListCombine(parentObject->absolute, list) : IdListCopy(list));
    if (!absolute)
        return E_FAIL;

    Ref<FolderObject> object(new (std::nothrow) FolderObject);
    if (!object)
        return E_FAIL;
    const size_t count = IdListCount(absolute.get());
    if (FAILED(desktop_->BindToObject(absolute.get(), object->shell.put())))
        return E_FAIL;

    if (count == 0) {
        object->isDesktop = true;
        object->displayName = kDesktopName;
        object->path = kDesktopName;
        object->attributes = 0;
        object->iconName = "user-desktop";
        object->openIconName = "user-desktop";
    } else {
        // The parent: the one given when the list is its direct child, else
        // bound from the desktop.
        const ItemIdList* last = IdListLast(absolute.get());
        Ref<IShellFolder> parentShell;
        if (parentObject && IdListCount(list) == 1) {
            parentObject->shell->AddRef();
            parentShell = Ref<IShellFolder>(parentObject->shell.get());
        } else {
            ListPtr parentList(IdListParent(absolute.get()));
            if (!parentList || FAILED(desktop_->BindToObject(parentList.get(), parentShell.put())))
                return E_FAIL;
        }
        bool ok = false;
        object->displayName = nameOf(parentShell.get(), last, SHGDN_NORMAL, &ok);
        object->path = nameOf(parentShell.get(), last, SHGDN_FORPARSING, &ok);
        if (!ok)
            return E_FAIL;
        // Everything but "has sub-folders": that would read the whole folder
        // (and look through every link in it) before it is shown, and an open
        // folder's own answer is never asked for.
        uint32_t attributes = ~0u & ~SFGAO_HASSUBFOLDER;
        if (FAILED(parentShell->GetAttributesOf(1, &last, &attributes)))
            attributes = 0;
        object->attributes = attributes;
        const Place* place = nullptr;
        std::vector<Place> places;
        if (count == 1) {
            places = desktopPlaces();
            place = placeAt(places, object->path);
        }
        object->iconName = place ? place->iconName : "folder";
        object->openIconName = place ? place->iconName : "folder-open";
    }
    if (object->attributes != 0 && !(object->attributes & (SFGAO_FOLDER | SFGAO_FILESYSTEM)))
        return E_FAIL;
    object->absolute = absolute.release();
    *folder = object.release();
    return S_OK;
}

HRESULT BrowserPlugin::OpenSubfolder(Folder* folder, Item* item, Folder** subfolder) {
    if (!subfolder)
        return E_POINTER;
    *subfolder = nullptr;
    ItemObject* object = asItem(item);
    if (!folder || !object || !(object->attributes & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER)))
        return E_FAIL;
    return FolderFromIdList(folder, object->list, subfolder);
}

HRESULT BrowserPlugin::FolderFromPath(WindowHandle owner, const char* path, Folder** folder) {
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    if (!path || !desktop_)
        return E_INVALIDARG;
    ItemIdList* parsed = nullptr;
    HRESULT status = desktop_->ParseDisplayName(owner, path, nullptr, &parsed, nullptr);
    ListPtr list(parsed);
    if (FAILED(status)) {
        // The special folders by name: the desktop first, then its places.
        if (compareNoCase(path, kDesktopName) == 0) {
            list.reset(IdListEmpty());
        } else {
            for (const Place& place : desktopPlaces()) {
                if (compareNoCase(path, place.specialName) == 0 ||
                    compareNoCase(path, place.shownName) == 0) {
                    list.reset(IdListFromName(place.path));
                    break;
                }
            }
        }
        if (!list)
            return status;
    }
    return FolderFromIdList(nullptr, list.get(), folder);
}

HRESULT BrowserPlugin::GetFolderIdList(Folder* folder, ItemIdList** list) {
    if (!list)
        return E_POINTER;
    *list = nullptr;
    FolderObject* object = asFolder(folder);
    if (!object)
        return E_INVALIDARG;
    *list = IdListCopy(object->absolute);
    return *list ? S_OK : E_OUTOFMEMORY;
}

int32_t BrowserPlugin::CompareFolders(Folder* a, Folder* b) {
    FolderObject* first = asFolder(a);
    FolderObject* second = asFolder(b);
    if (!first || !second || !desktop_)
        return 0;
    // Absolute lists are the desktop's to compare.
    HRESULT status = desktop_->CompareIDs(0, first->absolute, second->absolute);
    if (FAILED(status))
        return 0;
    int16_t order = static_cast<int16_t>(HRESULT_CODE(status));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

HRESULT BrowserPlugin::MakeItem(Folder* folder, const ItemIdList* child, Item** item) {
    if (!item)
        return E_POINTER;
    *item = nullptr;
    FolderObject* folderObject = asFolder(folder);
    if (!folderObject || !child)
        return E_INVALIDARG;
    Ref<ItemObject> object(new (std::nothrow) ItemObject);
    if (!object)
        return E_OUTOFMEMORY;
    object->list = IdListCopy(child);
    if (!object->list)
        return E_OUTOFMEMORY;
    uint32_t attributes = kItemAttributes;
    const ItemIdList* lists[] = {object->list};
    if (FAILED(folderObject->shell->GetAttributesOf(1, lists, &attributes))) {
        showMessage("Attribs failed", "");
        attributes = 0;
    }
    if (IdListCount(child) > 1)
        attributes &= ~kTopFourBits;
    object->attributes = attributes;
    *item = object.release();
    return S_OK;
}

ItemObject* BrowserPlugin::details(Folder* folder, Item* item) {
    FolderObject* folderObject = asFolder(folder);
    ItemObject* object = asItem(item);
    if (!folderObject || !object)
        return nullptr;
    if (object->detailsRead)
        return object;
    object->detailsRead = true;
    bool ok = false;
    object->displayName =
        nameOf(folderObject->shell.get(), object->list, SHGDN_NORMAL | SHGDN_INFOLDER, &ok);
    const std::string path = nameOf(folderObject->shell.get(), object->list, SHGDN_FORPARSING, &ok);
    if (!ok)
        return object;
    FileDetails file = readFileDetails(path, object->displayName);
    object->typeName = file.typeName;
    object->size = file.size;
    object->hasTime = file.hasTime;
    object->modifiedNs = file.modifiedNs;
    object->iconName = file.iconName;
    if (folderObject->isDesktop && IdListCount(object->list) == 1) {
        const std::vector<Place> places = desktopPlaces();
        if (const Place* place = placeAt(places, path))
            object->iconName = place->iconName;
    }
    if (object->iconName.empty())
        object->iconName = (object->attributes & SFGAO_FOLDER) ? "folder" : "text-x-generic";
    return object;
}

HRESULT BrowserPlugin::GetFolderIcons(Folder* folder, int32_t* icon, int32_t* openIcon) {
    FolderObject* object = asFolder(folder);
    if (!object)
        return E_INVALIDARG;
    SystemImageList& list = SystemImageList::instance();
    if (icon)
        *icon = list.indexOf(object->iconName);
    if (openIcon)
        *openIcon = list.indexOf(object->openIconName);
    return S_OK;
}

HRESULT BrowserPlugin::GetIconIndex(Folder* folder, Item* item, int32_t* index) {
    if (!index)
        return E_POINTER;
    ItemObject* object = details(folder, item);
    if (!object)
        return E_INVALIDARG;
    if (object->iconIndex < 0)
        object->iconIndex = SystemImageList::instance().indexOf(object->iconName);
    *index = object->iconIndex;
    return S_OK;
}

IShellFolder* BrowserPlugin::GetShellFolder(Folder* folder) {
    FolderObject* object = asFolder(folder);
    return object ? object->shell.get() : nullptr;
}

HRESULT BrowserPlugin::GetFolderDisplayName(Folder* folder, char* text) {
    FolderObject* object = asFolder(folder);
    if (!text)
        return E_POINTER;
    if (!object) {
        *text = 0;
        return E_INVALIDARG;
    }
    copyText(object->displayName, text, kTextChars);
    return S_OK;
}

HRESULT BrowserPlugin::GetFolderPath(Folder* folder, char* path) {
    FolderObject* object = asFolder(folder);
    if (!path)
        return E_POINTER;
    if (!object) {
        *path = 0;
        return E_INVALIDARG;
    }
    return copyWhole(object->path, path, kPathChars) ? S_OK : E_FAIL;
}

HRESULT BrowserPlugin::GetColumnText(Folder* folder, Item* item, int32_t column, char* text) {
    if (!text)
        return E_POINTER;
    *text = 0;
    ItemObject* object = details(folder, item);
    if (!object)
        return E_INVALIDARG;
    switch (column) {
    case kColumnSize: {
        if (object->attributes & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER))
            return E_FAIL;
        const std::string size = sizeText(object->size);
        if (size.empty())
            return E_FAIL;
        copyText(size, text, kTextChars);
        return S_OK;
    }
    case kColumnType: copyText(object->typeName, text, kTextChars); return S_OK;
    case kColumnModified:
        if (!object->hasTime)
            return E_FAIL;
        copyText(timeText(object->modifiedNs), text, kTextChars);
        return S_OK;
    default: copyText(object->displayName, text, kTextChars); return S_OK;
    }
}

HRESULT BrowserPlugin::GetItemPath(Folder* folder, Item* item, char* path) {
    if (!path)
        return E_POINTER;
    *path = 0;
    FolderObject* folderObject = asFolder(folder);
    ItemObject* object = asItem(item);
    if (!folderObject || !object)
        return E_INVALIDARG;
    HRESULT status =
        folderObject->shell->GetDisplayNameOf(object->list, SHGDN_FORPARSING, path, kPathChars);
    if (FAILED(status)) {
        *path = 0;
        return E_FAIL;
    }
    return S_OK;
}

int32_t BrowserPlugin::CompareItems(Folder* folder, Item* a, Item* b, int32_t column) {
    ItemObject* first = details(folder, a);
    ItemObject* second = details(folder, b);
    if (!first || !second)
        return 0;
    const bool firstFolder = first->attributes & SFGAO_FOLDER;
    const bool secondFolder = second->attributes & SFGAO_FOLDER;
    if (firstFolder != secondFolder)
        return (first->attributes & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER)) ? -1 : 1;
    // Equal keys fall back on the names, so that the order is a total one
    // and sorting in either direction is well defined.
    switch (column) {
    case kColumnName: return nameOrder(first, second);
    case kColumnType: {
        int order = compareNoCase(first->typeName, second->typeName);
        return order != 0 ? (order < 0 ? -1 : 1) : nameOrder(first, second);
    }
    case kColumnSize:
        if (first->size != second->size)
            return first->size < second->size ? -1 : 1;
        return nameOrder(first, second);
    case kColumnModified: {
        const int64_t timeA = first->hasTime ? first->modifiedNs : INT64_MIN;
        const int64_t timeB = second->hasTime ? second->modifiedNs : INT64_MIN;
        if (timeA != timeB)
            return timeA < timeB ? -1 : 1;
        return nameOrder(first, second);
    }
    default: return 0;
    }
}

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
