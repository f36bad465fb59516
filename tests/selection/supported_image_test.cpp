/*
 * Runs a table of paths through IsSupportedImage() and compares each answer with the expected one.
 * The paths are plain strings for which no file is made. A mismatch prints its path, and the
 * remaining rows still run.
 */
#include <gtest/gtest.h>

#include "plakora/selection/supported_image.h"

TEST(SupportedImage, ExtensionAfterTheLastDotInAnyCase) {
    struct Case {
        const char* path;
        bool supported;
    };
    const Case cases[] = {
        {"/photos/a.jpg", true},    {"/photos/A.JPEG", true},
        {"x.TiFf", true},           {"/p/archive.tar.gz", false},
        {"/p/pic.jpg.txt", false},  {"/p/a.prp", false},
        {"/p/noext", false},        {"bmp", true}, // no dot: the whole path is the extension
        {"/p/a.", false},           {"/p/a.rgba", true},
        {"/p/a.jpgx", false},       {"", false},
        {"/p/IMG_0001.HEIC", true}, {"/p/a.heif", true},
        {"/p/a.avif", true},        {"/p/a.WebP", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plakora::IsSupportedImage(c.path), c.supported) << c.path;
    }
}
