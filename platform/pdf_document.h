// A PDF document written through cairo's PDF surface, with pictures that we
// compress ourselves: each picture is cut into bands (see jpeg_bands.h)
// compressed as JPEG on several threads and embedded as they are, so the
// compression runs in parallel and its quality is ours to choose. Geometry is
// given in device dots of the document's resolution; text is drawn with the
// desktop's sans-serif font.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/jpeg_bands.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

struct PdfDocumentOptions {
    double pageWidthPoints = 595; // the sheet, in points of 1/72 inch
    double pageHeightPoints = 842;
    int dpiX = 600, dpiY = 600; // what one device dot is
    std::string title;
    int threads = 1; // compressing pictures at once, the caller included
    int jpegQuality = kDefaultJpegQuality;
};

class PdfDocument {
public:
    // A document written to the open file descriptor (not closed here); null
    // when cairo cannot make one.
    static std::unique_ptr<PdfDocument> open(int fd, const PdfDocumentOptions& options);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // A 24-bit bottom-up picture onto the rectangle in dots; smooth asks
    // the reader to interpolate when it scales the picture.
    bool drawPicture(int x, int y, int width, int height, const DibHeader& header,
                     const DibBits* bits, bool smooth);
    // Black text, its top-left corner at (x, y), the font heightDots tall.
    bool drawText(int x, int y, const std::string& text, int heightDots);
    // Ends the page; the next drawing goes on a new one.
    bool endPage();
    // Writes the rest of the document; false when any of it could not be
    // written (error() says why).
    bool finish();
    // Stops writing: nothing more reaches the file.
    void abandon();

    // The system's reason of a failed write (errno), 0 when none failed.
    int writeError() const { return writeErrno_; }
    const std::string& error() const { return error_; }

private:
    PdfDocument() = default;
    bool healthy();
    // Memory that stands for a band's pixels: cairo is given the compressed
    // data and never needs them, so they stay untouched zero pages.
    unsigned char* placeholderPixels(size_t bytes);
    static int writeOut(void* closure, const unsigned char* data, unsigned int length);

    int fd_ = -1;
    bool abandoned_ = false;
    int writeErrno_ = 0;
    std::string error_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::unique_ptr<JpegBandEncoder> encoder_;
    struct Mapping {
        void* address;
        size_t bytes;
    };
    // Every placeholder lives as long as the document.
    std::vector<Mapping> placeholders_;
    // The band surfaces of the page being drawn. They are let go only once
    // the page is written: cairo records a page before it writes it, and a
    // surface given up before then would be copied whole into the recording.
    std::vector<cairo_surface_t*> pageSurfaces_;
    void releasePageSurfaces();
};

} // namespace platform
