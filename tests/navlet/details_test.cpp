// The details columns and the order of items.
#include <sys/stat.h>

#include <algorithm>

#include "navlet_fixture.h"

namespace {

using namespace navlet;
using navlet_test::Listed;

class Details : public navlet_test::NavletTest {};

TEST_F(Details, ColumnsAreNameSizeTypeModified) {
    makeDir("home/c");
    makeFile("home/c/a.jpg", 10);
    Ref<Folder> c = folderAt(home_ + "/c");
    Listed a = find(c.get(), "a.jpg");
    // Any column but size, type and time shows the name.
    for (int column : {-1, 0, 4, 99}) {
        // Starts as a failure, so S_OK can only come from the call.
        HRESULT status = E_FAIL;
        // Columns -1 and 99 lie outside the four real ones and still fall back to the name with
        // S_OK.
        EXPECT_EQ(columnText(c.get(), a.item.get(), column, &status), "a.jpg") << column;
        EXPECT_EQ(status, S_OK);
    }

    int32_t count = 0;
    const int32_t* widths = nullptr;
    const char* const* titles = nullptr;
    ASSERT_EQ(plugin->GetColumns(nullptr, &count, &widths, &titles), S_OK);
    // Must stop the test on a mismatch, because the next lines read four elements through plain
    // pointers.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::vector<int32_t>(widths, widths + 4), (std::vector<int32_t>{150, 80, 125, 150}));
    EXPECT_EQ(std::vector<std::string>(titles, titles + 4),
              (std::vector<std::string>{"Name", "Size", "Type", "Modified"}));
}

// The size is divided by 1024 and cut down, but never below 1 for a file with content: 500 gives 0
// and becomes 1, 2047 gives 1, 2048 gives 2. The digits are grouped in threes by spaces and padded
// on the left to eight characters, so 1 000 gets three spaces. 1234567890 / 1024 is 1205632.7 and
// shows as 1 205 632. An empty file has no text and reports E_FAIL.
TEST_F(Details, SizeTextInKilobytesWithGroupedDigits) {
    makeDir("home/s");
    struct Case {
        const char* name;
        long long size;
        const char* text; // null: no size shown
    };
    const Case cases[] = {
        {"empty.jpg", 0, nullptr},
        {"tiny.jpg", 1, "       1  KB"},
        {"500.jpg", 500, "       1  KB"},
        {"1500.jpg", 1500, "       1  KB"},
        {"2047.jpg", 2047, "       1  KB"},
        {"2048.jpg", 2048, "       2  KB"},
        {"million.jpg", 1024LL * 1000, "   1 000  KB"},
        {"big.jpg", 1234567890LL, "1 205 632  KB"},
        {"huge.jpg", 5LL * 1024 * 1024 * 1024, "5 242 880  KB"}, // past 32 bits
    };
    for (const Case& c : cases)
        makeFile(std::string("home/s/") + c.name, c.size);
    makeDir("home/s/folder");
    Ref<Folder> s = folderAt(home_ + "/s");
    for (const Case& c : cases) {
        Listed entry = find(s.get(), c.name);
        // Starts as S_OK, so the E_FAIL expected for an empty file must be written by the call.
        HRESULT status = S_OK;
        const std::string text = columnText(s.get(), entry.item.get(), kColumnSize, &status);
        EXPECT_EQ(text, c.text ? c.text : "") << c.name;
        EXPECT_EQ(status, c.text ? S_OK : E_FAIL) << c.name;
    }
    // Folders behave like empty files here: no text and a failure status.
    Listed folder = find(s.get(), "folder");
    HRESULT status = S_OK;
    EXPECT_EQ(columnText(s.get(), folder.item.get(), kColumnSize, &status), "");
    EXPECT_EQ(status, E_FAIL);
}

TEST_F(Details, TypeNamesFromTheMimeDatabase) {
    makeDir("home/t");
    makeDir("home/t/folder");
    makeFile("home/t/photo.jpg", 10);
    // The upper-case extension must be recognised like a lower-case one.
    makeFile("home/t/PHOTO.PNG", 10);
    // No extension: the first bytes tell.
    const std::string png = path("home/t/no-extension");
    FILE* file = std::fopen(png.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The eight signature bytes, a four-byte length of 13 (the \r) and the chunk name IHDR make 16
    // bytes. The count is given by hand because the text contains zero bytes.
    std::fwrite("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 1, 16, file);
    std::fclose(file);
    // A pipe without a writer: opening it for reading in the ordinary way would hang the test.
    ASSERT_EQ(mkfifo(path("home/t/pipe").c_str(), 0644), 0);

    Ref<Folder> t = folderAt(home_ + "/t");
    // Looks the item up by name and returns its type text; the status is not wanted, so null is
    // passed for it.
    auto type = [&](const char* name) {
        Listed entry = find(t.get(), name);
        return columnText(t.get(), entry.item.get(), kColumnType, nullptr);
    };
    const std::string jpeg = type("photo.jpg");
    const std::string pngType = type("PHOTO.PNG");
    EXPECT_NE(jpeg.find("JPEG"), std::string::npos) << jpeg;
    EXPECT_NE(pngType.find("PNG"), std::string::npos) << pngType;
    // Found from the content, yet described in the same words as the file found by its extension.
    EXPECT_EQ(type("no-extension"), pngType);
    EXPECT_FALSE(type("folder").empty());
    EXPECT_NE(type("folder"), jpeg);
    // A pipe is described, never read (reading would wait for a writer).
    EXPECT_FALSE(type("pipe").empty());
    EXPECT_NE(type("pipe"), type("folder"));
}

TEST_F(Details, ModifiedInLocalTimeWithoutSeconds) {
    makeDir("home/m");
    makeFile("home/m/a.jpg", 10);
    // 2026-12-30 14:05:59 UTC; the tests run 1:30 east of UTC in German.
    setModified("home/m/a.jpg", 1798639559);
    Ref<Folder> m = folderAt(home_ + "/m");
    Listed a = find(m.get(), "a.jpg");
    HRESULT status = E_FAIL;
    // 14:05:59 UTC plus 1:30 is 15:35:59. The seconds are dropped, not rounded, so the text says
    // 15:35 and not 15:36. Day, month and a two-digit year follow the German order.
    EXPECT_EQ(columnText(m.get(), a.item.get(), kColumnModified, &status), "30.12.26 15:35");
    EXPECT_EQ(status, S_OK);
}

TEST_F(Details, FoldersComeFirstAndEveryColumnOrdersTotally) {
    makeDir("home/o");
    makeDir("home/o/zeta-folder");
    makeDir("home/o/Alpha-folder");
    makeFile("home/o/b.jpg", 5000);
    // Equal sizes and times force the comparison to fall back on the name, which is what keeps it
    // from returning 0 for two different files.
    makeFile("home/o/A.png", 5000); // the same size as b.jpg
    makeFile("home/o/c.gif", 100);
    makeFile("home/o/a.txt", 90000);
    setModified("home/o/b.jpg", 1000000000);
    setModified("home/o/A.png", 1000000000); // the same time as b.jpg
    setModified("home/o/c.gif", 1100000000);
    setModified("home/o/a.txt", 900000000);
    setModified("home/o/zeta-folder", 500000000);
    setModified("home/o/Alpha-folder", 500000000);
    Ref<Folder> o = folderAt(home_ + "/o");
    std::vector<Listed> entries = list(o.get());
    // Two folders and four files; the indices used further down rely on this count.
    ASSERT_EQ(entries.size(), 6u);

    for (int column = 0; column < 4; ++column) {
        // Antisymmetric and 0 only for the same item: a sort in either
        // direction is well defined.
        for (Listed& x : entries) {
            for (Listed& y : entries) {
                // Each pair is compared both ways round, so an answer that depends on the order of
                // the arguments shows up.
                int forward = plugin->CompareItems(o.get(), x.item.get(), y.item.get(), column);
                int backward = plugin->CompareItems(o.get(), y.item.get(), x.item.get(), column);
                if (&x == &y) {
                    EXPECT_EQ(forward, 0);
                } else {
                    EXPECT_NE(forward, 0) << x.name << " " << y.name << " column " << column;
                    EXPECT_EQ(forward, -backward) << x.name << " " << y.name;
                }
            }
        }
        std::vector<std::string> sorted;
        // Pointers are sorted rather than the entries, so the entries stay in place for the next
        // column. They remain valid because the vector is not resized.
        std::vector<Listed*> order;
        for (Listed& entry : entries)
            order.push_back(&entry);
        // std::sort needs a strict weak ordering; the three-way result becomes a less-than by
        // testing for a negative value.
        std::sort(order.begin(), order.end(), [&](Listed* x, Listed* y) {
            return plugin->CompareItems(o.get(), x->item.get(), y->item.get(), column) < 0;
        });
        for (Listed* entry : order)
            sorted.push_back(entry->name);
        std::vector<std::string> expected;
        // By size, c.gif (100) comes before the pair of 5000 and a.txt (90000). By time, a.txt is
        // the oldest file and c.gif the newest. In both, A.png precedes b.jpg by name alone.
        switch (column) {
        case 0:
            expected = {"Alpha-folder", "zeta-folder", "A.png", "a.txt", "b.jpg", "c.gif"};
            break;
        case 1:
            expected = {"Alpha-folder", "zeta-folder", "c.gif", "A.png", "b.jpg", "a.txt"};
            break;
        case 3:
            expected = {"Alpha-folder", "zeta-folder", "a.txt", "A.png", "b.jpg", "c.gif"};
            break;
        default: break;
        }
        // The wording of the types comes from the mime database and can differ between machines,
        // so only the place of the folders is fixed.
        if (column == 2) {
            // By type: the folders, then the files in an order of their types.
            EXPECT_EQ(sorted[0], "Alpha-folder");
            EXPECT_EQ(sorted[1], "zeta-folder");
        } else {
            EXPECT_EQ(sorted, expected) << "column " << column;
        }
    }
    // A column without an order.
    EXPECT_EQ(plugin->CompareItems(o.get(), entries[0].item.get(), entries[1].item.get(), 9), 0);
}

} // namespace
