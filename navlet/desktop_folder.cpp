// The desktop: the root of the namespace. Its children are the user's places,
// each named by its full path; below them the lists go on by file names.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "navlet/file_details.h"
#include "navlet/path_names.h"
#include "navlet/places.h"
#include "navlet/ref_counted.h"
#include "navlet/shell_folders.h"

namespace navlet {
namespace {

constexpr const char* kDesktopName = "Desktop";

std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool isBelowOrSame(const std::vector<std::string>& path, const std::vector<std::string>& folder) {
    if (folder.size() > path.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i) {
        if (path[i] != folder[i])
            return false;
    }
    return true;
}

class DesktopFolder final : public RefCounted<IShellFolder> {
public:
    HRESULT ParseDisplayName(WindowHandle, const char* name, uint32_t* eaten, ItemIdList** list,
                             uint32_t* attributes) override {
        if (!list)
            return E_POINTER;
        *list = nullptr;
        if (!name)
            return E_INVALIDARG;
        std::string text(name);
        // "~" and "~/..." stand for the home folder, as in a shell.
        if (text == "~" || text.rfind("~/", 0) == 0) {
            const std::vector<Place> places = desktopPlaces();
            text = places.front().path + text.substr(1);
        }
        std::vector<std::string> parts;
        if (!splitAbsolutePath(text, &parts))
            return E_INVALIDARG;
        const std::string full = joinComponents(parts);
        struct stat info {};
        if (lstat(full.c_str(), &info) != 0)
            return statusFromErrno(errno);

        // The place that holds the path most closely starts the list.
        const std::vector<Place> places = desktopPlaces();
        size_t bestLength = 0;
        std::string bestPath = "/";
        for (const Place& place : places) {
            std::vector<std::string> placeParts;
            if (!splitAbsolutePath(place.path, &placeParts))
                continue;
            if (isBelowOrSame(parts, placeParts) && placeParts.size() >= bestLength) {
                if (placeParts.size() > bestLength || bestPath == "/") {
                    bestLength = placeParts.size();
                    bestPath = place.path;
                }
            }
        }
        std::vector<std::string> names{bestPath};
        names.insert(names.end(), parts.begin() + static_cast<ptrdiff_t>(bestLength), parts.end());
        *list = IdListFromNames(names);
        if (!*list)
            return E_OUTOFMEMORY;
        if (eaten)
            *eaten = static_cast<uint32_t>(std::string_view(name).size());
        if (attributes) {
            uint32_t bits = 0;
            const ItemIdList* one = *list;
            if (GetAttributesOf(1, &one, &bits) == S_OK)
                *attributes &= bits;
            else
                *attributes = 0;
        }
        return S_OK;
    }

    HRESULT EnumObjects(WindowHandle, uint32_t flags, IEnumIdList** enumerator) override {
        if (!enumerator)
            return E_POINTER;
        std::vector<std::string> paths;
        if (flags & SHCONTF_FOLDERS) {
            for (const Place& place : desktopPlaces())
                paths.push_back(place.path);
        }
        *enumerator = newListEnumerator(std::move(paths));
        return *enumerator ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT BindToObject(const ItemIdList* list, IShellFolder** folder) override {
        if (!folder)
            return E_POINTER;
        *folder = nullptr;
        if (!list)
            return E_INVALIDARG;
        if (IdListCount(list) == 0) {
            AddRef();
            *folder = this;
            return S_OK;
        }
        std::string path;
        if (!pathOfAbsoluteList(list, &path))
            return E_INVALIDARG;
        struct stat info {};
        if (stat(path.c_str(), &info) != 0)
            return statusFromErrno(errno);
        if (!S_ISDIR(info.st_mode))
            return E_INVALIDARG;
        *folder = newDirectoryFolder(std::move(path));
        return *folder ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT CompareIDs(intptr_t, const ItemIdList* a, const ItemIdList* b) override {
        // The places keep the desktop's order; below them, by name.
        std::string_view first = IdListItemName(a, 0);
        std::string_view second = IdListItemName(b, 0);
        if (first != second && !first.empty() && !second.empty()) {
            const std::vector<Place> places = desktopPlaces();
            auto rank = [&](std::string_view path) {
                for (size_t i = 0; i < places.size(); ++i) {
                    if (places[i].path == path)
                        return i;
                }
                return places.size();
            };
            size_t rankA = rank(first), rankB = rank(second);
            if (rankA != rankB)
                return compareResult(rankA < rankB ? -1 : 1);
        }
        return compareResult(compareListsByName(a, b));
    }

    HRESULT GetAttributesOf(uint32_t count, const ItemIdList* const* lists,
                            uint32_t* attributes) override {
        if (!attributes || (count > 0 && !lists))
            return E_POINTER;
        const uint32_t wanted = *attributes;
        uint32_t all = ~0u;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t bits = 0;
            size_t items = IdListCount(lists[i]);
            if (items == 0) {
                bits = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR;
            } else {
                std::string path;
                if (!pathOfAbsoluteList(lists[i], &path))
                    return E_INVALIDARG;
                if (!readAttributes(path, IdListItemName(lists[i], items - 1), parentOf(path),
                                    wanted, &bits))
                    return statusFromErrno(errno);
                if (items == 1) {
                    // A place is there to start from, not to move, rename or
                    // delete from the desktop.
                    bits &= ~(SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_HIDDEN);
                }
            }
            all &= bits;
        }
        *attributes = count > 0 ? all : 0;
        return S_OK;
    }

    HRESULT GetDisplayNameOf(const ItemIdList* list, uint32_t flags, char* name,
                             size_t size) override {
        if (!name || size == 0)
            return E_POINTER;
        name[0] = 0;
        std::vector<std::string_view> names = IdListItemNames(list);
        if (names.empty()) {
            copyText(kDesktopName, name, size);
            return S_OK;
        }
        std::string path;
        if (!pathOfAbsoluteList(list, &path))
            return E_INVALIDARG;
        if (flags & SHGDN_FORPARSING) {
            if ((flags & SHGDN_INFOLDER) && names.size() > 1)
                return copyWhole(names.back(), name, size) ? S_OK : E_FAIL;
            return copyWhole(path, name, size) ? S_OK : E_FAIL;
        }
        if (names.size() == 1) {
            for (const Place& place : desktopPlaces()) {
                if (place.path == names.front()) {
                    copyText(place.shownName, name, size);
                    return S_OK;
                }
            }
            copyText(shownName(baseName(names.front())), name, size);
            return S_OK;
        }
        copyText(shownName(names.back()), name, size);
        return S_OK;
    }

    HRESULT SetNameOf(WindowHandle, const ItemIdList*, const char*, uint32_t,
                      ItemIdList** newList) override {
        if (newList)
            *newList = nullptr;
        return E_NOTIMPL;
    }
};

} // namespace

HRESULT GetDesktopFolder(IShellFolder** desktop) {
    if (!desktop)
        return E_POINTER;
    *desktop = new (std::nothrow) DesktopFolder;
    return *desktop ? S_OK : E_OUTOFMEMORY;
}

} // namespace navlet
