// The arranging worker: a whole job arranged page by page with the last page
// held to the size of the others, the arranger's turns replacing the user's,
// "Images don't fit" leaving the page as it was, the centring and fitting
// flags, and a stop from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "plakora/print/arrange_worker.h"

using namespace plakora;

namespace {

// Writes down every call, in order, as short text.
class Recorder : public ArrangeObserver {
public:
    void editingEnabled(bool enabled) override { add(enabled ? "edit on" : "edit off"); }
    void progressShown(bool shown) override { add(shown ? "bar on" : "bar off"); }
    void progressChanged(int percent) override { add("bar " + std::to_string(percent)); }
    void statusShown(int id) override { add(std::string("status ") + arrangeString(id)); }
    void statusHidden() override { add("status off"); }
    void pageLabelChanged(const std::string& text) override { add("label" + text); }
    void currentPageChanged(int page) override { add("page " + std::to_string(page)); }
    void currentImageArranged(int page, int image) override {
        add("current " + std::to_string(page) + "/" + std::to_string(image));
    }
    void arrangeDone() override { add("done"); }

    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // The events that start with prefix, in order.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& e : events()) {
            if (e.rfind(prefix, 0) == 0) {
                out.push_back(e);
            }
        }
        return out;
    }
    int count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : events()) {
            n += e == event;
        }
        return n;
    }

private:
    void add(std::string event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(event));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// An entry named by its index (so pages keep the given order), of the given
// full size, without pixels and without a scale yet.
ImageEntry entry(int index, int fullWidth, int fullHeight) {
    ImageEntry e;
    const std::string name = "/photo" + std::to_string(100 + index) + ".jpg";
    e.setPath(name.c_str());
    e.fullWidth = fullWidth;
    e.fullHeight = fullHeight;
    e.header.header.biWidth = fullWidth;
    e.header.header.biHeight = fullHeight;
    e.header.header.biBitCount = 24;
    e.initialise();
    return e;
}

// An entry whose working pixels are w x h, pixel (x, y) from the top holding
// blue x and green y; the file is ten times larger.
ImageEntry entryWithPixels(int w, int h) {
    ImageEntry e = entry(0, w * 10, h * 10);
    e.header.header.biWidth = w;
    e.header.header.biHeight = h;
    e.initialise();
    e.pixels = static_cast<DibBits*>(std::calloc(static_cast<size_t>(e.pixelSize), 1));
    e.pixelsOwned = 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            DibBits* p = e.pixels + dibStride24(w) * static_cast<size_t>(h - 1 - y) + 3 * x;
            p[0] = static_cast<DibBits>(x);
            p[1] = static_cast<DibBits>(y);
        }
    }
    return e;
}

std::pair<int, int> pixelAt(const ImageEntry& e, int x, int y) {
    const int h = e.header.header.biHeight;
    const DibBits* p = e.pixels + dibStride24(e.header.header.biWidth) * (h - 1 - y) + 3 * x;
    return {p[0], p[1]};
}

PrinterMetrics printer(int dpi, int pageWidth, int pageHeight) {
    PrinterMetrics m;
    m.dpi = dpi;
    m.pageWidth = pageWidth;
    m.pageHeight = pageHeight;
    return m;
}

// Everything about an entry that arranging may change.
using Geometry = std::tuple<double, double, double, double, double, int, int, int, uint8_t>;
Geometry geometryOf(const ImageEntry& e) {
    return {e.left,      e.top,        e.width,    e.height,         e.scale,
            e.fullWidth, e.fullHeight, e.rotation, e.arrangerRotated};
}
std::vector<Geometry> geometryOf(const PrintPage& page) {
    std::vector<Geometry> out;
    for (const ImageEntry& e : page.entries()) {
        out.push_back(geometryOf(e));
    }
    return out;
}

TEST(ArrangeWorker, TheLastPageOfAJobTakesTheSizeOfTheFirstImage) {
    PrintJob job;
    for (int i = 0; i < 5; ++i) {
        job.insert(entry(i, 600, 400));
    }
    job.repaginate(2); // pages of 2, 2 and 1
    ASSERT_EQ(job.pageCount(), 3);
    ArrangeOptions options;
    options.optimizeSize = true;
    options.borderInches = 0.1;
    AutoArranger arranger;
    ArrangeWorker worker(job, arranger);
    Recorder seen;
    ASSERT_TRUE(worker.start(options, printer(300, 2400, 3300), {1, 1, 0}, seen));
    worker.wait();
    EXPECT_FALSE(worker.running());

    const double first = job.pages()[0].entries()[0].scale;
    EXPECT_GT(first, 2.0) << "two images a page grow well beyond 100 %";
    for (const PrintPage& page : job.pages()) {
        for (const ImageEntry& e : page.entries()) {
            EXPECT_DOUBLE_EQ(e.scale, first) << e.path;
            EXPECT_NEAR(e.width, 600 * first, 1e-6) << e.path;
        }
    }
    const ImageEntry& last = job.pages()[2].entries()[0];
    EXPECT_EQ(std::make_pair(last.left, last.top), std::make_pair(0.0, 0.0));

    EXPECT_EQ(seen.only("label"),
              (std::vector<std::string>{"label  page 1 of 3  ", "label  page 2 of 3  ",
                                        "label  page 3 of 3  "}));
    EXPECT_EQ(seen.only("page"), (std::vector<std::string>{"page 0", "page 1", "page 2", "page 1"}))
        << "each page in turn, then the page the run started on";
    // The size search of the two optimized pages reports its passes; the
    // fixed last page has none.
    EXPECT_EQ(seen.count("bar 100"), 2);
    const std::vector<std::string> events = seen.events();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()),
              (std::vector<std::string>{"edit on", "bar off", "status off", "done"}));
    EXPECT_EQ(seen.count("done"), 1);
    EXPECT_EQ(seen.count("edit on"), 1) << "no editing between the pages of a job";
}

TEST(ArrangeWorker, TheArrangersTurnsReplaceTheUsers) {
    // A tall picture on a landscape page: turned only when optimizing.
    struct Case {
        bool optimize, allowRotation;
        int userRotation, rotation;
    } cases[] = {
        {true, true, 0, 1},  // turned to grow larger
        {true, true, 1, 1},  // the user's turn agrees with the arranger's
        {false, true, 1, 0}, // both ways cost the same: the file's way, found first
        {true, false, 1, 1}, // turns not allowed: the user's stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "optimize " << c.optimize << ", turns "
                                          << c.allowRotation << ", user turn " << c.userRotation);
        PrintJob job;
        ImageEntry& e = job.insert(entryWithPixels(4, 8));
        e.rotation = c.userRotation;
        e.applyStoredRotation(true);
        ArrangeOptions options;
        options.optimizeSize = c.optimize;
        options.allowRotation = c.allowRotation;
        AutoArranger arranger;
        ArrangeWorker worker(job, arranger);
        Recorder seen;
        // 600 dpi: unset scales become 2 dots a pixel.
        worker.run(options, printer(600, 6600, 4800), {}, seen);

        const ImageEntry& out = job.pages()[0].entries()[0];
        EXPECT_EQ(out.rotation, c.rotation);
        const bool sideways = c.rotation == 1;
        EXPECT_EQ(out.header.header.biWidth, sideways ? 8 : 4);
        EXPECT_EQ(out.fullWidth, sideways ? 80 : 40);
        EXPECT_EQ(out.width > out.height, sideways);
        // Turned clockwise, pixel (x, y) of the file sits at (7 - y, x).
        EXPECT_EQ(sideways ? pixelAt(out, 7, 0) : pixelAt(out, 0, 0), std::make_pair(0, 0));
        EXPECT_EQ(sideways ? pixelAt(out, 7 - 5, 3) : pixelAt(out, 3, 5), std::make_pair(3, 5));
        if (c.optimize) {
            // The longer side meets the page.
            EXPECT_NEAR(sideways ? out.width : out.height, sideways ? 6600 : 4800, 0.01 * 4800);
        } else {
            EXPECT_EQ(out.scale, 2.0);
            EXPECT_EQ(out.height, 160);
        }
        EXPECT_EQ(seen.count("done"), 1);
    }
}

TEST(ArrangeWorker, ImagesThatDoNotFitStayAsTheyWere) {
    PrintJob job;
    ImageEntry turned = entry(0, 1400, 2000);
    turned.rotation = 1;
    turned.swapSizes(); // as the user turned it: 2000 x 1400
    job.insert(turned);
    job.insert(entry(1, 2000, 2000));
    for (ImageEntry& e : job.pages()[0].entries()) {
        e.scale = 1.0;
        e.width = e.fullWidth;
        e.height = e.fullHeight;
        e.left = 17;
        e.top = 23;
    }
    const auto before = geometryOf(job.pages()[0]);
    ArrangeOptions options;
    options.allowRotation = true;
    options.currentPageOnly = true;
    AutoArranger arranger;
    ArrangeWorker worker(job, arranger);
    worker.setNoticeTime(std::chrono::milliseconds(5));
    Recorder seen;
    worker.run(options, printer(300, 2400, 3300), {}, seen);

    EXPECT_EQ(geometryOf(job.pages()[0]), before);
    EXPECT_EQ(seen.events(),
              (std::vector<std::string>{"status Thinking...", "edit off", "bar off",
                                        "status Images don't fit", "status off", "bar on",
                                        "edit on", "bar off", "status off", "done"}));
}

TEST(ArrangeWorker, OnlyTheCurrentImageOfThePageOnScreenKeepsItsModes) {
    for (const int shownPage : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "page on screen " << shownPage);
        PrintJob job;
        for (int i = 0; i < 3; ++i) {
            ImageEntry e = entry(i, 300, 200);
            e.centered = 1;
            e.fitToMedia = 1;
            job.insert(e);
        }
        job.addPage();
        ArrangeOptions options;
        options.currentPageOnly = true;
        AutoArranger arranger;
        ArrangeWorker worker(job, arranger);
        Recorder seen;
        worker.run(options, printer(300, 2400, 3300), {0, shownPage, 1}, seen);

        const std::vector<ImageEntry>& entries = job.pages()[0].entries();
        for (int i = 0; i < 3; ++i) {
            const bool keeps = shownPage == 0 && i == 1;
            EXPECT_EQ(entries[static_cast<size_t>(i)].centered, keeps) << i;
            EXPECT_EQ(entries[static_cast<size_t>(i)].fitToMedia, keeps) << i;
        }
        EXPECT_EQ(seen.count("current 0/1"), shownPage == 0 ? 1 : 0);
        EXPECT_EQ(entries[1].top, 200) << "the unset scale became 100 %";
    }
}

TEST(ArrangeWorker, AStopLeavesThePageAsItWas) {
    // Fourteen mixed images on a tight page: a search of minutes. A second
    // page with two images would be arranged in no time.
    struct Case {
        bool currentPageOnly;
        int delayMs; // 0: the stop comes before the search has begun
    } cases[] = {{true, 200}, {false, 200}, {false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "current page only " << c.currentPageOnly
                                          << ", stop after " << c.delayMs << " ms");
        PrintJob job;
        for (int i = 0; i < 14; ++i) {
            ImageEntry e = entry(i, 300 + 37 * i, 200 + 53 * (i % 5));
            e.scale = 1.0;
            e.left = i;
            e.top = 2 * i;
            e.rotation = i % 4;
            if (e.rotation % 2) {
                e.swapSizes();
            }
            job.insert(e);
        }
        job.addPage();
        job.setInsertionPage(1);
        for (int i = 0; i < 2; ++i) {
            ImageEntry e = entry(20 + i, 300, 200);
            e.scale = 1.0;
            e.left = 99;
            job.insert(e);
        }
        std::vector<std::vector<Geometry>> before;
        for (const PrintPage& page : job.pages()) {
            before.push_back(geometryOf(page));
        }
        ArrangeOptions options;
        options.optimizeSize = true;
        options.allowRotation = true;
        options.currentPageOnly = c.currentPageOnly;
        options.borderInches = 0.066;
        AutoArranger arranger;
        ArrangeWorker worker(job, arranger);
        Recorder seen;
        ASSERT_TRUE(worker.start(options, printer(300, 3980, 3180), {0, 0, -1}, seen));
        EXPECT_TRUE(worker.running());
        EXPECT_FALSE(worker.start(options, printer(300, 3980, 3180), {}, seen))
            << "one run at a time";
        std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
        worker.requestStop();
        // The layout page polls the flag; the time-out only guards the test.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (worker.running() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(worker.running());
        worker.wait();

        std::vector<std::vector<Geometry>> after;
        for (const PrintPage& page : job.pages()) {
            after.push_back(geometryOf(page));
        }
        EXPECT_EQ(after, before);
        EXPECT_EQ(seen.count("done"), c.currentPageOnly ? 0 : 1);
        EXPECT_EQ(seen.count("label  page 2 of 2  "), 0) << "the second page is not started";
        EXPECT_EQ(seen.events().back(), c.currentPageOnly ? "status off" : "done");
        EXPECT_EQ(seen.count("edit on"), 1) << "the page can be edited again";
    }
}

} // namespace
