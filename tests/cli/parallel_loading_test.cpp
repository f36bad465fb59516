// The working copies of the images named on the command line are loaded on
// several threads: the job, the problems and the progress are those of one
// thread, and plakora-print's layout and saved project are the same on one
// processor as on several, for images named and for a project read back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "plakora/cli/image_inputs.h"
#include "plakora/print/print_job.h"
#include "platform/usable_cpus.h"
#include "test_support.h"

namespace ts = testing_support;

namespace {

// JPEG files of several sizes and shapes (some reduced while decoded, some
// not, one stored turned), a PNG file the library's way loads, and among
// them files that cannot be read: cut short, missing, a path too long.
class ParallelLoading : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new ts::TempDir;
        struct Picture {
            const char* name;
            const char* size;
            const char* pattern;
        } pictures[] = {
            {"a-wide.jpg", "1400x900", "plasma:orange-navy"},
            {"b-tall.jpg", "700x1100", "plasma:green-purple"},
            {"c-picture.png", "500x300", "plasma:red-blue"},
            {"d-square.jpg", "900x900", "gradient:yellow-blue"},
            {"e-small.jpg", "260x180", "plasma:cyan-brown"},
            {"f-fits.jpg", "380x240", "plasma:pink-olive"},
            {"g-grey.jpg", "800x500", "gradient:white-black"},
        };
        for (const Picture& p : pictures) {
            run({"convert", "-seed", "7", "-size", p.size, p.pattern, "-quality", "88",
                 dir->file(p.name)});
            paths.push_back(dir->file(p.name));
        }
        run({"exiftool", "-q", "-Orientation#=6", "-o", dir->file("h-turned.jpg"),
             dir->file("a-wide.jpg")});
        const std::vector<uint8_t> whole = ts::readFile(dir->file("a-wide.jpg"));
        ts::writeFile(dir->file("cut.jpg"),
                      std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 3));
        // The unreadable ones between the readable ones, in an order that
        // is not the job's (the job keeps its entries by path).
        paths.insert(paths.begin() + 1, dir->file("cut.jpg"));
        paths.insert(paths.begin() + 4, dir->file("gone.jpg"));
        paths.insert(paths.begin() + 5, dir->file(std::string(5000, 'x') + ".jpg"));
        paths.push_back(dir->file("h-turned.jpg"));
        paths.push_back(dir->file("0-missing-too.jpg"));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
        paths.clear();
    }
    static void run(const std::vector<std::string>& argv) {
        const ts::ProcessResult r = ts::runProcess(argv);
        ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
    }

    static ts::TempDir* dir;
    static std::vector<std::string> paths;
};
ts::TempDir* ParallelLoading::dir = nullptr;
std::vector<std::string> ParallelLoading::paths;

// Everything a load leaves: the entries as the job holds them, the pixels
// included, the problems in order, and the progress heard with the number
// of images already in the job at each call.
struct Loaded {
    std::vector<std::string> entries;
    std::vector<std::string> problems;
    std::vector<std::string> progress;
    bool onCallingThread = true;
};

Loaded load(const std::vector<std::string>& paths, int threads) {
    Loaded result;
    plakora::PrintJob job;
    const std::thread::id caller = std::this_thread::get_id();
    const auto progress = [&](size_t i, size_t n) {
        result.progress.push_back(std::to_string(i) + "/" + std::to_string(n) + " after " +
                                  std::to_string(job.totalImages()));
        result.onCallingThread = result.onCallingThread && std::this_thread::get_id() == caller;
    };
    for (const plakora::cli::InputProblem& p :
         plakora::cli::loadImages(paths, job, progress, threads)) {
        result.problems.push_back(p.path + ": " + p.reason);
    }
    for (const plakora::ImageEntry& e : job.pages()[0].entries()) {
        const auto* header = reinterpret_cast<const char*>(&e.header);
        std::string entry(e.path);
        for (const std::string& part : {std::to_string(e.fullWidth), std::to_string(e.fullHeight),
                                        std::to_string(e.pixelsOwned)}) {
            entry.append(" ").append(part);
        }
        entry.append(" ");
        entry.append(header, sizeof(DibHeader) + sizeof(RgbQuad));
        entry.append(reinterpret_cast<const char*>(e.pixels), static_cast<size_t>(e.pixelSize));
        result.entries.push_back(entry);
    }
    return result;
}

TEST_F(ParallelLoading, SeveralThreadsLoadTheJobOneThreadLoads) {
    const Loaded one = load(paths, 1);
    ASSERT_EQ(one.entries.size(), 8u);
    ASSERT_EQ(one.problems.size(), 4u);
    EXPECT_EQ(one.problems[0], dir->file("cut.jpg") + ": Error occurred while loading file");
    EXPECT_TRUE(one.problems[2].ends_with(": the path is too long")) << one.problems[2];
    for (const int threads : {2, 4, 16}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Loaded several = load(paths, threads);
        EXPECT_EQ(several.problems, one.problems);
        EXPECT_EQ(several.progress, one.progress);
        EXPECT_TRUE(several.onCallingThread);
        ASSERT_EQ(several.entries.size(), one.entries.size());
        for (size_t i = 0; i < one.entries.size(); ++i) {
            EXPECT_TRUE(several.entries[i] == one.entries[i]) << "entry " << i << " differs";
        }
    }
    // Progress comes before each image is waited for, after those before it
    // are in the job.
    EXPECT_EQ(one.progress.front(), "0/12 after 0");
    EXPECT_EQ(one.progress.back(), "11/12 after 8");
    EXPECT_TRUE(load({}, 4).progress.empty());
}

class ParallelPrint : public ParallelLoading {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
        if (platform::usableCpus() < 2) {
            GTEST_SKIP() << "one processor: nothing to compare";
        }
    }
    // plakora-print's layout on the first processor only, or on all.
    ts::ProcessResult print(bool oneCpu, std::vector<std::string> args) {
        args.insert(args.begin(), PLAKORA_PRINT_PATH);
        args.insert(args.end(), {"--pdf", home.file("out.pdf"), "--layout-json"});
        if (oneCpu) {
            cpu_set_t set;
            CPU_ZERO(&set);
            sched_getaffinity(0, sizeof set, &set);
            int first = 0;
            while (!CPU_ISSET(first, &set)) {
                ++first;
            }
            args.insert(args.begin(), {"taskset", "-c", std::to_string(first)});
        }
        return ts::runProcess(args);
    }
    ts::TempDir home;
};

TEST_F(ParallelPrint, LayoutAndProjectAreTheSameOnOneProcessorAndOnSeveral) {
    std::vector<std::string> readable;
    for (const std::string& p : paths) {
        std::error_code error;
        if (std::filesystem::exists(p, error) && p.find("cut") == std::string::npos) {
            readable.push_back(p);
        }
    }
    std::vector<std::string> args = {"-n", "3", dir->file("cut.jpg")};
    args.insert(args.end(), readable.begin(), readable.end());
    std::vector<std::string> saveOne = args, saveAll = args;
    saveOne.insert(saveOne.end(), {"--save-project", home.file("one.prp")});
    saveAll.insert(saveAll.end(), {"--save-project", home.file("all.prp")});
    const ts::ProcessResult one = print(true, saveOne);
    const ts::ProcessResult all = print(false, saveAll);
    EXPECT_EQ(one.exitCode, 1) << one.err;
    EXPECT_NE(one.err.find("cut.jpg: Error occurred while loading file"), std::string::npos)
        << one.err;
    EXPECT_EQ(all.exitCode, one.exitCode);
    EXPECT_EQ(all.err, one.err);
    EXPECT_EQ(all.out, one.out);
    EXPECT_EQ(ts::readFile(home.file("all.prp")), ts::readFile(home.file("one.prp")));

    // The project read back, one of its images gone: its working copies are
    // loaded on several threads too.
    std::filesystem::copy_file(dir->file("d-square.jpg"), home.file("kept.jpg"));
    std::filesystem::copy_file(dir->file("b-tall.jpg"), home.file("gone.jpg"));
    const std::vector<std::string> project = {"-n",
                                              "2",
                                              home.file("kept.jpg"),
                                              home.file("gone.jpg"),
                                              dir->file("a-wide.jpg"),
                                              dir->file("h-turned.jpg"),
                                              dir->file("c-picture.png")};
    std::vector<std::string> save = project;
    save.insert(save.end(), {"--save-project", home.file("p.prp")});
    ASSERT_EQ(print(false, save).exitCode, 0);
    std::filesystem::remove(home.file("gone.jpg"));
    const ts::ProcessResult readOne = print(true, {"--project", home.file("p.prp")});
    const ts::ProcessResult readAll = print(false, {"--project", home.file("p.prp")});
    EXPECT_EQ(readOne.exitCode, 1) << readOne.err;
    EXPECT_NE(readOne.err.find("gone.jpg"), std::string::npos) << readOne.err;
    EXPECT_EQ(readAll.exitCode, readOne.exitCode);
    EXPECT_EQ(readAll.err, readOne.err);
    EXPECT_EQ(readAll.out, readOne.out);
}

} // namespace
