// librastello.so as a program loads it: the table is read once, at load, from
// "table.tbl" beside the library's own file, whole, in part or not at all; and
// ResizeImage takes the destination's height before its width.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rastello/rastello.h"
#include "resize_fixture.h"
#include "test_support.h"

using namespace rastello_test;

namespace {

using ResizeFunction = decltype(&ResizeImage);
constexpr const char* kResizeSymbol = "_Z11ResizeImagePKhiiPhiiiPFbiE";

// A copy of the built library loaded from a folder of its own, with `table`
// written beside it as "table.tbl" (none when not given).
class LoadedCopy {
public:
    explicit LoadedCopy(const std::optional<std::vector<uint8_t>>& table) {
        const std::string library = folder_.file("librastello.so");
        std::filesystem::copy_file(RASTELLO_LIBRARY, library);
        if (table) {
            EXPECT_TRUE(testing_support::writeFile(folder_.file("table.tbl"), *table));
        }
        handle_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle_, nullptr) << dlerror();
        if (handle_) {
            resize = reinterpret_cast<ResizeFunction>(dlsym(handle_, kResizeSymbol));
            undecorated = dlsym(handle_, "ResizeImage");
        }
    }
    ~LoadedCopy() {
        if (handle_) {
            dlclose(handle_);
        }
    }
    LoadedCopy(const LoadedCopy&) = delete;
    LoadedCopy& operator=(const LoadedCopy&) = delete;

    ResizeFunction resize = nullptr;
    void* undecorated = nullptr;

private:
    testing_support::TempDir folder_;
    void* handle_ = nullptr;
};

// Prediction from 30 x 20 to 130 x 90 doubles both ways, so the table's
// entries show in the result.
constexpr int kSourceWidth = 30, kSourceHeight = 20;
constexpr int kWidth = 130, kHeight = 90;

Image predictedWith(const rastello::PredictionTable& table) {
    return resizeProduction(shapesImage(kSourceWidth, kSourceHeight, 6), Image(kWidth, kHeight),
                            2, nullptr, table);
}

TEST(Loader, ReadsTheTableBesideTheLibrary) {
    const auto full = randomTable(31);
    const std::vector<uint8_t> fullBytes = tableBytes(*full);
    // Half the rows and a record cut inside: the bytes read are kept, the rest stays zero.
    const size_t half = rastello::kTableBytes / 2 + 3;
    auto partial = zeroTable();
    std::copy(fullBytes.begin(), fullBytes.begin() + half, reinterpret_cast<uint8_t*>(partial.get()));
    const Image withFull = predictedWith(*full);
    const Image withPartial = predictedWith(*partial);
    const Image withZero = predictedWith(*zeroTable());
    ASSERT_FALSE(sameBytes(withFull, withZero)) << "the fixture does not show the table";
    ASSERT_FALSE(sameBytes(withFull, withPartial)) << "the fixture does not show the cut";
    ASSERT_FALSE(sameBytes(withPartial, withZero)) << "the fixture does not show the cut";

    std::vector<uint8_t> longer = fullBytes;
    longer.resize(longer.size() + 1000, 0x5A);
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> file;
        const Image& expected;
    };
    const Case cases[] = {
        {"whole table", fullBytes, withFull},
        {"longer file", longer, withFull},
        {"short file", std::vector<uint8_t>(fullBytes.begin(), fullBytes.begin() + half),
         withPartial},
        {"empty file", std::vector<uint8_t>{}, withZero},
        {"no file", std::nullopt, withZero},
    };
    const Image source = shapesImage(kSourceWidth, kSourceHeight, 6);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LoadedCopy copy(k.file);
        ASSERT_NE(copy.resize, nullptr) << "no decorated ResizeImage exported";
        EXPECT_EQ(copy.undecorated, nullptr);
        Image out(kWidth, kHeight);
        // Height before width.
        copy.resize(source.bytes.data(), kSourceWidth, kSourceHeight, out.bytes.data(), kHeight,
                    kWidth, 2, nullptr);
        EXPECT_TRUE(sameBytes(k.expected, out));
    }
}

// Every build places a table of the right size beside the library: the
// trained one when the source tree has it.
TEST(Loader, BuildPlacesTableBesideLibrary) {
    const auto beside = std::filesystem::path(RASTELLO_LIBRARY).parent_path() / "table.tbl";
    ASSERT_TRUE(std::filesystem::exists(beside));
    const std::vector<uint8_t> placed = testing_support::readFile(beside.string());
    EXPECT_EQ(placed.size(), rastello::kTableBytes);
    if (std::filesystem::exists(RASTELLO_TRAINED_TABLE)) {
        EXPECT_EQ(placed, testing_support::readFile(RASTELLO_TRAINED_TABLE));
    } else {
        EXPECT_EQ(placed, std::vector<uint8_t>(rastello::kTableBytes, 0));
    }
}

} // namespace
