#include "platform/qt_print_device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/output_file.h"
#include "platform/pdf_document.h"
#include "platform/usable_cpus.h"

namespace platform {

namespace {

// How long handing a document to the print queue may take.
constexpr int kSubmitTimeoutMs = 5 * 60 * 1000;

// The page size of a paper code; Custom for a code no page size has.
QPageSize::PageSizeId pageSizeIdFor(int paper) {
    switch (paper) {
    case kPaperLetter: return QPageSize::Letter;
    case kPaperTabloid: return QPageSize::Tabloid;
    case kPaperLegal: return QPageSize::Legal;
    case kPaperExecutive: return QPageSize::ExecutiveStandard; // 7.25 x 10.5 in
    case kPaperA3: return QPageSize::A3;
    case kPaperA4: return QPageSize::A4;
    case kPaperA5: return QPageSize::A5;
    case kPaperB5: return QPageSize::JisB5; // 182 x 257 mm, the B5 of this code
    default: return QPageSize::Custom;
    }
}

int paperCodeFor(const QPageSize& size) {
    static const int codes[] = {kPaperLetter, kPaperTabloid, kPaperLegal, kPaperExecutive,
                                kPaperA3,     kPaperA4,      kPaperA5,    kPaperB5};
    for (int code : codes) {
        if (size.isEquivalentTo(QPageSize(pageSizeIdFor(code))))
            return code;
    }
    return 0;
}

QPageLayout::Orientation qtOrientation(Orientation o) {
    return o == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// A valid 24-bit bottom-up picture that fits in memory sizes.
bool usableDib(const DibHeader& header, const DibBits* bits) {
    return bits != nullptr && header.biBitCount == 24 && header.biCompression == kBiRgb &&
           header.biWidth > 0 && header.biHeight > 0;
}

// Whether a written PDF ends with its end-of-file marker, that is whether
// every byte of it reached the file (a full disk cuts it short silently).
bool pdfComplete(int fd) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 16)
        return false;
    const off_t tail = std::min<off_t>(st.st_size, 1024);
    std::string bytes(static_cast<size_t>(tail), '\0');
    if (pread(fd, bytes.data(), bytes.size(), st.st_size - tail) != tail)
        return false;
    return bytes.find("%%EOF") != std::string::npos;
}

} // namespace

QtPrintDevice::QtPrintDevice(std::unique_ptr<QPrinter> printer, std::string name, bool pdf,
                             std::string outputPath)
    : printer_(std::move(printer)), name_(std::move(name)), pdf_(pdf),
      outputPath_(std::move(outputPath)) {
    settings_.paper = paperCodeFor(printer_->pageLayout().pageSize());
    settings_.orientation = printer_->pageLayout().orientation() == QPageLayout::Landscape
                                ? Orientation::Landscape
                                : Orientation::Portrait;
    readMetrics();
}

QtPrintDevice::~QtPrintDevice() {
    if (inDoc_)
        abortDoc();
}

std::unique_ptr<QtPrintDevice> QtPrintDevice::openSystem(const std::string& queue, int dpi) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(queue));
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid())
        return nullptr;
    if (dpi > 0)
        printer->setResolution(dpi);
    printer->setFullPage(false);
    return std::unique_ptr<QtPrintDevice>(
        new QtPrintDevice(std::move(printer), queue, false, std::string()));
}

std::unique_ptr<QtPrintDevice> QtPrintDevice::openPdf(const std::string& displayName,
                                                      const std::string& outputPath, int dpi) {
    if (outputPath.empty())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(dpi > 0 ? dpi : kDefaultPdfDpi);
    // A file has no unprintable edge: the whole sheet is the printable area.
    printer->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer->setFullPage(false);
    return std::unique_ptr<QtPrintDevice>(
        new QtPrintDevice(std::move(printer), displayName, true, outputPath));
}

std::string QtPrintDevice::name() const { return name_; }
int QtPrintDevice::dpiX() const { return dpiX_; }
int QtPrintDevice::dpiY() const { return dpiY_; }
int QtPrintDevice::printableWidth() const { return width_; }
int QtPrintDevice::printableHeight() const { return height_; }

void QtPrintDevice::readMetrics() {
    dpiX_ = printer_->logicalDpiX();
    dpiY_ = printer_->logicalDpiY();
    width_ = printer_->width();
    height_ = printer_->height();
}

bool QtPrintDevice::applySettings(const DeviceSettings& settings) {
    if (inDoc_)
        return false;
    const QPageSize::PageSizeId id = pageSizeIdFor(settings.paper);
    if (id == QPageSize::Custom)
        return false;
    if (settings.orientation != Orientation::Portrait &&
        settings.orientation != Orientation::Landscape)
        return false;
    const QPageLayout before = printer_->pageLayout();
    const QPageSize size(id);
    if (!pdf_) {
        // A system printer takes only the sizes it has paper for.
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name_));
        bool supported = false;
        for (const QPageSize& s : info.supportedPageSizes())
            supported = supported || s.isEquivalentTo(size);
        if (!supported)
            return false;
    }
    const bool sized = printer_->setPageSize(size);
    const bool turned = printer_->setPageOrientation(qtOrientation(settings.orientation));
    if (!sized || !turned || !printer_->pageLayout().pageSize().isEquivalentTo(size)) {
        printer_->setPageLayout(before);
        readMetrics();
        return false;
    }
    settings_ = settings;
    readMetrics();
    return true;
}

bool QtPrintDevice::startDoc(const std::string& documentName) {
    if (inDoc_)
        return false;
    error_.clear();
    documentName_ = documentName;
    printer_->setDocName(QString::fromStdString(documentName));
    // The document is written to a file of its own first, one without a
    // name while it is written, so that a print that fails, is aborted or is
    // killed leaves nothing behind. The PDF printer's file takes its name
    // (replacing an earlier file whole, or copied into a device or pipe) only
    // when it is complete; a system printer's document goes to the queue only
    // at endDoc, so an aborted document is never printed.
    spool_ = std::make_unique<OutputFile>();
    const bool opened =
        pdf_ ? spool_->open(outputPath_) : spool_->openScratch(QDir::tempPath().toStdString());
    if (!opened) {
        error_ = spool_->error();
        spool_.reset();
        return false;
    }
    if (pdf_) {
        // The sheet in whole points, as Qt measures it, and the dots of
        // the printer's resolution on it.
        const QRect sheet = printer_->pageLayout().fullRectPoints();
        PdfDocumentOptions options;
        options.pageWidthPoints = sheet.width();
        options.pageHeightPoints = sheet.height();
        options.dpiX = dpiX_;
        options.dpiY = dpiY_;
        options.title = documentName;
        options.threads = usableCpus();
        options.jpegQuality = pictureQuality_;
        pdfDoc_ = PdfDocument::open(spool_->fd(), options);
        if (!pdfDoc_) {
            error_ = "cannot write '" + outputPath_ + "': no PDF document could be made";
            discardSpool();
            return false;
        }
        inDoc_ = true;
        pagePending_ = true;
        pageOpen_ = false;
        return true;
    }
    printer_->setOutputFileName(QString::fromStdString(spool_->writePath()));
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        error_ = pdf_ ? "cannot write '" + outputPath_ + "'"
                      : "cannot prepare a document for the printer '" + name_ + "'";
        discardSpool();
        return false;
    }
    inDoc_ = true;
    pagePending_ = true;
    return true;
}

bool QtPrintDevice::startPage() {
    if (!inDoc_)
        return false;
    if (pdfDoc_) {
        // A page started again without an end goes out as it is.
        if (pageOpen_ && !pdfDoc_->endPage())
            return false;
        pagePending_ = false;
        pageOpen_ = true;
        return true;
    }
    if (pagePending_) {
        // Beginning the painter opened the first page.
        pagePending_ = false;
    } else if (!printer_->newPage()) {
        return false;
    }
    return true;
}

bool QtPrintDevice::endPage() {
    if (pdfDoc_) {
        if (!inDoc_ || !pageOpen_)
            return false;
        pageOpen_ = false;
        if (!pdfDoc_->endPage()) {
            error_ = "cannot write '" + spool_->targetPath() + "': " + pdfDoc_->error();
            return false;
        }
        return true;
    }
    return inDoc_ && painter_ && painter_->isActive();
}

void QtPrintDevice::setPictureQuality(int quality) {
    pictureQuality_ = std::clamp(quality, 1, 100);
}

bool QtPrintDevice::endDoc() {
    if (!inDoc_)
        return true; // nothing was started, so nothing is left to end
    inDoc_ = false;
    bool ended = false;
    int writeErrno = 0;
    if (pdfDoc_) {
        ended = (!pageOpen_ || pdfDoc_->endPage()) && pdfDoc_->finish();
        writeErrno = pdfDoc_->writeError();
        pageOpen_ = false;
        pdfDoc_.reset();
    } else {
        ended = painter_->end() && printer_->printerState() != QPrinter::Error;
        painter_.reset();
    }
    if (!ended || !pdfComplete(spool_->fd())) {
        // The writer reports no reason of its own; the file tells whether
        // the disk or a size limit stopped it.
        const int problem = writeErrno ? writeErrno : spool_->writeProblem();
        const std::string where = pdf_ ? "cannot write '" + spool_->targetPath() + "': "
                                       : "cannot write the document for '" + name_ + "': ";
        error_ = where + (problem ? std::strerror(problem) : "the document was cut short");
        discardSpool();
        return false;
    }
    bool delivered = false;
    if (pdf_) {
        delivered = spool_->commit();
        if (!delivered)
            error_ = spool_->error();
    } else {
        delivered = submitToQueue();
    }
    discardSpool();
    return delivered;
}

bool QtPrintDevice::submitToQueue() {
    // The queue gets the finished document with its paper by the printer's
    // own name for it; the pages are already laid out in the printer's dots,
    // so nothing is to scale them again.
    const QPageSize size = printer_->pageLayout().pageSize();
    QString media = size.key();
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name_));
    for (const QPageSize& s : info.supportedPageSizes()) {
        if (s.isEquivalentTo(size)) {
            media = s.key();
            break;
        }
    }
    QStringList args{QStringLiteral("-d"), QString::fromStdString(name_),
                     QStringLiteral("-t"), QString::fromStdString(documentName_),
                     QStringLiteral("-o"), QStringLiteral("print-scaling=none")};
    if (!media.isEmpty())
        args << QStringLiteral("-o") << QStringLiteral("media=") + media;
    // The spool file has no name: lp reads it on its standard input.
    QProcess lp;
    lp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lp.setStandardInputFile(QString::fromStdString(spool_->writePath()));
    lp.setStandardOutputFile(QProcess::nullDevice());
    lp.start(QStringLiteral("lp"), args);
    if (!lp.waitForStarted(kSubmitTimeoutMs)) {
        error_ = "cannot hand the document to the printer '" + name_ +
                 "': the lp command (cups-client) could not be started";
        return false;
    }
    if (!lp.waitForFinished(kSubmitTimeoutMs)) {
        lp.kill();
        lp.waitForFinished(1000);
        error_ = "the printer '" + name_ + "' did not take the document in time";
        return false;
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        error_ = "the printer '" + name_ + "' refused the document (lp exit status " +
                 std::to_string(lp.exitCode()) + ")";
        return false;
    }
    return true;
}

void QtPrintDevice::abortDoc() {
    if (!inDoc_)
        return;
    inDoc_ = false;
    if (pdfDoc_) {
        pdfDoc_->abandon();
        pdfDoc_.reset();
        pageOpen_ = false;
    } else if (painter_->isActive()) {
        painter_->end();
    }
    painter_.reset();
    discardSpool();
}

void QtPrintDevice::discardSpool() {
    if (spool_) {
        spool_->discard();
        spool_.reset();
    }
}

bool QtPrintDevice::drawDib(int x, int y, int width, int height, const DibHeader& header,
                            const DibBits* bits, bool smooth) {
    if (!inDoc_ || pagePending_ || !usableDib(header, bits) || width <= 0 || height <= 0)
        return false;
    if (pdfDoc_) {
        if (!pageOpen_)
            return false;
        if (!pdfDoc_->drawPicture(x, y, width, height, header, bits, smooth)) {
            error_ = "cannot write '" + spool_->targetPath() + "': " + pdfDoc_->error();
            return false;
        }
        return true;
    }
    const int w = header.biWidth;
    const int h = header.biHeight;
    const size_t stride = dibStride24(w);
    // The document turns every picture it is given into 32-bit rows as a
    // whole (and a mask with them unless they come as such), so the rows go
    // to it in bands (see kBandPixels), each made into those rows here: a
    // photograph never exists twice in memory whole.
    const int bandRows = std::max(1, static_cast<int>(kBandPixels / w));
    const double scaleY = static_cast<double>(height) / h;
    painter_->save();
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // Rows run bottom-up in memory: the painter turns them upright.
    painter_->translate(x, y + height);
    painter_->scale(1.0, -1.0);
    bool drawn = true;
    for (int first = 0; first < h;) {
        const int remaining = h - first;
        const bool last = remaining < bandRows + kBandOverlapRows;
        const int rows = last ? remaining : bandRows + kBandOverlapRows;
        QImage band(w, rows, QImage::Format_RGB32);
        if (band.isNull()) {
            drawn = false;
            break;
        }
        for (int r = 0; r < rows; ++r) {
            const DibBits* in = bits + static_cast<size_t>(first + r) * stride;
            QRgb* out = reinterpret_cast<QRgb*>(band.scanLine(r));
            for (int c = 0; c < w; ++c, in += 3)
                out[c] = qRgb(in[2], in[1], in[0]);
        }
        painter_->drawImage(QRectF(0, first * scaleY, width, rows * scaleY), band);
        first += last ? rows : bandRows;
    }
    painter_->restore();
    return drawn && printer_->printerState() != QPrinter::Error;
}

bool QtPrintDevice::setDib(int x, int y, const DibHeader& header, const DibBits* bits) {
    return drawDib(x, y, header.biWidth, header.biHeight, header, bits, false);
}

bool QtPrintDevice::stretchDib(int x, int y, int width, int height, const DibHeader& header,
                               const DibBits* bits) {
    return drawDib(x, y, width, height, header, bits, true);
}

bool QtPrintDevice::drawText(int x, int y, const std::string& text, int heightDots) {
    if (!inDoc_ || pagePending_ || heightDots <= 0)
        return false;
    if (pdfDoc_)
        return pageOpen_ && pdfDoc_->drawText(x, y, text, heightDots);
    painter_->save();
    QFont font = painter_->font();
    font.setPixelSize(heightDots);
    painter_->setFont(font);
    painter_->setPen(Qt::black);
    const QFontMetrics metrics(font, printer_.get());
    painter_->drawText(QPointF(x, y + metrics.ascent()), QString::fromStdString(text));
    painter_->restore();
    return true;
}

} // namespace platform
