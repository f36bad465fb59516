// The folder and item objects the plug-in hands out.
#pragma once

#include <string>

#include "navlet/navlet.h"
#include "navlet/ref_counted.h"

namespace navlet {

class FolderObject final : public RefCounted<Folder> {
public:
    FolderObject() = default;
    ~FolderObject() override { TaskMemFree(absolute); }

    Ref<IShellFolder> shell;
    ItemIdList* absolute = nullptr; // from the desktop
    std::string displayName;        // UTF-8
    std::string path;               // the directory, or "Desktop"
    bool isDesktop = false;
    uint32_t attributes = 0; // as the parent reports them; 0 for the desktop
    std::string iconName;
    std::string openIconName;
};

class ItemObject final : public RefCounted<Item> {
public:
    ItemObject() = default;
    ~ItemObject() override { TaskMemFree(list); }

    ItemIdList* list = nullptr; // relative to its folder, one item as a rule
    uint32_t attributes = 0;
    int32_t iconIndex = -1;

    bool detailsRead = false;
    std::string displayName; // UTF-8
    std::string typeName;
    std::string iconName;
    int64_t size = -1;
    bool hasTime = false;
    int64_t modifiedNs = 0;
};

inline FolderObject* asFolder(Folder* folder) { return static_cast<FolderObject*>(folder); }
inline ItemObject* asItem(Item* item) { return static_cast<ItemObject*>(item); }

} // namespace navlet
