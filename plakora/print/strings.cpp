/*
 * Finds the program's texts by number in a fixed table and fills in printf arguments. formatString
 * looks its format up with loadString and passes it to formatList, which formatText shares for
 * formats the caller supplies. A number without an entry gives an empty text rather than null, so
 * results can be used without a check. The table is constant and nothing here keeps state between
 * calls.
 */
#include "plakora/print/strings.h"

#include <cstdarg>
#include <cstdio>

namespace plakora {

namespace {

struct Entry {
    int id;
    // Points at a string literal, so what loadString hands out stays valid for the whole run and
    // must not be freed.
    const char* text;
};

// The order of entries is free, but ids must stay unique because the first match wins. The
// specifiers in a text are a contract with the callers of formatString: kStrPrintedOn, for
// example, takes a string and then an int.
constexpr Entry kTable[] = {
    {kStrLoadFailed, "Error occurred while loading file"},
    {kStrNoImages, "You should choose images to print"},
    {kStrNoPrinters, "You don't have any printers installed."},
    {kStrDefaultPrinterError, "Error occurred while retrieving your default printer properties."},
    {kStrDocumentName, "Plakora Pro page"},
    {kStrStartDocFailed, "Could not start printing: %s"},
    {kStrStartPageFailed, "Could not start a page: %s"},
    {kStrEndPageFailed,
     "The printer did not take the page: %s. If the printer or the disk ran short of room, a "
     "lower print quality in Preferences sends it smaller pictures."},
    {kStrEndDocFailed, "Could not finish printing the document: %s"},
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
    // Tool tips of the toolbars (the text after the newline) and the texts of
    // the pictures' buttons, the hyperlink and the About dialog.
    {101, "&About Plakora Pro..."},
    {113, "enhance"},
    {124, "Unable to open hyperlink:\n\n"},
    {1023, "\nSet"},
    {1034, "\nPreferences"},
    {1068, "\nPrinter properties"},
    {1083, "\nAuto arrange images"},
    {1089, "\nSynchronize current image scale with others"},
    {32771, "Go to parent folder\nUp"},
    {32772, "Back\nBack"},
    {32773, "Forward\nForward"},
    {32774, "Toggle views\nToggle views"},
    {32775, "Open folder\nOpen folder"},
    {32776, "Add images to print list\nAdd images to print list"},
    {32777, "Remove images from print list\nRemove images from print list"},
    {32778, "\nLaunch Velmora to enhance image"},
    {32779, "Toggle file view type\nToggle view type"},
    {32789, "\nRotate image 90 degrees CCW"},
    {32790, "\nRotate image 90 degrees CW"},
    {32792, "\nSet landscape mode"},
    {32794, "\nSet portrait mode"},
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
    {kStrProjectSaveFailed, "Could not save the print project %s: %s"},
    {kStrProjectReadFailed, "Could not read the print project %s: %s"},
    {kStrProjectDamaged, "the file is damaged or is not a print project"},
    {kStrPrinterGaveNoReason, "the printer gave no reason"},
    {kStrImageUnreadable, "File %s cannot be read: it is damaged or not an image"},
    {kStrImageNoMemory, "Not enough memory to print %s"},
};

// Formats in two passes, first to measure and then to write, so no length limit applies. "page %d
// of %d" with 2 and 5 measures 11 characters.
std::string formatList(const char* format, va_list args) {
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy, made before the
    // first call.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    std::string out;
    // A negative count is a formatting error and 0 an empty result; both return an empty string.
    if (n > 0) {
        // vsnprintf also writes a terminating zero, so the buffer has one character more (12 for
        // the 11 above) until the second resize cuts it off.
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

// The format is picked at run time, so the arguments must match the table entry in number and
// type; an unknown id formats an empty text and ignores them.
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
