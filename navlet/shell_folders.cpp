// What the desktop and the directory folders share: id lists as paths, the
// order of lists, statuses from errors.
#include "navlet/shell_folders.h"

#include <errno.h>

#include "navlet/path_names.h"

namespace navlet {

HRESULT statusFromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return E_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return E_ACCESSDENIED;
    case ENOMEM: return E_OUTOFMEMORY;
    default: return E_FAIL;
    }
}

bool pathOfAbsoluteList(const ItemIdList* list, std::string* path) {
    std::vector<std::string_view> names = IdListItemNames(list);
    if (names.empty())
        return false;
    std::vector<std::string> parts;
    if (!splitAbsolutePath(names.front(), &parts) || joinComponents(parts) != names.front())
        return false;
    std::string full(names.front());
    for (size_t i = 1; i < names.size(); ++i) {
        if (!isPlainName(names[i]))
            return false;
        full = joinPath(full, names[i]);
    }
    *path = std::move(full);
    return true;
}

bool pathOfRelativeList(const std::string& dir, const ItemIdList* list, std::string* path) {
    std::vector<std::string_view> names = IdListItemNames(list);
    if (names.empty())
        return false;
    std::string full = dir;
    for (std::string_view name : names) {
        if (!isPlainName(name))
            return false;
        full = joinPath(full, name);
    }
    *path = std::move(full);
    return true;
}

int compareListsByName(const ItemIdList* a, const ItemIdList* b) {
    std::vector<std::string_view> first = IdListItemNames(a);
    std::vector<std::string_view> second = IdListItemNames(b);
    for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
        int order = compareNoCase(shownName(first[i]), shownName(second[i]));
        if (order == 0)
            order = first[i].compare(second[i]);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    if (first.size() == second.size())
        return 0;
    return first.size() < second.size() ? -1 : 1;
}

HRESULT compareResult(int order) {
    return MAKE_SUCCESS_CODE(static_cast<uint16_t>(static_cast<int16_t>(order < 0   ? -1
                                                                        : order > 0 ? 1
                                                                                    : 0)));
}

} // namespace navlet
