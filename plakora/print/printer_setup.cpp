/*
 * Holds the print device and derives from it what layout and printing need: metrics, preview fit,
 * orientation and memory budget. SetupPrinter is the centre: it reads the device, refits the
 * preview and rescales the job when the dpi has changed. ChoosePrinter only swaps the device, so
 * SetupPrinter has to follow it before the metrics match; SetOrientation makes that call itself.
 * MemoryBudget relies on those metrics and on the image sizes in the job.
 */
#include "plakora/print/printer_setup.h"

#include <unistd.h>

#include <algorithm>

#include "plakora/print/strings.h"
#include "platform/message_box.h"

namespace plakora {

// In a 400 x 400 frame a page of 2400 x 3000 dots has aspect 0.8, so the preview is 320 wide from
// 40 to 360, with scaleX 318 / 2400 and scaleY 398 / 3000. A page without a size leaves the whole
// frame and scales of 1.
PreviewFit FitPreview(const IntRect& frame, int pageWidth, int pageHeight) {
    PreviewFit fit;
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;
    IntRect r = frame;
    if (pageWidth > 0 && pageHeight > 0) {
        const double aspect = static_cast<double>(pageWidth) / pageHeight;
        if (aspect >= 1) {
            const int height = static_cast<int>(frameWidth / aspect);
            r.top = frame.top + (frameHeight - height) / 2;
            r.bottom = r.top + height;
        } else {
            const int width = static_cast<int>(frameHeight * aspect);
            r.left = frame.left + (frameWidth - width) / 2;
            r.right = r.left + width;
        }
        fit.scaleX = (r.right - r.left - 2.0) / pageWidth;
        fit.scaleY = (r.bottom - r.top - 2.0) / pageHeight;
    }
    fit.preview = r;
    fit.groupBox = {r.left - 8, r.top - 13, r.right + 8, r.bottom + 8};
    return fit;
}

uint64_t PhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    // Both factors are widened first so that the product is formed in 64 bits.
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

PrinterSetup::PrinterSetup(DefaultPrinterFactory defaultPrinter)
    : defaultPrinter_(std::move(defaultPrinter)) {}

// The move leaves device_ null, so a later SetupPrinter with firstTime opens the default printer
// again.
std::unique_ptr<platform::PrintDevice> PrinterSetup::releaseDevice() {
    printerReady_ = false;
    return std::move(device_);
}

bool PrinterSetup::applyDevice(const platform::DeviceSettings& settings) {
    return device_ && device_->applySettings(settings);
}

bool PrinterSetup::SetupPrinter(PrintJob& job, bool firstTime) {
    if (firstTime && !device_) {
        bool unreadable = false;
        if (defaultPrinter_) {
            device_ = defaultPrinter_(&unreadable);
        }
        if (!device_) {
            printerReady_ = false;
            if (unreadable) {
                platform::showMessage(kStrDefaultPrinterError, loadString(kStrDefaultPrinterError),
                                      platform::MessageIcon::Warning);
            } else {
                platform::showMessage(kStrNoPrinters, loadString(kStrNoPrinters),
                                      platform::MessageIcon::Warning);
            }
            return false;
        }
        printerReady_ = true;
    }
    if (!device_) {
        return false;
    }
    if (firstTime) {
        // Starts from the device's current settings so that only the paper changes.
        platform::DeviceSettings settings = device_->settings();
        settings.paper = platform::kPaperA4;
        // A printer that has no A4 keeps the paper it has.
        applyDevice(settings);
    }
    // Read after the paper is applied, as are the metrics below, so they describe the state the
    // device really took.
    landscape_ = device_->settings().orientation == platform::Orientation::Landscape;

    metrics_ = PrinterMetrics::forPrinter(device_->dpiX(), device_->dpiY(),
                                          device_->printableWidth(), device_->printableHeight());
    previewFit_ = FitPreview(previewFrame_, metrics_.pageWidth, metrics_.pageHeight);
    // forPrinter returns fresh metrics with preview scales of 1, so the fitted scales must be
    // copied in each time.
    metrics_.previewScaleX = previewFit_.scaleX;
    metrics_.previewScaleY = previewFit_.scaleY;

    // previousDpi_ outlives a change of device, which is how a new printer's ratio is found. Going
    // from 300 to 600 dpi gives 2, and an image 900 dots wide becomes 1800, still 3 inches.
    // Updating it at once keeps a second call from rescaling again.
    rescaleRatio_ = previousDpi_ > 0 ? static_cast<double>(metrics_.dpi) / previousDpi_ : 1.0;
    previousDpi_ = metrics_.dpi;
    if (rescaleRatio_ != 1.0) {
        // Another printer keeps the printed size in inches. The scale is dots
        // per image pixel, so it follows the dots: width = full width × scale
        // stays true.
        for (PrintPage& page : job.pages()) {
            for (ImageEntry& e : page.entries()) {
                // A scale of 0 marks an image not laid out yet; it has no printed size to keep.
                if (e.scale > 0) {
                    e.width *= rescaleRatio_;
                    e.height *= rescaleRatio_;
                    e.left *= rescaleRatio_;
                    e.top *= rescaleRatio_;
                    e.scale *= rescaleRatio_;
                }
            }
        }
    }
    return true;
}

bool PrinterSetup::ChoosePrinter(std::unique_ptr<platform::PrintDevice> device) {
    // The old device goes first, so a refused choice leaves no printer at all.
    device_.reset();
    printerReady_ = false;
    if (!device) {
        return false;
    }
    if (!device->canDrawBitmaps()) {
        platform::showMessage(kStrNoBitmaps, loadString(kStrNoBitmaps));
        return false;
    }
    device_ = std::move(device);
    printerReady_ = true;
    landscape_ = device_->settings().orientation == platform::Orientation::Landscape;
    return true;
}

bool PrinterSetup::SetOrientation(PrintJob& job, bool landscape, bool arranging) {
    if (arranging || !device_ || landscape == landscape_) {
        return false;
    }
    platform::DeviceSettings settings = device_->settings();
    settings.orientation =
        landscape ? platform::Orientation::Landscape : platform::Orientation::Portrait;
    if (!applyDevice(settings)) {
        return false; // the printer stays as it was
    }
    landscape_ = landscape;
    // With firstTime false the A4 paper is not applied again, and the metrics and preview follow
    // the turned page.
    SetupPrinter(job, false);
    return true;
}

// Sizes in the job are in dots of the larger dpi, so the stretched axis is scaled back to real
// device dots. At 600 x 300 dpi an image of 1200 x 1800 counts as 1200 x 900 x 3 = 3240000 bytes.
// Without laid-out images the budget is 0.
uint64_t PrinterSetup::MemoryBudget(const PrintJob& job) const {
    uint64_t largest = 0;
    for (const PrintPage& page : job.pages()) {
        for (const ImageEntry& e : page.entries()) {
            double w = e.width, h = e.height;
            if (metrics_.axisRatio != 0) {
                (metrics_.stretchedAxis == Axis::Vertical ? h : w) *= metrics_.axisRatio;
            }
            const double bytes = w * h * 3;
            if (bytes > 0) {
                largest = std::max(largest, static_cast<uint64_t>(bytes));
            }
        }
    }
    const uint64_t physical = physicalMemory_ ? physicalMemory_ : PhysicalMemory();
    uint64_t budget = std::min(largest, kResizeBufferCap);
    // An unknown memory size of 0 must not pull the budget down to 0.
    if (physical > 0) {
        budget = std::min(budget, physical / 2);
    }
    return budget;
}

} // namespace plakora
