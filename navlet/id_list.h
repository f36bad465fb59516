// Item id lists and the task allocator.
//
// An item id list names a place in the namespace as a path of items from the
// desktop (absolute) or from a folder (relative). Its bytes: a run of items,
// each a 16-bit little-endian length n (1 to 65535) followed by n name bytes,
// ended by a zero length. The empty list (just the zero length) is the desktop
// when absolute and the folder itself when relative.
//
// The first item of an absolute list is the full path of one of the desktop's
// places ("/home/ann", "/home/ann/Pictures", "/", "/media/ann/CARD"); every
// further item is one file name below it, in the bytes the file system holds
// (not necessarily UTF-8). The lists carry no alignment: read them byte-wise.
//
// Every id list Navlet hands out is allocated with the task allocator and is
// freed with it (TaskMemFree, the allocator's Free, or the plug-in's
// FreeIdList). Lists a caller builds with the helpers below are allocated the
// same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "navlet/navlet_api.h"
#include "navlet/status.h"

namespace navlet {

// The bytes of an id list; only ever used through pointers.
struct ItemIdList;

// The task allocator, one per process, shared by every plug-in interface and
// by the callers. AddRef and Release count references but the allocator
// itself lives as long as the process.
class IMalloc {
public:
    virtual HRESULT QueryInterface(const void* iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // Null when memory runs out (or for a size of 0 on some systems).
    virtual void* Alloc(size_t size) = 0;
    virtual void* Realloc(void* block, size_t size) = 0;
    // Null is allowed.
    virtual void Free(void* block) = 0;
    // The size asked for when the block was allocated; SIZE_MAX for null.
    virtual size_t GetSize(void* block) = 0;
    // 1 when the block came from this allocator, 0 when not, -1 for null.
    virtual int DidAlloc(void* block) = 0;
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};

// The process's task allocator, with a reference taken for the caller
// (release it when done). Never null.
NAVLET_API IMalloc* GetTaskAllocator();
NAVLET_API void* TaskMemAlloc(size_t size);
NAVLET_API void TaskMemFree(void* block);

// The longest name an item can hold.
inline constexpr size_t kMaxItemBytes = 65535;

// Total size in bytes including the ending zero length; 0 for null.
NAVLET_API size_t IdListSize(const ItemIdList* list);
// Number of items; 0 for null or the empty list.
NAVLET_API size_t IdListCount(const ItemIdList* list);
// True when both lists have the same bytes over their whole size (two nulls
// are equal; null and the empty list are not).
NAVLET_API bool IdListEqual(const ItemIdList* a, const ItemIdList* b);
// The name bytes of the item at index (0 first); empty when out of range.
NAVLET_API std::string_view IdListItemName(const ItemIdList* list, size_t index);
// All item names in order.
NAVLET_API std::vector<std::string_view> IdListItemNames(const ItemIdList* list);
// The last item as a list of its own (points into list, not a copy); the
// ending zero itself for the empty list; null for null.
NAVLET_API const ItemIdList* IdListLast(const ItemIdList* list);

// The helpers below allocate with the task allocator and answer null when
// memory runs out or an item name is empty or longer than kMaxItemBytes.

// A copy of list (the empty list for null).
NAVLET_API ItemIdList* IdListCopy(const ItemIdList* list);
// The empty list.
NAVLET_API ItemIdList* IdListEmpty();
// first's items followed by second's (either may be null).
NAVLET_API ItemIdList* IdListCombine(const ItemIdList* first, const ItemIdList* second);
// A list of the given item names.
NAVLET_API ItemIdList* IdListFromNames(const std::vector<std::string>& names);
// list without its last item (the empty list for the empty list).
NAVLET_API ItemIdList* IdListParent(const ItemIdList* list);
// A list of one item with the given name.
NAVLET_API ItemIdList* IdListFromName(std::string_view name);

// Checks that size bytes starting at bytes hold exactly one well-formed id
// list (items of 1 to 65535 bytes, ended by a zero length right at the end).
NAVLET_API bool IdListIsValid(const void* bytes, size_t size);

} // namespace navlet
