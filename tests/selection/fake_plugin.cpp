/*
 * Backs a folder plug-in with a real directory tree, so that tests drive genuine listings, paths
 * and sizes. Folders carry an absolute id list, items a list relative to their folder, and a
 * folder's path is rebuilt by joining the names in its list. Enumeration yields child lists,
 * MakeItem turns one into an item, and OpenSubfolder joins an item's list to its folder's to go
 * one level down. Folders and items are reference counted and share one live counter with the
 * plug-in, which lets a test check for leaks.
 */
#include "fake_plugin.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace navlet;

namespace fake {

namespace {

template <class Base>
class Counted : public Base {
public:
    // Copies the owner's shared pointer rather than keeping the owner, so the count can still be
    // lowered after the plug-in is gone.
    explicit Counted(Plugin* owner) : live_(owner->live_) { ++*live_; }
    virtual ~Counted() { --*live_; }
    HRESULT QueryInterface(const void*, void**) override { return E_FAIL; }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        // Kept in a local because refs_ no longer exists once the object has deleted itself.
        const uint32_t left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    std::shared_ptr<int> live_;
    uint32_t refs_ = 1;
};

class FakeFolder : public Counted<Folder> {
public:
    // Takes ownership of abs, which the destructor frees; callers must hand over a list of their
    // own.
    FakeFolder(Plugin* owner, ItemIdList* abs, std::string path)
        : Counted(owner), abs(abs), path(std::move(path)) {}
    ~FakeFolder() override { TaskMemFree(abs); }
    ItemIdList* abs;
    std::string path; // "Desktop" for the desktop
};

class FakeItem : public Counted<Item> {
public:
    // The directory test reads this->path because the parameter of the same name has already been
    // moved from. It relies on path being declared before dir, since members are initialised in
    // declaration order.
    FakeItem(Plugin* owner, ItemIdList* rel, std::string path)
        : Counted(owner), rel(rel), path(std::move(path)), dir(fs::is_directory(this->path)) {}
    ~FakeItem() override { TaskMemFree(rel); }
    ItemIdList* rel;
    std::string path;
    bool dir; // read once, as the plug-in keeps an item's attributes
    bool isDir() const { return dir; }
};

// Unchecked casts: the plug-in may only be given folders and items it made itself.
FakeFolder* asFolder(Folder* f) { return static_cast<FakeFolder*>(f); }
FakeItem* asItem(Item* i) { return static_cast<FakeItem*>(i); }

class Enumerator final : public IEnumIdList {
public:
    explicit Enumerator(std::vector<std::string> names) : names_(std::move(names)) {}
    HRESULT QueryInterface(const void*, void**) override { return E_FAIL; }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        const uint32_t left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    // Hands out up to count lists and moves on. With three names and count 2, the first call gives
    // 2 and S_OK, the second 1 and S_FALSE, the third 0 and S_FALSE.
    HRESULT Next(uint32_t count, ItemIdList** lists, uint32_t* fetched) override {
        uint32_t n = 0;
        while (n < count && at_ < names_.size()) {
            lists[n++] = IdListFromName(names_[at_++]);
        }
        if (fetched) {
            *fetched = n;
        }
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(uint32_t count) override {
        at_ += count;
        return S_OK;
    }
    HRESULT Reset() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumIdList**) override { return E_NOTIMPL; }

private:
    std::vector<std::string> names_;
    size_t at_ = 0;
    uint32_t refs_ = 1;
};

// Cuts text that doesn't fit and always terminates it; size must be at least 1, or size - 1 wraps
// round.
void copyText(const std::string& text, char* out, size_t size) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

Plugin::Plugin(std::string root) : root_(std::move(root)) {}
Plugin::~Plugin() = default;

HRESULT Plugin::WatchFolder(Folder* folder) {
    ++calls["WatchFolder"];
    watched = asFolder(folder)->path;
    return S_OK;
}

HRESULT Plugin::HasFolderChanged(uint8_t* changed) {
    *changed = 0;
    return S_OK;
}

ItemIdList* Plugin::GetDesktopIdList(WindowHandle) { return IdListEmpty(); }

IEnumIdList* Plugin::EnumFolder(WindowHandle, Folder* folder, uint32_t flags) {
    ++calls["EnumFolder"];
    FakeFolder* f = asFolder(folder);
    std::vector<std::string> names;
    if (failEnumeration) {
        return nullptr;
    }
    // An empty list is the desktop, whose single child is named by the root's whole path and is
    // listed whatever the flags say.
    if (IdListCount(f->abs) == 0) {
        names.push_back(root_);
        return new Enumerator(names);
    }
    // With an error code, a directory that can't be opened gives an empty loop instead of an
    // exception, and the check afterwards turns that into a null result.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(f->path, error)) {
        const bool dir = entry.is_directory();
        if ((dir && (flags & SHCONTF_FOLDERS)) || (!dir && (flags & SHCONTF_NONFOLDERS))) {
            names.push_back(entry.path().filename().string());
        }
    }
    if (error) {
        return nullptr;
    }
    // Directory iteration has no specified order, so sorting makes the listing repeatable.
    std::sort(names.begin(), names.end());
    if (reverseEnumeration) {
        std::reverse(names.begin(), names.end());
    }
    return new Enumerator(names);
}

void Plugin::FreeIdList(ItemIdList* list) {
    ++calls["FreeIdList"];
    TaskMemFree(list);
}

HRESULT Plugin::FolderFromIdList(Folder* parent, const ItemIdList* list, Folder** folder) {
    *folder = nullptr;
    // This list is always a fresh one: the new folder takes it over, and the failure path below
    // has to free it.
    ItemIdList* abs = parent ? IdListCombine(asFolder(parent)->abs, list) : IdListCopy(list);
    std::string path = "Desktop";
    const auto names = IdListItemNames(abs);
    if (!names.empty()) {
        // The first name is the root's full path, so names "/tmp/t", "a", "b" join to
        // "/tmp/t/a/b".
        path = std::string(names[0]);
        for (size_t i = 1; i < names.size(); ++i) {
            path.append(1, '/').append(names[i]);
        }
        if (!fs::is_directory(path)) {
            TaskMemFree(abs);
            return E_FAIL;
        }
    }
    *folder = new FakeFolder(this, abs, path);
    return S_OK;
}

HRESULT Plugin::OpenSubfolder(Folder* folder, Item* item, Folder** subfolder) {
    *subfolder = nullptr;
    // Uses the attribute stored in the item; FolderFromIdList then asks the disk again, so a
    // directory deleted in between still fails.
    if (!asItem(item)->isDir()) {
        return E_FAIL;
    }
    return FolderFromIdList(folder, asItem(item)->rel, subfolder);
}

HRESULT Plugin::FolderFromPath(WindowHandle, const char* path, Folder** folder) {
    ++calls["FolderFromPath"];
    *folder = nullptr;
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    if (p == "Desktop") {
        ItemIdList* empty = IdListEmpty();
        HRESULT hr = FolderFromIdList(nullptr, empty, folder);
        TaskMemFree(empty);
        return hr;
    }
    // The second test stops a mere shared prefix: with root "/tmp/t", "/tmp/t2" is refused because
    // '2' follows the root, not '/'.
    if (p.rfind(root_, 0) != 0 || (p.size() > root_.size() && p[root_.size()] != '/')) {
        return E_FILE_NOT_FOUND;
    }
    std::vector<std::string> names = {root_};
    std::string rest = p.substr(root_.size());
    size_t at = 0;
    // Here at stands on a slash. For "/a/b", next is 2 and gives "a", then next becomes the length
    // 4 and gives "b".
    while (at < rest.size()) {
        size_t next = rest.find('/', at + 1);
        if (next == std::string::npos) {
            next = rest.size();
        }
        names.push_back(rest.substr(at + 1, next - at - 1));
        at = next;
    }
    ItemIdList* abs = IdListFromNames(names);
    HRESULT hr = FolderFromIdList(nullptr, abs, folder);
    TaskMemFree(abs);
    return hr;
}

HRESULT Plugin::GetFolderIdList(Folder* folder, ItemIdList** list) {
    *list = IdListCopy(asFolder(folder)->abs);
    return S_OK;
}

HRESULT Plugin::MakeItem(Folder* folder, const ItemIdList* child, Item** item) {
    ++calls["MakeItem"];
    *item = nullptr;
    // Counts down to 0 and then keeps failing: 2 lets two calls through, and a negative value
    // never fails.
    if (failMakeItemAfter == 0) {
        return E_FAIL;
    }
    if (failMakeItemAfter > 0) {
        --failMakeItemAfter;
    }
    FakeFolder* f = asFolder(folder);
    std::string name(IdListItemName(child, 0));
    // On the desktop the child's name is already a full path, so nothing is put in front of it.
    std::string path = IdListCount(f->abs) == 0 ? name : f->path + "/" + name;
    *item = new FakeItem(this, IdListCopy(child), path);
    return S_OK;
}

HRESULT Plugin::GetFolderIcons(Folder*, int32_t* icon, int32_t* open) {
    *icon = *open = 0;
    return S_OK;
}

HRESULT Plugin::GetIconIndex(Folder*, Item* item, int32_t* index) {
    *index = asItem(item)->isDir() ? 0 : 1;
    return S_OK;
}

HRESULT Plugin::GetFolderDisplayName(Folder* folder, char* text) {
    copyText(fs::path(asFolder(folder)->path).filename().string(), text, kTextChars);
    return S_OK;
}

HRESULT Plugin::GetFolderPath(Folder* folder, char* path) {
    copyText(asFolder(folder)->path, path, kPathChars);
    return S_OK;
}

HRESULT Plugin::GetColumnText(Folder*, Item* item, int32_t column, char* text) {
    FakeItem* i = asItem(item);
    // Columns that fail leave an empty string behind, not old buffer contents.
    text[0] = '\0';
    std::error_code error;
    switch (column) {
    case kColumnSize: {
        if (i->isDir()) {
            return E_FAIL;
        }
        const auto size = fs::file_size(i->path, error);
        if (error || size == 0) {
            return E_FAIL;
        }
        // Whole kilobytes, rounded down but at least 1: 300 bytes show as 1, 2560 as 2.
        copyText(std::to_string(std::max<uintmax_t>(1, size / 1024)) + "  KB", text, kTextChars);
        return S_OK;
    }
    case kColumnType: copyText(i->isDir() ? "Folder" : "File", text, kTextChars); return S_OK;
    case kColumnModified: return E_FAIL;
    default: copyText(fs::path(i->path).filename().string(), text, kTextChars); return S_OK;
    }
}

HRESULT Plugin::GetItemPath(Folder*, Item* item, char* path) {
    ++calls["GetItemPath"];
    copyText(asItem(item)->path, path, kPathChars);
    return S_OK;
}

int32_t Plugin::CompareItems(Folder*, Item* a, Item* b, int32_t column) {
    ++calls["CompareItems"];
    FakeItem* x = asItem(a);
    FakeItem* y = asItem(b);
    // Directories come before files in every column.
    if (x->isDir() != y->isDir()) {
        return x->isDir() ? -1 : 1;
    }
    std::error_code error;
    switch (column) {
    case kColumnSize: {
        // As the plug-in does: never 0, even for equal sizes.
        const auto sx = x->isDir() ? 0 : fs::file_size(x->path, error);
        const auto sy = y->isDir() ? 0 : fs::file_size(y->path, error);
        return sx < sy ? -1 : 1;
    }
    // Compares whole paths; items of one folder share the leading part, so their names decide.
    case kColumnName: return x->path.compare(y->path) < 0 ? -1 : (x->path == y->path ? 0 : 1);
    default: return 0;
    }
}

HRESULT Plugin::GetColumns(void*, int32_t* count, const int32_t** widths,
                           const char* const** titles) {
    // Static, because the caller receives pointers to these arrays.
    static const int32_t kWidths[] = {150, 80, 125, 150};
    static const char* const kTitles[] = {"Name", "Size", "Type", "Modified"};
    *count = 4;
    *widths = kWidths;
    *titles = kTitles;
    return S_OK;
}

uint32_t Plugin::DropFiles(Folder*, Item*, const DroppedFiles* files, uint32_t keyState,
                           WindowHandle) {
    // Without files this only asks which effect the keys would give: a move for Alt without
    // Control, otherwise a copy. An actual drop does nothing.
    if (!files) {
        return (keyState & MK_ALT) && !(keyState & MK_CONTROL) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    }
    return DROPEFFECT_NONE;
}

} // namespace fake
