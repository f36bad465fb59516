// Navlet, the folder browser plug-in: folders and their children as the
// desktop user sees them, described for file lists (name, size, type,
// modification time, icon, attributes) and compared for sorting.
//
// A program binds the library through GetPluginInterface and then works only
// through the IBrowserPlugin it answers, whose operations sit in a fixed order
// of 35 virtual slots. Folder and item objects are the plug-in's, reference-
// counted, freed by their last Release, and hold no reference to the
// interface. Id lists (navlet/id_list.h) that the plug-in hands out are freed
// through FreeIdList or the task allocator.
//
// Texts: display names, types and other shown texts are UTF-8 (a name that is
// not valid UTF-8 shows with replacement characters); paths are the bytes the
// file system holds, so that they open. Buffers the caller passes for texts
// hold kTextChars bytes, for paths kPathChars bytes; nothing longer is ever
// written (a path that does not fit answers E_FAIL and an empty text).
//
// Every call comes from the thread that created the interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "navlet/id_list.h"
#include "navlet/navlet_api.h"
#include "navlet/shell_folder.h"
#include "navlet/status.h"

namespace navlet {

inline constexpr size_t kPathChars = 4096; // a full path with its ending zero
inline constexpr size_t kTextChars = 1024; // a shown text with its ending zero

// The details columns.
enum Column : int32_t {
    kColumnName = 0,
    kColumnSize = 1,
    kColumnType = 2,
    kColumnModified = 3,
};
inline constexpr int32_t kColumnCount = 4;

// The three slots every plug-in object has. QueryInterface always answers
// E_FAIL; Release answers the references left and frees the object at 0.
class IObject {
public:
    virtual HRESULT QueryInterface(const void* iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IObject() = default;
};

// A folder: its shell folder, absolute id list, display name, path and
// attributes. Created with one reference.
class Folder : public IObject {
protected:
    ~Folder() = default;
};

// A child of a folder: its id list relative to the folder and its details,
// read on first need. Created with one reference.
class Item : public IObject {
protected:
    ~Item() = default;
};

// A read-only stream over a file (for the file operations).
class IStream : public IObject {
public:
    virtual HRESULT Read(void* buffer, uint32_t size, uint32_t* read) = 0;
    virtual HRESULT Write(const void* buffer, uint32_t size, uint32_t* written) = 0;
    // origin 1: from the current place, 2: from the end, else from the start.
    virtual HRESULT Seek(int64_t offset, uint32_t origin, uint64_t* position) = 0;

protected:
    ~IStream() = default;
};

// The caller's drag source for BeginDrag, three operations in this order.
class IDragSource {
public:
    // The underlying data source (whatever the caller's toolkit uses).
    virtual void* GetDataSource() = 0;
    // Runs the drag allowing the effects in the mask (1 copy, 2 move, 4 link);
    // answers the effect performed.
    virtual uint32_t DoDragDrop(uint32_t allowedEffects) = 0;
    // Keeps a block of data under a format name ("text/uri-list", ...).
    virtual void CacheData(const char* format, const void* data, size_t size) = 0;

protected:
    ~IDragSource() = default;
};

// Files dropped on a folder.
struct DroppedFiles {
    const char* const* paths = nullptr;
    uint32_t count = 0;
};

// Drop effects.
enum DropEffect : uint32_t {
    DROPEFFECT_NONE = 0,
    DROPEFFECT_COPY = 1,
    DROPEFFECT_MOVE = 2,
    DROPEFFECT_LINK = 4,
};

// Key state bits while dragging.
enum KeyState : uint32_t {
    MK_CONTROL = 0x8,
    MK_ALT = 0x20,
};

// The plug-in interface. The file operations (slots 20 to 33) are not
// implemented yet: those that answer a status answer E_NOTIMPL and change
// nothing, Search answers null, ShowContextMenu and DropFiles answer 0.
class IBrowserPlugin {
public:
    // 0: watches the folder's directory for files and folders created,
    // deleted or renamed in it (not below it), after closing the previous
    // watch. S_OK (also when the folder cannot be watched, e.g. the desktop).
    virtual HRESULT WatchFolder(Folder* folder) = 0;
    // 1: *changed = 1 when the watched folder changed since the last call
    // (or since WatchFolder), else 0. S_OK.
    virtual HRESULT HasFolderChanged(uint8_t* changed) = 0;
    // 2: the desktop's id list (the empty list), the caller's.
    virtual ItemIdList* GetDesktopIdList(WindowHandle owner) = 0;
    // 3: the folder's enumerator (SHCONTF_* flags), with a reference for the
    // caller; null when the folder cannot be listed.
    virtual IEnumIdList* EnumFolder(WindowHandle owner, Folder* folder, uint32_t flags) = 0;
    // 4: frees an id list the plug-in handed out (null is allowed).
    virtual void FreeIdList(ItemIdList* list) = 0;
    // 5: the folder that list names: relative to parent when one is given,
    // else absolute. S_OK with *folder set, or E_FAIL with *folder null.
    virtual HRESULT FolderFromIdList(Folder* parent, const ItemIdList* list, Folder** folder) = 0;
    // 6: the item's folder as a child of folder; E_FAIL unless the item has
    // the folder or has-subfolder attribute.
    virtual HRESULT OpenSubfolder(Folder* folder, Item* item, Folder** subfolder) = 0;
    // 7: the folder an absolute path names, or a special folder by name
    // ("Desktop", "Home", "Pictures", "Documents", ... in any case). The
    // parse error (with *folder null) when neither matches.
    virtual HRESULT FolderFromPath(WindowHandle owner, const char* path, Folder** folder) = 0;
    // 8: a copy of the folder's absolute id list (free with FreeIdList). S_OK.
    virtual HRESULT GetFolderIdList(Folder* folder, ItemIdList** list) = 0;
    // 9: -1, 0 or 1: the order of two folders by their absolute id lists.
    virtual int32_t CompareFolders(Folder* a, Folder* b) = 0;
    // 10: a new item for a child id list of the folder (copied). S_OK; when
    // the attributes cannot be read the message "Attribs failed" is shown and
    // the item is kept.
    virtual HRESULT MakeItem(Folder* folder, const ItemIdList* child, Item** item) = 0;
    // 11: the folder's icon and open icon in the system image list. S_OK.
    virtual HRESULT GetFolderIcons(Folder* folder, int32_t* icon, int32_t* openIcon) = 0;
    // 12: the item's icon in the system image list, also kept in the item.
    virtual HRESULT GetIconIndex(Folder* folder, Item* item, int32_t* index) = 0;
    // 13: the folder's shell folder, borrowed: valid while the folder lives.
    virtual IShellFolder* GetShellFolder(Folder* folder) = 0;
    // 14: the folder's display name into text (kTextChars). S_OK.
    virtual HRESULT GetFolderDisplayName(Folder* folder, char* text) = 0;
    // 15: the folder's path into path (kPathChars): its directory, or
    // "Desktop" for the desktop. S_OK.
    virtual HRESULT GetFolderPath(Folder* folder, char* path) = 0;
    // 16: the item's text in a details column into text (kTextChars): 0 name
    // (and any column other than 1 to 3), 1 size ("1 205 632  KB"), 2 type,
    // 3 modification time in the user's locale. E_FAIL and an empty text when
    // the column has nothing to show (size of a folder or of an empty or
    // missing file, time of a missing file).
    virtual HRESULT GetColumnText(Folder* folder, Item* item, int32_t column, char* text) = 0;
    // 17: the item's full path into path (kPathChars); E_FAIL when it has none.
    virtual HRESULT GetItemPath(Folder* folder, Item* item, char* path) = 0;
    // 18: negative, zero or positive: the order of two items by a column.
    // A folder sorts before a file in every column.
    virtual int32_t CompareItems(Folder* folder, Item* a, Item* b, int32_t column) = 0;
    // 19: the details columns: *count 4, *widths {150, 80, 125, 150},
    // *titles {"Name", "Size", "Type", "Modified"} (static arrays). S_OK.
    virtual HRESULT GetColumns(void* ignored, int32_t* count, const int32_t** widths,
                               const char* const** titles) = 0;
    // 20: a search of the folder's tree by a file pattern; null for now.
    virtual IEnumIdList* Search(WindowHandle owner, Folder* folder) = 0;
    // 21: a read-only stream over the item's file, and its extension.
    virtual HRESULT OpenItemStream(Folder* folder, Item* item, IStream** stream,
                                   char* extension) = 0;
    // 22: the same as slot 21.
    virtual HRESULT OpenStream(Folder* folder, Item* item, IStream** stream, char* extension) = 0;
    // 23: drags the items' files (copy or link) through the caller's source.
    virtual HRESULT BeginDrag(Folder* folder, Item* const* items, int32_t count,
                              IDragSource* source) = 0;
    // 24: renames the item; *newList receives its new id list.
    virtual HRESULT RenameItem(Folder* folder, Item* item, WindowHandle owner, const char* newName,
                               ItemIdList** newList) = 0;
    // 25: puts the items' files on the clipboard for copying. With testOnly
    // set, only answers whether that is possible (S_OK or E_FAIL). A null
    // items array stands for the folder itself, here and below.
    virtual HRESULT CopyToClipboard(Folder* folder, Item* const* items, int32_t count,
                                    void* ignored, bool testOnly) = 0;
    // 26: copies or moves the clipboard's files into the folder.
    virtual HRESULT Paste(Folder* folder, void* ignored, WindowHandle owner, bool testOnly) = 0;
    // 27: puts the items' files on the clipboard for moving.
    virtual HRESULT CutToClipboard(Folder* folder, Item* const* items, int32_t count, void* ignored,
                                   bool testOnly) = 0;
    // 28: copies (copy set) or moves the items' files to a folder path.
    virtual HRESULT CopyOrMoveTo(Folder* folder, Item* const* items, int32_t count,
                                 const char* destination, WindowHandle owner, bool copy,
                                 bool testOnly) = 0;
    // 29: moves the items' files to the trash.
    virtual HRESULT DeleteItems(Folder* folder, Item* const* items, int32_t count,
                                WindowHandle owner, bool testOnly) = 0;
    // 30: shows the item's properties.
    virtual HRESULT ShowProperties(Folder* folder, Item* item, WindowHandle owner,
                                   bool testOnly) = 0;
    // 31: shows the item's context menu at a screen point and runs the
    // command chosen; 1 when the menu was shown, 0 when not.
    virtual int32_t ShowContextMenu(Folder* folder, Item* item, WindowHandle owner, int32_t screenX,
                                    int32_t screenY) = 0;
    // 32: opens the item (or the folder when item is null) with its program.
    virtual HRESULT OpenItem(Folder* folder, Item* item, WindowHandle owner) = 0;
    // 33: without files, the drop effect (DROPEFFECT_*) that dragging over the
    // folder with the key state (MK_*) would have; with files, copies or moves
    // them (by the effect given) into the folder and answers the effect.
    virtual uint32_t DropFiles(Folder* folder, Item* target, const DroppedFiles* files,
                               uint32_t keyStateOrEffect, WindowHandle owner) = 0;
    // 34: releases the task allocator and, when bit 0 of flags is set, frees
    // the interface. Called by ReleasePluginInterface.
    virtual void Destroy(uint32_t flags) = 0;

protected:
    ~IBrowserPlugin() = default;
};

// Where the plug-in's messages to the user go ("Attribs failed" when an
// item's attributes cannot be read). Without a handler they go to standard
// error. The handler is process-wide; context is handed back unchanged.
using MessageHandler = void (*)(const char* text, const char* caption, void* context);
NAVLET_API void SetMessageHandler(MessageHandler handler, void* context);

extern "C" {

// A new interface, or null when memory runs out.
NAVLET_API IBrowserPlugin* GetPluginInterface();
// Destroys an interface (null is ignored).
NAVLET_API void ReleasePluginInterface(IBrowserPlugin* plugin);

} // extern "C"

} // namespace navlet
