// The namespace underneath the plug-in: shell folders that enumerate their
// children as item id lists, name them, report their attributes and compare
// them. The desktop folder is the root; its children are the user's places
// (home, Desktop, Pictures, Documents, the root file system and mounted
// removable volumes); below them each folder is a directory.
//
// The objects are reference-counted: created with one reference, freed by
// their last Release. Id lists are relative to the folder asked unless said
// otherwise, and the ones handed out are the caller's (task allocator).
#pragma once

#include <cstddef>
#include <cstdint>

#include "navlet/id_list.h"
#include "navlet/status.h"

namespace navlet {

using WindowHandle = void*; // the owner window for anything shown; may be null

// Attribute bits of an item.
enum Attribute : uint32_t {
    SFGAO_CANCOPY = 0x1,
    SFGAO_CANMOVE = 0x2,
    SFGAO_CANLINK = 0x4,
    SFGAO_CANRENAME = 0x10,
    SFGAO_CANDELETE = 0x20,
    SFGAO_HASPROPSHEET = 0x40,
    SFGAO_DROPTARGET = 0x100,
    SFGAO_CAPABILITYMASK = 0x177,
    SFGAO_LINK = 0x10000, // a symbolic link
    SFGAO_READONLY = 0x40000,
    SFGAO_HIDDEN = 0x80000, // a dot file
    SFGAO_FILESYSANCESTOR = 0x10000000,
    SFGAO_FOLDER = 0x20000000,
    SFGAO_FILESYSTEM = 0x40000000,
    SFGAO_HASSUBFOLDER = 0x80000000u,
    SFGAO_CONTENTSMASK = 0x80000000u,
};

// What an enumeration lists.
enum EnumFlags : uint32_t {
    SHCONTF_FOLDERS = 0x20,
    SHCONTF_NONFOLDERS = 0x40,
    SHCONTF_INCLUDEHIDDEN = 0x80, // dot files too
};

// Which name GetDisplayNameOf gives.
enum DisplayNameFlags : uint32_t {
    SHGDN_NORMAL = 0,          // the name as shown, valid UTF-8
    SHGDN_INFOLDER = 1,        // relative to the folder
    SHGDN_FORPARSING = 0x8000, // the name in the file system's bytes
};

// An enumeration of a folder's children, in the order the file system lists
// them. Each list Next gives is the caller's.
class IEnumIdList {
public:
    virtual HRESULT QueryInterface(const void* iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // Up to count lists into lists[]; fetched (may be null when count is 1)
    // receives how many. S_OK when all count came, S_FALSE when fewer did
    // (the end was reached).
    virtual HRESULT Next(uint32_t count, ItemIdList** lists, uint32_t* fetched) = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumIdList** copy) = 0;

protected:
    ~IEnumIdList() = default;
};

class IShellFolder {
public:
    virtual HRESULT QueryInterface(const void* iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // Turns a name into an id list relative to this folder: for the desktop an
    // absolute path ("/" first), for a directory a relative path. eaten (may
    // be null) receives the bytes used; attributes (may be null) is in: the
    // bits wanted, out: those that hold. E_INVALIDARG for a name that is not
    // of that form, the file system's error for a missing item.
    virtual HRESULT ParseDisplayName(WindowHandle owner, const char* name, uint32_t* eaten,
                                     ItemIdList** list, uint32_t* attributes) = 0;
    // Null in *enumerator and a failure when the folder cannot be listed
    // (unreadable, gone).
    virtual HRESULT EnumObjects(WindowHandle owner, uint32_t flags, IEnumIdList** enumerator) = 0;
    // The folder a relative list names (the empty list gives this folder).
    virtual HRESULT BindToObject(const ItemIdList* list, IShellFolder** folder) = 0;
    // Orders two lists by their names, item by item (the column is not
    // used; CompareItems orders by details): the answer's 16-bit code is the
    // order as a signed number (-1, 0, 1).
    virtual HRESULT CompareIDs(intptr_t column, const ItemIdList* a, const ItemIdList* b) = 0;
    // attributes is in: the bits wanted, out: the bits that hold for all the
    // lists (each of one item); other known bits may be set too.
    virtual HRESULT GetAttributesOf(uint32_t count, const ItemIdList* const* lists,
                                    uint32_t* attributes) = 0;
    // The name of a relative list as text with its ending zero in size bytes.
    // Shown names are cut at a character to fit; a parsing name that does
    // not fit gives E_FAIL and an empty text, since a cut path would name
    // another file. E_POINTER for no buffer or a size of 0.
    virtual HRESULT GetDisplayNameOf(const ItemIdList* list, uint32_t flags, char* name,
                                     size_t size) = 0;
    // Renames an item of this folder; newList (may be null) receives its new
    // list. E_NOTIMPL for now.
    virtual HRESULT SetNameOf(WindowHandle owner, const ItemIdList* list, const char* name,
                              uint32_t flags, ItemIdList** newList) = 0;

protected:
    ~IShellFolder() = default;
};

// The desktop folder, the root of the namespace, with a reference for the
// caller.
NAVLET_API HRESULT GetDesktopFolder(IShellFolder** desktop);

} // namespace navlet
