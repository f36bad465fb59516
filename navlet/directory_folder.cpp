// A shell folder over one directory: its children are the directory's
// entries, named by their bytes in the file system.
#include <errno.h>
#include <sys/stat.h>

#include <new>

#include "navlet/file_details.h"
#include "navlet/path_names.h"
#include "navlet/ref_counted.h"
#include "navlet/shell_folders.h"

namespace navlet {
namespace {

// Cuts at the last slash: "/a/b" gives "/a". A slash at position 0, as in "/a", or no slash at all
// gives "/", so the result is never empty.
std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Keeps nothing but its path, so answers come from the file system at the time of the call. The
// lists it takes are relative to path_, and BindToObject makes a new object for a child.
class DirectoryFolder final : public RefCounted<IShellFolder> {
public:
    explicit DirectoryFolder(std::string path) : path_(std::move(path)) {}

    HRESULT ParseDisplayName(WindowHandle, const char* name, uint32_t* eaten, ItemIdList** list,
                             uint32_t* attributes) override {
        if (!list)
            return E_POINTER;
        *list = nullptr;
        if (!name || *name == '/')
            return E_INVALIDARG;
        std::vector<std::string> parts;
        std::string_view text(name);
        size_t at = 0;
        // Splits at slashes and drops empty parts and ".": "a//./b/" leaves "a" and "b". The bound
        // is <= because at may equal the size after a trailing slash; after the last part at is
        // size + 1, which ends the loop.
        while (at <= text.size()) {
            size_t end = text.find('/', at);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view part = text.substr(at, end - at);
            if (part == "..")
                return E_INVALIDARG; // only what lies below this folder
            if (!part.empty() && part != ".")
                parts.emplace_back(part);
            at = end + 1;
        }
        // Texts such as "" or "." name no child, and an empty list would mean this folder itself.
        if (parts.empty())
            return E_INVALIDARG;
        std::string full = path_;
        for (const std::string& part : parts)
            full = joinPath(full, part);
        struct stat info {};
        // lstat, so that a symbolic link whose target is gone can still be named.
        if (lstat(full.c_str(), &info) != 0)
            return statusFromErrno(errno);
        *list = IdListFromNames(parts);
        if (!*list)
            return E_OUTOFMEMORY;
        // A name is taken whole or refused, so success means that the full length was used.
        if (eaten)
            *eaten = static_cast<uint32_t>(text.size());
        if (attributes) {
            uint32_t bits = 0;
            // If the file vanished after the lstat above, bits stays 0 and the caller's attributes
            // are cleared, while the call still succeeds.
            readAttributes(full, parts.back(), parentOf(full), *attributes, &bits);
            *attributes &= bits;
        }
        return S_OK;
    }

    HRESULT EnumObjects(WindowHandle, uint32_t flags, IEnumIdList** enumerator) override {
        if (!enumerator)
            return E_POINTER;
        // The factory sets status on success and on failure alike, so its null result needs no
        // test here.
        HRESULT status = S_OK;
        *enumerator = newDirectoryEnumerator(path_, flags, &status);
        return status;
    }

    HRESULT BindToObject(const ItemIdList* list, IShellFolder** folder) override {
        if (!folder)
            return E_POINTER;
        *folder = nullptr;
        if (!list)
            return E_INVALIDARG;
        // An empty list means this folder. The same object is handed out again, so it needs a
        // reference of its own for the caller to release.
        if (IdListCount(list) == 0) {
            AddRef();
            *folder = this;
            return S_OK;
        }
        std::string path;
        if (!pathOfRelativeList(path_, list, &path))
            return E_INVALIDARG;
        struct stat info {};
        // stat follows links, so a link to a directory opens like a directory, while a dangling
        // link fails here.
        if (stat(path.c_str(), &info) != 0)
            return statusFromErrno(errno);
        if (!S_ISDIR(info.st_mode))
            return E_INVALIDARG;
        *folder = newDirectoryFolder(std::move(path));
        return *folder ? S_OK : E_OUTOFMEMORY;
    }

    // The first argument is ignored: the order is by name whatever the caller asks for.
    HRESULT CompareIDs(intptr_t, const ItemIdList* a, const ItemIdList* b) override {
        return compareResult(compareListsByName(a, b));
    }

    HRESULT GetAttributesOf(uint32_t count, const ItemIdList* const* lists,
                            uint32_t* attributes) override {
        if (!attributes || (count > 0 && !lists))
            return E_POINTER;
        // Saved before the result overwrites it. It only tells readAttributes which costly bits to
        // work out; the answer is not masked with it, unlike in ParseDisplayName.
        const uint32_t wanted = *attributes;
        // All ones, so that the first item's bits pass the AND unchanged. What remains is what the
        // items have in common: 0110 and 0011 leave 0010.
        uint32_t all = ~0u;
        for (uint32_t i = 0; i < count; ++i) {
            std::string path;
            if (!pathOfRelativeList(path_, lists[i], &path))
                return E_INVALIDARG;
            uint32_t bits = 0;
            // The last name in the list is the file's own name. False means that its lstat failed,
            // which is where errno comes from.
            if (!readAttributes(path, IdListItemName(lists[i], IdListCount(lists[i]) - 1),
                                parentOf(path), wanted, &bits))
                return statusFromErrno(errno);
            all &= bits;
        }
        *attributes = count > 0 ? all : 0;
        return S_OK;
    }

    // Parsing names go through copyWhole, and a failed copy is reported as E_FAIL, since a cut
    // path would name another file. Names meant for display go through copyText with no such
    // check.
    HRESULT GetDisplayNameOf(const ItemIdList* list, uint32_t flags, char* name,
                             size_t size) override {
        if (!name || size == 0)
            return E_POINTER;
        // Leaves an empty string in the buffer if the list is refused below.
        name[0] = 0;
        std::vector<std::string_view> names = IdListItemNames(list);
        if (names.empty()) {
            // The folder itself.
            if (flags & SHGDN_FORPARSING)
                return copyWhole(path_, name, size) ? S_OK : E_FAIL;
            copyText(shownName(baseName(path_)), name, size);
            return S_OK;
        }
        std::string path;
        if (!pathOfRelativeList(path_, list, &path))
            return E_INVALIDARG;
        if (!(flags & SHGDN_FORPARSING)) {
            copyText(shownName(names.back()), name, size);
            return S_OK;
        }
        // Cuts off this folder's path and the slash after it: with path_ "/home/a", "/home/a/b" is
        // cut at 8 and gives "b". The root already ends in its slash, so "/b" is cut at 1.
        if (flags & SHGDN_INFOLDER)
            return copyWhole(path.substr(path_.size() + (path_ == "/" ? 0 : 1)), name, size)
                       ? S_OK
                       : E_FAIL;
        return copyWhole(path, name, size) ? S_OK : E_FAIL;
    }

    HRESULT SetNameOf(WindowHandle, const ItemIdList*, const char*, uint32_t,
                      ItemIdList** newList) override {
        if (newList)
            *newList = nullptr;
        return E_NOTIMPL;
    }

private:
    std::string path_;
};

} // namespace

// Null when memory runs out, which BindToObject turns into E_OUTOFMEMORY.
IShellFolder* newDirectoryFolder(std::string path) {
    return new (std::nothrow) DirectoryFolder(std::move(path));
}

} // namespace navlet
