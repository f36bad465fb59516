// What the details columns show of a file: size, type, modification time,
// icon; and an item's attribute bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace navlet {

struct FileDetails {
    bool found = false;    // the file (or the link itself) exists
    bool isFolder = false; // a directory, also through a symbolic link
    int64_t size = -1;     // bytes; -1 when there is no size to show
    bool hasTime = false;
    int64_t modifiedNs = 0; // modification time, nanoseconds since 1970 (UTC)
    std::string typeName;   // the MIME type's description
    std::string iconName;   // the icon theme's name for it
};

// The details of the file at path (the bytes of the file system); name is its
// shown name, used to guess the type.
FileDetails readFileDetails(const std::string& path, std::string_view shownName);

// The attribute bits (SFGAO_*) of the file at path, whose file name is name,
// in the directory parent; wanted says which costly bits to work out
// (SFGAO_HASSUBFOLDER). False when the file does not exist.
bool readAttributes(const std::string& path, std::string_view name, const std::string& parent,
                    uint32_t wanted, uint32_t* attributes);

// True when the directory lists a folder that is not hidden (or may: a very
// large directory is not read to its end).
bool hasSubfolder(const std::string& path);

// The size column's text: the size in kilobytes (at least 1) with its digits
// grouped by threes, right-aligned to end two places before "KB" in a
// twelve-place field ("       1  KB", "1 205 632  KB"). Empty for sizes of
// 0 or less.
std::string sizeText(int64_t size);

// The modification time column's text: the local date in the user's short
// form, a space and the time without seconds.
std::string timeText(int64_t modifiedNs);

} // namespace navlet
