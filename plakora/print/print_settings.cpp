/*
 * Moves the print choices between a settings store and a struct, and fills that struct from what a
 * preferences dialog holds. The load and save without a parameter open the profile under the
 * application name and hand it to their overloads. On OK, acceptPreferences converts the typed
 * border to dots and tests it against the page before it changes a setting; storing the result
 * takes a separate call of save.
 */
#include "plakora/print/print_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/message_box.h"
#include "platform/profile.h"
#include "plakora/print/strings.h"

namespace plakora {

namespace {

// The values sit directly under the program's key, in no section of their own.
const QString kSection;

const char* const kQuality = "quality";
const char* const kBorderSize = "border size";
const char* const kBorderType = "border type";
const char* const kAllowRotation = "allow rotation";
const char* const kOptimizeSize = "optimize size";
const char* const kCurrentPageOnly = "arrange current page only";
const char* const kResizeType = "resize type";
const char* const kUseAutoArranger = "use autoarranger";
const char* const kUseDefaultPerPage = "use default images per page";
const char* const kImagesPerPage = "images per page";

// The absent value goes through the same test, so an absent of 1 turns a missing flag on, while a
// stored 2 reads as off.
uint8_t readFlag(const platform::Profile& p, const char* entry, int absent) {
    return p.getInt(kSection, entry, absent) == 1 ? 1 : 0;
}

} // namespace

PrintSettings PrintSettings::defaults() {
    PrintSettings s;
    s.optimizeSize = 1;
    s.currentPageOnly = 0;
    s.allowRotation = 1;
    s.useAutoArranger = 1;
    s.useDefaultImagesPerPage = 1;
    s.imagesPerPage = 4;
    s.border = 0.10;
    s.borderUnit = static_cast<int32_t>(Unit::Inches);
    s.quality = 80;
    s.resizeType = 2;
    return s;
}

// The fallbacks repeat the values of defaults(), so an empty store and a reset to defaults agree;
// change both together.
void PrintSettings::load(const platform::Profile& p) {
    optimizeSize = readFlag(p, kOptimizeSize, 1);
    currentPageOnly = readFlag(p, kCurrentPageOnly, 0);
    allowRotation = readFlag(p, kAllowRotation, 1);
    useAutoArranger = readFlag(p, kUseAutoArranger, 1);
    useDefaultImagesPerPage = readFlag(p, kUseDefaultPerPage, 1);
    imagesPerPage = p.getInt(kSection, kImagesPerPage, 4);
    // Stored in whole hundredths of an inch: 10 is read as 0.10.
    border = p.getInt(kSection, kBorderSize, 10) / 100.0;
    borderUnit = p.getInt(kSection, kBorderType, 1);
    quality = p.getInt(kSection, kQuality, 80);
    resizeType = p.getInt(kSection, kResizeType, 2);
}

bool PrintSettings::save(platform::Profile& p) const {
    bool ok = true;
    const auto put = [&](const char* entry, int value) {
        // writeInt stands before ok, so one failed write does not keep the later entries from
        // being written.
        ok = p.writeInt(kSection, entry, value) && ok;
    };
    put(kQuality, quality);
    put(kBorderSize, static_cast<int>(border * 100.0));
    put(kBorderType, borderUnit);
    put(kAllowRotation, allowRotation == 1);
    put(kOptimizeSize, optimizeSize == 1);
    put(kCurrentPageOnly, currentPageOnly == 1);
    put(kResizeType, resizeType);
    put(kUseAutoArranger, useAutoArranger == 1);
    put(kUseDefaultPerPage, useDefaultImagesPerPage == 1);
    put(kImagesPerPage, imagesPerPage);
    return ok;
}

void PrintSettings::load() {
    const platform::Profile profile(QString::fromUtf8(loadString(kStrAppName)));
    load(profile);
}

bool PrintSettings::save() const {
    platform::Profile profile(QString::fromUtf8(loadString(kStrAppName)));
    return save(profile);
}

// The factor 0.0 keeps showValue from treating points as whole numbers: a border of 2.5 points
// shows as "2.50".
std::string showBorder(double borderDots, Unit unit, const PrinterMetrics& metrics) {
    return showValue(metrics.fromDots(borderDots, unit), 0.0);
}

// A border equal to the limit still fits. On a page of 2400 x 3300 dots, 4 images allow 2400 / 2 =
// 1200 dots.
bool borderFits(double borderDots, const PrinterMetrics& metrics, int imageCount) {
    const double side = std::min(metrics.pageWidth, metrics.pageHeight);
    return !(borderDots > side / std::sqrt(static_cast<double>(imageCount)));
}

std::string qualityLabel(int quality) { return formatString(kStrPrintQuality, quality); }

// The budget is cut to whole millions of bytes before the percentage is taken: 128000000 at
// quality 80 gives 102.4, shown as 102. A result of 0 is shown as 1.
std::string bufferLabel(int quality, uint64_t memoryBudget) {
    const auto megabytes = static_cast<double>(memoryBudget / 1000000);
    const int shown = static_cast<int>(quality * megabytes * 0.01);
    return formatString(kStrBufferMb, shown == 0 ? 1 : shown);
}

double typedBorderDots(const std::string& text, Unit unit, const PrinterMetrics& metrics) {
    return metrics.toDots(std::atof(text.substr(0, 10).c_str()), unit);
}

bool acceptPreferences(const PreferencesChoice& choice, const PrinterMetrics& metrics,
                       int imagesInJob, PrintSettings& settings) {
    const Unit unit = static_cast<Unit>(std::clamp(choice.borderUnit, 0, 2));
    const double dots = typedBorderDots(choice.borderText, unit, metrics);
    if (!borderFits(dots, metrics, imagesInJob)) {
        platform::showMessage(kStrBorderTooLarge, loadString(kStrBorderTooLarge),
                              platform::MessageIcon::Information);
        return false;
    }
    settings.resizeType = choice.resizeType;
    settings.borderUnit = choice.borderUnit;
    // Kept in inches, so the border keeps its printed size when the dpi changes.
    settings.setBorderDots(dots, metrics);
    settings.allowRotation = choice.allowRotation;
    settings.optimizeSize = choice.optimizeSize;
    settings.currentPageOnly = choice.currentPageOnly;
    settings.useAutoArranger = choice.useAutoArranger;
    settings.useDefaultImagesPerPage = choice.useDefaultImagesPerPage;
    settings.imagesPerPage = std::atoi(choice.imagesPerPageText.c_str());
    settings.quality = choice.sliderPosition == 0 ? 1 : choice.sliderPosition;
    return true;
}

} // namespace plakora
