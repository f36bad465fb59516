/*
 * Sets up the world each namespace test runs in and wraps the plug-in's pointer-based calls in
 * helpers that return strings and references. SetUp creates a fresh temporary root, points the
 * home and XDG variables into it, then asks for the plug-in. TearDown releases the plug-in, puts
 * the environment back and deletes the tree. Helpers that create files take paths relative to the
 * root, while folderAt takes a full one. Checks inside the helpers are non-fatal, so a test goes
 * on after one fails.
 */
#include "navlet_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace navlet_test {
namespace {

constexpr uid_t kNobody = 65534;

void makeWritable(const std::string& path) {
    // Give back what a test took away, so that the tree can be removed.
    struct stat info {};
    // lstat does not follow a link, so a link to a directory ends the descent here and nothing
    // outside the tree has its mode changed.
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    // This must come before the listing: a directory without read or search permission could not
    // be walked.
    chmod(path.c_str(), 0755);
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(path, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        makeWritable(it->path().string());
}

} // namespace

AsUnprivilegedUser::AsUnprivilegedUser() {
    if (geteuid() != 0)
        return;
    // The group goes first, since after seteuid the process no longer has the right to change it.
    switched_ = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
    ok_ = switched_;
    if (!switched_)
        setegid(0);
}

AsUnprivilegedUser::~AsUnprivilegedUser() {
    if (switched_) {
        // The reverse order of the constructor: root must be regained before the group can be set.
        // Carrying on as the wrong user would spoil every later test, hence the abort.
        if (seteuid(0) != 0 || setegid(0) != 0)
            std::abort();
    }
}

void NavletTest::SetUp() {
    // mkdtemp writes the final name over the X's in place, so it needs a mutable string. root_ is
    // set only on success, and TearDown skips the removal while it is empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "navlet-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Others may pass, for the tests that run as another user.
    chmod(root_.c_str(), 0755);
    home_ = makeDir("home");
    makeDir("home/.config");
    setEnv("HOME", home_);
    setEnv("XDG_CONFIG_HOME", home_ + "/.config");
    // An empty value makes setEnv unset the variable, so the real user's folders do not leak into
    // the tests.
    for (const char* name : {"XDG_DESKTOP_DIR", "XDG_PICTURES_DIR", "XDG_DOCUMENTS_DIR"})
        setEnv(name, "");
    plugin = navlet::GetPluginInterface();
    ASSERT_NE(plugin, nullptr);
}

void NavletTest::TearDown() {
    navlet::ReleasePluginInterface(plugin);
    plugin = nullptr;
    // Newest first: a variable set twice has two records, and the older one, with the value from
    // before the test, must be written last.
    for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
        if (it->second.first)
            setenv(it->first.c_str(), it->second.second.c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
    savedEnv_.clear();
    if (!root_.empty()) {
        makeWritable(root_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

void NavletTest::setEnv(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    // The flag tells an unset variable from one set to an empty string. The old value is copied
    // now because setenv may invalidate the pointer from getenv.
    savedEnv_.push_back({name, {old != nullptr, old ? old : ""}});
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}

std::string NavletTest::makeDir(const std::string& relative) {
    const std::string full = path(relative);
    EXPECT_EQ(mkdir(full.c_str(), 0755), 0) << full << ": " << std::strerror(errno);
    return full;
}

std::string NavletTest::makeFile(const std::string& relative, long long size) {
    const std::string full = path(relative);
    int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << full << ": " << std::strerror(errno);
    if (fd >= 0) {
        // Sparse: large sizes cost no disk.
        EXPECT_EQ(ftruncate(fd, size), 0);
        close(fd);
    }
    return full;
}

std::string NavletTest::makeLink(const std::string& target, const std::string& relative) {
    const std::string full = path(relative);
    // The target is stored as given, without the root in front, and need not exist.
    EXPECT_EQ(symlink(target.c_str(), full.c_str()), 0) << full << ": " << std::strerror(errno);
    return full;
}

void NavletTest::setModified(const std::string& relative, long long secondsSinceEpoch) {
    timespec times[2] = {{static_cast<time_t>(secondsSinceEpoch), 0},
                         {static_cast<time_t>(secondsSinceEpoch), 0}};
    // For a link this changes the times of the link itself, not those of its target.
    EXPECT_EQ(utimensat(AT_FDCWD, path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

Ref<Folder> NavletTest::folderAt(const std::string& fullPath) {
    Folder* folder = nullptr;
    EXPECT_EQ(plugin->FolderFromPath(nullptr, fullPath.c_str(), &folder), navlet::S_OK) << fullPath;
    return Ref<Folder>(folder);
}

std::vector<Listed> NavletTest::list(Folder* folder, uint32_t flags) {
    std::vector<Listed> items;
    Ref<navlet::IEnumIdList> enumerator(plugin->EnumFolder(nullptr, folder, flags));
    if (!enumerator)
        return items;
    navlet::ItemIdList* child = nullptr;
    // Any status but S_OK ends the loop, so a failure in the middle looks like a shorter listing.
    while (enumerator->Next(1, &child, nullptr) == navlet::S_OK) {
        Item* item = nullptr;
        EXPECT_EQ(plugin->MakeItem(folder, child, &item), navlet::S_OK);
        items.push_back({std::string(navlet::IdListItemName(child, 0)), Ref<Item>(item)});
        plugin->FreeIdList(child);
    }
    return items;
}

std::vector<std::string> NavletTest::names(Folder* folder, uint32_t flags) {
    std::vector<std::string> result;
    for (const Listed& entry : list(folder, flags))
        result.push_back(entry.name);
    std::sort(result.begin(), result.end());
    return result;
}

Listed NavletTest::find(Folder* folder, const std::string& name) {
    // 0xE0 is the default 0x60 with bit 0x80 added, so the flags differ from those of a plain list
    // call.
    for (Listed& entry : list(folder, 0xE0)) {
        if (entry.name == name)
            return std::move(entry);
    }
    ADD_FAILURE() << "no item " << name;
    return {};
}

std::string NavletTest::columnText(Folder* folder, Item* item, int column,
                                   navlet::HRESULT* status) {
    // The filler shows whether the plug-in ends its text: if it writes nothing, the string's own
    // terminator stops strlen and the result is all x's instead of a believable empty text.
    std::string text(navlet::kTextChars, 'x');
    navlet::HRESULT result = plugin->GetColumnText(folder, item, column, text.data());
    if (status)
        *status = result;
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string NavletTest::itemPath(Folder* folder, Item* item) {
    std::string text(navlet::kPathChars, 'x');
    if (plugin->GetItemPath(folder, item, text.data()) != navlet::S_OK)
        return "(failed)";
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string NavletTest::folderPath(Folder* folder) {
    std::string text(navlet::kPathChars, 'x');
    EXPECT_EQ(plugin->GetFolderPath(folder, text.data()), navlet::S_OK);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string NavletTest::folderName(Folder* folder) {
    std::string text(navlet::kTextChars, 'x');
    EXPECT_EQ(plugin->GetFolderDisplayName(folder, text.data()), navlet::S_OK);
    text.resize(std::strlen(text.c_str()));
    return text;
}

} // namespace navlet_test
