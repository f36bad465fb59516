// Paths and names as byte strings: joining, lexical clean-up, and the shown
// form of a name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace navlet {

// dir + "/" + name, without doubling the slash after "/".
std::string joinPath(std::string_view dir, std::string_view name);

// The components of an absolute path with empty and "." components dropped
// and ".." taking away the one before it (never above "/"). False for a path
// that does not start with "/" or holds a zero byte.
bool splitAbsolutePath(std::string_view path, std::vector<std::string>* components);

// "/" followed by the components joined with "/".
std::string joinComponents(const std::vector<std::string>& components);

// The last component of a path ("/" for "/").
std::string baseName(std::string_view path);

// A file name as an item may hold it: not empty, no "/" or zero byte, not
// "." or "..".
bool isPlainName(std::string_view name);

// The name as UTF-8 text for showing: invalid sequences become U+FFFD.
std::string shownName(std::string_view bytes);

// Copies text with its ending zero into a buffer of size bytes, cut at a
// UTF-8 character boundary when it does not fit; nothing for size 0.
void copyText(std::string_view text, char* buffer, size_t size);

// Copies text with its ending zero when it fits (true); else an empty text
// (false). For paths, where a cut text would name another file.
bool copyWhole(std::string_view text, char* buffer, size_t size);

// Case-insensitive order of two UTF-8 texts (negative, 0, positive).
int compareNoCase(std::string_view a, std::string_view b);

} // namespace navlet
