/*
 * Works out the places shown on the desktop, in order: the home folder, the user's desktop,
 * pictures and documents folders, the file system root, and mounted removable volumes. Settings
 * come from environment variables, the user-dirs.dirs file, the password database and the mounts
 * table. Paths from these sources pass through cleanPath before use, so that duplicates can be
 * found by comparing strings. userDirFromText and removableMountPoints take the file contents as
 * text and do no reading themselves.
 */
#include "navlet/places.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "navlet/path_names.h"

namespace navlet {
namespace {

// Answers the normal spelling, "/home//ann/" becoming "/home/ann", or an empty string for a path
// that is not absolute. Callers take empty to mean "not set" and move on to their next source.
std::string cleanPath(std::string_view path) {
    std::vector<std::string> parts;
    if (!splitAbsolutePath(path, &parts))
        return {};
    return joinComponents(parts);
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeFolder() {
    // A relative or missing HOME comes back empty and leads to the password database; if that
    // gives nothing usable either, "/" is the answer, so the result is never empty.
    std::string home = cleanPath(environment("HOME"));
    if (!home.empty())
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 when there is no fixed limit, hence the 16384 fallback. entry's
    // strings point into this buffer, so pw_dir must be used while it is alive.
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        home = cleanPath(found->pw_dir ? found->pw_dir : "");
    return home.empty() ? std::string("/") : home;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    // Streams to the end instead of asking for the size first, because files under /proc report a
    // size of 0. An unreadable file gives the same empty text as an empty one.
    text << in.rdbuf();
    return text.str();
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a directory counts.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Undoes the octal escapes (\040 for a space, ...) of a mounts table field.
std::string unescapeMountField(std::string_view field) {
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Needs a backslash and three octal digits; anything else is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) &&
            octal(field[i + 2]) && octal(field[i + 3])) {
            // Three bits per digit: \040 gives 0 | 4 << 3 | 0 = 32, a space.
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                     (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

// True just for paths strictly inside folder: "/media/ann" is below "/media", while "/media",
// "/media/" and "/mediax" are not.
bool isBelow(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() + 1 && path.substr(0, folder.size()) == folder &&
           path[folder.size()] == '/';
}

} // namespace

// Reads shell-style lines such as XDG_PICTURES_DIR="$HOME/Pics" without running a shell. Lines
// that do not fit the form are skipped and leave an earlier match in place; the result is empty
// when no line fits.
std::string userDirFromText(std::string_view text, std::string_view key, std::string_view home) {
    std::string found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.substr(0, key.size()) != key)
            continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // Also turns away longer keys that merely begin with key, since their next character is
        // not "=".
        if (line.empty() || line.front() != '=')
            continue;
        line.remove_prefix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.size() < 2 || line.front() != '"')
            continue;
        size_t close = std::string_view::npos;
        std::string value;
        for (size_t i = 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                // A backslash is dropped and the character after it taken literally, so an escaped
                // quote does not end the value.
                value += line[++i];
            } else if (line[i] == '"') {
                close = i;
                break;
            } else {
                value += line[i];
            }
        }
        if (close == std::string_view::npos)
            continue;
        std::string path;
        // $HOME must be the whole value or be followed by a slash: with home "/home/ann",
        // "$HOME/Pics" becomes "/home/ann/Pics", while "$HOMEX" is skipped. Other relative values
        // are skipped too.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            path = std::string(home) + value.substr(5);
        else if (!value.empty() && value.front() == '/')
            path = value;
        else
            continue;
        // A later line for the same key wins, as when the file is sourced.
        found = cleanPath(path);
    }
    return found;
}

std::vector<std::string> removableMountPoints(std::string_view mounts) {
    std::vector<std::string> points;
    size_t at = 0;
    while (at < mounts.size()) {
        size_t end = mounts.find('\n', at);
        if (end == std::string_view::npos)
            end = mounts.size();
        std::string_view line = mounts.substr(at, end - at);
        at = end + 1;
        size_t first = line.find(' ');
        if (first == std::string_view::npos)
            continue;
        size_t second = line.find(' ', first + 1);
        // The mount point is the second field. It is unescaped only after the line is split,
        // because an unescaped space would look like a field separator.
        std::string point = cleanPath(unescapeMountField(
            line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                    : second - first - 1)));
        if (point.empty() || !(isBelow(point, "/media") || isBelow(point, "/run/media")))
            continue;
        // A path can be mounted on more than once; it is listed one time, at its first position.
        if (std::find(points.begin(), points.end(), point) == points.end())
            points.push_back(point);
    }
    return points;
}

std::vector<Place> desktopPlaces() {
    std::vector<Place> places;
    const std::string home = homeFolder();
    places.push_back({PlaceKind::Home, home, "Home", "Home", "user-home"});

    std::string config = cleanPath(environment("XDG_CONFIG_HOME"));
    if (config.empty())
        config = joinPath(home, ".config");
    const std::string userDirs = readFile(joinPath(config, "user-dirs.dirs"));

    struct UserDir {
        PlaceKind kind;
        const char* key;
        const char* fallback;
        const char* specialName;
        const char* iconName;
    };
    static const UserDir kUserDirs[] = {
        {PlaceKind::Desktop, "XDG_DESKTOP_DIR", "Desktop", "Desktop", "user-desktop"},
        {PlaceKind::Pictures, "XDG_PICTURES_DIR", "Pictures", "Pictures", "folder-pictures"},
        {PlaceKind::Documents, "XDG_DOCUMENTS_DIR", "Documents", "Documents", "folder-documents"},
    };
    for (const UserDir& dir : kUserDirs) {
        // Sources in order of precedence: the environment variable, the user-dirs.dirs entry, then
        // the fallback name below home. A later source is tried only when the earlier one gave no
        // absolute path, not when its directory is missing.
        std::string path = cleanPath(environment(dir.key));
        if (path.empty())
            path = userDirFromText(userDirs, dir.key, home);
        if (path.empty())
            path = joinPath(home, dir.fallback);
        // A folder set to the home itself is how a user turns it off.
        if (path == home || !isDirectory(path))
            continue;
        // Two keys may name the same directory; the first in kUserDirs keeps it.
        bool seen = std::any_of(places.begin(), places.end(),
                                [&](const Place& place) { return place.path == path; });
        if (!seen)
            places.push_back(
                {dir.kind, path, shownName(baseName(path)), dir.specialName, dir.iconName});
    }

    places.push_back({PlaceKind::FileSystem, "/", "File System", "File System", "drive-harddisk"});

    for (const std::string& point : removableMountPoints(readFile("/proc/self/mounts"))) {
        // Skips a volume whose mount point is already listed, for example as the user's pictures
        // folder.
        bool seen = std::any_of(places.begin(), places.end(),
                                [&](const Place& place) { return place.path == point; });
        if (!seen) {
            std::string name = shownName(baseName(point));
            places.push_back({PlaceKind::Volume, point, name, name, "drive-removable-media"});
        }
    }
    return places;
}

} // namespace navlet
