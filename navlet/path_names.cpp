/*
 * Handles paths as plain bytes without touching the file system, so symbolic links are not
 * resolved. splitAbsolutePath and joinComponents together bring a path to one normal spelling,
 * which lets callers compare paths as strings. Qt's UTF-8 decoding is used just for shown names
 * and case-insensitive comparison, since it can change bytes that are not valid UTF-8.
 */
#include "navlet/path_names.h"

#include <cstring>

#include <QString>

namespace navlet {

std::string joinPath(std::string_view dir, std::string_view name) {
    std::string path(dir);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool splitAbsolutePath(std::string_view path, std::vector<std::string>* components) {
    components->clear();
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
        return false;
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(at, end - at);
        // Works on the components kept so far: "/a/./b//../c" yields a, then a b, then a, then a
        // c. At the root ".." has nothing to remove and is ignored.
        if (part == "..") {
            if (!components->empty())
                components->pop_back();
        } else if (!part.empty() && part != ".") {
            components->emplace_back(part);
        }
        at = end + 1;
    }
    return true;
}

std::string joinComponents(const std::vector<std::string>& components) {
    if (components.empty())
        return "/";
    std::string path;
    for (const std::string& part : components) {
        path += '/';
        path += part;
    }
    return path;
}

std::string baseName(std::string_view path) {
    // Trailing slashes go first, so "/media/CARD/" gives "CARD"; the size test keeps the lone "/"
    // intact.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Decoding and encoding again replaces invalid sequences, so the result may no longer open the
// file.
std::string shownName(std::string_view bytes) {
    const QByteArray text =
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8();
    return std::string(text.constData(), static_cast<size_t>(text.size()));
}

void copyText(std::string_view text, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return;
    size_t n = text.size();
    if (n >= size) {
        // text[n] is the first byte left out. If it continues a character, n moves back to that
        // character's first byte, dropping it whole: "aé" with size 3 keeps just "a".
        n = size - 1;
        // Step back over continuation bytes so that no character is cut.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

bool copyWhole(std::string_view text, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return false;
    // A zero byte inside would end the C string early and so name a different path.
    if (text.size() >= size || text.find('\0') != std::string_view::npos) {
        buffer[0] = 0;
        return false;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    return true;
}

int compareNoCase(std::string_view a, std::string_view b) {
    return QString::compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                            QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                            Qt::CaseInsensitive);
}

} // namespace navlet
