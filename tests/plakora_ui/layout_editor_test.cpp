// The layout page's rules: typed field limits, the tracker's adjustment,
// fit and centre, keys, selection by mouse, deleting and page changes.
#include <gtest/gtest.h>

#include <string>

#include "plakora/print/layout_editor.h"
#include "plakora/print/layout_strings.h"
#include "platform/message_box.h"

using namespace plakora;

namespace {

// 600 dpi, 8 x 10 inches, a tenth of a preview pixel per dot.
PrinterMetrics metrics() {
    PrinterMetrics m = PrinterMetrics::forPrinter(600, 600, 4800, 6000);
    // With both scales set by hand, ten dots are one preview pixel and the page measures 480 by
    // 600 preview pixels.
    m.previewScaleX = m.previewScaleY = 0.1;
    return m;
}

// Builds an entry without any file on disk, so the size is filled in both as the full size and in
// the bitmap header. On the test page a 300 by 200 image starts at scale 2, which is 600 by 400
// dots or 60 by 40 preview pixels.
ImageEntry image(const char* path, int w, int h) {
    ImageEntry e;
    e.setPath(path);
    e.fullWidth = w;
    e.fullHeight = h;
    e.header.header.biWidth = w;
    e.header.header.biHeight = h;
    e.header.header.biBitCount = 24;
    e.initialise();
    return e;
}

// A job of one page with images of the given sizes, shown by the editor.
struct Page {
    // Declared before the editor, which is constructed from it; members are built in this order.
    PrintJob job;
    LayoutEditor editor{job};
    // With perPage left at 0 the job is not repaginated and the images share one page.
    explicit Page(std::initializer_list<std::pair<int, int>> sizes, int perPage = 0) {
        char name[] = "/p/a.jpg";
        for (auto [w, h] : sizes) {
            job.insert(image(name, w, h));
            // Moves the letter in the path on, so the images are called a.jpg, b.jpg and so on,
            // and tests can tell which ones are left.
            ++name[3];
        }
        if (perPage > 0) {
            job.repaginate(perPage);
        }
        // The metrics come first because showPage places images by preview pixels, which need the
        // scale.
        editor.setMetrics(metrics());
        editor.showPage();
    }
    // Counts within the page being shown, in page order and not in stacking order. The reference
    // is no longer good once images are deleted.
    ImageEntry& at(int i) { return editor.page()->entries()[static_cast<size_t>(i)]; }
};

TEST(LayoutFields, TypedValuesOverTheLimitAreCutWithMessage143) {
    struct Case {
        LayoutField field;
        const char* typed;
        Unit unit;
        // For the scale field this is twice the percentage: 160% reads as 320.
        double dots;         // the value read
        const char* message; // empty: no message
        // The text to put back into the field. It is filled only when a value was cut at its upper
        // limit; a negative position becomes 0 without message or rewrite.
        const char* rewrite;
        int pageHeight = 6000;
    } cases[] = {
        {LayoutField::Top, "30", Unit::Inches, 6000,
         "Current value of top position is too large. It should be between 0 and 10.", "10"},
        {LayoutField::Scale, "250%", Unit::Points, 320,
         "Current value of scale is too large. It should be between 0 and 160.", "160%", 3600},
        {LayoutField::Width, "2.54", Unit::Cm, 600, "", ""},
        {LayoutField::Left, "-3", Unit::Inches, 0, "", ""},
        // Only ten characters are read.
        {LayoutField::Left, "1.00000000009", Unit::Points, 1, "", ""},
    };
    const ImageEntry e = image("/p/a.jpg", 3000, 2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const PrinterMetrics m = PrinterMetrics::forPrinter(600, 600, 4800, c.pageHeight);
        // A new recorder for each case, so the count below covers one call only.
        platform::MessageRecorder recorder;
        std::string rewrite;
        EXPECT_NEAR(ReadField(c.field, c.typed, c.unit, m, e, &rewrite), c.dots, 1e-6);
        if (*c.message) {
            ASSERT_EQ(recorder.messages().size(), 1u);
            EXPECT_EQ(recorder.messages()[0].stringId, kStrValueTooLarge);
            EXPECT_EQ(recorder.messages()[0].text, c.message);
            EXPECT_EQ(recorder.messages()[0].icon, platform::MessageIcon::Error);
        } else {
            EXPECT_TRUE(recorder.messages().empty());
        }
        EXPECT_EQ(rewrite, c.rewrite);
    }
}

TEST(LayoutFields, WidthKeepsTheAspectAndScaleLeavesOthersAlone) {
    Page page({{3000, 2000}, {3000, 2000}});
    page.editor.proportional = true;
    // Both images have the same size, so this width serves for whichever of them turns out not to
    // be current.
    const double otherWidth = page.at(1).width;
    ASSERT_TRUE(page.editor.editField(LayoutField::Width, "2", nullptr)); // inches
    ImageEntry& e = *page.editor.currentImage();
    // 2 inches are 1200 dots, and the 3:2 shape gives 800 for the height. The scale is 1200 / 3000
    // = 0.4, shown as 20% because 100% stands for scale 2.
    EXPECT_DOUBLE_EQ(e.width, 1200);
    EXPECT_DOUBLE_EQ(e.height, 800);
    EXPECT_DOUBLE_EQ(e.scale, 0.4);
    EXPECT_EQ(page.editor.fieldText(LayoutField::Scale), "20%");
    // A typed size never scales the other images, even when proportional.
    const int other = page.editor.currentIndex() == 0 ? 1 : 0;
    EXPECT_DOUBLE_EQ(page.at(other).width, otherWidth);
    // Zero is no width.
    EXPECT_FALSE(page.editor.editField(LayoutField::Width, "0", nullptr));
}

TEST(ImageTracker, DraggedHandlesKeepAspectAndPage) {
    CImageTracker t;
    t.setUp(4800, 6000, 0.1, 0.1);
    // 60 by 40 preview pixels. Dragging the bottom right corner by 30 makes the width 90, so the
    // height becomes 60 and the bottom 70. Dragging the top left keeps the opposite corner fixed,
    // and the new rectangle may reach beyond the page.
    t.setRect({10, 10, 70, 50}); // 3:2
    struct Case {
        TrackerHit handle;
        int dx, dy;
        IntRect expected;
    } cases[] = {
        {TrackerHit::BottomRight, 30, 0, {10, 10, 100, 70}},
        {TrackerHit::TopLeft, -30, 0, {-20, -10, 70, 50}},
        {TrackerHit::Bottom, 0, 20, {10, 10, 100, 70}},
        {TrackerHit::Right, -100, 0, {10, 10, 18, 15}},   // never below the smallest size
        {TrackerHit::Middle, 500, 0, {480, 10, 540, 50}}, // left stays on the page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.handle));
        // Each case starts from the same rectangle, since the result is not stored back in the
        // tracker.
        const IntRect raw = CImageTracker::dragged(t.rect, c.handle, c.dx, c.dy);
        IntRect r = t.adjust(raw, c.handle, false, false);
        if (c.handle == TrackerHit::Middle) {
            // The raw move puts left at 510, past the page width of 480, and adjust pulls it back
            // to 480. Right is then set from the original width of 60 before comparing.
            r.right = r.left + 60; // the move keeps the size; adjust pins the left
        }
        EXPECT_EQ(r, c.expected);
    }
}

TEST(ImageTracker, HitTestFindsOutsideHandlesAndInside) {
    CImageTracker t;
    // The corner handles answer slightly outside the rectangle, as at 16,16. The bottom handle
    // sits at the middle of its side: x = 40 lies halfway between 20 and 60.
    t.setRect({20, 20, 60, 50});
    EXPECT_EQ(t.hitTest(16, 16), TrackerHit::TopLeft);
    EXPECT_EQ(t.hitTest(62, 52), TrackerHit::BottomRight);
    EXPECT_EQ(t.hitTest(40, 52), TrackerHit::Bottom);
    EXPECT_EQ(t.hitTest(30, 30), TrackerHit::Middle);
    EXPECT_EQ(t.hitTest(100, 100), TrackerHit::None);
}

TEST(LayoutGeometry, FitThenCentreAndCentredStaysCentredWhenResized) {
    Page page({{3000, 2000}});
    ImageEntry& e = page.at(0);
    page.editor.setFit(true);
    EXPECT_DOUBLE_EQ(e.left, 0);
    // The width decides here: 4800 / 3000 is 1.6, and 2000 * 1.6 gives 3200, well within the page
    // height of 6000.
    EXPECT_DOUBLE_EQ(e.width, 4800);
    EXPECT_NEAR(e.height, 3200, 1e-3);
    page.editor.setFit(false);
    EXPECT_DOUBLE_EQ(e.width, 3000 * 2.0); // back to the saved size

    page.editor.setCentered(true);
    e.selected = 1;
    // Has to be a reference, or the new rectangle would not reach the editor. Writing it changes
    // no image yet; trackerChanged carries it over.
    CImageTracker& t = page.editor.tracker();
    t.rect = t.adjust(CImageTracker::dragged(t.rect, TrackerHit::BottomRight, -20, 0),
                      TrackerHit::BottomRight, true, false);
    page.editor.trackerChanged();
    page.editor.applyGeometry();
    // The page centre is 4800 / 2 by 6000 / 2. Only one corner was dragged, yet the middle of the
    // image must not move.
    EXPECT_NEAR(e.left + e.width / 2, 2400, 1e-6);
    EXPECT_NEAR(e.top + e.height / 2, 3000, 1e-6);
    EXPECT_LT(e.width, 6000);
    // Switching centring off puts the image back where it was.
    page.editor.setCentered(false);
    EXPECT_DOUBLE_EQ(e.left, 0);
}

TEST(LayoutGeometry, FitOffAfterATurnRestoresTheSidesExchanged) {
    Page page({{300, 200}});
    ImageEntry& e = page.at(0);
    // Measured before fitting: 600 by 400. The turn happens while the image is fitted, so
    // switching fit off must bring back 400 by 600.
    const double w = e.width, h = e.height;
    page.editor.setFit(true);
    page.editor.rotate(true);
    EXPECT_EQ(e.rotation, 1);
    page.editor.setFit(false);
    EXPECT_DOUBLE_EQ(e.width, h);
    EXPECT_DOUBLE_EQ(e.height, w);
}

TEST(LayoutGeometry, SeveralSelectedAreCentredTogetherAndComeBack) {
    Page page({{300, 200}, {300, 200}});
    ImageEntry& a = page.at(0);
    ImageEntry& b = page.at(1);
    // Set by hand in place of the cascade. The pair then spans 0 to 1600 dots across, so centring
    // on 2400 moves both by 1600, to 1600 and 2600.
    a.left = a.top = 0;
    b.left = b.top = 1000;
    a.selected = b.selected = 1;
    page.editor.setCentered(true);
    EXPECT_TRUE(page.editor.groupCentred);
    const double left = std::min(a.left, b.left);
    const double right = std::max(a.left + a.width, b.left + b.width);
    EXPECT_NEAR((left + right) / 2, 2400, 1e-6);
    EXPECT_DOUBLE_EQ(b.left - a.left, 1000); // their arrangement is kept
    page.editor.setCentered(false);
    EXPECT_DOUBLE_EQ(a.left, 0);
    EXPECT_DOUBLE_EQ(b.top, 1000);
}

TEST(LayoutKeys, MinusNeverShrinksAnImageBelowItsTrackersSmallestSize) {
    Page page({{30, 20}});
    ImageEntry& e = page.at(0);
    e.width = 120;
    e.height = 100; // 12 x 10 preview pixels
    // The first step still fits and is taken. The second would make the image too small, so it is
    // refused and the key returns false.
    EXPECT_TRUE(page.editor.key(LayoutKey::Minus, false));
    EXPECT_FALSE(page.editor.key(LayoutKey::Minus, true));
    EXPECT_GT(e.width * 0.1, CImageTracker::kMinSize);
    EXPECT_GT(e.height * 0.1, CImageTracker::kMinSize);
}

TEST(LayoutKeys, ArrowsPlusTabAndSelectAll) {
    Page page({{300, 200}, {300, 200}, {300, 200}});
    const int cur = page.editor.currentIndex();
    ImageEntry& e = page.at(cur);
    const double left = e.left;
    EXPECT_TRUE(page.editor.key(LayoutKey::Right, true));
    EXPECT_DOUBLE_EQ(e.left, left + 100); // ten preview pixels
    // Left stops once less than ten preview pixels of the image would remain.
    e.left = -e.width + 99;
    EXPECT_FALSE(page.editor.key(LayoutKey::Left, false));

    const double w = e.width, h = e.height;
    EXPECT_TRUE(page.editor.key(LayoutKey::Plus, false));
    // One step adds one preview pixel, 10 dots, to the height, and the 3:2 shape makes that 15 for
    // the width.
    EXPECT_DOUBLE_EQ(e.height, h + 10);
    EXPECT_DOUBLE_EQ(e.width, w + 15);

    e.selected = 1;
    EXPECT_TRUE(page.editor.key(LayoutKey::Tab, false));
    // Tab wraps round from the last image to the first. It also takes the selection along and
    // brings the new image to the front.
    const int next = (cur + 1) % 3;
    EXPECT_EQ(page.editor.currentIndex(), next);
    EXPECT_EQ(page.editor.zOrder().front(), next);
    EXPECT_FALSE(e.selected);
    EXPECT_TRUE(page.at(next).selected);

    page.editor.key(LayoutKey::SelectAll, false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(page.at(i).selected);
    }
}

TEST(LayoutMouse, CtrlClickAddsAndTheBandTakesOnlyWhollyCoveredImages) {
    Page page({{300, 200}, {300, 200}});
    ImageEntry& a = page.at(0);
    ImageEntry& b = page.at(1);
    // b starts at preview pixel 200,200 and is 60 by 40, so the press at 210,210 below lands on
    // it, and the one at 150,150 hits neither image.
    a.left = 0, a.top = 0, b.left = 2000, b.top = 2000; // a: 0..60 x 0..40 preview pixels
    page.editor.applyGeometry(false);
    EXPECT_EQ(page.editor.press(10, 10, false).what, LayoutEditor::Press::Track);
    EXPECT_TRUE(a.selected);
    page.editor.press(210, 210, true);
    EXPECT_TRUE(a.selected && b.selected);
    EXPECT_EQ(page.editor.currentIndex(), 1);
    EXPECT_EQ(page.editor.press(150, 150, false).what, LayoutEditor::Press::RubberBand);
    EXPECT_FALSE(a.selected || b.selected);
    page.editor.selectInside({-1, -1, 61, 250}); // all of a, half of b
    EXPECT_TRUE(a.selected);
    EXPECT_FALSE(b.selected);
}

// Unlike a typed size, dragging a handle changes the other images too. They take over the
// difference in scale, not the ratio: from 60 to 90 preview pixels the scale goes from 2 to 3, and
// the other image gains the same 1.
TEST(LayoutMouse, ResizingScalesOthersWhenProportional) {
    Page page({{300, 200}, {300, 200}});
    page.editor.proportional = true;
    const int cur = page.editor.currentIndex();
    ImageEntry& other = page.at(1 - cur);
    const double before = other.scale;
    page.editor.currentImage()->selected = 1;
    CImageTracker& t = page.editor.tracker();
    t.rect = t.adjust(CImageTracker::dragged(t.rect, TrackerHit::BottomRight, 30, 0),
                      TrackerHit::BottomRight, false, false);
    page.editor.trackerChanged();
    const double delta = page.editor.currentImage()->scale - 2.0;
    EXPECT_GT(delta, 0);
    EXPECT_NEAR(other.scale, before + delta, 1e-9);
    EXPECT_NEAR(other.width, 300 * other.scale, 1e-9);
}

TEST(LayoutPages, DeletingTheOnlyImageOfTheMiddlePageShowsAnother) {
    // One image on each page, so deleting the image of the second page removes the page as well.
    // The editor then shows the page before it, index 0.
    Page page({{300, 200}, {300, 200}, {300, 200}}, 1);
    ASSERT_EQ(page.job.pageCount(), 3);
    ASSERT_TRUE(page.editor.nextPage());
    page.editor.key(LayoutKey::Delete, false);
    EXPECT_EQ(page.job.pageCount(), 2);
    EXPECT_EQ(page.editor.currentPage(), 0);
    EXPECT_EQ(page.editor.shownPage, 0);
    ASSERT_NE(page.editor.currentImage(), nullptr);
}

TEST(LayoutPages, DeletingSelectedImagesGoesOnWhileTheNextIsSelected) {
    Page page({{300, 200}, {300, 200}, {300, 200}, {300, 200}});
    page.editor.bringToFront(0);
    // The two selected images are not neighbours, yet one call must remove both. Those left move
    // up, so b and d become entries 0 and 1.
    page.at(0).selected = page.at(2).selected = 1;
    page.editor.deleteImages();
    ASSERT_EQ(page.editor.page()->size(), 2u);
    EXPECT_STREQ(page.at(0).path, "/p/b.jpg");
    EXPECT_STREQ(page.at(1).path, "/p/d.jpg");
}

TEST(LayoutPages, ShowPageCascadesNewImagesAndPullsStraysIn) {
    Page page({{300, 200}, {300, 200}});
    EXPECT_DOUBLE_EQ(page.at(1).left, 100); // ten preview pixels per image
    EXPECT_DOUBLE_EQ(page.at(0).scale, 2.0);
    page.at(0).left = 99999;
    page.at(1).top = 99999;
    page.editor.showPage();
    // A stray is pulled back until 200 dots, 20 preview pixels, of it lie on the page. This
    // happens in showPage, not when the position is set.
    EXPECT_DOUBLE_EQ(page.at(0).left, 4800 - 200);
    EXPECT_DOUBLE_EQ(page.at(1).top, 6000 - 200);
    // Two images already share one page, so allowing three changes nothing and returns false.
    // Allowing one splits them over two pages.
    EXPECT_FALSE(page.editor.repaginate(3));
    EXPECT_TRUE(page.editor.repaginate(1));
    EXPECT_EQ(page.job.pageCount(), 2);
}

} // namespace
