// A printer that renders its pages into PNG files (page-001.png, ...) in a
// folder: for tests, previews and the batch command's raster output. Any
// resolution pair, a printable size in dots given directly or by paper and
// orientation, failure injection for the document and page calls, and a log
// of every call and draw that tests read. A page file takes its name only
// when it is complete (a file already there is replaced whole; a device or
// pipe under the name is written to in place).
//
// The page being drawn never lives in memory whole: its rows are kept in an
// unlinked temporary file in the output folder, draws write the rows they
// cover, and endPage streams the file row by row into the PNG. A page of
// A4 at 600 dpi (4961 x 7016 dots) thus costs a few rows of memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/print_device.h"

namespace platform {

// The size of a paper in millimetres (inch papers converted); false for a
// code this layer does not know.
bool paperSizeMm(int paper, double& widthMm, double& heightMm);

// Dots of the paper at the resolutions, in the orientation, rounded to the
// nearest dot (A4 at 600 dpi: 4961 x 7016). False for an unknown paper.
bool paperSizeDots(int paper, Orientation orientation, int dpiX, int dpiY, int& width, int& height);

class RasterPrintDevice : public PrintDevice {
public:
    enum class Call {
        StartDoc,
        StartPage,
        EndPage,
        EndDoc,
        AbortDoc,
        SetDib,
        StretchDib,
        DrawText
    };

    // One entry of the log. Draw rectangles are in device dots; source sizes
    // are those of the pixels handed over.
    struct LogEntry {
        Call call = Call::StartDoc;
        bool ok = true;
        int page = 0; // 1-based page of the document the call belongs to; 0 outside a page
        int x = 0, y = 0, width = 0, height = 0;
        int sourceWidth = 0, sourceHeight = 0;
        std::string text; // document name or drawn text
    };

    // The printable size given in dots; the settings say A4 portrait unless
    // given. Changing the paper later computes the size from the paper;
    // changing only the orientation exchanges width and height.
    RasterPrintDevice(std::string folder, int dpiX, int dpiY, int printableWidth,
                      int printableHeight, DeviceSettings settings = {});
    // The printable size is the whole paper of the settings.
    static std::unique_ptr<RasterPrintDevice> forPaper(std::string folder, int dpiX, int dpiY,
                                                       DeviceSettings settings = {});
    ~RasterPrintDevice() override;
    RasterPrintDevice(const RasterPrintDevice&) = delete;
    RasterPrintDevice& operator=(const RasterPrintDevice&) = delete;

    std::string name() const override { return name_; }
    int dpiX() const override { return dpiX_; }
    int dpiY() const override { return dpiY_; }
    int printableWidth() const override { return width_; }
    int printableHeight() const override { return height_; }
    bool canDrawBitmaps() const override { return canDrawBitmaps_; }

    DeviceSettings settings() const override { return settings_; }
    bool applySettings(const DeviceSettings& settings) override;

    bool startDoc(const std::string& documentName) override;
    bool startPage() override;
    bool endPage() override;
    bool endDoc() override;
    void abortDoc() override;

    bool setDib(int x, int y, const DibHeader& header, const DibBits* bits) override;
    bool stretchDib(int x, int y, int width, int height, const DibHeader& header,
                    const DibBits* bits) override;
    // Logged only: the raster printer has no fonts; nothing is drawn.
    bool drawText(int x, int y, const std::string& text, int heightDots) override;
    std::string lastError() const override { return error_; }

    // --- for tests and callers that set the printer up ---
    void setName(std::string name) { name_ = std::move(name); }
    void setCanDrawBitmaps(bool can) { canDrawBitmaps_ = can; }
    // zlib level of the PNG files (default 1: fast).
    void setCompressionLevel(int level) { compressionLevel_ = level; }

    // Makes a call fail: StartDoc, EndDoc on every document; StartPage and
    // EndPage at the given 1-based page of each document, or at every page
    // when page is 0. A failing call does nothing else (a failing endPage
    // writes no file).
    void failAt(Call call, int page = 0);
    void clearFailures() { failures_.clear(); }

    const std::vector<LogEntry>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    // The log entries of one kind, in order.
    std::vector<LogEntry> calls(Call call) const;

    const std::string& folder() const { return folder_; }
    // The file a page of the current (or last) document goes to, 1-based.
    std::string pagePath(int page) const;
    // Files written for the current (or last) document, in page order.
    const std::vector<std::string>& writtenPages() const { return written_; }

private:
    bool failing(Call call, int page) const;
    void record(LogEntry entry) { log_.push_back(std::move(entry)); }
    // The log entry of a drawing call at (x, y) on the page being printed.
    LogEntry drawEntry(Call call, int x, int y, int width, int height) const;
    bool writeRow(int y, int x0, const uint8_t* rgb, int count);
    bool writePng(int fd);
    void dropPage();

    std::string folder_;
    std::string name_ = "Raster printer";
    int dpiX_, dpiY_;
    int width_, height_;
    DeviceSettings settings_;
    bool canDrawBitmaps_ = true;
    bool sizedByPaper_ = false; // the size is the paper's, not given in dots
    int compressionLevel_ = 1;

    struct Failure {
        Call call;
        int page;
    };
    std::vector<Failure> failures_;
    std::vector<LogEntry> log_;

    bool inDoc_ = false;
    int pageNumber_ = 0; // pages started in this document
    int pageFd_ = -1;    // the open page's rows, stored inverted (a hole reads as white)
    std::vector<std::string> written_;
    std::string error_;
};

} // namespace platform
