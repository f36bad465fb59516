/*
 * Stands in for a desktop folder by clearing the caller's pointer and returning E_NOTIMPL.
 */
#include "navlet/shell_folder.h"

namespace navlet {

HRESULT GetDesktopFolder(IShellFolder** desktop) {
    if (desktop)
        *desktop = nullptr;
    return E_NOTIMPL;
}

} // namespace navlet
