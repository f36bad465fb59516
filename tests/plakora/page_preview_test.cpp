// The page preview: white fill, images at their preview rectangles in
// z-order, green and blue frames, the area-averaged preview cache and its
// reuse, clipping, and a picture Tavix writes as it is painted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plakora/print/page_preview.h"
#include "plakora/print/print_job.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace ts = testing_support;
using namespace plakora;

namespace {

using testing_support::Rgb;

Rgb at(const PreviewPicture& p, int x, int y) {
    uint8_t r, g, b;
    p.pixel(x, y, r, g, b);
    return {r, g, b};
}

constexpr Rgb kWhite{255, 255, 255}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

// An entry with owned pixels of one colour (or the given rows, top first,
// grey values), placed at the given dots.
ImageEntry entry(const char* path, int w, int h, Rgb colour, double left, double top, double width,
                 double height) {
    // The picture is built top row first through rowFromTop(), with the bytes of each pixel in the
    // order blue, green, red.
    ts::Dib dib = ts::makeDib(w, h, 24);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* px = dib.rowFromTop(y) + 3 * x;
            px[0] = static_cast<uint8_t>(colour.b);
            px[1] = static_cast<uint8_t>(colour.g);
            px[2] = static_cast<uint8_t>(colour.r);
        }
    }
    ImageEntry e;
    e.setPath(path);
    e.header = dib.info;
    e.fullWidth = w;
    e.fullHeight = h;
    // Comes before the placement below, because initialise() sets width and height from the full
    // size and would overwrite the values given by the caller.
    e.initialise();
    // The entry needs pixels of its own, as dib is gone when this function returns.
    EXPECT_TRUE(e.takePixelCopy(dib.bits.data()));
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    return e;
}

// Needs at least one row, and rows of equal length, since the width is taken from the first. The
// entry starts out black and is then overwritten in place.
ImageEntry greyRows(const std::vector<std::vector<int>>& rows) {
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    ImageEntry e = entry("/g", w, h, {0, 0, 0}, 0, 0, w, h);
    const size_t stride = dibStride24(w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Row y from the top is stored at h - 1 - y. Setting all three bytes of a pixel to one
            // value makes it grey.
            std::memset(e.pixels + static_cast<size_t>(h - 1 - y) * stride + 3 * x, rows[y][x], 3);
        }
    }
    return e;
}

// Two images: a red one at (10,10)-(50,30) behind a yellow one at
// (30,20)-(50,40), in a 99 x 80 preview at half scale.
class TwoImages : public ::testing::Test {
protected:
    void SetUp() override {
        // Positions are in dots and halved by the preview scale: left 20 and width 80 become
        // columns 10 to 49. The paths fix the indices, red as 0 and yellow as 1, which the
        // z-orders and the front argument refer to.
        job_.insert(entry("/a", 40, 20, {255, 0, 0}, 20, 20, 80, 40));
        job_.insert(entry("/b", 10, 10, {200, 200, 0}, 60, 40, 40, 40));
    }
    PrintPage& page() { return job_.pages()[0]; }
    // The list runs from back to front, so {0, 1} puts yellow on top. The front argument only
    // picks the image with the green frame; -1 picks none.
    PreviewPicture paint(int front = 1) {
        return PaintPagePreview(page(), {0, 1}, front, 99, 80, 0.5, 0.5);
    }

    PrintJob job_; // frees the pixels
};

TEST_F(TwoImages, ImagesFramesAndFillStandAtTheirPlaces) {
    const PreviewPicture p = paint();
    // The sizes are checked fatally, because the pixel reads below depend on them.
    ASSERT_EQ(p.width(), 99);
    ASSERT_EQ(p.height(), 80);
    EXPECT_EQ(p.info.header.biBitCount, 24);
    EXPECT_EQ(p.info.header.biSize, 40u);
    // 99 pixels take 297 bytes, padded to 300 a row.
    ASSERT_EQ(p.bits.size(), 300u * 80);

    struct Case {
        int x, y;
        Rgb colour;
        const char* what;
    } cases[] = {
        {0, 0, kWhite, "page corner"},
        {98, 79, kWhite, "far page corner"},
        {20, 20, {255, 0, 0}, "inside the back image"},
        {10, 15, kBlue, "back image's left edge"},
        {45, 10, kBlue, "back image's top edge"},
        {25, 29, kBlue, "back image's bottom edge"},
        {9, 15, kWhite, "left of the back image"},
        {35, 25, {200, 200, 0}, "front image over the back one"},
        {30, 25, kGreen, "front image's left edge"},
        {49, 35, kGreen, "front image's right edge"},
        {40, 39, kGreen, "front image's bottom edge"},
        {50, 35, kWhite, "right of the front image"},
        {40, 40, kWhite, "below the front image"},
    };
    // Rectangles leave out their right and bottom ends: the yellow one covers columns 30 to 49 and
    // rows 20 to 39, so its frame lies at 49 and 39, and 50 and 40 are white again.
    for (const Case& c : cases) {
        EXPECT_EQ(at(p, c.x, c.y), c.colour) << c.what;
    }
    // The row padding stays zero.
    for (int y = 0; y < 80; ++y) {
        for (int k = 297; k < 300; ++k) {
            ASSERT_EQ(p.bits[static_cast<size_t>(y) * 300 + k], 0) << y;
        }
    }
    // Each image's cache has its preview size.
    EXPECT_EQ(page().entries()[0].previewWidth, 40);
    EXPECT_EQ(page().entries()[0].previewHeight, 20);
    EXPECT_EQ(page().entries()[1].previewWidth, 20);
    EXPECT_EQ(page().entries()[1].previewHeight, 20);
}

TEST_F(TwoImages, ZOrderDecidesWhichIsOnTopAndWhichIsFramedGreen) {
    // The red image in front: it covers the yellow one where they overlap.
    const PreviewPicture p = PaintPagePreview(page(), {1, 0}, 0, 99, 80, 0.5, 0.5);
    // The point lies in the overlap, columns 30 to 49 and rows 20 to 29, so its colour tells which
    // image was painted last.
    EXPECT_EQ(at(p, 35, 25), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(p, 10, 15), kGreen);
    // Row 39 is below the red image, so the yellow one's frame shows there even from behind.
    EXPECT_EQ(at(p, 40, 39), kBlue);
    // No front image: every frame blue.
    const PreviewPicture none = paint(-1);
    EXPECT_EQ(at(none, 30, 35), kBlue);
}

TEST_F(TwoImages, CachedPreviewIsReusedAtItsSizeAndRebuiltAtAnother) {
    ImageEntry& back = page().entries()[0];
    // Dropped first, so that no earlier buffer is lost when the pointer is replaced.
    back.freePreview();
    back.preview = static_cast<uint8_t*>(std::malloc(dibImageBytes(40, 20, 24)));
    // A grey that the red image could never produce. If it appears in the painted page, the cache
    // was used and not rebuilt from the pixels.
    std::memset(back.preview, 7, dibImageBytes(40, 20, 24));
    back.previewWidth = 40;
    back.previewHeight = 20;
    EXPECT_EQ(at(paint(), 20, 20), (Rgb{7, 7, 7}));

    // At 0.75 the image needs 60 × 30, which the 40 × 20 cache does not match. The red colour at
    // the same point shows that the planted grey was replaced.
    const PreviewPicture larger = PaintPagePreview(page(), {0, 1}, 1, 99, 80, 0.75, 0.75);
    EXPECT_EQ(at(larger, 20, 20), (Rgb{255, 0, 0}));
    EXPECT_EQ(back.previewWidth, 60);
    EXPECT_EQ(back.previewHeight, 30);
}

TEST_F(TwoImages, PictureIsWrittenByTavixAsPainted) {
    const PreviewPicture p = paint();
    ts::TempDir dir;
    const std::string file = dir.file("preview.png");
    ASSERT_TRUE(WriteImage(file.c_str(), &p.info.header, p.bits.data()));
    // Decoded by another program, so a mistake made alike in writing and reading by Tavix could
    // not cancel out.
    const ts::Decoded back = ts::decodeWithImageMagick(file);
    ASSERT_EQ(back.width, 99);
    ASSERT_EQ(back.height, 80);
    std::vector<uint8_t> painted;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 99; ++x) {
            const Rgb c = at(p, x, y);
            // Put in the decoder's layout: top row first, red before blue, no padding.
            painted.insert(painted.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
        }
    }
    EXPECT_EQ(back.rgb, painted);
}

TEST(PagePreview, ReductionAveragesTheCoveredArea) {
    struct Case {
        std::vector<std::vector<int>> rows;
        int width, height;
        // Three columns reduced to two cover 1.5 each, with the middle one shared: (0 + 90 / 2) /
        // 1.5 = 30 and (90 / 2 + 180) / 1.5 = 150. In the last case 510 / 4 = 127.5 is rounded up
        // to 128.
        std::vector<int> expected; // top row first
    } cases[] = {
        {{{0, 100, 40, 60}, {20, 80, 0, 0}}, 2, 1, {50, 25}},
        {{{0, 90, 180}}, 2, 1, {30, 150}},
        {{{10}, {20}, {30}, {40}}, 1, 2, {15, 35}},
        {{{0, 255}, {255, 0}}, 1, 1, {128}},
    };
    for (const Case& c : cases) {
        PrintJob job;
        // insert() returns the entry as stored in the job, so the preview is built on that one and
        // released with the job.
        ImageEntry& e = job.insert(greyRows(c.rows));
        ASSERT_TRUE(BuildEntryPreview(e, c.width, c.height));
        std::vector<int> got;
        const size_t stride = dibStride24(c.width);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* px =
                    e.preview + static_cast<size_t>(c.height - 1 - y) * stride + 3 * x;
                EXPECT_TRUE(px[0] == px[1] && px[1] == px[2]);
                got.push_back(px[0]);
            }
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PagePreview, ImageWithoutPixelsGetsItsFrameOnly) {
    PrintJob job;
    ImageEntry e;
    e.setPath("/nopixels");
    e.fullWidth = 10;
    e.fullHeight = 10;
    e.initialise();
    e.left = 10;
    e.top = 10;
    job.insert(e);
    // Without pixels there is nothing to reduce, and the call reports this by returning false.
    // Painting has to cope with it and still draw the frame.
    EXPECT_FALSE(BuildEntryPreview(job.pages()[0].entries()[0], 5, 5));
    const PreviewPicture p = PaintPagePreview(job.pages()[0], {0}, 0, 20, 20, 1, 1);
    EXPECT_EQ(at(p, 10, 10), kGreen);
    // Width 10 comes from the full size by way of initialise(), so the right edge is column 19,
    // the last of the picture.
    EXPECT_EQ(at(p, 19, 15), kGreen);
    EXPECT_EQ(at(p, 15, 15), kWhite);
}

TEST(PagePreview, RectanglesPastThePictureAreClipped) {
    PrintJob job;
    // All four frame edges fall outside the 30 × 20 picture, at columns -25 and 74 and rows -25
    // and 24, so both corners must show plain image colour.
    job.insert(entry("/wide", 8, 8, {0, 0, 200}, -50, -50, 200, 100));
    const PreviewPicture p = PaintPagePreview(job.pages()[0], {0}, 0, 30, 20, 0.5, 0.5);
    // (-25,-25)-(75,25): the picture's whole top is image, its bottom edge row
    // 24 lies below the picture.
    EXPECT_EQ(at(p, 0, 0), (Rgb{0, 0, 200}));
    EXPECT_EQ(at(p, 29, 19), (Rgb{0, 0, 200}));
    // Unusable sizes give no picture.
    EXPECT_TRUE(PaintPagePreview(job.pages()[0], {0}, 0, 0, 20, 1, 1).empty());
}

TEST(PagePreview, InitialZOrderPutsTheFirstImageInFront) {
    PrintJob job;
    for (const char* path : {"/c", "/a", "/b"}) {
        ImageEntry e;
        e.setPath(path);
        job.insert(e);
    }
    // The job sorts the entries to /a, /b, /c. As the list runs from back to front, index 0 at its
    // end puts /a on top.
    EXPECT_EQ(InitialZOrder(job.pages()[0]), (std::vector<int>{2, 1, 0}));
}

} // namespace
