// Printers reached through Qt Print Support: a system printer (a CUPS queue by
// name) and the built-in "PDF file" printer that writes a PDF file. A system
// printer's document is made with the queue's own page layout and resolution
// by Qt's PDF writer and handed to the queue (with the lp client) when it is
// complete. The PDF printer takes its paper and resolution from Qt too, but
// writes its document through cairo (pdf_document.h), with the pictures
// compressed on several threads at a quality of our own.
//
// Printing through Qt needs a QGuiApplication; the caller makes one before the
// first device is opened (the batch command and the tests use the offscreen
// platform).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/jpeg_bands.h"
#include "platform/print_device.h"

class QPainter;
class QPrinter;

namespace platform {

class OutputFile;
class PdfDocument;

class QtPrintDevice : public PrintDevice {
public:
    // The built-in PDF printer's resolution when none is asked for.
    static constexpr int kDefaultPdfDpi = 600;

    // A picture reaches the document in horizontal bands of about this many
    // pixels (band rows = max(1, kBandPixels / width)), so that printing a
    // photograph adds only a band's worth of memory. Each band but the last
    // is kBandOverlapRows taller and reaches into the next one, which is
    // drawn over it, so that no hairline shows between them at any zoom; it
    // has exactly band rows + kBandOverlapRows rows, and the last band fewer.
    // A reader of the PDF sees a larger picture as images one above the other.
    static constexpr int64_t kBandPixels = platform::kBandPixels;
    static constexpr int kBandOverlapRows = platform::kBandOverlapRows;

    // A system printer by its queue name; null when there is no such queue.
    // dpi 0 keeps the printer's own resolution.
    static std::unique_ptr<QtPrintDevice> openSystem(const std::string& queue, int dpi = 0);
    // The PDF printer, writing to outputPath; dpi 0 means kDefaultPdfDpi.
    // The file is written only between startDoc and endDoc.
    static std::unique_ptr<QtPrintDevice> openPdf(const std::string& displayName,
                                                  const std::string& outputPath, int dpi = 0);

    ~QtPrintDevice() override;
    QtPrintDevice(const QtPrintDevice&) = delete;
    QtPrintDevice& operator=(const QtPrintDevice&) = delete;

    std::string name() const override;
    int dpiX() const override;
    int dpiY() const override;
    int printableWidth() const override;
    int printableHeight() const override;
    bool canDrawBitmaps() const override { return true; }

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
    bool drawText(int x, int y, const std::string& text, int heightDots) override;
    std::string lastError() const override { return error_; }

    // Whether this is the PDF printer, and the file it writes.
    bool isPdf() const { return pdf_; }
    const std::string& outputPath() const { return outputPath_; }

    // The PDF printer's JPEG quality for pictures (1 to 100), from the next
    // document on; the default matches what Qt's writer gives.
    void setPictureQuality(int quality);
    int pictureQuality() const { return pictureQuality_; }

private:
    QtPrintDevice(std::unique_ptr<QPrinter> printer, std::string name, bool pdf,
                  std::string outputPath);
    void readMetrics();
    bool drawDib(int x, int y, int width, int height, const DibHeader& header, const DibBits* bits,
                 bool smooth);
    void discardSpool();
    bool submitToQueue();

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;   // system printers
    std::unique_ptr<PdfDocument> pdfDoc_; // the PDF printer
    int pictureQuality_ = kDefaultJpegQuality;
    bool pageOpen_ = false; // the PDF printer: a page was started and not yet ended
    std::string name_;
    bool pdf_ = false;
    std::string outputPath_;
    std::string documentName_;
    // The document being written, until it is delivered: the PDF file under
    // its final name or the queue's spool file, both unnamed until then.
    std::unique_ptr<OutputFile> spool_;
    std::string error_;
    DeviceSettings settings_;
    int dpiX_ = 0, dpiY_ = 0, width_ = 0, height_ = 0;
    bool inDoc_ = false;       // between startDoc and endDoc/abortDoc
    bool pagePending_ = false; // the painter's first page is not yet started
};

} // namespace platform
