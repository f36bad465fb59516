// The system image list: the icons of the plug-in's folders and items, from
// the desktop's icon theme. GetIconIndex and GetFolderIcons answer indices
// into it; the list control draws its rows' icons from it. An index, once
// given, keeps naming the same icon for the life of the process.
//
// Needs Qt GUI; icons and images need a running QGuiApplication.
#pragma once

#include <string>

#include <QIcon>
#include <QImage>

#include "navlet/navlet_api.h"
#include "platform/icon.h"

namespace navlet {

class NAVLET_API SystemImageList {
public:
    // The process's list.
    static SystemImageList& instance();

    // The index of a theme icon name, added when new ("folder",
    // "image-jpeg", ...).
    int indexOf(const std::string& iconName);
    // Number of icons so far.
    int count() const;
    // The theme name at an index; empty when out of range.
    std::string iconName(int index) const;
    // The icon from the theme, or a fallback name's icon ("folder",
    // "image-x-generic", "text-x-generic"), or a plain drawn one when the
    // theme has neither. A null icon when the index is out of range.
    QIcon icon(int index) const;
    // The icon as a square picture with transparency (null when out of range
    // or size is not positive).
    QImage image(int index, int size) const;
    // The same as the platform layer's icon, the caller's to destroy with
    // platform::destroyIcon; null when out of range.
    platform::IconHandle createIcon(int index, int size) const;

    SystemImageList(const SystemImageList&) = delete;
    SystemImageList& operator=(const SystemImageList&) = delete;

private:
    SystemImageList();
    ~SystemImageList();
    struct Data;
    Data* data_;
};

} // namespace navlet
