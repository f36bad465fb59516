// The user's choices for the auto-arranger, pagination, print quality and
// resampling, kept in the program's settings, and the rules the preferences
// dialog applies to them.
#pragma once

#include <cstdint>
#include <string>

#include "plakora/print/printer_metrics.h"

namespace platform {
class Profile;
}

namespace plakora {

struct PrintSettings {
    // Before the settings are read.
    uint8_t optimizeSize = 0;
    uint8_t currentPageOnly = 0;
    uint8_t allowRotation = 0;
    uint8_t useAutoArranger = 0;
    uint8_t useDefaultImagesPerPage = 0;
    int32_t imagesPerPage = 4;
    double border = 0; // inches
    int32_t borderUnit = 0; // shown in: 0 cm, 1 inches, 2 points
    int32_t quality = 80;   // 1 to 100, percent of the memory budget
    int32_t resizeType = 1; // 0 nearest, 1 linear, 2 prediction

    // The values a user starts with, as "Use default values" fills them.
    static PrintSettings defaults();

    // Reads every value; an absent one takes its default. A flag counts as
    // set only when it is stored as exactly 1.
    void load(const platform::Profile& profile);
    // Writes every value; false when the settings file could not be written.
    bool save(platform::Profile& profile) const;
    // The program's settings (application name from the string table).
    void load();
    bool save() const;

    // The border as the dialog works with it, and back.
    double borderDots(const PrinterMetrics& metrics) const { return border * metrics.dpi; }
    void setBorderDots(double dots, const PrinterMetrics& metrics) { border = dots / metrics.dpi; }
};

// The border a dialog shows: in the unit, "%.2f" with a fraction, else "%d".
std::string showBorder(double borderDots, Unit unit, const PrinterMetrics& metrics);

// Whether a typed border (dots) leaves room for every image of the job on one
// sheet: it may not exceed the page's shorter side over the square root of the
// number of images.
bool borderFits(double borderDots, const PrinterMetrics& metrics, int imageCount);

// The dialog's quality text "Print quality %d%%" and buffer text "%d Mb".
std::string qualityLabel(int quality);
std::string bufferLabel(int quality, uint64_t memoryBudget);

// The border edit's text as the dialog reads it: at most ten characters, as a
// number in the unit, converted to dots.
double typedBorderDots(const std::string& text, Unit unit, const PrinterMetrics& metrics);

// What the preferences dialog holds when the user presses OK.
struct PreferencesChoice {
    bool allowRotation = false;
    bool optimizeSize = false;
    bool currentPageOnly = false;
    bool useAutoArranger = false;
    bool useDefaultImagesPerPage = false;
    int resizeType = 0;
    int borderUnit = 0;
    std::string borderText;
    std::string imagesPerPageText;
    int sliderPosition = 0; // 0 to 100
};

// The dialog's OK: refuses a border that leaves no room for the job's images
// (the message 57356 is shown and the settings stay as they were), else takes
// every value as typed; quality 0 counts as 1.
bool acceptPreferences(const PreferencesChoice& choice, const PrinterMetrics& metrics,
                       int imagesInJob, PrintSettings& settings);

} // namespace plakora
