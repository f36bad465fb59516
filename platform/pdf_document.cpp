/*
 * Produces a PDF page by page on a descriptor that stays the caller's. open() ties a cairo PDF
 * surface to writeOut(), which passes cairo's output to the descriptor and keeps the errno of a
 * failed write. Pictures and text go through one cairo context scaled to device dots, and the
 * surfaces of picture bands wait in pageSurfaces_ until their page has been written. Drawing has
 * to come before finish(), which gives up the context and so makes healthy() refuse later calls.
 */
#include "platform/pdf_document.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace platform {

std::unique_ptr<PdfDocument> PdfDocument::open(int fd, const PdfDocumentOptions& options) {
    if (fd < 0 || options.dpiX <= 0 || options.dpiY <= 0 || options.pageWidthPoints <= 0 ||
        options.pageHeightPoints <= 0) {
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used here. On the early returns below,
    // the destructor frees whatever has been made so far.
    std::unique_ptr<PdfDocument> doc(new PdfDocument());
    doc->fd_ = fd;
    doc->surface_ = cairo_pdf_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
            return static_cast<cairo_status_t>(writeOut(closure, data, length));
        },
        doc.get(), options.pageWidthPoints, options.pageHeightPoints);
    if (cairo_surface_status(doc->surface_) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    if (!options.title.empty()) {
        cairo_pdf_surface_set_metadata(doc->surface_, CAIRO_PDF_METADATA_TITLE,
                                       options.title.c_str());
    }
    // The context is scaled from points to dots: at 600 dpi one dot is 72 / 600 = 0.12 points, so
    // 4960 dots span 595.2 points.
    doc->cr_ = cairo_create(doc->surface_);
    if (cairo_status(doc->cr_) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    // Everything is given in device dots.
    cairo_scale(doc->cr_, 72.0 / options.dpiX, 72.0 / options.dpiY);
    try {
        doc->encoder_ =
            std::make_unique<JpegBandEncoder>(std::max(1, options.threads), options.jpegQuality);
    } catch (const std::exception&) {
        return nullptr;
    }
    return doc;
}

// The order matters: the context goes before its surface, finishing the surface may still use the
// band surfaces, and those point into the placeholder mappings, which are therefore unmapped last.
// After finish() the context is already null and is skipped.
PdfDocument::~PdfDocument() {
    // Whatever cairo still writes while it is destroyed goes nowhere.
    abandoned_ = true;
    if (cr_) {
        cairo_destroy(cr_);
    }
    if (surface_) {
        cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
    }
    releasePageSurfaces();
    for (const Mapping& m : placeholders_) {
        munmap(m.address, m.bytes);
    }
}

int PdfDocument::writeOut(void* closure, const unsigned char* data, unsigned int length) {
    auto* doc = static_cast<PdfDocument*>(closure);
    if (doc->abandoned_) {
        return CAIRO_STATUS_WRITE_ERROR;
    }
    // write() may take only part of the data, so the loop goes on with the rest, and a call
    // interrupted by a signal is repeated. A result of 0 sets no errno, so it is recorded as a
    // full disk.
    while (length > 0) {
        const ssize_t n = ::write(doc->fd_, data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            doc->writeErrno_ = n < 0 ? errno : ENOSPC;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

bool PdfDocument::healthy() {
    if (abandoned_ || !cr_) {
        return false;
    }
    const cairo_status_t status = cairo_status(cr_);
    if (status != CAIRO_STATUS_SUCCESS) {
        error_ = cairo_status_to_string(status);
        return false;
    }
    return true;
}

// A mapping is added only when the last one is too small, so the last is always the largest. With
// a stride of 4000, a band of 256 rows needs 1,024,000 bytes, and a later one of 100 rows reuses
// them. Smaller mappings are kept because surfaces of the current page may still point to them.
unsigned char* PdfDocument::placeholderPixels(size_t bytes) {
    if (!placeholders_.empty() && placeholders_.back().bytes >= bytes) {
        return static_cast<unsigned char*>(placeholders_.back().address);
    }
    void* address =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) {
        return nullptr;
    }
    placeholders_.push_back({address, bytes});
    return static_cast<unsigned char*>(address);
}

bool PdfDocument::drawPicture(int x, int y, int width, int height, const DibHeader& header,
                              const DibBits* bits, bool smooth) {
    if (!healthy() || !bits || header.biBitCount != 24 || header.biCompression != kBiRgb ||
        header.biWidth <= 0 || header.biHeight <= 0 || width <= 0 || height <= 0) {
        return false;
    }
    const int w = header.biWidth;
    const int h = header.biHeight;
    std::vector<JpegBand> bands;
    if (!encoder_->encode(header, bits, bands)) {
        error_ = "a picture could not be compressed";
        return false;
    }
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w);
    int tallest = 0;
    for (const JpegBand& band : bands) {
        tallest = std::max(tallest, band.rows);
    }
    // One block sized for the tallest band serves them all. The stride is negative when cairo
    // cannot handle the width, and the cast keeps the product from overflowing an int.
    unsigned char* pixels =
        stride > 0 ? placeholderPixels(static_cast<size_t>(stride) * tallest) : nullptr;
    if (!pixels) {
        error_ = "no memory for a picture";
        return false;
    }
    const double scaleX = static_cast<double>(width) / w;
    const double scaleY = static_cast<double>(height) / h;
    bool drawn = true;
    for (JpegBand& band : bands) {
        cairo_surface_t* image =
            cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, w, band.rows, stride);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            drawn = false;
            break;
        }
        const size_t size = band.size;
        // The buffer must come from malloc, since std::free is what cairo calls on it; when
        // attaching it fails, cairo has not taken it and it is freed here.
        uint8_t* data = band.release();
        // The surface owns the compressed bytes from here on.
        if (cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_JPEG, data, size, std::free, data) !=
            CAIRO_STATUS_SUCCESS) {
            std::free(data);
            cairo_surface_destroy(image);
            drawn = false;
            break;
        }
        cairo_save(cr_);
        // The offset is applied before the scale, so it counts in dots. A picture 500 rows high
        // drawn 1000 dots high has scaleY 2, which puts the band with firstRow 100 at y + 200.
        cairo_translate(cr_, x, y + band.firstRow * scaleY);
        cairo_scale(cr_, scaleX, scaleY);
        cairo_set_source_surface(cr_, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_),
                                 smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_paint(cr_);
        cairo_restore(cr_);
        pageSurfaces_.push_back(image);
    }
    return drawn && healthy();
}

bool PdfDocument::drawText(int x, int y, const std::string& text, int heightDots) {
    if (!healthy() || heightDots <= 0) {
        return false;
    }
    cairo_save(cr_);
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, heightDots);
    cairo_font_extents_t extents;
    cairo_font_extents(cr_, &extents);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    // Cairo places text by its baseline, so the ascent is added to make y the top. The text must
    // be UTF-8: an invalid string puts the context in an error state, and healthy() then fails
    // from there on.
    cairo_move_to(cr_, x, y + extents.ascent);
    cairo_show_text(cr_, text.c_str());
    cairo_restore(cr_);
    return healthy();
}

bool PdfDocument::endPage() {
    if (!healthy()) {
        return false;
    }
    cairo_show_page(cr_);
    releasePageSurfaces();
    return healthy();
}

void PdfDocument::releasePageSurfaces() {
    for (cairo_surface_t* s : pageSurfaces_) {
        cairo_surface_destroy(s);
    }
    pageSurfaces_.clear();
}

bool PdfDocument::finish() {
    if (abandoned_) {
        return false;
    }
    // The band surfaces are released only after the surface is finished, because finishing can
    // still write out a pending page that uses them.
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    releasePageSurfaces();
    const cairo_status_t status = cairo_surface_status(surface_);
    if (status != CAIRO_STATUS_SUCCESS) {
        // The errno tells more than cairo's general write error, so it is preferred when there is
        // one.
        error_ = writeErrno_ ? std::strerror(writeErrno_) : cairo_status_to_string(status);
        return false;
    }
    return writeErrno_ == 0;
}

void PdfDocument::abandon() { abandoned_ = true; }

} // namespace platform
