// The printers a user can print to: the system's queues and the built-in
// "PDF file" printer, which is always there and is the default when the system
// names no default printer.
//
// Opening a printer needs a QGuiApplication (see qt_print_device.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/print_device.h"

namespace platform {

struct PrinterOptions {
    // Where the "PDF file" printer writes; unused by system printers.
    std::string pdfOutputPath;
    // Dots per inch asked of the printer; 0 keeps the printer's own (600 for
    // the PDF printer).
    int dpi = 0;
};

class Printers {
public:
    // The built-in PDF printer's name as the user sees it.
    static const char* const kPdfPrinterName; // "PDF file"

    // The system's queues in the order the system gives them, then "PDF file".
    static std::vector<std::string> list();
    // The system's default queue, else "PDF file".
    static std::string defaultPrinterName();
    // The printer by name, or null when no printer has that name (or the PDF
    // printer was given no output path).
    static std::unique_ptr<PrintDevice> open(const std::string& name,
                                             const PrinterOptions& options = {});
};

} // namespace platform
