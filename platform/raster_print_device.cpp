/*
 * Renders printed pages into PNG files by way of a nameless scratch file for each page. startPage
 * sizes that file, setDib and stretchDib write their clipped rows straight to their offsets in it,
 * and endPage reads it back in bands, encodes it and gives the result its name. The descriptor
 * pageFd_ ties these steps together: it is 0 or above only while a page is open, and drawing,
 * changing settings and starting another page all depend on it. Pages need a document opened by
 * startDoc. Printing and drawing calls add a log entry whether they succeed or fail.
 */
#include "platform/raster_print_device.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/output_file.h"

namespace platform {

namespace {

// Sizes are those of the upright sheet, width the shorter side; paperSizeDots does the turning for
// landscape.
struct PaperMm {
    int code;
    double width, height;
};

constexpr double kMmPerInch = 25.4;

constexpr PaperMm kPapers[] = {
    {kPaperLetter, 8.5 * kMmPerInch, 11 * kMmPerInch},
    {kPaperTabloid, 11 * kMmPerInch, 17 * kMmPerInch},
    {kPaperLegal, 8.5 * kMmPerInch, 14 * kMmPerInch},
    {kPaperExecutive, 7.25 * kMmPerInch, 10.5 * kMmPerInch},
    {kPaperA3, 297, 420},
    {kPaperA4, 210, 297},
    {kPaperA5, 148, 210},
    {kPaperB5, 182, 257},
};

// Writes all of count bytes at the offset, retrying short writes.
bool pwriteAll(int fd, const uint8_t* data, size_t count, off_t offset) {
    while (count > 0) {
        const ssize_t n = ::pwrite(fd, data, count, offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A short write moves all three on together, so the next pwrite carries on at the first
        // byte not yet stored.
        data += n;
        count -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Fills the whole buffer or fails. Reaching the end of the file counts as failure too, so a caller
// never takes a partly filled buffer for a row.
bool preadAll(int fd, uint8_t* data, size_t count, off_t offset) {
    while (count > 0) {
        const ssize_t n = ::pread(fd, data, count, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        count -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// The source's 24-bit rows as they lie in memory: bottom-up for a positive
// height, top-down for a negative one.
struct SourceRows {
    const DibBits* bits;
    int width, height;
    size_t stride;
    bool bottomUp;
    const DibBits* rowFromTop(int y) const {
        // With height 3 and bottom-up storage, row 0 from the top is stored row 2, and row 2 is
        // stored row 0.
        const int stored = bottomUp ? height - 1 - y : y;
        return bits + static_cast<size_t>(stored) * stride;
    }
};

// Accepts only 24-bit pictures with a positive width and a height other than zero. The sign of the
// height is split off into bottomUp here, so the drawing code works with a positive height and
// asks rowFromTop for rows.
bool sourceOf(const DibHeader& header, const DibBits* bits, SourceRows& out) {
    if (!bits || header.biBitCount != 24 || header.biWidth <= 0 || header.biHeight == 0) {
        return false;
    }
    out.bits = bits;
    out.width = header.biWidth;
    out.bottomUp = header.biHeight > 0;
    out.height = std::abs(header.biHeight);
    out.stride = dibStride24(out.width);
    return true;
}

} // namespace

// An unknown code leaves both outputs as they were.
bool paperSizeMm(int paper, double& widthMm, double& heightMm) {
    for (const PaperMm& p : kPapers) {
        if (p.code == paper) {
            widthMm = p.width;
            heightMm = p.height;
            return true;
        }
    }
    return false;
}

bool paperSizeDots(int paper, Orientation orientation, int dpiX, int dpiY, int& width,
                   int& height) {
    double w = 0, h = 0;
    if (!paperSizeMm(paper, w, h)) {
        return false;
    }
    if (orientation == Orientation::Landscape) {
        // The turn happens in millimetres, before the resolutions are applied, so dpiX still
        // belongs to the horizontal axis. Letter in landscape at 300 x 600 dpi gives 11 in * 300 =
        // 3300 dots across and 8.5 in * 600 = 5100 dots down.
        std::swap(w, h);
    }
    width = static_cast<int>(std::lround(w / kMmPerInch * dpiX));
    height = static_cast<int>(std::lround(h / kMmPerInch * dpiY));
    return true;
}

// Resolutions are raised to at least 1 because applySettings divides by them. A negative size
// becomes 0, and startPage refuses a page with a zero side.
RasterPrintDevice::RasterPrintDevice(std::string folder, int dpiX, int dpiY, int printableWidth,
                                     int printableHeight, DeviceSettings settings)
    : folder_(std::move(folder)), dpiX_(std::max(1, dpiX)), dpiY_(std::max(1, dpiY)),
      width_(std::max(0, printableWidth)), height_(std::max(0, printableHeight)),
      settings_(settings) {
    std::error_code ec;
    // A failure is ignored at this point; startDoc tries again and reports it.
    std::filesystem::create_directories(folder_, ec);
}

std::unique_ptr<RasterPrintDevice> RasterPrintDevice::forPaper(std::string folder, int dpiX,
                                                               int dpiY, DeviceSettings settings) {
    int w = 0, h = 0;
    if (!paperSizeDots(settings.paper, settings.orientation, std::max(1, dpiX), std::max(1, dpiY),
                       w, h)) {
        // An unknown paper becomes A4 in the requested orientation, and the stored settings say A4
        // as well, so they agree with the size.
        settings.paper = kPaperA4;
        paperSizeDots(settings.paper, settings.orientation, std::max(1, dpiX), std::max(1, dpiY), w,
                      h);
    }
    auto device =
        std::make_unique<RasterPrintDevice>(std::move(folder), dpiX, dpiY, w, h, settings);
    // From here on each change of settings computes the size from the paper, instead of exchanging
    // width and height.
    device->sizedByPaper_ = true;
    return device;
}

RasterPrintDevice::~RasterPrintDevice() { dropPage(); }

// Either takes over the new settings whole or returns false with size and settings unchanged. An
// open page blocks it because the row offsets in the scratch file depend on width_.
bool RasterPrintDevice::applySettings(const DeviceSettings& settings) {
    if (pageFd_ >= 0) {
        return false; // not while a page is being drawn
    }
    if (settings.paper != settings_.paper || sizedByPaper_) {
        int w = 0, h = 0;
        if (!paperSizeDots(settings.paper, settings.orientation, dpiX_, dpiY_, w, h)) {
            return false;
        }
        width_ = w;
        height_ = h;
        sizedByPaper_ = true;
    } else if (settings.orientation != settings_.orientation) {
        // The same paper turned: across becomes down, each in its own dots.
        const int w = static_cast<int>(std::lround(static_cast<double>(height_) / dpiY_ * dpiX_));
        // Both new sides are computed from the old ones before either is stored. At 600 x 300 dpi,
        // 2400 x 1800 dots are 4 x 6 inches; turned, they become 1800 / 300 * 600 = 3600 across
        // and 2400 / 600 * 300 = 1200 down.
        const int h = static_cast<int>(std::lround(static_cast<double>(width_) / dpiX_ * dpiY_));
        width_ = w;
        height_ = h;
    }
    settings_ = settings;
    return true;
}

void RasterPrintDevice::failAt(Call call, int page) { failures_.push_back({call, page}); }

// A stored page of 0 matches each page. startDoc and endDoc ask with page 0, so a failure
// registered for them under another page number does not match.
bool RasterPrintDevice::failing(Call call, int page) const {
    for (const Failure& f : failures_) {
        if (f.call == call && (f.page == 0 || f.page == page)) {
            return true;
        }
    }
    return false;
}

std::vector<RasterPrintDevice::LogEntry> RasterPrintDevice::calls(Call call) const {
    std::vector<LogEntry> out;
    for (const LogEntry& e : log_) {
        if (e.call == call) {
            out.push_back(e);
        }
    }
    return out;
}

// The number is padded to three digits but not cut: page 7 gives page-007.png, page 1000 gives
// page-1000.png.
std::string RasterPrintDevice::pagePath(int page) const {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.png", page);
    return folder_ + "/" + name;
}

// Closing the descriptor also gives up the rows, as the scratch file has no name to reopen it by.
// Without an open page this does nothing, so the cleanup paths can call it freely.
void RasterPrintDevice::dropPage() {
    if (pageFd_ >= 0) {
        ::close(pageFd_);
        pageFd_ = -1;
    }
}

bool RasterPrintDevice::startDoc(const std::string& documentName) {
    LogEntry e;
    e.call = Call::StartDoc;
    e.text = documentName;
    // A second startDoc inside a document is refused and leaves that document's page count and
    // file list alone.
    e.ok = !inDoc_ && !failing(Call::StartDoc, 0);
    error_.clear();
    if (e.ok) {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        // The result is checked, not just the error code, since a folder that already exists is
        // fine.
        if (!std::filesystem::is_directory(folder_)) {
            error_ = "cannot make the folder '" + folder_ +
                     "': " + (ec ? ec.message() : std::string("it is not a folder"));
            e.ok = false;
        }
    } else {
        error_ = "the printer refused the document";
    }
    if (e.ok) {
        inDoc_ = true;
        pageNumber_ = 0;
        // Forgetting the previous document's files keeps a later abortDoc from deleting them.
        written_.clear();
    }
    record(e);
    return e.ok;
}

bool RasterPrintDevice::startPage() {
    LogEntry e;
    e.call = Call::StartPage;
    if (!inDoc_ || pageFd_ >= 0) {
        e.ok = false;
        record(e);
        return false;
    }
    // The number is used up even if the page is then refused, so after a refused page 2 the next
    // one is page 3 and page-002.png is not written.
    e.page = ++pageNumber_;
    e.ok = !failing(Call::StartPage, pageNumber_) && width_ > 0 && height_ > 0;
    if (e.ok) {
        // A file without a name: nothing is left behind when the program
        // ends in the middle of a page.
        pageFd_ = openScratchFile(folder_);
        // Rows are stored inverted, so the file's holes read as a white page.
        const off_t bytes = static_cast<off_t>(width_) * height_ * 3;
        // The file gets its full length at once because writePng reads the whole page, and a read
        // past the end would fail. Letter at 100 dpi takes 850 * 1100 * 3 = 2805000 bytes.
        if (pageFd_ < 0 || ::ftruncate(pageFd_, bytes) != 0) {
            error_ = "cannot make room for page " + std::to_string(pageNumber_) + " in '" +
                     folder_ + "': " + std::strerror(errno);
            // This comes after the message is built, because closing the file may change errno.
            dropPage();
            e.ok = false;
        }
    } else {
        error_ = "the printer refused page " + std::to_string(pageNumber_);
    }
    record(e);
    return e.ok;
}

// Stores count pixels from column x0 of row y. The caller must have clipped them: a run past the
// right edge would spill into the next row. On a page 100 dots wide, y 2 and x0 10 start at byte
// (2 * 100 + 10) * 3 = 630.
bool RasterPrintDevice::writeRow(int y, int x0, const uint8_t* rgb, int count) {
    const off_t offset = (static_cast<off_t>(y) * width_ + x0) * 3;
    return pwriteAll(pageFd_, rgb, static_cast<size_t>(count) * 3, offset);
}

// Copies one source pixel to one dot, and later draws replace earlier ones. A picture wholly
// outside the page draws nothing and still succeeds.
bool RasterPrintDevice::setDib(int x, int y, const DibHeader& header, const DibBits* bits) {
    LogEntry e = drawEntry(Call::SetDib, x, y, header.biWidth, std::abs(header.biHeight));
    e.sourceWidth = e.width;
    e.sourceHeight = e.height;
    SourceRows src{};
    e.ok = pageFd_ >= 0 && canDrawBitmaps_ && sourceOf(header, bits, src);
    if (e.ok) {
        const int64_t left = std::max<int64_t>(x, 0);
        // The sum is made in 64 bits so that a large x cannot overflow. With x -5, a source 20
        // wide and a page 100 wide, left is 0 and right is 15, so 15 pixels are copied.
        const int64_t right = std::min<int64_t>(int64_t{x} + src.width, width_);
        if (left < right) {
            const int count = static_cast<int>(right - left);
            std::vector<uint8_t> row(static_cast<size_t>(count) * 3);
            for (int r = 0; r < src.height && e.ok; ++r) {
                const int64_t dy = int64_t{y} + r;
                if (dy < 0 || dy >= height_) {
                    continue;
                }
                // Skips the source pixels that lie left of the page, 5 of them when x is -5.
                const DibBits* in = src.rowFromTop(r) + (left - x) * 3;
                for (int i = 0; i < count; ++i) {
                    // The source holds B, G, R and the page R, G, B, so the outer channels change
                    // places while all three are inverted.
                    row[3 * i] = static_cast<uint8_t>(255 - in[3 * i + 2]);
                    row[3 * i + 1] = static_cast<uint8_t>(255 - in[3 * i + 1]);
                    row[3 * i + 2] = static_cast<uint8_t>(255 - in[3 * i]);
                }
                e.ok = writeRow(static_cast<int>(dy), static_cast<int>(left), row.data(), count);
            }
        }
    }
    record(e);
    return e.ok;
}

// Scales the picture to width x height dots. Column positions and weights are worked out once and
// used for each row; only the part on the page is computed.
bool RasterPrintDevice::stretchDib(int x, int y, int width, int height, const DibHeader& header,
                                   const DibBits* bits) {
    LogEntry e = drawEntry(Call::StretchDib, x, y, width, height);
    e.sourceWidth = header.biWidth;
    e.sourceHeight = std::abs(header.biHeight);
    SourceRows src{};
    e.ok =
        pageFd_ >= 0 && canDrawBitmaps_ && width > 0 && height > 0 && sourceOf(header, bits, src);
    if (e.ok) {
        const int64_t left = std::max<int64_t>(x, 0);
        const int64_t right = std::min<int64_t>(int64_t{x} + width, width_);
        const int64_t top = std::max<int64_t>(y, 0);
        const int64_t bottom = std::min<int64_t>(int64_t{y} + height, height_);
        if (left < right && top < bottom) {
            const int count = static_cast<int>(right - left);
            // Bilinear between pixel centres: for each destination column the
            // two source columns and the weight (of 256) of the right one.
            std::vector<int> col0(count), col1(count), wx(count);
            const double sx = static_cast<double>(src.width) / width;
            for (int i = 0; i < count; ++i) {
                // Counting from x and not from the clipped edge keeps the scaling the same when
                // part of the picture is off the page. Two source columns over 4 dots give -0.25,
                // 0.25, 0.75 and 1.25, clamped to 0, 0.25, 0.75 and 1.
                double f = (static_cast<double>(left - x + i) + 0.5) * sx - 0.5;
                f = std::clamp(f, 0.0, static_cast<double>(src.width - 1));
                const int c = static_cast<int>(f);
                col0[i] = c * 3;
                // The last column has no right neighbour, so it is paired with itself and nothing
                // is read past the row.
                col1[i] = std::min(c + 1, src.width - 1) * 3;
                // A position of 0.25 gives weight 64. Rounding can give a full 256, which leaves
                // the left column 0.
                wx[i] = static_cast<int>((f - c) * 256 + 0.5);
            }
            std::vector<uint8_t> row(static_cast<size_t>(count) * 3);
            const double sy = static_cast<double>(src.height) / height;
            for (int64_t dy = top; dy < bottom && e.ok; ++dy) {
                double f = (static_cast<double>(dy - y) + 0.5) * sy - 0.5;
                f = std::clamp(f, 0.0, static_cast<double>(src.height - 1));
                const int r = static_cast<int>(f);
                const int wy = static_cast<int>((f - r) * 256 + 0.5);
                const DibBits* a = src.rowFromTop(r);
                const DibBits* b = src.rowFromTop(std::min(r + 1, src.height - 1));
                for (int i = 0; i < count; ++i) {
                    const int c0 = col0[i], c1 = col1[i], w1 = wx[i], w0 = 256 - w1;
                    for (int ch = 0; ch < 3; ++ch) {
                        const int upper = a[c0 + ch] * w0 + a[c1 + ch] * w1;
                        const int lower = b[c0 + ch] * w0 + b[c1 + ch] * w1;
                        // The weights across and down each add up to 256, so the sum is scaled by
                        // 65536; adding 32768 rounds to nearest. The largest sum, 255 * 65536 +
                        // 32768, fits an int and still gives 255.
                        const int v = (upper * (256 - wy) + lower * wy + 32768) >> 16;
                        // B, G, R in; R, G, B inverted out.
                        row[3 * i + 2 - ch] = static_cast<uint8_t>(255 - v);
                    }
                }
                e.ok = writeRow(static_cast<int>(dy), static_cast<int>(left), row.data(), count);
            }
        }
    }
    record(e);
    return e.ok;
}

RasterPrintDevice::LogEntry RasterPrintDevice::drawEntry(Call call, int x, int y, int width,
                                                         int height) const {
    LogEntry e;
    e.call = call;
    e.page = pageFd_ >= 0 ? pageNumber_ : 0;
    e.x = x;
    e.y = y;
    e.width = width;
    e.height = height;
    return e;
}

// Succeeds whenever a page is open, whatever canDrawBitmaps_ says. The logged width stays 0
// because the text is not measured.
bool RasterPrintDevice::drawText(int x, int y, const std::string& text, int heightDots) {
    LogEntry e = drawEntry(Call::DrawText, x, y, 0, heightDots);
    e.text = text;
    e.ok = pageFd_ >= 0;
    record(e);
    return e.ok;
}

namespace {

// Lives in writePng, outside the setjmp frame, so the handles can still be released after an error
// has jumped out of streamPng.
struct PngWriter {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Streams the page's rows from the scratch file into a PNG: a band of rows
// at a time, so memory stays a small multiple of one row. Plain C inside the
// setjmp frame: libpng reports its errors by longjmp.
bool streamPng(PngWriter& w, int fd, int width, int height, int dpiX, int dpiY, int level,
               uint8_t* band, int bandRows) {
    // An error in the libpng calls below returns here a second time with a nonzero value. The band
    // buffer belongs to the caller, so the jump skips no destructor.
    if (setjmp(png_jmpbuf(w.png))) {
        return false;
    }
    png_init_io(w.png, w.file);
    png_set_compression_level(w.png, level);
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // PNG stores dots per metre: 600 dpi becomes 600 / 0.0254, rounded to 23622.
    png_set_pHYs(w.png, w.info, static_cast<png_uint_32>(std::lround(dpiX / 0.0254)),
                 static_cast<png_uint_32>(std::lround(dpiY / 0.0254)), PNG_RESOLUTION_METER);
    png_write_info(w.png, w.info);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; y += bandRows) {
        const int rows = std::min(bandRows, height - y);
        const size_t bytes = rowBytes * static_cast<size_t>(rows);
        if (!preadAll(fd, band, bytes, static_cast<off_t>(y) * static_cast<off_t>(rowBytes))) {
            return false;
        }
        for (size_t i = 0; i < bytes; ++i) {
            // Undoes the inversion of the stored rows; bytes that were never drawn are 0 and
            // become 255, white.
            band[i] = static_cast<uint8_t>(255 - band[i]);
        }
        for (int r = 0; r < rows; ++r) {
            png_write_row(w.png, band + rowBytes * static_cast<size_t>(r));
        }
    }
    png_write_end(w.png, w.info);
    return true;
}

} // namespace

bool RasterPrintDevice::writePng(int fd) {
    const size_t rowBytes = static_cast<size_t>(width_) * 3;
    // A band is about 1 MiB, but at least one row. At 4961 dots a row takes 14883 bytes, which
    // makes 70 rows. The division is sound because startPage refuses a width of 0.
    const int bandRows = static_cast<int>(std::max<size_t>(1, (1u << 20) / rowBytes));
    std::vector<uint8_t> band(rowBytes * static_cast<size_t>(bandRows));
    PngWriter w;
    // fclose closes the descriptor it was given, so the stream gets a duplicate and the caller's
    // fd stays open for the commit.
    const int own = ::dup(fd);
    w.file = own >= 0 ? ::fdopen(own, "wb") : nullptr;
    if (!w.file) {
        if (own >= 0) {
            ::close(own);
        }
        return false;
    }
    // libpng's errors become a failed page with the system's reason; its own
    // words on standard error would only repeat them.
    w.png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, nullptr,
        [](png_structp png, png_const_charp) { png_longjmp(png, 1); },
        [](png_structp, png_const_charp) {});
    if (w.png) {
        w.info = png_create_info_struct(w.png);
    }
    bool ok = w.png && w.info &&
              streamPng(w, pageFd_, width_, height_, dpiX_, dpiY_, compressionLevel_, band.data(),
                        bandRows);
    png_destroy_write_struct(w.png ? &w.png : nullptr, w.info ? &w.info : nullptr);
    // fclose comes first so that it runs even after an error. It also writes out what is still
    // buffered, so its failure means the PNG is incomplete.
    ok = std::fclose(w.file) == 0 && ok;
    return ok;
}

// Ends the page whatever the outcome. A page that failed cannot be tried again, since its rows are
// gone; the next startPage takes the next number.
bool RasterPrintDevice::endPage() {
    LogEntry e;
    e.call = Call::EndPage;
    e.page = pageNumber_;
    e.ok = pageFd_ >= 0 && !failing(Call::EndPage, pageNumber_);
    if (e.ok) {
        // Written into a file without a name that takes the page's name
        // once it is whole, so a page file is whole or absent, and a run
        // killed half-way leaves nothing.
        const std::string path = pagePath(pageNumber_);
        OutputFile out;
        e.ok = out.open(path);
        if (e.ok && !writePng(out.fd())) {
            // writePng only says that it failed, so the reason is fetched from the output file
            // before the failure is recorded there.
            const int problem = out.writeProblem();
            out.fail(problem, "the page could not be written");
            e.ok = false;
        }
        e.ok = e.ok && out.commit();
        if (e.ok) {
            // Only pages that were committed are listed, so abortDoc does not try to remove one
            // that failed.
            written_.push_back(path);
        } else {
            error_ = out.error();
        }
    } else if (pageFd_ >= 0) {
        error_ = "the printer refused page " + std::to_string(pageNumber_);
    }
    dropPage();
    record(e);
    return e.ok;
}

bool RasterPrintDevice::endDoc() {
    LogEntry e;
    e.call = Call::EndDoc;
    e.ok = !failing(Call::EndDoc, 0); // also after a failed startDoc, as the protocol asks
    if (!e.ok) {
        error_ = "the printer refused to finish the document";
    }
    // A page still open is thrown away without a PNG. The document closes even when the call is
    // refused, so a new startDoc is possible.
    dropPage();
    inDoc_ = false;
    record(e);
    return e.ok;
}

// Removes the finished pages along with the open one. The list outlives endDoc, so a call after
// endDoc deletes that document's files too. Files that are already gone are passed over.
void RasterPrintDevice::abortDoc() {
    LogEntry e;
    e.call = Call::AbortDoc;
    e.page = pageNumber_;
    dropPage();
    for (const std::string& path : written_) {
        std::remove(path.c_str());
    }
    written_.clear();
    inDoc_ = false;
    record(e);
}

} // namespace platform
