// The folder model: its history with the enable states, navigation by path,
// the thumbnail size setting, and thumbnails made on the workers in queue
// order and handed to every attached list.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "fake_icon_maker.h"
#include "fake_plugin.h"
#include "plakora/selection/folder_model.h"
#include "platform/profile.h"
#include "test_support.h"

namespace fs = std::filesystem;
namespace ts = testing_support;
using plakora::CFolderModel;

namespace {

// QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so these
// cannot be locals of the function that creates it.
int argc = 1;
// A writable array, because argv holds char pointers and a string literal is constant.
char name[] = "folder_model_test";
char* argv[] = {name, nullptr};

using fake::MakerLog;
using LoggingMaker = fake::IconMaker;

// Stands in for an attached list. It logs each thumbnail as name, file and previous tile, such as
// first:one.jpg:-1, and answers a fixed tile number.
struct Receiver : plakora::ThumbnailReceiver {
    explicit Receiver(int answer, std::vector<std::string>* order, std::string name)
        : answer(answer), order(order), name(std::move(name)) {}
    // previous is what the receiver before this one answered, or -1 for the first in line.
    int thumbnailReady(const plakora::ThumbnailRecord& record, int previous) override {
        EXPECT_NE(record.icon, nullptr);
        order->push_back(name + ":" + std::string(navlet::IdListItemName(record.idList, 0)) + ":" +
                         std::to_string(previous));
        return answer;
    }
    int answer;
    // Shared by several receivers and not owned, so one log shows what each of them was given.
    std::vector<std::string>* order;
    std::string name;
};

// Gives each test a new directory tree, settings directory, fake plug-in and folder model. Folder
// changes are posted, so tests read them through waitForFolder() or run the event loop before
// checking that none came. Rows made with row() have to be given back with release().
class FolderModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One application serves the whole run. Posted signals and the waits in QSignalSpy need
        // it.
        if (!QCoreApplication::instance()) {
            new QCoreApplication(argc, argv);
        }
    }
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        // Parents come before children, since create_directory() makes one level at a time.
        for (const char* d : {"a", "a/b", "a/b/c", "other"}) {
            fs::create_directory(dir.file(d));
        }
        plugin = new fake::Plugin(dir.path());
        CFolderModel::Options options;
        options.workers = 2;
        options.makerFactory = [this] { return std::make_unique<LoggingMaker>(&log); };
        options.bindPlugin = [this] { return plugin; };
        options.releasePlugin = [](navlet::IBrowserPlugin* p) {
            delete static_cast<fake::Plugin*>(p);
        };
        model = std::make_unique<CFolderModel>("Quorvelle Test", options);
    }
    // Destroys the model while the log and the directories its workers use still exist. The
    // plug-in is deleted with it.
    void TearDown() override { model.reset(); }

    // Waits for the posted folder change and answers its path.
    QString waitForFolder(QSignalSpy& spy) {
        // The change may have arrived already, and waiting for another one would then time out.
        if (spy.isEmpty()) {
            EXPECT_TRUE(spy.wait(2000));
        }
        // Takes the signal out of the spy, so an empty spy later means that nothing new was
        // posted. After a timeout the answer is an empty string.
        return spy.isEmpty() ? QString() : spy.takeFirst().at(0).toString();
    }
    QString path(const char* relative) { return QString::fromStdString(dir.file(relative)); }
    std::string current() {
        char buffer[navlet::kPathChars];
        plugin->GetFolderPath(model->CurrentFolder(), buffer);
        return buffer;
    }
    // An item of folder for the file name, made as a list would.
    struct Row {
        navlet::Item* item = nullptr;
        navlet::ItemIdList* idList = nullptr;
    };
    // The caller owns both the item reference and the id list, and frees them with release().
    Row row(navlet::Folder* folder, const std::string& file) {
        Row r;
        r.idList = navlet::IdListFromName(file);
        plugin->MakeItem(folder, r.idList, &r.item);
        return r;
    }
    // Gives up only the caller's share: a request still in the queue holds the item by its own
    // reference.
    void release(Row& r) {
        r.item->Release();
        navlet::TaskMemFree(r.idList);
    }

    ts::TempDir config;
    ts::TempDir dir;
    fake::Plugin* plugin = nullptr;
    MakerLog log;
    std::unique_ptr<CFolderModel> model;
};

TEST_F(FolderModel, HistoryBackForwardAndTheirEnableStates) {
    QSignalSpy spy(model.get(), &CFolderModel::folderChanged);
    EXPECT_FALSE(model->CanGoUp());
    EXPECT_FALSE(model->CanGoBack());
    EXPECT_FALSE(model->CanGoForward());

    model->NavigateToPath(path("a"));
    EXPECT_EQ(waitForFolder(spy), path("a"));
    // The plug-in's folder watch has to follow the navigation, or changes on disk would be
    // reported for the wrong folder.
    EXPECT_EQ(plugin->watched, dir.file("a"));
    model->NavigateToPath(path("a/b"));
    EXPECT_EQ(waitForFolder(spy), path("a/b"));
    model->NavigateToPath(path("a/b/c"));
    EXPECT_EQ(waitForFolder(spy), path("a/b/c"));
    EXPECT_EQ(model->historyLength(), 3);
    EXPECT_TRUE(model->CanGoBack());
    EXPECT_FALSE(model->CanGoForward());

    // Navigating to the current folder adds nothing and posts nothing.
    model->NavigateToPath(path("a/b/c/"));
    // Delivers whatever was posted. Without it the spy would be empty even if a change were on its
    // way.
    QCoreApplication::processEvents();
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(model->historyLength(), 3);

    model->Back();
    EXPECT_EQ(waitForFolder(spy), path("a/b"));
    model->Back();
    EXPECT_EQ(waitForFolder(spy), path("a"));
    EXPECT_FALSE(model->CanGoBack());
    model->Back(); // at the first folder: nothing
    QCoreApplication::processEvents();
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_TRUE(model->CanGoForward());
    model->Forward();
    EXPECT_EQ(waitForFolder(spy), path("a/b"));
    // Going back and forward moves the position within the history and leaves its length alone.
    EXPECT_EQ(model->historyLength(), 3);

    // A new folder after Back drops the forward history.
    model->NavigateToPath(path("other"));
    EXPECT_EQ(waitForFolder(spy), path("other"));
    EXPECT_FALSE(model->CanGoForward());
    // Still 3, as a/b/c was dropped and other took its place: a, a/b, other.
    EXPECT_EQ(model->historyLength(), 3);
    model->Back();
    EXPECT_EQ(waitForFolder(spy), path("a/b"));
    model->Forward();
    EXPECT_EQ(waitForFolder(spy), path("other"));
    model->Forward(); // at the last folder: nothing
    QCoreApplication::processEvents();
    EXPECT_TRUE(spy.isEmpty());
}

TEST_F(FolderModel, UpClimbsToTheDesktopAndStopsThere) {
    QSignalSpy spy(model.get(), &CFolderModel::folderChanged);
    model->NavigateToPath(path("a"));
    // The path is not needed, but the signal must be taken out of the spy before the next step.
    waitForFolder(spy);
    model->Up();
    EXPECT_EQ(waitForFolder(spy), QString::fromStdString(dir.path()));
    EXPECT_TRUE(model->CanGoUp());
    model->Up();
    EXPECT_EQ(waitForFolder(spy), QString("Desktop"));
    EXPECT_FALSE(model->CanGoUp());
    const int length = model->historyLength();
    // At the desktop Up does nothing, so neither a signal nor a history entry may appear.
    model->Up();
    QCoreApplication::processEvents();
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(model->historyLength(), length);
}

TEST_F(FolderModel, AFolderThatCannotBeOpenedLeavesTheModelAsItWas) {
    QSignalSpy spy(model.get(), &CFolderModel::folderChanged);
    model->NavigateToPath(path("a"));
    waitForFolder(spy);
    // Three ways to fail: a missing folder, a path outside the tree and an empty path. None may
    // post a change, add to the history or move the current folder.
    model->NavigateToPath(path("missing"));
    model->NavigateToPath("/elsewhere/entirely");
    model->NavigateToPath("");
    QCoreApplication::processEvents();
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(model->historyLength(), 1);
    EXPECT_EQ(current(), dir.file("a"));
}

TEST_F(FolderModel, ThumbnailSizeComesFromTheSettingsAndGoesBack) {
    // The model goes first, so that what it saves is in the settings before they are read.
    model.reset();
    {
        platform::Profile profile("Quorvelle Test");
        // The fallback of -1 could not be mistaken for a stored size, so 71 must really have been
        // written.
        EXPECT_EQ(profile.getInt("", "thumb_size", -1), 71); // the default, written back
        profile.writeInt("", "thumb_size", 120);
    }
    // Builds a second plug-in and model on the same settings directory. The folders exist already,
    // which create_directory() accepts without an error.
    SetUp();
    EXPECT_EQ(model->thumbnailSize(), 120);
    model->setThumbnailSize(96);
    model.reset();
    platform::Profile profile("Quorvelle Test");
    EXPECT_EQ(profile.getInt("", "thumb_size", -1), 96);
}

TEST_F(FolderModel, ThumbnailsGoToEveryListInOrderAndBadFilesGetFourTries) {
    QSignalSpy changed(model.get(), &CFolderModel::folderChanged);
    model->NavigateToPath(path("a"));
    waitForFolder(changed);
    for (const char* f : {"one.jpg", "bad.png", "notes.txt", "two.tif"}) {
        ts::writeFile(dir.file(std::string("a/") + f), {1, 2, 3});
    }
    std::vector<std::string> order;
    // The answers differ so the log can show the chain: the first gets -1 and answers 5, and the
    // second gets that 5.
    Receiver first(5, &order, "first"), second(9, &order, "second");
    model->Attach(&first);
    model->Attach(&second);
    model->Attach(&first); // once only

    navlet::Folder* folder = model->CurrentFolder();
    std::vector<Row> rows;
    // Six requests, of which the last repeats the first. The folder and the text file are queued
    // like the rest and sorted out only when their turn comes.
    for (const char* f : {"one.jpg", "bad.png", "notes.txt", "b", "two.tif", "one.jpg"}) {
        rows.push_back(row(folder, f));
        model->Enqueue(folder, rows.back().item, rows.back().idList);
    }
    EXPECT_EQ(model->queue().size(), 5u); // "one.jpg" was queued already

    QSignalSpy done(model.get(), &CFolderModel::thumbnailsDone);
    while (model->busy()) {
        ASSERT_TRUE(done.wait(5000));
    }
    // The folder and the text file never reach the image library.
    std::map<std::string, int> tries;
    for (const std::string& p : log.paths) {
        ++tries[fs::path(p).filename().string()];
    }
    // The failing image is tried four times and then given up, while the others need one try.
    EXPECT_EQ(tries, (std::map<std::string, int>{{"bad.png", 4}, {"one.jpg", 1}, {"two.tif", 1}}));
    // Two workers finish in no fixed order, so the log is sorted before comparing. bad.png is
    // missing from it because a failed image reaches no list.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"first:one.jpg:-1", "first:two.tif:-1",
                                               "second:one.jpg:5", "second:two.tif:5"}));
    // Each row is released, the repeated one too, because row() made a separate item for it.
    for (Row& r : rows) {
        release(r);
    }
    // The receivers are locals and the model outlives this function, so they must be detached
    // before they go out of scope.
    model->Detach(&first);
    model->Detach(&second);
}

TEST_F(FolderModel, WorkersTakeRequestsInQueueOrderWithPriorityFirst) {
    // The model from SetUp() has two workers. Destroying it deletes its plug-in, which is why a
    // new one is made next.
    model.reset();
    plugin = new fake::Plugin(dir.path());
    CFolderModel::Options options;
    options.workers = 1; // one worker shows the order exactly
    options.makerFactory = [this] { return std::make_unique<LoggingMaker>(&log); };
    options.bindPlugin = [this] { return plugin; };
    options.releasePlugin = [](navlet::IBrowserPlugin* p) { delete static_cast<fake::Plugin*>(p); };
    model = std::make_unique<CFolderModel>("Quorvelle Test", options);
    model->NavigateToPath(path("a"));
    // The current folder is set during NavigateToPath(); only the signal is posted, so there is no
    // need to wait.
    navlet::Folder* folder = model->CurrentFolder();
    std::vector<Row> rows;
    for (const char* f : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"}) {
        rows.push_back(row(folder, f));
        model->Enqueue(folder, rows.back().item, rows.back().idList);
    }
    // Each call moves its request to the front, so the later one wins: 1 2 3 4 becomes 4 1 2 3 and
    // then 3 4 1 2.
    model->Prioritise(folder, rows[3].idList, true);
    model->Prioritise(folder, rows[2].idList, false);
    QSignalSpy done(model.get(), &CFolderModel::thumbnailsDone);
    while (model->busy()) {
        ASSERT_TRUE(done.wait(5000));
    }
    std::vector<std::string> names;
    for (const std::string& p : log.paths) {
        names.push_back(fs::path(p).filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"3.jpg", "4.jpg", "1.jpg", "2.jpg"}));
    for (Row& r : rows) {
        release(r);
    }
}

TEST_F(FolderModel, LeavingAFolderDropsItsUnkeptRequestsAndReleasesTheirItems) {
    model->NavigateToPath(path("a"));
    navlet::Folder* folder = model->CurrentFolder();
    // Taken after the navigation, so the current folder is already part of the count.
    const int liveBefore = plugin->liveObjects();
    std::vector<Row> rows;
    for (const char* f : {"1.jpg", "2.jpg", "3.jpg"}) {
        rows.push_back(row(folder, f));
        model->Enqueue(folder, rows.back().item, rows.back().idList);
    }
    // The true flag marks the request to be kept, which is what DropUnkept() goes by.
    model->Prioritise(folder, rows[1].idList, true);
    // Worked out before the rows are released, because the id list it is made from is freed there.
    const plakora::IdListKey kept = model->absoluteKey(folder, rows[1].idList);
    // From here on only the queue holds the items, so the count of live objects shows which
    // requests it let go.
    for (Row& r : rows) {
        release(r);
    }
    model->DropUnkept(); // before the idle step could start any of them
    ASSERT_EQ(model->queue().size(), 1u);
    EXPECT_EQ(model->queue().keys()[0], kept);
    EXPECT_EQ(plugin->liveObjects(), liveBefore + 1); // the kept request's item
}

TEST_F(FolderModel, SameNameInTwoFoldersIsTwoRequests) {
    navlet::Folder* a = nullptr;
    navlet::Folder* other = nullptr;
    plugin->FolderFromPath(nullptr, dir.file("a").c_str(), &a);
    plugin->FolderFromPath(nullptr, dir.file("other").c_str(), &other);
    Row inA = row(a, "same.jpg"), inOther = row(other, "same.jpg");
    // The key covers the folder as well as the name, so these two differ. The third call repeats
    // the second and adds nothing.
    model->Enqueue(a, inA.item, inA.idList);
    model->Enqueue(other, inOther.item, inOther.idList);
    model->Enqueue(other, inOther.item, inOther.idList);
    EXPECT_EQ(model->queue().size(), 2u);
    release(inA);
    release(inOther);
    // FolderFromPath() handed over these references, so the test has to give them back.
    a->Release();
    other->Release();
}

TEST_F(FolderModel, PrintProjectsAreShownByTheirPreviewImage) {
    model->setMode(plakora::ListMode::LastPrints);
    // Only the extension changes and the rest of the path stays. In browse mode, checked below, a
    // project keeps its own path.
    EXPECT_EQ(model->thumbnailPath("/d/5 Jan 2004 14.30.05.prp"), "/d/5 Jan 2004 14.30.05.jpg");
    model->setMode(plakora::ListMode::Browse);
    EXPECT_EQ(model->thumbnailPath("/d/x.prp"), "/d/x.prp");
}

TEST_F(FolderModel, OneRequestOnThisThreadWithFourTries) {
    model->NavigateToPath(path("a"));
    navlet::Folder* folder = model->CurrentFolder();
    Row bad = row(folder, "bad.jpg"), good = row(folder, "good.jpg"), text = row(folder, "t.txt");
    model->Enqueue(folder, text.item, text.idList);
    model->Enqueue(folder, bad.item, bad.idList);
    model->Enqueue(folder, good.item, good.idList);
    // Puts the text file in front, so the queue is t.txt, bad.jpg, good.jpg.
    model->Prioritise(folder, text.idList, false);
    // Not an image: dropped, and the step answers 0 whatever is left.
    EXPECT_EQ(model->ProcessOneRequest(), 0);
    // The four tries for bad.jpg all happen within this one step. The answer is 1 because good.jpg
    // is still waiting.
    EXPECT_EQ(model->ProcessOneRequest(), 1);
    EXPECT_EQ(log.paths.size(), 4u);
    // good.jpg takes one try, making 4 + 1 = 5, and the answer is 0 because the queue is now
    // empty.
    EXPECT_EQ(model->ProcessOneRequest(), 0);
    EXPECT_EQ(log.paths.size(), 5u);
    for (Row* r : {&bad, &good, &text}) {
        release(*r);
    }
}

} // namespace
