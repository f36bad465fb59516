// Plakora's command line: the folder last, names relative to it, list files
// that are read and deleted, the cap on the number of paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plakora/app/print_command_line.h"

using plakora::CPrintCommandLineInfo;

namespace {

namespace fs = std::filesystem;

// A new directory for each test, removed with everything in it when the object goes. mkdtemp
// writes the final name over the X characters, so it needs a writable array and not a string
// literal.
struct Folder {
    fs::path dir;
    Folder() {
        char name[] = "/tmp/plakora-cmdline-XXXXXX";
        dir = mkdtemp(name);
    }
    ~Folder() { fs::remove_all(dir); }
    std::string file(const std::string& name, const std::string& text = "x") {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the path is returned.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
};

TEST(CommandLine, FormsOfTheOtherProgramsAndTheDesktop) {
    Folder f;
    const std::string folder = f.dir.string() + "/";
    // Only these two files exist. c.jpg in the third case does not and is still expected, so names
    // are joined to the folder without looking for the file.
    const std::string a = f.file("a.jpg"), b = f.file("b.jpg");
    struct Case {
        const char* what;
        std::vector<std::string> params;
        std::vector<std::string> images;
        // The folder is expected as it was typed: without its slash it stays so, while the image
        // paths get one.
        std::string folder;
    } cases[] = {
        {"nothing", {}, {}, ""},
        {"a folder alone loads nothing", {folder}, {}, folder},
        {"names and their folder",
         {"a.jpg", "b.jpg", "c.jpg", folder},
         {folder + "a.jpg", folder + "b.jpg", folder + "c.jpg"},
         folder},
        {"a folder without its slash",
         {"a.jpg", f.dir.string()},
         {folder + "a.jpg"},
         f.dir.string()},
        {"absolute files from a launcher", {a, b}, {a, b}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPrintCommandLineInfo info;
        info.parse(c.params);
        EXPECT_EQ(info.imagePaths(), c.images);
        EXPECT_EQ(info.folder, c.folder);
        EXPECT_EQ(info.hasImages(), !c.images.empty());
    }
}

TEST(CommandLine, ListFileIsReadAndDeletedAMissingOneAddsNothing) {
    Folder f;
    // One line ends in LF and the other in CRLF. Neither ending may remain in a path, and the last
    // one must not add an empty entry.
    const std::string list = f.file("qz_abcde", "/photos/one.jpg\n/photos/two.png\r\n");
    CPrintCommandLineInfo info;
    info.parse({"\\b", list});
    EXPECT_TRUE(info.listFileMode);
    EXPECT_EQ(info.imagePaths(), (std::vector<std::string>{"/photos/one.jpg", "/photos/two.png"}));
    EXPECT_FALSE(fs::exists(list));

    CPrintCommandLineInfo missing;
    missing.parse({"\\b", (f.dir / "absent").string()});
    EXPECT_FALSE(missing.hasImages());
}

// 1003 names and a folder go in. The first thousand, 0.jpg to 999.jpg, are kept and 3 are counted
// as dropped, so the folder itself does not count. The paths member holds names as typed;
// imagePaths() is what joins them to the folder.
TEST(CommandLine, AtMostAThousandPaths) {
    std::vector<std::string> params;
    for (int i = 0; i < 1003; ++i) {
        params.push_back(std::to_string(i) + ".jpg");
    }
    params.push_back("/nowhere/");
    CPrintCommandLineInfo info;
    info.parse(params);
    ASSERT_EQ(info.paths.size(), 1000u);
    EXPECT_EQ(info.paths.back(), "999.jpg");
    EXPECT_EQ(info.dropped, 3);
}

} // namespace
