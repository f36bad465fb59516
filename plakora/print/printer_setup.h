// The printer state of the layout page without its windows: the device, its
// metrics and unit factors, the paper and orientation applied through the
// device settings, the choice of another printer, the memory budget of
// printing, and the fit of the page into the preview frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "plakora/print/image_entry.h"
#include "plakora/print/print_job.h"
#include "plakora/print/printer_metrics.h"
#include "platform/print_device.h"

namespace plakora {

// Opens the default printer. Answers null when there is none; sets
// *unreadable when one exists but could not be opened or read.
using DefaultPrinterFactory =
    std::function<std::unique_ptr<platform::PrintDevice>(bool* unreadable)>;

// The platform's limit on one resampled image.
constexpr uint64_t kResizeBufferCap = 128000000;

// The page fitted into the preview frame, and the preview pixels per dot.
struct PreviewFit {
    IntRect preview;  // where the preview control goes
    IntRect groupBox; // its group box: 8 left, 13 above, 16 wider, 21 higher
    double scaleX = 1;
    double scaleY = 1;
};

// Fits a rectangle of the page's aspect into the frame: a page at least as
// wide as high takes the full width and is centred vertically, else the
// full height, centred horizontally. Scales are (side - 2) / page side.
PreviewFit FitPreview(const IntRect& frame, int pageWidth, int pageHeight);

// The machine's physical memory in bytes (0 when it cannot be read).
uint64_t PhysicalMemory();

class PrinterSetup {
public:
    explicit PrinterSetup(DefaultPrinterFactory defaultPrinter = {});

    // First time: opens the default printer when there is no device yet
    // (messages 125 / 126 and false when there is none or it cannot be read)
    // and sets it to A4. Every time: reads the metrics, fits the preview,
    // sets the unit factors and rescales the job's laid-out images by new
    // dpi / previous dpi. True when a device and metrics exist.
    bool SetupPrinter(PrintJob& job, bool firstTime);

    // Takes the printer the user chose. False (no device until another
    // choice) with message 153 when it cannot draw bitmaps, or when there is
    // none. The caller runs SetupPrinter(job, false) after a true answer.
    bool ChoosePrinter(std::unique_ptr<platform::PrintDevice> device);

    // Applies the orientation through the device settings and sets the
    // printer up again; nothing when it is already so, while arranging, or
    // without a device. True when the orientation changed.
    bool SetOrientation(PrintJob& job, bool landscape, bool arranging = false);

    // Bytes the resize buffer may take at 100 % quality: the largest printed
    // image in device dots at 3 bytes a dot, half the physical memory, and
    // the platform cap, whichever is smallest.
    uint64_t MemoryBudget(const PrintJob& job) const;

    // The preview control's initial rectangle, taken once by the layout page.
    void setPreviewFrame(const IntRect& frame) { previewFrame_ = frame; }
    const PreviewFit& previewFit() const { return previewFit_; }

    // Physical memory to budget with instead of the machine's (0: the machine's).
    void setPhysicalMemory(uint64_t bytes) { physicalMemory_ = bytes; }

    platform::PrintDevice* device() const { return device_.get(); }
    // Hands the device over (for example to print with it elsewhere).
    std::unique_ptr<platform::PrintDevice> releaseDevice();
    bool printerReady() const { return printerReady_; }
    bool landscape() const { return landscape_; }
    const PrinterMetrics& metrics() const { return metrics_; }
    // New dpi / previous dpi of the last SetupPrinter (1 the first time).
    double rescaleRatio() const { return rescaleRatio_; }

private:
    bool applyDevice(const platform::DeviceSettings& settings);

    DefaultPrinterFactory defaultPrinter_;
    std::unique_ptr<platform::PrintDevice> device_;
    PrinterMetrics metrics_;
    IntRect previewFrame_{0, 0, 400, 400};
    PreviewFit previewFit_;
    uint64_t physicalMemory_ = 0;
    bool printerReady_ = false;
    bool landscape_ = false;
    int previousDpi_ = 0;
    double rescaleRatio_ = 1.0;
};

} // namespace plakora
