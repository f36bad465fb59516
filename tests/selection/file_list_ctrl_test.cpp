// The file list control over a directory tree: refreshing that keeps rows and
// tiles, folder changes and sorting, thumbnails reaching every list, adding and
// dropping files, the views, selecting images, the trash and the context menu.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <filesystem>

#include "fake_icon_maker.h"
#include "fake_plugin.h"
#include "plakora/selection/ui/file_list_ctrl.h"
#include "platform/message_box.h"

namespace fs = std::filesystem;
using plakora::CFileListCtrl;
using plakora::FileListView;
using plakora::ListMode;

// Runs the file list control against a small real directory tree made anew for each test, with a
// fake plug-in and a fake icon maker behind it. init() builds the tree, the plug-in and then the
// list, and cleanup() destroys the list first. Tests usually call open() to go to a folder and
// wait for it, then read rows through names(), entry() and the item model. Print list tests make a
// second control that shares the model of list_, so they depend on list_ being alive.
class FileListCtrlTest : public QObject {
    Q_OBJECT

private:
    // Replaced before each test, so a setting saved by one test cannot reach the next.
    std::unique_ptr<QTemporaryDir> config_;
    // Lives for the whole run, because XDG_DATA_HOME points here from initTestCase() on; trashed
    // files end up below it.
    QTemporaryDir data_;
    std::unique_ptr<QTemporaryDir> dir_;
    // Not owned here: the releasePlugin option deletes it, so the pointer dangles once the list
    // that bound it is gone.
    fake::Plugin* plugin_ = nullptr;
    // Written through the icon makers, so it must outlive them. It is declared before list_ and
    // therefore destroyed after it.
    fake::MakerLog log_;
    std::unique_ptr<CFileListCtrl> list_;

    QString path(const QString& relative) const { return dir_->filePath(relative); }
    // A failed QVERIFY in this helper leaves only the helper; the test records the failure but
    // runs on.
    void write(const QString& relative, int bytes = 3) {
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    }
    // The lambdas hold this and read plugin_ when they are called, so plugin_ has to be set before
    // the options reach Initialise().
    plakora::CFolderModel::Options options(int workers = 2) {
        plakora::CFolderModel::Options o;
        o.workers = workers;
        o.makerFactory = [this] { return std::make_unique<fake::IconMaker>(&log_); };
        o.bindPlugin = [this] { return plugin_; };
        // Deletes through the concrete type, so the whole fake is destroyed whatever destructor
        // the interface has.
        o.releasePlugin = [](navlet::IBrowserPlugin* p) { delete static_cast<fake::Plugin*>(p); };
        return o;
    }
    // Opens a folder and waits until the list shows it.
    void open(CFileListCtrl& list, const QString& folder) {
        // Both spies exist before the navigation starts, so neither signal can slip past unseen.
        QSignalSpy shown(&list, &CFileListCtrl::folderShown);
        QSignalSpy read(&list, &CFileListCtrl::folderRead);
        list.model()->NavigateToPath(folder);
        QVERIFY(shown.wait(2000));
        // A small folder may be read to the end during the first wait. Waiting again for a signal
        // that has already come would time out.
        if (read.isEmpty()) {
            QVERIFY(read.wait(5000));
        }
        QVERIFY(!list.isLoading());
    }
    // Gives the displayed text in row order, which is not always the file name: the last prints
    // list shows a project by its date and time.
    QStringList names(const CFileListCtrl& list) const {
        QStringList out;
        for (int row = 0; row < list.count(); ++row) {
            out << list.itemModel()->index(row, 0).data().toString();
        }
        return out;
    }
    // Tiles are kept compressed, so their colours are near, not equal.
    static bool near(const QColor& a, const QColor& b) {
        // Allows 8 steps per channel: a red of 200 matches 192 to 208.
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
               std::abs(a.blue() - b.blue()) <= 8;
    }
    // busy() decides when the work is over, not the signal, so an early signal just leads to
    // another wait. Waiting also runs the event loop on this thread. On a timeout the helper
    // returns and the test continues with the failure recorded.
    void waitForThumbnails(CFileListCtrl& list) {
        QSignalSpy done(list.model(), &plakora::CFolderModel::thumbnailsDone);
        while (list.model()->busy()) {
            QVERIFY(done.wait(5000));
        }
    }

private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit()); }
    // Qt Test calls this before each test function and again for each row of a data-driven one.
    void init() {
        config_ = std::make_unique<QTemporaryDir>();
        // Has to precede Initialise(), since the model takes its thumbnail size from the settings.
        qputenv("XDG_CONFIG_HOME", config_->path().toLocal8Bit());
        log_.paths.clear();
        dir_ = std::make_unique<QTemporaryDir>();
        fs::create_directory(path("sub").toStdString());
        fs::create_directory(path("empty").toStdString());
        // The sizes matter to other tests: 5000 bytes makes this the largest file, while the two
        // 100-byte files below tie when sorted by size.
        write("b.jpg", 5000);
        write("a.png", 100);
        write("c.txt", 100);
        plugin_ = new fake::Plugin(dir_->path().toStdString());
        list_ = std::make_unique<CFileListCtrl>();
        // No model is passed, so the list builds its own from the options. Print lists pass
        // list_->model() instead and need no options.
        list_->Initialise(ListMode::Browse, nullptr, options());
        list_->resize(600, 400);
    }
    // Runs after a failed test too. The list goes here, while its directory still exists, and its
    // plug-in is deleted with it.
    void cleanup() { list_.reset(); }

    void opensWithFoldersFirstSortedByName() {
        open(*list_, dir_->path());
        QCOMPARE(names(*list_), (QStringList{"empty", "sub", "a.png", "b.jpg", "c.txt"}));
        QCOMPARE(list_->view(), FileListView::Thumbnails);
        QCOMPARE(list_->itemModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("Size"));
        // Row 3 is b.jpg: two folders and a.png come before it. Names align left and sizes right.
        QCOMPARE(list_->itemModel()->index(3, 0).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(list_->itemModel()->index(3, 1).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        // Sizes are cut down to whole kilobytes, not rounded: 5000 / 1024 is 4.88 and shows as 4.
        // The text has two spaces before the unit.
        QCOMPARE(list_->itemModel()->index(3, 1).data().toString(), QString("4  KB"));
    }

    void emptyFolderShowsNoRows() {
        open(*list_, path("empty"));
        QCOMPARE(list_->count(), 0);
        QCOMPARE(list_->itemModel()->rowCount(), 0);
    }

    void refreshKeepsRowsTheirOrderAndTiles() {
        open(*list_, dir_->path());
        list_->SortBy(2); // any order that a refresh must keep
        const QStringList before = names(*list_);
        // Keyed by name because row numbers shift once a.png is gone.
        std::map<QString, int> tiles;
        for (int row = 0; row < list_->count(); ++row) {
            tiles[names(*list_)[row]] = list_->entry(row).tile;
        }
        QFile::remove(path("a.png"));
        write("new.gif");
        // The result is checked straight after the call, so Refresh() must have updated the rows
        // by the time it returns.
        list_->Refresh();
        QStringList expected = before;
        expected.removeAll("a.png");
        // A file found by a refresh goes to the end and is not sorted in, which is why the
        // expected list is the old order less a.png plus this name.
        expected << "new.gif";
        QCOMPARE(names(*list_), expected);
        // Stops before the last row: new.gif has no earlier tile to compare with.
        for (int row = 0; row < list_->count() - 1; ++row) {
            QCOMPARE(list_->entry(row).tile, tiles[names(*list_)[row]]);
        }
        QCOMPARE(list_->itemModel()->rowCount(), list_->count());
    }

    void refreshFailuresLeaveRowsInPlace() {
        open(*list_, dir_->path());
        QFile::remove(path("a.png"));
        plugin_->failEnumeration = true;
        list_->Refresh();
        // The disk now holds four entries, yet five rows stay. A failed listing must not be taken
        // for an empty or shorter folder.
        QCOMPARE(list_->count(), 5);
        plugin_->failEnumeration = false;
        plugin_->failMakeItemAfter = 1; // the second item fails: the refresh stops
        list_->Refresh();
        // Here the listing works but making an item fails halfway. The row of the deleted a.png
        // still stays, so a refresh is applied whole or not at all.
        QCOMPARE(list_->count(), 5);
    }

    void folderChangeSortsByNameKeepingTheDirection() {
        open(*list_, dir_->path());
        // The list starts sorted by name ascending, so choosing the same column flips the
        // direction. Folders then come last, as the reversed order below shows.
        list_->SortBy(0); // name again: descending, the whole order turned round
        QVERIFY(!list_->sortAscending());
        QCOMPARE(names(*list_), (QStringList{"c.txt", "b.jpg", "a.png", "sub", "empty"}));
        list_->SortBy(1); // another key: ascending
        QCOMPARE(list_->sortColumn(), 1);
        QVERIFY(list_->sortAscending());
        // Leaves the list descending by size, so the folder change has both a column to reset and
        // a direction to keep.
        list_->SortBy(1);
        QVERIFY(!list_->sortAscending());
        write("sub/z.jpg");
        write("sub/y.jpg");
        open(*list_, path("sub"));
        QCOMPARE(list_->sortColumn(), 0);
        QVERIFY(!list_->sortAscending());
        // The column went back to name but the direction stayed descending, hence z before y.
        QCOMPARE(names(*list_), (QStringList{"z.jpg", "y.jpg"}));
    }

    void aLargeFolderShowsItsFirstRowsAtOnceAndEndsInOrder() {
        fs::create_directory(path("many").toStdString());
        QStringList expected;
        for (int i = 0; i < 400; ++i) {
            // Padding to four digits makes text order equal number order: f0009.jpg sorts before
            // f0010.jpg, where f9.jpg would sort after f10.jpg.
            const QString name = QString("f%1.jpg").arg(i, 4, 10, QChar('0'));
            write("many/" + name);
            expected << name;
        }
        plugin_->reverseEnumeration = true; // each step's rows merge into the order
        // Stays at -1 if folderShown never comes, so the check for more than zero rows fails in
        // that case too.
        int rowsShown = -1;
        bool stillReading = false;
        // The values are taken inside the signal, because by the time a wait returned the folder
        // might have been read further. That is also why open() is not used here.
        const QMetaObject::Connection watch =
            connect(list_.get(), &CFileListCtrl::folderShown, this, [&] {
                rowsShown = list_->count();
                stillReading = list_->isLoading();
            });
        QSignalSpy read(list_.get(), &CFileListCtrl::folderRead);
        list_->model()->NavigateToPath(path("many"));
        // Rows to paint before the folder is read to the end.
        QVERIFY(read.wait(10000));
        // The lambda refers to local variables, so it must not be called after this function ends.
        disconnect(watch);
        QVERIFY(rowsShown > 0);
        QVERIFY(rowsShown < 400);
        QVERIFY(stillReading);
        // The files arrived in reverse, so an exact match shows that later batches were merged
        // into the rows and not just appended.
        QCOMPARE(names(*list_), expected);
        QCOMPARE(list_->itemModel()->rowCount(), 400);
    }

    void equalSizesSortWithoutLosingRows() {
        // Together with a.png and c.txt this makes 42 files of 100 bytes. With b.jpg and the two
        // folders the list has 45 rows.
        for (int i = 0; i < 40; ++i) {
            write(QString("same%1.jpg").arg(i, 2, 10, QChar('0')), 100);
        }
        open(*list_, dir_->path());
        list_->SortBy(1);
        QCOMPARE(list_->count(), 45);
        const QStringList ascending = names(*list_);
        QCOMPARE(ascending.mid(0, 2), (QStringList{"empty", "sub"}));
        QCOMPARE(ascending.last(), QString("b.jpg"));
        list_->SortBy(1);
        // The last row is sub and not empty: folders move to the end, but equal entries are not
        // turned round among themselves as they are when sorting by name.
        QCOMPARE(names(*list_).last(), QString("sub"));
        // A set drops repeats, so 45 distinct names prove that no row was lost or doubled among
        // the ties.
        QCOMPARE(QSet<QString>(ascending.begin(), ascending.end()).size(), 45);
    }

    void thumbnailsReplacePlaceholdersInEveryList() {
        plakora::CFileListCtrl print;
        // Sharing the model attaches both lists to one thumbnail queue, so a single finished
        // picture has to reach both.
        print.Initialise(ListMode::PrintList, list_->model());
        open(*list_, dir_->path());
        QVERIFY(print.AddFile(path("b.jpg")));
        const int printTile = print.entry(0).tile;
        // A placeholder of full thumbnail size is there before any picture has been made.
        QCOMPARE(print.thumbnails().image(printTile).size(), QSize(71, 71));
        waitForThumbnails(*list_);
        const int row = names(*list_).indexOf("b.jpg");
        QVERIFY(list_->entry(row).thumbDone);
        QVERIFY(print.entry(0).thumbDone);
        // The tile number is read again from the entry, not remembered, since the row may have
        // moved to another tile when its picture came. Pixel 35, 35 is the centre of a 71 by 71
        // tile.
        const QImage tile = list_->thumbnails().image(list_->entry(row).tile).toImage();
        QVERIFY(near(tile.pixelColor(35, 35), QColor(200, 30, 40)));
        QVERIFY(near(print.thumbnails().image(print.entry(0).tile).toImage().pixelColor(35, 35),
                     QColor(200, 30, 40)));
        // Folders and text files never reach the image library; b.jpg once.
        QStringList asked;
        for (const std::string& p : log_.taken()) {
            asked << QString::fromStdString(fs::path(p).filename().string());
        }
        // Two workers may finish in either order, so the names are sorted before they are
        // compared.
        asked.sort();
        QCOMPARE(asked, (QStringList{"a.png", "b.jpg"}));
        // A text file keeps its placeholder for good and is never marked done, even when the queue
        // is empty.
        QVERIFY(!list_->entry(names(*list_).indexOf("c.txt")).thumbDone);
    }

    void newThumbnailSizeShowsPlaceholdersAtOnce() {
        open(*list_, dir_->path());
        waitForThumbnails(*list_);
        list_->model()->setThumbnailSize(120);
        // The model only stores the new size; each list has to be told before it swaps its tiles.
        list_->ThumbnailSizeChanged();
        for (int row = 0; row < list_->count(); ++row) {
            // No wait comes before this loop, so it sees the moment in which rows that were done
            // have gone back to placeholders of the new size.
            QVERIFY(!list_->entry(row).thumbDone);
            QCOMPARE(list_->thumbnails().image(list_->entry(row).tile).size(), QSize(120, 120));
        }
        QCOMPARE(list_->listView()->iconSize(), QSize(120, 120));
        waitForThumbnails(*list_);
        QVERIFY(list_->entry(names(*list_).indexOf("b.jpg")).thumbDone);
    }

    void addFileAnswersOnlyForListedFiles() {
        plakora::CFileListCtrl print;
        // list_ has opened no folder here: AddFile() finds a file by its full path, whatever
        // folder the model is in.
        print.Initialise(ListMode::PrintList, list_->model());
        QVERIFY(!print.AddFile(path("missing.jpg")));
        QVERIFY(!print.AddFile(path("sub")));
        QVERIFY(!print.AddFile(path("B.JPG"))); // names differ by case here
        QVERIFY(print.AddFile(path("a.png")));
        QVERIFY(print.AddFile(path("a.png"))); // the same file twice is two rows
        QCOMPARE(print.count(), 2);
        // Two rows for one file share a single tile, so removing one row must not take the picture
        // from the other.
        QCOMPARE(print.entry(0).tile, print.entry(1).tile);
        QCOMPARE(print.GetItemPath(1), path("a.png"));
    }

    void thePrintListOutlivesTheListWhoseModelItShares() {
        auto print = std::make_unique<CFileListCtrl>();
        print->Initialise(ListMode::PrintList, list_->model());
        QVERIFY(print->AddFile(path("a.png")));
        list_.reset(); // the model and the plug-in go with it
        // Without its model the print list can look nothing up, so it refuses the file and keeps
        // the rows it has.
        QVERIFY(!print->AddFile(path("b.jpg")));
        QCOMPARE(print->count(), 1);
        print.reset(); // releases its row without the model
    }

    void dropsOnThePrintListAddImagesAndPassProjectsOn() {
        plakora::CFileListCtrl print;
        print.Initialise(ListMode::PrintList, list_->model());
        print.resize(300, 300);
        print.show();
        QVERIFY(QTest::qWaitForWindowExposed(&print));
        write("5 Jan 2004 14.30.05.prp");
        // Five entries of different kinds: a folder, a missing file and a text file to be skipped,
        // then an image and a print project to be taken.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path("sub")), QUrl::fromLocalFile(path("gone.jpg")),
                      QUrl::fromLocalFile(path("c.txt")), QUrl::fromLocalFile(path("b.jpg")),
                      QUrl::fromLocalFile(path("5 Jan 2004 14.30.05.prp"))});
        QSignalSpy dropped(&print, &CFileListCtrl::filesDropped);
        // Item views get their drag and drop events on the viewport, not on the view itself.
        QWidget* target = print.currentView()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        // The source offers copy and move, and the list settles on move.
        QCOMPARE(enter.dropAction(), Qt::MoveAction);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // One signal carries the whole drop. sendEvent() delivers directly, so there is nothing to
        // wait for.
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped[0][0].toStringList(),
                 (QStringList{path("b.jpg"), path("5 Jan 2004 14.30.05.prp")}));
        // Only b.jpg becomes a row. The project is passed on in the signal and left to the owner.
        QCOMPARE(print.count(), 1);
        // The source is told nothing happened, so a move never deletes the file.
        QCOMPARE(drop.dropAction(), Qt::IgnoreAction);
        QVERIFY(QFile::exists(path("b.jpg")));

        // Other lists take no drops.
        QVERIFY(!list_->currentView()->viewport()->acceptDrops());
    }

    void dragsCarryTheFilesAsUris() {
        open(*list_, dir_->path());
        const int a = names(*list_).indexOf("a.png");
        const int b = names(*list_).indexOf("b.jpg");
        // The caller owns the object that mimeData() returns. The indexes are given out of order
        // and name a.png twice, by two columns, as a selected details row would; the result has
        // each file once, in row order.
        std::unique_ptr<QMimeData> data(list_->itemModel()->mimeData(
            {list_->itemModel()->index(b, 0), list_->itemModel()->index(a, 0),
             list_->itemModel()->index(a, 1)}));
        QCOMPARE(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(path("a.png")),
                                            QUrl::fromLocalFile(path("b.jpg"))}));
        QVERIFY(data->formats().contains("text/uri-list"));
    }

    void projectNamesShowDateAndTime_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // The extension and the seconds are dropped and the dot between hours and minutes becomes
        // a colon: 14.30.05 shows as 14:30.
        QTest::newRow("project") << "05 Jan 2004 14.30.05.prp"
                                 << "05 Jan 2004 14:30";
        QTest::newRow("not a project") << "05 Jan 2004 14.30.05.jpg"
                                       << "05 Jan 2004 14.30.05.jpg";
        // Nothing stands before the extension, so there is no date to cut out and the name must
        // come back unchanged.
        QTest::newRow("too short") << ".prp"
                                   << ".prp";
        QTest::newRow("not a project's name") << "abc.prp"
                                              << "abc.prp";
    }
    void projectNamesShowDateAndTime() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(CFileListCtrl::projectDisplayName(name), shown);
    }

    void lastPrintsListsOnlyProjects() {
        write("05 Jan 2004 14.30.05.prp");
        write("05 Jan 2004 14.30.05.jpg");
        CFileListCtrl prints;
        // The list made by init() already has its own plug-in, and each model releases the one it
        // bound. Sharing one would delete it twice.
        plugin_ = new fake::Plugin(dir_->path().toStdString());
        prints.Initialise(ListMode::LastPrints, nullptr, options());
        QSignalSpy shown(&prints, &CFileListCtrl::folderShown);
        QSignalSpy read(&prints, &CFileListCtrl::folderRead);
        prints.model()->NavigateToPath(dir_->path());
        // Waits for folderRead because open() would wait for folderShown, which this mode does not
        // send.
        QVERIFY(read.wait(2000));
        QCOMPARE(prints.count(), 1);
        QCOMPARE(names(prints), QStringList{"05 Jan 2004 14:30"});
        QVERIFY(shown.isEmpty()); // the last prints list tells its owner nothing
        waitForThumbnails(prints);
        // The picture asked for is the image of the same name beside the project, not the project
        // file itself.
        QCOMPARE(QString::fromStdString(log_.taken().back()), path("05 Jan 2004 14.30.05.jpg"));
    }

    void viewsAndTheirCycle_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("details");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("next");
        // The last column gives the view that follows. From here the cycle runs 59412, 59409,
        // 59408, 59410, 59411 and back to 59412.
        QTest::newRow("thumbnails") << 59412 << false << int(QListView::IconMode) << 71 << 59409;
        QTest::newRow("large icons") << 59409 << false << int(QListView::IconMode) << 32 << 59408;
        QTest::newRow("small icons") << 59408 << false << int(QListView::ListMode) << 16 << 59410;
        QTest::newRow("list") << 59410 << false << int(QListView::ListMode) << 16 << 59411;
        // The mode is -1 because the details view is a separate tree widget; the test skips the
        // list view checks for it.
        QTest::newRow("details") << 59411 << true << -1 << 16 << 59412;
    }
    void viewsAndTheirCycle() {
        QFETCH(int, view);
        QFETCH(bool, details);
        QFETCH(int, mode);
        QFETCH(int, icon);
        QFETCH(int, next);
        open(*list_, dir_->path());
        list_->SetView(FileListView(view));
        QCOMPARE(list_->currentView() == list_->detailsView(), details);
        if (!details) {
            QCOMPARE(int(list_->listView()->viewMode()), mode);
            QCOMPARE(list_->listView()->iconSize(), QSize(icon, icon));
        }
        const int row = names(*list_).indexOf("a.png");
        const QPixmap picture =
            list_->itemModel()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>();
        if (view == 59412) {
            QCOMPARE(picture.size(), QSize(71, 71)); // the placeholder tile
        }
        QCOMPARE(int(plakora::nextFileListView(FileListView(view))), next);
    }

    void selectAllImagesAddsOnlyImages() {
        open(*list_, dir_->path());
        QSignalSpy update(list_.get(), &CFileListCtrl::updateControls);
        // A folder is selected first to show that Ctrl+A adds to the selection: sub stays, while
        // empty and c.txt are not picked up.
        list_->selectRow(names(*list_).indexOf("sub"));
        QTest::keyClick(list_->currentView(), Qt::Key_A, Qt::ControlModifier);
        QStringList selected;
        for (int row : list_->selectedRows()) {
            selected << names(*list_)[row];
        }
        QCOMPARE(selected, (QStringList{"sub", "a.png", "b.jpg"}));
        // Counts from before selectRow(), so the row choice and the key press together may send
        // one signal, not one for each row.
        QCOMPARE(update.size(), 1);
    }

    void deleteKeyMovesFilesToTheTrashAfterAsking() {
        open(*list_, dir_->path());
        {
            // The recorder answers No for as long as it lives. The block ends it before the one
            // that answers Yes is made.
            platform::MessageRecorder no(platform::kAnswerNo);
            list_->selectRow(names(*list_).indexOf("a.png"));
            QTest::keyClick(list_->currentView(), Qt::Key_Delete);
            QCOMPARE(no.messages().size(), size_t(1));
            QVERIFY(QFile::exists(path("a.png")));
            QCOMPARE(list_->count(), 5);
            // After a refusal the row must not keep its mark, or a later action could still treat
            // the file as chosen.
            QVERIFY(!list_->entry(names(*list_).indexOf("a.png")).marked);
        }
        platform::MessageRecorder yes(platform::kAnswerYes);
        list_->selectRow(names(*list_).indexOf("a.png"));
        // The second argument adds to the selection; without it only c.txt would be deleted.
        list_->selectRow(names(*list_).indexOf("c.txt"), true);
        QTest::keyClick(list_->currentView(), Qt::Key_Delete);
        QVERIFY(!QFile::exists(path("a.png")));
        QVERIFY(!QFile::exists(path("c.txt")));
        QCOMPARE(names(*list_), (QStringList{"empty", "sub", "b.jpg"}));
        // The trash lies under XDG_DATA_HOME, which is data_, so the test leaves the user's own
        // trash alone.
        QVERIFY(QDir(data_.filePath("Trash/files")).exists("a.png"));
    }

    void deleteKeyInThePrintListAsksTheOwner() {
        CFileListCtrl print;
        print.Initialise(ListMode::PrintList, list_->model());
        QVERIFY(print.AddFile(path("a.png")));
        QSignalSpy remove(&print, &CFileListCtrl::removeSelected);
        print.selectRow(0);
        QTest::keyClick(print.currentView(), Qt::Key_Delete);
        // In a print list the key means taking the row off the list, so the file stays on disk and
        // the owner gets a signal.
        QCOMPARE(remove.size(), 1);
        QVERIFY(QFile::exists(path("a.png")));
    }

    void clicksAndDoubleClicksTellTheOwner() {
        open(*list_, dir_->path());
        // Clicks need real positions, which the view has only once it is shown and laid out.
        list_->show();
        QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
        QSignalSpy clicked(list_.get(), &CFileListCtrl::itemClicked);
        QSignalSpy opened(list_.get(), &CFileListCtrl::itemOpened);
        QSignalSpy shown(list_.get(), &CFileListCtrl::folderShown);
        QAbstractItemView* view = list_->currentView();
        // The layout may come a little after the window appears, so this retries until the first
        // row has a rectangle.
        QTRY_VERIFY(view->visualRect(list_->itemModel()->index(0, 0)).isValid());
        const QRect file =
            view->visualRect(list_->itemModel()->index(names(*list_).indexOf("b.jpg"), 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, file.center());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked[0][0].toString(), path("b.jpg"));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, file.center());
        QCOMPARE(opened.size(), 1);
        const QRect folder =
            view->visualRect(list_->itemModel()->index(names(*list_).indexOf("sub"), 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, folder.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, folder.center());
        // A double click on a folder goes into it and does not report it as opened, so the count
        // of opened items below remains 1.
        QVERIFY(shown.wait(2000));
        QCOMPARE(shown[0][0].toString(), path("sub"));
        QCOMPARE(opened.size(), 1);
    }

    void contextMenuSaysWhatIsNotAvailable() {
        open(*list_, dir_->path());
        list_->selectRow(names(*list_).indexOf("b.jpg"));
        std::unique_ptr<QMenu> menu = list_->makeContextMenu();
        std::map<QString, bool> enabled;
        // Separators are left out of the map. Comparing whole maps means that an added, renamed or
        // missing action fails the test, not just a wrong state.
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                enabled[action->objectName()] = action->isEnabled();
            }
        }
        // The fake plug-in has no file operations yet.
        QCOMPARE(enabled, (std::map<QString, bool>{{"open", false},
                                                   {"openWith", true},
                                                   {"copy", false},
                                                   {"cut", false},
                                                   {"rename", false},
                                                   {"trash", true},
                                                   {"properties", false},
                                                   {"notAvailable", false}}));
    }

    void folderChangesOnDiskRefreshTheList() {
        open(*list_, dir_->path());
        QSignalSpy read(list_.get(), &CFileListCtrl::folderRead);
        // Nothing calls Refresh() here: the new file alone has to make the list read its folder
        // again. The spy is made after open(), so the first read does not count.
        write("later.png");
        QVERIFY(read.wait(3000));
        QVERIFY(names(*list_).contains("later.png"));
    }
};

// Supplies main() with the application object. The moc file is included after it because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(FileListCtrlTest)
#include "file_list_ctrl_test.moc"
