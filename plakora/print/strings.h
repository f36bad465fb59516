// Plakora's string table: every text the print engine shows, by its number.
#pragma once

#include <string>

namespace plakora {

enum StringId : int {
    kStrLoadFailed = 114,          // "Error occurred while loading file"
    kStrNoImages = 118,            // "You should choose images to print"
    kStrNoPrinters = 125,          // "You don't have any printers installed."
    kStrDefaultPrinterError = 126, // "Error occurred while retrieving ..."
    kStrDocumentName = 133,        // "Plakora Pro page"
    // The document and page calls that failed, each with the printer's reason (%s).
    kStrStartDocFailed = 134,
    kStrStartPageFailed = 135,
    kStrEndPageFailed = 136,
    kStrEndDocFailed = 137,
    kStrResizingImage = 144,  // "Resizing image using "
    kStrResizingImages = 145, // "Resizing images using "
    kStrMethodNearest = 146,
    kStrMethodLinear = 147,
    kStrMethodPrediction = 148,
    kStrPrintPageOf = 149, // "page %d of %d"
    kStrThinking = 150,      // "Thinking..."
    kStrImagesDontFit = 151, // "Images don't fit"
    kStrNoBitmaps = 153,   // "Printer cannot display bitmaps."
    kStrPageLabel = 154,   // "  page %d of %d  "
    kStrAppName = 57344,   // the settings' application name
    kStrFileMissing = 57350,
    kStrBorderTooLarge = 57356,
    kStrPrintQuality = 57357, // "Print quality %d%%"
    kStrBufferMb = 57358,     // "%d Mb"
    kStrPrintedOn = 57364,    // "Printed on %s, contains %d "
    kStrImagesWord = 57365,   // "images "
    kStrImageWord = 57366,    // "image "
    kStrOnPages = 57367,      // "on %d "
    kStrPagesWord = 57368,    // "pages."
    kStrPageWord = 57369,     // "page."
    kStrMonthNames = 57370,   // "JanFebMar..."
    kStrDialogError = 57378,  // "Error creating dialog"
    kStrLoadingImages = 57379, // "Loading images..."
    kStrProjectSaveFailed = 57400, // "Could not save the print project %s: %s" (path, reason)
    kStrProjectReadFailed = 57401, // "Could not read the print project %s: %s" (path, reason)
    kStrImageUnreadable = 57410,   // "File %s cannot be read: it is damaged or not an image"
    kStrImageNoMemory = 57411,     // "Not enough memory to print %s"
    kStrProjectDamaged = 57412,    // the reason of 57401 for a file that is no sound project
    kStrPrinterGaveNoReason = 57413
};

// The text of a string; empty for a number the table does not hold.
const char* loadString(int id);

// A string's text with its printf arguments filled in. The arguments are
// values (a path goes in as a %s argument), never read as formats.
std::string formatString(int id, ...);
// printf into a text of any length.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace plakora
