// The desktop's children: the places a desktop user starts from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace navlet {

enum class PlaceKind { Home, Desktop, Pictures, Documents, FileSystem, Volume };

struct Place {
    PlaceKind kind = PlaceKind::FileSystem;
    std::string path;        // absolute, cleaned up (no trailing "/")
    std::string shownName;   // as the desktop shows it (UTF-8)
    std::string specialName; // the name FolderFromPath knows it by
    std::string iconName;
};

// The user's home, Desktop, Pictures and Documents (those that exist and are
// not the home itself), the root file system and the mounted removable
// volumes, in that order. Read anew on every call, from the environment
// ($HOME, $XDG_CONFIG_HOME, $XDG_DESKTOP_DIR, ...), the user-dirs.dirs file
// and /proc/self/mounts.
std::vector<Place> desktopPlaces();

// The folder a user-dirs.dirs text gives for a key ("XDG_PICTURES_DIR"):
// "$HOME/..." or an absolute path in double quotes, backslash escapes
// undone. Empty when the text has no usable entry for the key.
std::string userDirFromText(std::string_view text, std::string_view key, std::string_view home);

// The mount points under /media and /run/media in a mounts table text (the
// form of /proc/self/mounts, with its octal escapes), in table order, each
// once.
std::vector<std::string> removableMountPoints(std::string_view mounts);

} // namespace navlet
