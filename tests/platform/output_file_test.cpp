// Output files: what stands at the path decides how it is written, a file
// takes its name only when complete, and nothing is left when it is not.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/output_file.h"
#include "test_support.h"

namespace fs = std::filesystem;
using platform::OutputFile;
using platform::OutputTarget;
using testing_support::TempDir;

namespace {

// Lists hidden names too, so a temporary file left behind would show. Sorted, since a folder is
// read in no fixed order.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Reads until the end of the file. On a pipe it waits for a writer to open it and returns once the
// writing end is closed; a missing file gives an empty string.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A short write counts as a failure; it is not continued.
bool writeText(OutputFile& out, const std::string& text) {
    return ::write(out.fd(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

TEST(OutputTarget, TellsWhatStandsAtThePath) {
    TempDir dir;
    testing_support::writeFile(dir.file("plain"), {'a', 'b', 'c'});
    // A relative link is resolved from the folder that holds it, so this names the file beside it.
    fs::create_symlink("plain", dir.file("link"));
    // Resolving this link passes through the folder "later", made below, and comes back out to a
    // file that does not exist.
    fs::create_symlink("later/../new.pdf", dir.file("dangling"));
    // Two links that name each other never lead to a file.
    fs::create_symlink("loop2", dir.file("loop1"));
    fs::create_symlink("loop1", dir.file("loop2"));
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.file("later"));
    struct Case {
        std::string path;
        OutputTarget::Kind kind;
        // Left empty where no file could be written, and then not compared.
        std::string written; // the file written, after the links
    } cases[] = {
        {dir.file("new.pdf"), OutputTarget::Kind::Missing, dir.file("new.pdf")},
        {dir.file("plain"), OutputTarget::Kind::Regular, dir.file("plain")},
        {dir.file("link"), OutputTarget::Kind::Regular, dir.file("plain")},
        {dir.file("dangling"), OutputTarget::Kind::Missing, dir.file("new.pdf")},
        {dir.file("fifo"), OutputTarget::Kind::Special, dir.file("fifo")},
        {"/dev/null", OutputTarget::Kind::Special, "/dev/null"},
        {dir.path(), OutputTarget::Kind::Folder, ""},
        {dir.file("none/x.pdf"), OutputTarget::Kind::Unusable, ""},
        {dir.file("plain/x.pdf"), OutputTarget::Kind::Unusable, ""},
        {dir.file("loop1"), OutputTarget::Kind::Unusable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const OutputTarget t = platform::examineOutput(c.path);
        EXPECT_EQ(t.kind, c.kind);
        if (!c.written.empty()) {
            // The weak form accepts a path whose last part does not exist, and it folds "later/.."
            // away before comparing.
            EXPECT_EQ(fs::weakly_canonical(t.path), fs::weakly_canonical(c.written));
        }
        if (c.kind == OutputTarget::Kind::Unusable) {
            EXPECT_FALSE(t.reason.empty());
        }
    }
    EXPECT_TRUE(platform::sameFile(platform::examineOutput(dir.file("link")), dir.file("plain")));
    EXPECT_FALSE(
        platform::sameFile(platform::examineOutput(dir.file("new.pdf")), dir.file("plain")));
    EXPECT_TRUE(platform::fileStartsWith(dir.file("plain"), "ab"));
    // The file holds three bytes, so a prefix of four cannot match.
    EXPECT_FALSE(platform::fileStartsWith(dir.file("plain"), "abcd"));
    EXPECT_FALSE(platform::fileStartsWith(dir.file("fifo"), "ab")); // and it does not wait
}

TEST(OutputFile, AFileTakesItsNameOnlyWhenCommitted) {
    TempDir dir;
    const std::string target = dir.file("out.pdf");
    {
        // Written but never committed: nothing at all is left.
        OutputFile out;
        ASSERT_TRUE(out.open(target));
        ASSERT_TRUE(writeText(out, "half"));
        // Even while it is open and half written, the file has no entry in the folder.
        EXPECT_TRUE(namesIn(dir.path()).empty());
    }
    EXPECT_TRUE(namesIn(dir.path()).empty());

    OutputFile out;
    ASSERT_TRUE(out.open(target));
    ASSERT_TRUE(writeText(out, "first"));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(contents(target), "first");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.pdf"});

    // Replacing keeps the earlier file's permissions, and the earlier file
    // stays whole until the new one is complete.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // The same object is opened again after a commit, with no step in between.
    ASSERT_TRUE(out.open(target));
    ASSERT_TRUE(writeText(out, "second"));
    EXPECT_EQ(contents(target), "first");
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(contents(target), "second");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.pdf"});

    // Other code can write the same file by name.
    ASSERT_TRUE(out.open(target));
    {
        // The stream must be closed before the commit, or its buffered text might not be in the
        // file yet; the inner block sees to that.
        std::ofstream byName(out.writePath(), std::ios::binary);
        byName << "by name";
    }
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(contents(target), "by name");

    // Through a link, the file it names is replaced and the link kept.
    fs::create_symlink("out.pdf", dir.file("link.pdf"));
    ASSERT_TRUE(out.open(dir.file("link.pdf")));
    ASSERT_TRUE(writeText(out, "linked"));
    ASSERT_TRUE(out.commit());
    // is_symlink looks at the link itself. Had the commit put the new file in the link's place,
    // this would fail although the text could still be read through it.
    EXPECT_TRUE(fs::is_symlink(dir.file("link.pdf")));
    EXPECT_EQ(contents(target), "linked");
}

TEST(OutputFile, PipesAndDevicesAreWrittenInPlace) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // A pipe needs both ends open, so the reader runs on its own thread and starts before the
    // open.
    std::thread reader([&] { received = contents(fifo); });
    OutputFile out;
    ASSERT_TRUE(out.open(fifo));
    ASSERT_TRUE(writeText(out, "through the pipe"));
    EXPECT_TRUE(out.commit()) << out.error();
    // The reader ends only when the writing end is closed. Since out still exists here, the commit
    // has to close it, or the join would wait forever.
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    // Replacing by name would have left a regular file here, so the pipe must still be a pipe. The
    // device below is checked the same way.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    ASSERT_TRUE(out.open("/dev/null"));
    ASSERT_TRUE(writeText(out, "gone"));
    EXPECT_TRUE(out.commit()) << out.error();
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(OutputFile, FailuresNameThePathAndTheReason) {
    TempDir dir;
    OutputFile out;
    // A failed open leaves its message in error(), and the same object can then try another path.
    EXPECT_FALSE(out.open(dir.path()));
    EXPECT_EQ(out.error(), "cannot write '" + dir.path() + "': Is a directory");
    EXPECT_FALSE(out.open(dir.file("none/out.pdf")));
    EXPECT_NE(out.error().find("No such file or directory"), std::string::npos) << out.error();

    // A size limit with its signal ignored: the file cannot grow, and the
    // reason is found after the fact, as for a writer that reports nothing.
    const int status = testing_support::exitStatusWithFileSizeLimit(4096, [&] {
        OutputFile limited;
        // 4096 bytes fill the file exactly to the limit, so the write itself succeeds. Status 2
        // means the open or the write failed, 3 that the wrong reason was found.
        if (!limited.open(dir.file("big.pdf")) || !writeText(limited, std::string(4096, 'x'))) {
            return 2;
        }
        return limited.writeProblem() == EFBIG ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    // The file was dropped without a commit, so it leaves no name behind.
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

} // namespace
