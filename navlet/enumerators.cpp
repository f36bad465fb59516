// Enumerators of a directory's entries and of fixed lists.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "navlet/ref_counted.h"
#include "navlet/shell_folders.h"

namespace navlet {
namespace {

// The loop behind Next in both enumerators: next fetches one list from self, or null at the end.
// With count 5 and three entries left it stores three lists, sets fetched to 3 and returns
// S_FALSE. The lists are not kept here, so they are the caller's from then on.
HRESULT giveNext(uint32_t count, ItemIdList** lists, uint32_t* fetched, ItemIdList* (*next)(void*),
                 void* self) {
    // Without fetched a caller can tell nothing from one item by the status alone, but not how
    // many of several arrived.
    if (!lists || (count > 1 && !fetched))
        return E_POINTER;
    uint32_t got = 0;
    while (got < count) {
        ItemIdList* list = next(self);
        if (!list)
            break;
        lists[got++] = list;
    }
    if (fetched)
        *fetched = got;
    return got == count ? S_OK : S_FALSE;
}

// Reads the directory as it goes, so that a folder that changes while it is
// listed gives each entry that stays at most once and never an entry twice.
class DirectoryEnumerator final : public RefCounted<IEnumIdList> {
public:
    // Takes over the open directory, which the destructor closes.
    DirectoryEnumerator(std::string path, uint32_t flags, DIR* dir)
        : path_(std::move(path)), flags_(flags), dir_(dir) {}
    ~DirectoryEnumerator() override {
        if (dir_)
            closedir(dir_);
    }

    HRESULT Next(uint32_t count, ItemIdList** lists, uint32_t* fetched) override {
        return giveNext(
            count, lists, fetched,
            [](void* self) { return static_cast<DirectoryEnumerator*>(self)->nextList(); }, this);
    }
    // Counts only entries that pass wanted(), as Next does, so skipping n equals fetching n names.
    // S_FALSE means the directory ended first.
    HRESULT Skip(uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            if (!nextName())
                return S_FALSE;
        }
        return S_OK;
    }
    HRESULT Reset() override {
        // The count has to go back with the read position, or a later Clone would skip too far.
        rewinddir(dir_);
        given_ = 0;
        return S_OK;
    }
    // The copy opens the directory again, because two enumerators on one DIR would share a read
    // position. It then skips as many entries as this one has passed. If fewer are left by now, it
    // simply stands at the end.
    HRESULT Clone(IEnumIdList** copy) override {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        HRESULT status = S_OK;
        IEnumIdList* other = newDirectoryEnumerator(path_, flags_, &status);
        if (!other)
            return status;
        // The copy stands where this one stands, as far as the directory
        // still lists the same entries.
        if (given_ > 0)
            other->Skip(static_cast<uint32_t>(given_));
        *copy = other;
        return S_OK;
    }

private:
    bool wanted(const dirent* entry) const {
        const char* name = entry->d_name;
        // Drops exactly "." and "..", even when hidden entries are wanted. A name such as "..a"
        // goes on to the hidden test.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            return false;
        if (name[0] == '.' && !(flags_ & SHCONTF_INCLUDEHIDDEN))
            return false;
        // The directory is read ahead in batches: an entry deleted since
        // is not handed out.
        struct stat link {};
        // Looks at the link itself, so that a dangling link still counts as an existing entry.
        if (fstatat(dirfd(dir_), name, &link, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        bool folder = S_ISDIR(link.st_mode);
        if (S_ISLNK(link.st_mode)) {
            struct stat info {};
            // A link to a directory counts as a folder. If the target cannot be reached, the link
            // counts as a non-folder.
            folder = fstatat(dirfd(dir_), name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        // With SHCONTF_FOLDERS alone, a directory and a link to one pass, while a plain file and a
        // dangling link do not.
        return (flags_ & (folder ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS)) != 0;
    }

    // Returns the next wanted name, or null when readdir gives no more. The name lies in the
    // directory stream's own buffer, so it must be used before the next read or rewind.
    const char* nextName() {
        for (;;) {
            errno = 0;
            dirent* entry = readdir(dir_);
            if (!entry)
                return nullptr;
            if (wanted(entry)) {
                ++given_;
                return entry->d_name;
            }
        }
    }

    // A name that yields no list is passed over instead of ending the enumeration. It is still
    // counted in given_, which matches how Skip counts in a clone.
    ItemIdList* nextList() {
        for (;;) {
            const char* name = nextName();
            if (!name)
                return nullptr;
            if (ItemIdList* list = IdListFromName(name))
                return list;
        }
    }

    std::string path_;
    uint32_t flags_;
    DIR* dir_;
    // How many names nextName has returned since the start or the last Reset; Clone uses it to
    // find the position.
    size_t given_ = 0;
};

// Walks a fixed set of names by index, so unlike the directory enumerator it is not affected by
// changes on disk.
class ListEnumerator final : public RefCounted<IEnumIdList> {
public:
    explicit ListEnumerator(std::vector<std::string> names) : names_(std::move(names)) {}

    HRESULT Next(uint32_t count, ItemIdList** lists, uint32_t* fetched) override {
        return giveNext(
            count, lists, fetched,
            [](void* self) { return static_cast<ListEnumerator*>(self)->nextList(); }, this);
    }
    HRESULT Skip(uint32_t count) override {
        size_t left = names_.size() - at_;
        // Never moves at_ past the end, which keeps the subtraction above from wrapping. With five
        // names and at_ at 3, Skip(4) finds 2 left, sets at_ to 5 and returns S_FALSE.
        at_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumIdList** copy) override {
        if (!copy)
            return E_POINTER;
        // The copy gets its own names and position, so the two advance independently.
        auto* other = new (std::nothrow) ListEnumerator(names_);
        if (!other) {
            *copy = nullptr;
            return E_OUTOFMEMORY;
        }
        other->at_ = at_;
        *copy = other;
        return S_OK;
    }

private:
    ItemIdList* nextList() {
        while (at_ < names_.size()) {
            // at_ advances before the result is known, so a name that yields no list is passed
            // over and cannot hold up the loop.
            if (ItemIdList* list = IdListFromName(names_[at_++]))
                return list;
        }
        return nullptr;
    }

    std::vector<std::string> names_;
    size_t at_ = 0;
};

} // namespace

// Opens the directory before making the object, so an enumerator always has a valid stream. On
// failure it returns null with the reason in status, which must not be null.
IEnumIdList* newDirectoryEnumerator(const std::string& path, uint32_t flags, HRESULT* status) {
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        *status = statusFromErrno(errno);
        return nullptr;
    }
    auto* enumerator = new (std::nothrow) DirectoryEnumerator(path, flags, dir);
    if (!enumerator) {
        // No enumerator exists to close the stream, so it is closed here.
        closedir(dir);
        *status = E_OUTOFMEMORY;
        return nullptr;
    }
    *status = S_OK;
    return enumerator;
}

// Null when there is no memory for the enumerator.
IEnumIdList* newListEnumerator(std::vector<std::string> singleItemNames) {
    return new (std::nothrow) ListEnumerator(std::move(singleItemNames));
}

} // namespace navlet
