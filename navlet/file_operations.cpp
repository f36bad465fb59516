// The file operations of the plug-in interface. Not implemented yet: each
// answers "not implemented" and changes nothing.
#include "navlet/browser_plugin.h"

namespace navlet {

// Null means that there is no enumerator, so test the result before use.
IEnumIdList* BrowserPlugin::Search(WindowHandle, Folder*) { return nullptr; }

// Both outputs are cleared although the call fails, so a caller sees a null stream and an empty
// extension, not leftover values.
HRESULT BrowserPlugin::OpenItemStream(Folder*, Item*, IStream** stream, char* extension) {
    if (stream)
        *stream = nullptr;
    if (extension)
        *extension = 0;
    return E_NOTIMPL;
}

// Forwards everything, so the two calls cannot drift apart.
HRESULT BrowserPlugin::OpenStream(Folder* folder, Item* item, IStream** stream, char* extension) {
    return OpenItemStream(folder, item, stream, extension);
}

HRESULT BrowserPlugin::BeginDrag(Folder*, Item* const*, int32_t, IDragSource*) { return E_NOTIMPL; }

// With newList null the caller has no list to free.
HRESULT BrowserPlugin::RenameItem(Folder*, Item*, WindowHandle, const char*, ItemIdList** newList) {
    if (newList)
        *newList = nullptr;
    return E_NOTIMPL;
}

HRESULT BrowserPlugin::CopyToClipboard(Folder*, Item* const*, int32_t, void*, bool) {
    return E_NOTIMPL;
}

HRESULT BrowserPlugin::Paste(Folder*, void*, WindowHandle, bool) { return E_NOTIMPL; }

HRESULT BrowserPlugin::CutToClipboard(Folder*, Item* const*, int32_t, void*, bool) {
    return E_NOTIMPL;
}

HRESULT BrowserPlugin::CopyOrMoveTo(Folder*, Item* const*, int32_t, const char*, WindowHandle, bool,
                                    bool) {
    return E_NOTIMPL;
}

HRESULT BrowserPlugin::DeleteItems(Folder*, Item* const*, int32_t, WindowHandle, bool) {
    return E_NOTIMPL;
}

HRESULT BrowserPlugin::ShowProperties(Folder*, Item*, WindowHandle, bool) { return E_NOTIMPL; }

// The return type is no status code, so 0 is all a caller gets here, without a reason.
int32_t BrowserPlugin::ShowContextMenu(Folder*, Item*, WindowHandle, int32_t, int32_t) { return 0; }

HRESULT BrowserPlugin::OpenItem(Folder*, Item*, WindowHandle) { return E_NOTIMPL; }

// DROPEFFECT_NONE tells the drag source that nothing was taken, so after an attempted move it has
// no reason to delete its files.
uint32_t BrowserPlugin::DropFiles(Folder*, Item*, const DroppedFiles*, uint32_t, WindowHandle) {
    return DROPEFFECT_NONE;
}

} // namespace navlet
