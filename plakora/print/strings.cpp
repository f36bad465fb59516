#include "plakora/print/strings.h"

#include <cstdarg>
#include <cstdio>

namespace plakora {

namespace {

struct Entry {
    int id;
    const char* text;
};

constexpr Entry kTable[] = {
    {kStrLoadFailed, "Error occured while loading file"},
    {kStrNoImages, "You should choose images to print"},
    {kStrNoPrinters, "You don't have any printers installed."},
    {kStrDefaultPrinterError, "Error occured while retrieving your default printer properties."},
    {kStrDocumentName, "Plakora Pro page"},
    {kStrStartDocFailed, "Error occured while preparing for print"},
    {kStrStartPageFailed, "Could not start page"},
    {kStrEndPageFailed,
     "Windows denied image printing. Possibly, the resize buffer is set too large for correct "
     "spooling to printer. Please, try to reduce it using Preferences dialog."},
    {kStrEndDocFailed, "Error occured while finishing printing document"},
    {kStrResizingImage, "Resizing image using "},
    {kStrResizingImages, "Resizing images using "},
    {kStrMethodNearest, "nearest neighbour"},
    {kStrMethodLinear, "linear interpolation"},
    {kStrMethodPrediction, "prediction"},
    {kStrPrintPageOf, "page %d of %d"},
    {kStrThinking, "Thinking..."},
    {kStrImagesDontFit, "Images don't fit"},
    {kStrNoBitmaps, "Printer cannot display bitmaps."},
    {kStrPageLabel, "  page %d of %d  "},
    {kStrAppName, "Quorvelle Plakora v2.0 Pro"},
    {kStrFileMissing, "File %s is missing"},
    {kStrBorderTooLarge,
     "Entered border size is too large to place all images on single paper sheet"},
    {kStrPrintQuality, "Print quality %d%%"},
    {kStrBufferMb, "%d Mb"},
    {kStrPrintedOn, "Printed on %s, contains %d "},
    {kStrImagesWord, "images "},
    {kStrImageWord, "image "},
    {kStrOnPages, "on %d "},
    {kStrPagesWord, "pages."},
    {kStrPageWord, "page."},
    {kStrMonthNames, "JanFebMarAprMayJunJulAugSepOctNovDec"},
    {kStrDialogError, "Error creating dialog"},
    {kStrLoadingImages, "Loading images..."},
    {kStrProjectSaveFailed, "Could not save the print project %s"},
    {kStrProjectReadFailed,
     "Could not read the print project %s: the file is damaged or is not a print project"},
    {kStrImageUnreadable, "File %s cannot be read: it is damaged or not an image"},
    {kStrImageNoMemory, "Not enough memory to print %s"},
};

std::string formatList(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

} // namespace

const char* loadString(int id) {
    for (const Entry& e : kTable) {
        if (e.id == id) {
            return e.text;
        }
    }
    return "";
}

std::string formatString(int id, ...) {
    va_list args;
    va_start(args, id);
    std::string out = formatList(loadString(id), args);
    va_end(args);
    return out;
}

std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = formatList(format, args);
    va_end(args);
    return out;
}

} // namespace plakora
