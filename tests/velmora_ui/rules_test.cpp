// The rules of the editor's windows that need no window: zoom steps of the
// view and of the preview pane, the dial's angle, and the forms of the
// hand-off with Plakora.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "test_support.h"
#include "velmora/ui/angle_dial.h"
#include "velmora/ui/file_dialogs.h"
#include "velmora/ui/plakora_handoff.h"
#include "velmora/ui/zoom_rules.h"

namespace velmora {
namespace {

TEST(ViewZoom, OpensAtSixTenthsOfTheScreenAndStepsAsTheFrameSays) {
    // A 4000 × 3000 photograph on a 1024-line screen: a = 614.
    const double z = InitialViewZoom(1024, 4000, 3000);
    EXPECT_NEAR(z, 0.1535, 1e-6);
    EXPECT_DOUBLE_EQ(InitialViewZoom(1024, 500, 300), 1.0);

    // Doubling below twice the step, then whole steps; never above 10.
    std::vector<double> steps;
    for (double zoom = z; steps.size() < 6; zoom = ViewZoomIn(zoom, kViewZoomStep)) {
        steps.push_back(zoom);
    }
    const double want[] = {0.1535, 0.307, 0.614, 0.75, 1.0, 1.25};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(steps[i], want[i], 1e-4) << i;
    }
    EXPECT_DOUBLE_EQ(ViewZoomIn(9.9, kViewZoomStep), 10.0);
    EXPECT_FALSE(CanViewZoomIn(10.0));

    const struct {
        double zoom, minZoom, want;
    } out[] = {
        {1.0, 0.03, 0.75},     // a step down
        {0.25, 0.0307, 0.125}, // not above the step: halved while the half exceeds minZoom
        {0.05, 0.0307, 0.05},  // the half would not: unchanged
    };
    for (const auto& c : out) {
        EXPECT_DOUBLE_EQ(ViewZoomOut(c.zoom, kViewZoomStep, c.minZoom), c.want) << c.zoom;
    }
    EXPECT_FALSE(CanViewZoomOut(0.05, 0.0307));
}

TEST(ViewZoom, BestFitTakesTheSideThatLimits) {
    EXPECT_DOUBLE_EQ(BestFitZoom(800, 600, 4000, 1000), 0.2); // wider than the window
    EXPECT_DOUBLE_EQ(BestFitZoom(800, 600, 1000, 2000), 0.3); // higher
    EXPECT_DOUBLE_EQ(BestFitZoom(0, 600, 1000, 2000), 1.0);   // no client area yet
}

TEST(PaneZoom, StepsFromTheFitAndNeverBelowIt) {
    const struct {
        double fit;
        std::vector<double> want;
    } cases[] = {
        {0.3, {0.6, 0.85, 1.1}},
        {0.6, {0.75, 1.0, 1.25}},
    };
    for (const auto& c : cases) {
        double z = c.fit;
        for (double w : c.want) {
            z = PaneZoomIn(z, 0.25, c.fit);
            EXPECT_NEAR(z, w, 1e-9) << "fit " << c.fit;
        }
        for (int i = 0; i < 10; ++i) {
            z = PaneZoomOut(z, 0.25, c.fit);
        }
        EXPECT_DOUBLE_EQ(z, c.fit);
        EXPECT_FALSE(CanPaneZoomOut(z, c.fit));
    }
    // The fit keeps the whole picture inside a window of another shape.
    EXPECT_DOUBLE_EQ(PaneFitZoom(300, 100, 600, 400), 0.25);
    EXPECT_DOUBLE_EQ(PaneFitZoom(300, 300, 600, 400), 0.5);
}

TEST(AngleDialRule, PointsAroundTheCentre) {
    const struct {
        int x, y, want;
    } cases[] = {
        {150, 100, 90}, {50, 100, 270},  {100, 150, 180}, {100, 50, 0},
        {150, 50, 45},  {150, 150, 135}, {50, 150, 225},  {50, 50, 315},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AngleFromPoint(c.x, c.y, 100, 100), c.want) << c.x << ", " << c.y;
    }
}

TEST(EditorCommandLineRule, SwitchesTakeTheirArgumentsAndAreNeverTheFile) {
    testing_support::TempDir dir;
    const std::string list = dir.file("qz_abcde");
    {
        std::ofstream out(list);
        out << "/photos/a.jpg\n/photos/b c.png\r\n\n/photos/" << std::string(300, 'x') << ".jpg\n";
    }
    const EditorCommandLine line = ParseEditorCommandLine({"\\W", "4711", "\\b", list});
    EXPECT_EQ(line.windowHandle, 4711);
    ASSERT_EQ(line.fileList.size(), 3u);
    EXPECT_EQ(line.fileList[1], "/photos/b c.png");
    EXPECT_EQ(line.fileList[2].size(), 312u); // a long path is one entry, not pieces
    EXPECT_TRUE(line.fileToOpen.empty());
    EXPECT_FALSE(std::filesystem::exists(list)); // the hand-off's list is consumed

    // Upper case switches; the plain argument is the file; a list file that
    // is not a hand-off list is read but kept.
    const std::string mine = dir.file("mylist.txt");
    std::ofstream(mine) << "/photos/c.jpg\n";
    const EditorCommandLine other = ParseEditorCommandLine({"\\B", mine, "photo.jpg"});
    EXPECT_EQ(other.fileList, std::vector<std::string>{"/photos/c.jpg"});
    EXPECT_EQ(other.fileToOpen, "photo.jpg");
    EXPECT_TRUE(std::filesystem::exists(mine));

    const EditorCommandLine missing = ParseEditorCommandLine({"\\b", dir.file("qz_gone")});
    EXPECT_TRUE(missing.fileList.empty());
}

TEST(PlakoraCommandRule, TheNameThenTheFolderWithItsSlash) {
    const PlakoraCommand c = MakePlakoraCommand("/opt/q/plakora", "/home/u/Photos/a b.jpg");
    EXPECT_EQ(c.program, QString("/opt/q/plakora"));
    EXPECT_EQ(c.arguments, (QStringList{"a b.jpg", "/home/u/Photos/"}));
}

TEST(FileFilters, TableFiltersBecomeTheDialogsForm) {
    EXPECT_EQ(QtFilter("JPEG  File (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF File (*.gif)|*.gif||"),
              QString("JPEG File (*.jpg *.jpeg);;GIF File (*.gif)"));
}

} // namespace
} // namespace velmora
