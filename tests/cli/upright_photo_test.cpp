// A phone photograph taken upright is stored sideways with an EXIF
// orientation of 6: plakora-print lays it out as the portrait it is and
// prints it upright, as the raster printer's page shows pixel by pixel.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "test_support.h"

namespace ts = testing_support;

namespace {

bool near(const ts::Rgb& a, const ts::Rgb& b) {
    return std::abs(a.r - b.r) <= 24 && std::abs(a.g - b.g) <= 24 && std::abs(a.b - b.b) <= 24;
}

TEST(PlakoraPrintUpright, APhotoStoredSidewaysPrintsUpright) {
    ts::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);

    // Stored 300 x 150: red top left, blue top right, green bottom left,
    // yellow bottom right. Turned a quarter clockwise, as orientation 6
    // says, it is 150 x 300 with green top left, red top right, yellow
    // bottom left and blue bottom right.
    const std::string photo = dir.file("phone.jpg");
    ASSERT_EQ(ts::runProcess({"convert",  "-size",  "300x150", "xc:white",
                              "-fill",    "red",    "-draw",   "rectangle 0,0 149,74",
                              "-fill",    "blue",   "-draw",   "rectangle 150,0 299,74",
                              "-fill",    "lime",   "-draw",   "rectangle 0,75 149,149",
                              "-fill",    "yellow", "-draw",   "rectangle 150,75 299,149",
                              "-quality", "95",     photo})
                  .exitCode,
              0);
    const ts::ProcessResult tagged =
        ts::runProcess({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", photo});
    ASSERT_EQ(tagged.exitCode, 0) << tagged.err;

    const std::vector<std::string> args = {PLAKORA_PRINT_PATH,
                                           "--raster",
                                           dir.file("out"),
                                           "--dpi",
                                           "100",
                                           "--page",
                                           "800x600",
                                           "-n",
                                           "1",
                                           "--fixed-size",
                                           "--no-rotation"};
    std::vector<std::string> layoutArgs = args;
    layoutArgs.insert(layoutArgs.end(), {photo, "--layout-json"});
    const ts::ProcessResult layout = ts::runProcess(layoutArgs);
    ASSERT_EQ(layout.exitCode, 0) << layout.err;
    const QJsonObject image = QJsonDocument::fromJson(QByteArray::fromStdString(layout.out))
                                  .object()["pages"]
                                  .toArray()[0]
                                  .toObject()["images"]
                                  .toArray()[0]
                                  .toObject();
    // 150 x 300 pixels at 300 an inch, on a 100-dpi page: 50 x 100 dots.
    const double left = image["left"].toDouble(), top = image["top"].toDouble();
    EXPECT_DOUBLE_EQ(image["width"].toDouble(), 50);
    EXPECT_DOUBLE_EQ(image["height"].toDouble(), 100);

    std::vector<std::string> printArgs = args;
    printArgs.push_back(photo);
    const ts::ProcessResult printed = ts::runProcess(printArgs);
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    const ts::Decoded page = ts::decodeWithImageMagick(dir.file("out/page-001.png"));
    ASSERT_GT(page.width, 0);
    // Each quarter of the printed picture, a few dots in from its edges.
    struct Quarter {
        const char* name;
        double x0, y0; // where the quarter starts, in dots from the picture's corner
        ts::Rgb colour;
    };
    const Quarter quarters[] = {{"top left", 0, 0, {0, 255, 0}},
                                {"top right", 25, 0, {255, 0, 0}},
                                {"bottom left", 0, 50, {255, 255, 0}},
                                {"bottom right", 25, 50, {0, 0, 255}}};
    for (const Quarter& q : quarters) {
        int wrong = 0;
        for (int y = 4; y < 46; ++y) {
            for (int x = 4; x < 21; ++x) {
                const int px = static_cast<int>(left + q.x0) + x;
                const int py = static_cast<int>(top + q.y0) + y;
                wrong += near(ts::pixelAt(page, px, py), q.colour) ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0) << q.name;
    }
}

} // namespace
