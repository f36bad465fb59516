// The namespace over a temporary tree: the desktop and its places, paths,
// odd names, links and folders that cannot be read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "navlet_fixture.h"

namespace {

using namespace navlet;
using navlet_test::AsUnprivilegedUser;
using navlet_test::Listed;

class Namespace : public navlet_test::NavletTest {};

TEST_F(Namespace, DesktopListsTheUsersPlacesAndTheFileSystem) {
    makeDir("home/Desktop");
    makeDir("home/Pictures");
    // Documents does not exist and is left out.
    Folder* desktop = nullptr;
    // The empty list stands for the desktop itself, the root that other full lists start from.
    ItemIdList* empty = plugin->GetDesktopIdList(nullptr);
    ASSERT_EQ(IdListSize(empty), 2u);
    ASSERT_EQ(plugin->FolderFromIdList(nullptr, empty, &desktop), S_OK);
    // The folder is used after this, so it cannot depend on the list it was made from.
    plugin->FreeIdList(empty);
    Ref<Folder> owner(desktop);
    EXPECT_EQ(folderName(desktop), "Desktop");
    EXPECT_EQ(folderPath(desktop), "Desktop");

    std::vector<std::string> paths, shown;
    for (Listed& entry : list(desktop)) {
        if (entry.name.rfind("/media/", 0) == 0 || entry.name.rfind("/run/media/", 0) == 0)
            continue; // the machine's own volumes
        // Children of the desktop carry whole paths as their names, so here an item's name and its
        // path are the same text.
        paths.push_back(entry.name);
        shown.push_back(columnText(desktop, entry.item.get(), kColumnName, nullptr));
        EXPECT_EQ(itemPath(desktop, entry.item.get()), entry.name);
    }
    // The order is fixed: home, then those of its known folders that exist, then the root. It is
    // not alphabetical, so the result is not sorted here.
    EXPECT_EQ(paths,
              (std::vector<std::string>{home_, home_ + "/Desktop", home_ + "/Pictures", "/"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Home", "Desktop", "Pictures", "File System"}));

    // Files are not the desktop's children.
    EXPECT_TRUE(list(desktop, SHCONTF_NONFOLDERS).empty());
}

TEST_F(Namespace, PathsAndSpecialNamesGiveFolders) {
    makeDir("home/Pictures");
    makeDir("home/Pictures/2024");
    makeFile("home/Pictures/photo.jpg", 10);

    struct Case {
        std::string text;
        std::string path; // empty: not found
        std::string name;
    };
    // Doubled slashes, dots and a trailing slash are cleaned out of a path, and ~ becomes the home
    // folder. Names of places match in any case; anything that does not lead to an existing folder
    // fails.
    const Case cases[] = {
        {home_ + "/Pictures/2024", home_ + "/Pictures/2024", "2024"},
        {home_ + "//Pictures/./2024/", home_ + "/Pictures/2024", "2024"},
        {home_ + "/Pictures/2024/../2024", home_ + "/Pictures/2024", "2024"},
        {"~/Pictures", home_ + "/Pictures", "Pictures"},
        {"/", "/", "File System"},
        {"desktop", "Desktop", "Desktop"},
        {"DESKTOP", "Desktop", "Desktop"},
        {"pictures", home_ + "/Pictures", "Pictures"},
        {"home", home_, "Home"},
        {home_ + "/Pictures/missing", "", ""},
        {home_ + "/Pictures/photo.jpg", "", ""}, // a file is not a folder
        {"no such place", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // A non-null junk value, so that the later check for null proves that the call clears the
        // pointer on failure.
        Folder* folder = reinterpret_cast<Folder*>(1);
        HRESULT status = plugin->FolderFromPath(nullptr, c.text.c_str(), &folder);
        // Takes charge of the result before any check can leave the loop; on failure it simply
        // holds null.
        Ref<Folder> owner(folder);
        if (c.path.empty()) {
            EXPECT_TRUE(FAILED(status)) << c.text;
            EXPECT_EQ(folder, nullptr) << c.text;
            continue;
        }
        ASSERT_EQ(status, S_OK) << c.text;
        EXPECT_EQ(folderPath(folder), c.path) << c.text;
        // The name shown can differ from the last part of the path, as Home and File System do.
        EXPECT_EQ(folderName(folder), c.name) << c.text;
    }
}

TEST_F(Namespace, FolderIdListsRoundTripAndCompare) {
    makeDir("home/a");
    makeDir("home/a/b");
    Ref<Folder> a = folderAt(home_ + "/a");
    Ref<Folder> b = folderAt(home_ + "/a/b");
    ASSERT_TRUE(a && b);

    ItemIdList* list = nullptr;
    // The list starts at the desktop: first the place with its whole path, then one name for each
    // level below it.
    ASSERT_EQ(plugin->GetFolderIdList(b.get(), &list), S_OK);
    EXPECT_EQ(IdListItemName(list, 0), home_); // the place that holds it
    EXPECT_EQ(IdListItemName(list, 1), "a");
    EXPECT_EQ(IdListItemName(list, 2), "b");
    Folder* again = nullptr;
    // With null as the parent, the list is read from the desktop down.
    ASSERT_EQ(plugin->FolderFromIdList(nullptr, list, &again), S_OK);
    Ref<Folder> againOwner(again);
    plugin->FreeIdList(list);
    EXPECT_EQ(folderPath(again), home_ + "/a/b");
    EXPECT_EQ(plugin->CompareFolders(again, b.get()), 0);
    // -1 is the answer when the first folder holds the second, 1 when it is the other way round,
    // and 0 for the same place, even through separate objects.
    EXPECT_EQ(plugin->CompareFolders(a.get(), b.get()), -1);
    EXPECT_EQ(plugin->CompareFolders(b.get(), a.get()), 1);

    // A child list relative to its parent folder.
    ItemIdList* child = IdListFromName("b");
    Folder* relative = nullptr;
    // With a parent given, the list holds only the steps below it, so a single name is enough.
    ASSERT_EQ(plugin->FolderFromIdList(a.get(), child, &relative), S_OK);
    Ref<Folder> relativeOwner(relative);
    EXPECT_EQ(plugin->CompareFolders(relative, b.get()), 0);
    plugin->FreeIdList(child);

    // Lists that are not of the desktop's form do not bind.
    for (const std::vector<std::string>& names : {std::vector<std::string>{"relative/start"},
                                                  {home_, ".."},
                                                  {home_, "a/b"},
                                                  {home_ + "/../etc"}}) {
        // Each list breaks a rule: the first name must be an absolute path without steps upward,
        // and each later one a single name, neither .. nor anything with a slash.
        ItemIdList* bad = IdListFromNames(names);
        // Junk again, so that the null check means something.
        Folder* folder = reinterpret_cast<Folder*>(1);
        EXPECT_EQ(plugin->FolderFromIdList(nullptr, bad, &folder), E_FAIL) << names.back();
        EXPECT_EQ(folder, nullptr);
        plugin->FreeIdList(bad);
    }
}

TEST_F(Namespace, OddNamesListOpenShowAndKeepTheirBytes) {
    makeDir("home/odd");
    const std::string badUtf8("caf\xe9 \xff.jpg");               // Latin-1 bytes, not UTF-8
    // 251 + 4 = 255 bytes, the longest file name the usual Linux file systems take.
    const std::string longName = std::string(251, 'L') + ".png"; // 255 bytes
    const std::vector<std::string> files = {"with space.jpg", "new\nline.jpg", badUtf8, longName,
                                            "UPPER.JPG"};
    for (const std::string& name : files)
        makeFile("home/odd/" + name, 3000);
    // Made apart from the files vector, so the plain listing below is expected to leave both
    // hidden entries out.
    makeFile("home/odd/.hidden", 1);
    makeDir("home/odd/.hidden-dir");

    Ref<Folder> odd = folderAt(home_ + "/odd");
    ASSERT_TRUE(odd);
    std::vector<std::string> expected = files;
    // Directory order is arbitrary, so the expected names are sorted by their bytes to match what
    // names() returns.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(odd.get()), expected);

    // Dot files show only when asked for.
    std::vector<std::string> all = names(odd.get(), 0xE0);
    // The five files plus the hidden file and the hidden folder make seven.
    EXPECT_EQ(all.size(), files.size() + 2);

    for (Listed& entry : list(odd.get())) {
        const std::string path = itemPath(odd.get(), entry.item.get());
        EXPECT_EQ(path, home_ + "/odd/" + entry.name);
        // Opening the file by the path given back proves that the bytes on disk were kept, not the
        // repaired text meant for display.
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << path;
        if (fd >= 0)
            close(fd);
        const std::string shown = columnText(odd.get(), entry.item.get(), kColumnName, nullptr);
        // For display, each byte that is not valid UTF-8 becomes U+FFFD, the three bytes EF BF BD.
        // Two bad bytes give two such signs; other names show unchanged, even with a line break
        // inside.
        if (entry.name == badUtf8)
            EXPECT_EQ(shown, "caf\xEF\xBF\xBD \xEF\xBF\xBD.jpg");
        else
            EXPECT_EQ(shown, entry.name);
        // 3000 / 1024 is 2.9 and is cut down to 2.
        EXPECT_EQ(columnText(odd.get(), entry.item.get(), kColumnSize, nullptr), "       2  KB");
    }
}

TEST_F(Namespace, FolderWithANameThatIsNotUtf8OpensAndLists) {
    // Six plain bytes and three Latin-1 letters make nine.
    const std::string name("Fotos \xe4\xf6\xfc", 9);
    makeDir("home/" + name);
    makeFile("home/" + name + "/inner.jpg", 10);
    Ref<Folder> home = folderAt(home_);
    Listed entry = find(home.get(), name);
    // Looked up by its raw bytes; without the item the calls below would have nothing to open.
    ASSERT_TRUE(entry.item);
    Folder* folder = nullptr;
    ASSERT_EQ(plugin->OpenSubfolder(home.get(), entry.item.get(), &folder), S_OK);
    Ref<Folder> owner(folder);
    // The path keeps the raw bytes while the name is repaired for display, so only the path can be
    // used to reach the folder.
    EXPECT_EQ(folderPath(folder), home_ + "/" + name);
    EXPECT_EQ(folderName(folder), "Fotos \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    Listed inner = find(folder, "inner.jpg");
    EXPECT_EQ(itemPath(folder, inner.item.get()), home_ + "/" + name + "/inner.jpg");
    // Its path parses back to the same folder.
    Ref<Folder> parsed = folderAt(home_ + "/" + name);
    EXPECT_EQ(plugin->CompareFolders(parsed.get(), folder), 0);
}

TEST_F(Namespace, LinksToFoldersOpenLoopsDoNot) {
    makeDir("home/t");
    makeDir("home/t/real");
    makeFile("home/t/real/inside.jpg", 10);
    makeFile("home/t/file.jpg", 10);
    makeLink("real", "home/t/to-folder");
    makeLink("file.jpg", "home/t/to-file");
    // The two links point at each other, so neither ever reaches a real file.
    makeLink("loop-b", "home/t/loop-a");
    makeLink("loop-a", "home/t/loop-b");
    makeLink("missing", "home/t/dangling");
    // Points at the folder that contains it, which makes an endless but valid chain.
    makeLink(".", "home/t/self");

    Ref<Folder> t = folderAt(home_ + "/t");
    ASSERT_TRUE(t);
    // A link is sorted by what it leads to. Links that lead nowhere are listed with the files, so
    // they stay visible.
    EXPECT_EQ(names(t.get(), SHCONTF_FOLDERS),
              (std::vector<std::string>{"real", "self", "to-folder"}));
    EXPECT_EQ(names(t.get(), SHCONTF_NONFOLDERS),
              (std::vector<std::string>{"dangling", "file.jpg", "loop-a", "loop-b", "to-file"}));

    Listed link = find(t.get(), "to-folder");
    Folder* opened = nullptr;
    ASSERT_EQ(plugin->OpenSubfolder(t.get(), link.item.get(), &opened), S_OK);
    Ref<Folder> openedOwner(opened);
    // The path goes through the link and is not replaced by its target, home/t/real.
    EXPECT_EQ(folderPath(opened), home_ + "/t/to-folder");
    EXPECT_EQ(names(opened), (std::vector<std::string>{"inside.jpg"}));

    // A link to its own folder opens, again and again, without end.
    Ref<Folder> current = folderAt(home_ + "/t");
    for (int depth = 0; depth < 5; ++depth) {
        Listed self = find(current.get(), "self");
        Folder* next = nullptr;
        ASSERT_EQ(plugin->OpenSubfolder(current.get(), self.item.get(), &next), S_OK);
        // The folder of the last round is let go here, so a child must not need its parent object
        // to stay alive.
        current = Ref<Folder>(next);
    }
    // Five rounds add five parts. If links were resolved on the way, the path would still be
    // home/t.
    EXPECT_EQ(folderPath(current.get()), home_ + "/t/self/self/self/self/self");

    for (const char* name : {"loop-a", "dangling"}) {
        Listed broken = find(t.get(), name);
        // Starts as junk to show that a failed open sets it to null.
        Folder* none = reinterpret_cast<Folder*>(1);
        EXPECT_EQ(plugin->OpenSubfolder(t.get(), broken.item.get(), &none), E_FAIL) << name;
        EXPECT_EQ(none, nullptr);
        HRESULT status = S_OK;
        // With no target there is no size, but the link still has a type text and its own name, so
        // a row in the list is never blank.
        EXPECT_EQ(columnText(t.get(), broken.item.get(), kColumnSize, &status), "") << name;
        EXPECT_EQ(status, E_FAIL);
        EXPECT_FALSE(columnText(t.get(), broken.item.get(), kColumnType, nullptr).empty());
        EXPECT_EQ(columnText(t.get(), broken.item.get(), kColumnName, nullptr), name);
    }
    // A link to a file describes the file.
    Listed toFile = find(t.get(), "to-file");
    EXPECT_EQ(columnText(t.get(), toFile.item.get(), kColumnSize, nullptr), "       1  KB");
    Folder* none = nullptr;
    // Following the link ends at a file, and a file cannot be opened as a folder.
    EXPECT_EQ(plugin->OpenSubfolder(t.get(), toFile.item.get(), &none), E_FAIL);
}

TEST_F(Namespace, UnreadableFolderOpensButDoesNotList) {
    makeDir("home/locked");
    makeDir("home/locked/sub");
    makeFile("home/locked/secret.jpg", 10);
    // Done last, since nothing could be created inside afterwards by an ordinary user.
    ASSERT_EQ(chmod(path("home/locked").c_str(), 0), 0);

    // As root every folder can be read: the test runs as another user then.
    AsUnprivilegedUser user;
    // Without another user the folder would be readable and the test would fail for no good
    // reason, so it is skipped.
    if (!user.ok())
        GTEST_SKIP() << "running as root and the effective user cannot be changed";

    Ref<Folder> home = folderAt(home_);
    ASSERT_TRUE(home);
    Listed locked = find(home.get(), "locked");
    ASSERT_TRUE(locked.item);
    Folder* folder = nullptr;
    // Opening only needs the entry in the home folder, which can still be read.
    ASSERT_EQ(plugin->OpenSubfolder(home.get(), locked.item.get(), &folder), S_OK);
    Ref<Folder> owner(folder);
    // A folder that cannot be read gives no enumerator at all, which sets it apart from an empty
    // one.
    EXPECT_EQ(plugin->EnumFolder(nullptr, folder, 0x60), nullptr);
    EXPECT_EQ(columnText(home.get(), locked.item.get(), kColumnName, nullptr), "locked");
    EXPECT_FALSE(columnText(home.get(), locked.item.get(), kColumnType, nullptr).empty());
}

TEST_F(Namespace, AttributesSayWhatCanBeDone) {
    makeDir("home/w");
    makeDir("home/w/with-sub");
    makeDir("home/w/with-sub/child");
    makeDir("home/w/empty");
    makeDir("home/w/only-hidden");
    // A hidden folder does not count as a subfolder, so the parent must not claim to have any.
    makeDir("home/w/only-hidden/.git");
    makeFile("home/w/photo.jpg", 10);
    makeDir("home/ro");
    makeFile("home/ro/kept.jpg", 10);
    // Read and search rights without write. Removing or renaming an entry needs write permission
    // on the folder that holds it, whatever the file's own mode is.
    ASSERT_EQ(chmod(path("home/ro").c_str(), 0555), 0);

    Ref<Folder> w = folderAt(home_ + "/w");
    auto attributesOf = [&](Folder* folder, const char* name) {
        // What MakeItem asks for, read through the folder.
        const ItemIdList* list = IdListFromName(name);
        // The variable carries the question in and the answer out: the bits set here are the ones
        // asked about, and the call replaces them with what holds for the item.
        uint32_t attributes = 0xA0000177;
        plugin->GetShellFolder(folder)->GetAttributesOf(1, &list, &attributes);
        // Freed here because the folder only reads the list; the cast drops the const that the
        // array parameter asked for.
        TaskMemFree(const_cast<ItemIdList*>(list));
        return attributes;
    };
    const uint32_t folderBits = SFGAO_FOLDER | SFGAO_FILESYSTEM;
    const uint32_t canAll = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANDELETE | SFGAO_CANRENAME;
    // The answer is masked before each comparison, so other bits that were asked for do not
    // matter.
    uint32_t withSub = attributesOf(w.get(), "with-sub");
    EXPECT_EQ(withSub & (folderBits | SFGAO_HASSUBFOLDER | canAll),
              folderBits | SFGAO_HASSUBFOLDER | canAll);
    EXPECT_EQ(attributesOf(w.get(), "empty") & SFGAO_HASSUBFOLDER, 0u);
    EXPECT_EQ(attributesOf(w.get(), "only-hidden") & SFGAO_HASSUBFOLDER, 0u);
    uint32_t photo = attributesOf(w.get(), "photo.jpg");
    EXPECT_EQ(photo & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER), 0u);
    EXPECT_EQ(photo & (SFGAO_FILESYSTEM | canAll), SFGAO_FILESYSTEM | canAll);

    // Only from here on, because root could still delete from the read-only folder and the bits
    // would differ.
    AsUnprivilegedUser user;
    if (!user.ok())
        GTEST_SKIP() << "running as root and the effective user cannot be changed";
    Ref<Folder> ro = folderAt(home_ + "/ro");
    uint32_t kept = attributesOf(ro.get(), "kept.jpg");
    // Copying only reads the file, so it is the one action left of the four.
    EXPECT_EQ(kept & canAll, SFGAO_CANCOPY) << std::hex << kept;
}

TEST_F(Namespace, ItemOfADeeperListIsNoFolderOfItsOwn) {
    makeDir("home/d");
    makeDir("home/d/sub");
    makeDir("home/d/sub/deeper");
    Ref<Folder> d = folderAt(home_ + "/d");
    // Two steps below d, so the item is a grandchild and not an entry of d itself.
    ItemIdList* list = IdListFromNames({"sub", "deeper"});
    Item* item = nullptr;
    ASSERT_EQ(plugin->MakeItem(d.get(), list, &item), S_OK);
    Ref<Item> owner(item);
    // The item is still asked for its path after this, so it must not point into the caller's
    // list.
    plugin->FreeIdList(list);
    EXPECT_EQ(itemPath(d.get(), item), home_ + "/d/sub/deeper");
    Folder* sub = reinterpret_cast<Folder*>(1);
    // Only a direct child can be opened as a subfolder, although the longer path exists and is a
    // folder.
    EXPECT_EQ(plugin->OpenSubfolder(d.get(), item, &sub), E_FAIL);
    EXPECT_EQ(sub, nullptr);
}

TEST_F(Namespace, VanishedItemIsKeptAfterTheMessage) {
    makeDir("home/v");
    makeFile("home/v/gone.jpg", 10);
    Ref<Folder> v = folderAt(home_ + "/v");
    std::vector<std::string> messages;
    // A lambda without captures, as the handler is a plain function pointer. The vector travels
    // through the context pointer instead.
    SetMessageHandler(
        [](const char* text, const char* caption, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(std::string(caption) + "|" +
                                                                       text);
        },
        &messages);
    ItemIdList* list = IdListFromName("gone.jpg");
    // Deleted between naming the item and making it, so its attributes can no longer be read.
    ASSERT_EQ(unlink(path("home/v/gone.jpg").c_str()), 0);
    Item* item = nullptr;
    // The missing file is reported through the message handler and not through the status, so the
    // caller still gets an item.
    EXPECT_EQ(plugin->MakeItem(v.get(), list, &item), S_OK);
    Ref<Item> owner(item);
    // Taken off before the checks, since a failing ASSERT returns early and the handler must not
    // outlive the vector it writes to.
    SetMessageHandler(nullptr, nullptr);
    plugin->FreeIdList(list);
    EXPECT_EQ(messages, (std::vector<std::string>{"|Attribs failed"}));
    ASSERT_NE(item, nullptr);
    HRESULT status = S_OK;
    // Size and time come from the file and fail now that it is gone.
    EXPECT_EQ(columnText(v.get(), item, kColumnSize, &status), "");
    EXPECT_EQ(status, E_FAIL);
    EXPECT_EQ(columnText(v.get(), item, kColumnModified, &status), "");
    EXPECT_EQ(status, E_FAIL);
    // The name comes from the id list and needs no file.
    EXPECT_EQ(columnText(v.get(), item, kColumnName, nullptr), "gone.jpg");
}

TEST_F(Namespace, FileOperationsAreNotImplementedYet) {
    makeDir("home/f");
    makeFile("home/f/a.jpg", 10);
    Ref<Folder> f = folderAt(home_ + "/f");
    Listed a = find(f.get(), "a.jpg");
    Item* items[] = {a.item.get()};
    EXPECT_EQ(plugin->Search(nullptr, f.get()), nullptr);
    // Junk once more: the call must set the stream to null even though it does nothing else.
    IStream* stream = reinterpret_cast<IStream*>(1);
    char extension[16] = "x";
    EXPECT_EQ(plugin->OpenItemStream(f.get(), a.item.get(), &stream, extension), E_NOTIMPL);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(plugin->OpenStream(f.get(), a.item.get(), &stream, extension), E_NOTIMPL);
    EXPECT_EQ(plugin->BeginDrag(f.get(), items, 1, nullptr), E_NOTIMPL);
    // The same rule holds for the list with the new name, so a caller may free it without looking
    // at the status.
    ItemIdList* renamed = reinterpret_cast<ItemIdList*>(1);
    EXPECT_EQ(plugin->RenameItem(f.get(), a.item.get(), nullptr, "b.jpg", &renamed), E_NOTIMPL);
    EXPECT_EQ(renamed, nullptr);
    EXPECT_EQ(plugin->CopyToClipboard(f.get(), items, 1, nullptr, false), E_NOTIMPL);
    EXPECT_EQ(plugin->CutToClipboard(f.get(), items, 1, nullptr, false), E_NOTIMPL);
    EXPECT_EQ(plugin->Paste(f.get(), nullptr, nullptr, false), E_NOTIMPL);
    // A real target folder is given, so the answer does not come from a bad path.
    EXPECT_EQ(plugin->CopyOrMoveTo(f.get(), items, 1, "/tmp", nullptr, true, false), E_NOTIMPL);
    EXPECT_EQ(plugin->DeleteItems(f.get(), items, 1, nullptr, false), E_NOTIMPL);
    EXPECT_EQ(plugin->ShowProperties(f.get(), a.item.get(), nullptr, false), E_NOTIMPL);
    // Returns a plain 0 and no status code.
    EXPECT_EQ(plugin->ShowContextMenu(f.get(), a.item.get(), nullptr, 0, 0), 0);
    EXPECT_EQ(plugin->OpenItem(f.get(), a.item.get(), nullptr), E_NOTIMPL);
    EXPECT_EQ(plugin->DropFiles(f.get(), nullptr, nullptr, MK_ALT, nullptr), DROPEFFECT_NONE);
    // Nothing happened to the file.
    struct stat info {};
    // A refused delete, rename or move must leave the file where it was.
    EXPECT_EQ(stat(path("home/f/a.jpg").c_str(), &info), 0);
}

} // namespace
