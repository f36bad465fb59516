// The shell folders over the file system: the desktop and directories, with
// their enumerators.
#pragma once

#include <string>
#include <vector>

#include "navlet/shell_folder.h"

namespace navlet {

// The status for an errno value.
HRESULT statusFromErrno(int error);

// The full path an absolute id list names; false for the desktop (the empty
// list) and for lists that are not of the form the desktop hands out (its
// first item an absolute clean path, the others plain file names).
bool pathOfAbsoluteList(const ItemIdList* list, std::string* path);

// The full path of a list relative to the directory dir; false when an item
// is not a plain file name or the list is empty.
bool pathOfRelativeList(const std::string& dir, const ItemIdList* list, std::string* path);

// A folder over a directory, with one reference.
IShellFolder* newDirectoryFolder(std::string path);

// An enumerator of the directory's entries (SHCONTF_* flags), or null with
// the reason in *status when it cannot be read.
IEnumIdList* newDirectoryEnumerator(const std::string& path, uint32_t flags, HRESULT* status);

// An enumerator over fixed lists (copied).
IEnumIdList* newListEnumerator(std::vector<std::string> singleItemNames);

// Order of two lists item by item: by shown name without regard to case,
// then by the bytes; a list that is the start of the other comes first.
int compareListsByName(const ItemIdList* a, const ItemIdList* b);

// A comparison answer as CompareIDs gives it.
HRESULT compareResult(int order);

} // namespace navlet
