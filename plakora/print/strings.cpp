#include "plakora/print/strings.h"

namespace plakora {

namespace {

struct Entry {
    int id;
    const char* text;
};

constexpr Entry kTable[] = {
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
    {150, "Thinking..."},
    {151, "Images don't fit"},
    {kStrNoBitmaps, "Printer cannot display bitmaps."},
    {154, "  page %d of %d  "},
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
};

} // namespace

const char* loadString(int id) {
    for (const Entry& e : kTable) {
        if (e.id == id) {
            return e.text;
        }
    }
    return "";
}

} // namespace plakora
