/*
 * Joins the system's print queues and the built-in PDF printer under one set of names, which
 * open() turns into a device.
 */
#include "platform/printers.h"

#include <QPrinterInfo>
#include <QStringList>

#include "platform/qt_print_device.h"

namespace platform {

const char* const Printers::kPdfPrinterName = "PDF file";

std::vector<std::string> Printers::list() {
    std::vector<std::string> names;
    for (const QString& queue : QPrinterInfo::availablePrinterNames()) {
        // A queue with the built-in printer's name is left out, because open() takes that name to
        // mean the PDF printer and could never reach the queue.
        if (queue != QLatin1String(kPdfPrinterName))
            names.push_back(queue.toStdString());
    }
    names.emplace_back(kPdfPrinterName);
    return names;
}

std::string Printers::defaultPrinterName() {
    const QString queue = QPrinterInfo::defaultPrinterName();
    return queue.isEmpty() ? std::string(kPdfPrinterName) : queue.toStdString();
}

std::unique_ptr<PrintDevice> Printers::open(const std::string& name,
                                            const PrinterOptions& options) {
    if (name == kPdfPrinterName)
        return QtPrintDevice::openPdf(name, options.pdfOutputPath, options.dpi);
    // An empty name is refused before the system is asked for a queue.
    if (name.empty())
        return nullptr;
    return QtPrintDevice::openSystem(name, options.dpi);
}

} // namespace platform
