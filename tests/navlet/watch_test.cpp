// Watching a folder, and folders that change while they are listed.
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "navlet_fixture.h"

namespace {

using namespace navlet;

class Watch : public navlet_test::NavletTest {
protected:
    bool changed() {
        // Neither valid answer is 7, so a call that returns S_OK without writing the flag is
        // caught below.
        uint8_t flag = 7;
        EXPECT_EQ(plugin->HasFolderChanged(&flag), S_OK);
        EXPECT_TRUE(flag == 0 || flag == 1);
        return flag == 1;
    }
};

TEST_F(Watch, CreationDeletionAndRenamingInTheFolderOnly) {
    makeDir("home/w");
    makeDir("home/w/sub");
    makeFile("home/w/kept.jpg", 1);
    makeDir("home/other");
    Ref<Folder> w = folderAt(home_ + "/w");
    ASSERT_EQ(plugin->WatchFolder(w.get()), S_OK);
    // Everything made before the watch began is old news and must not be reported.
    EXPECT_FALSE(changed());

    // The steps depend on their order: the rename needs the file created first, and the deletion
    // needs the renamed one.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    const Step steps[] = {
        {"file created", [&] { makeFile("home/w/new.jpg", 1); }, true},
        {"file renamed",
         [&] { rename(path("home/w/new.jpg").c_str(), path("home/w/renamed.jpg").c_str()); }, true},
        {"file deleted", [&] { unlink(path("home/w/renamed.jpg").c_str()); }, true},
        {"folder created", [&] { makeDir("home/w/folder"); }, true},
        {"contents written", [&] { std::ofstream(path("home/w/kept.jpg")) << "more"; }, false},
        {"file below created", [&] { makeFile("home/w/sub/deep.jpg", 1); }, false},
        {"file elsewhere", [&] { makeFile("home/other/x.jpg", 1); }, false},
    };
    for (const Step& step : steps) {
        step.act();
        // Asking uses up the news. The second question checks that, and also keeps one step's
        // change from being counted for the next.
        EXPECT_EQ(changed(), step.changes) << step.what;
        // Reported once.
        EXPECT_FALSE(changed()) << step.what;
    }

    // Watching another folder ends the first watch; what happened in the
    // first before the switch is not news of the second.
    makeFile("home/w/before-switch.jpg", 1);
    Ref<Folder> other = folderAt(home_ + "/other");
    ASSERT_EQ(plugin->WatchFolder(other.get()), S_OK);
    EXPECT_FALSE(changed());
    makeFile("home/w/after-switch.jpg", 1);
    EXPECT_FALSE(changed());
    makeFile("home/other/y.jpg", 1);
    EXPECT_TRUE(changed());

    // The desktop has no directory to watch; asking is harmless.
    Ref<Folder> desktop = folderAt("Desktop");
    // The call succeeds but still ends the watch on the other folder, so the file created next
    // goes unreported.
    EXPECT_EQ(plugin->WatchFolder(desktop.get()), S_OK);
    makeFile("home/other/z.jpg", 1);
    EXPECT_FALSE(changed());
}

TEST_F(Watch, FolderChangingWhileListedGivesEachEntryOnce) {
    makeDir("home/busy");
    std::set<std::string> original;
    // 200 files are far more than one batch of 16, so the folder changes many times while the
    // listing is under way.
    for (int i = 0; i < 200; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        name += ".jpg";
        makeFile(std::string("home/busy/").append(name), 1);
        original.insert(name);
    }
    Ref<Folder> busy = folderAt(home_ + "/busy");
    Ref<IEnumIdList> enumerator(plugin->EnumFolder(nullptr, busy.get(), 0x60));
    ASSERT_TRUE(enumerator);

    std::vector<std::string> seen;
    std::set<std::string> removed;
    ItemIdList* lists[16] = {};
    uint32_t fetched = 0;
    int round = 0;
    for (;;) {
        // The last call may return fewer than 16 lists along with a status other than S_OK. They
        // are therefore taken and freed before the status is looked at.
        HRESULT status = enumerator->Next(16, lists, &fetched);
        for (uint32_t i = 0; i < fetched; ++i) {
            seen.emplace_back(IdListItemName(lists[i], 0));
            plugin->FreeIdList(lists[i]);
        }
        if (status != S_OK)
            break;
        // Between batches: new files come, some not yet listed go.
        std::string added = "home/busy/new";
        added += std::to_string(round);
        added += ".jpg";
        makeFile(added, 1);
        // Removes at most one file per round, the first in the set's order that was neither listed
        // nor removed yet. Deleting one already listed would prove nothing.
        for (const std::string& name : original) {
            if (std::find(seen.begin(), seen.end(), name) == seen.end() && !removed.count(name)) {
                unlink(path(std::string("home/busy/").append(name)).c_str());
                removed.insert(name);
                break;
            }
        }
        ++round;
    }
    std::set<std::string> unique(seen.begin(), seen.end());
    EXPECT_EQ(unique.size(), seen.size()) << "an entry came twice";
    // Files added on the way may or may not turn up, so they are checked only for duplicates.
    // Originals left in place must be there.
    for (const std::string& name : original) {
        if (!removed.count(name)) {
            EXPECT_TRUE(unique.count(name)) << name << " was there all along but not listed";
        }
    }
    for (const std::string& name : removed)
        EXPECT_FALSE(unique.count(name)) << name << " was listed after it was deleted";

    // Reset lists the folder as it is now.
    ASSERT_EQ(enumerator->Reset(), S_OK);
    size_t now = 0;
    while (enumerator->Next(1, lists, nullptr) == S_OK) {
        plugin->FreeIdList(lists[0]);
        ++now;
    }
    // Each round added one file, so with 11 rounds and 11 removals, for example, 200 - 11 + 11 =
    // 200 entries are expected.
    EXPECT_EQ(now, original.size() - removed.size() + static_cast<size_t>(round));
}

TEST_F(Watch, FolderDeletedWhileOpen) {
    makeDir("home/doomed");
    makeFile("home/doomed/a.jpg", 1);
    Ref<Folder> doomed = folderAt(home_ + "/doomed");
    ASSERT_EQ(plugin->WatchFolder(doomed.get()), S_OK);
    // The item has to be fetched while the file exists, since find goes through a listing of the
    // folder.
    navlet_test::Listed a = find(doomed.get(), "a.jpg");
    ASSERT_EQ(unlink(path("home/doomed/a.jpg").c_str()), 0);
    ASSERT_EQ(rmdir(path("home/doomed").c_str()), 0);
    // One answer covers both the file's deletion and the folder's own.
    EXPECT_TRUE(changed());
    EXPECT_EQ(plugin->EnumFolder(nullptr, doomed.get(), 0x60), nullptr);
    // The item still answers, with nothing to show for the file.
    HRESULT status = S_OK;
    // columnText fills its buffer with x's, so an empty result means that the plug-in ended the
    // text even though it reports failure.
    EXPECT_EQ(columnText(doomed.get(), a.item.get(), kColumnSize, &status), "");
    EXPECT_EQ(status, E_FAIL);
    // The path is still given although neither the file nor its folder exists on disk any more.
    EXPECT_EQ(itemPath(doomed.get(), a.item.get()), home_ + "/doomed/a.jpg");
}

} // namespace
