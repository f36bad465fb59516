/*
 * Turns a text number into a fixed English text through one switch. The results point at string
 * literals, so they need no freeing, and a number without a case gives an empty text instead of
 * null.
 */
#include "velmora/ops/ops_strings.h"

namespace velmora {

const char* LoadOpsString(int id) {
    switch (id) {
    case kIdsCropToPortrait: return "Crop to portrait orientation";
    case kIdsCropToLandscape: return "Crop to landscape orientation";
    case kIdsCropOutsideImage: return "The selected area does not contain any part of the image.";
    case kIdsWrongInitialSize: return "Wrong initial size.";
    // The texts holding %d are printf formats that take one int; their %% prints as a single
    // percent sign.
    case kIdsPercentLabel: return "%%   (%d pixels)";
    case kIdsPixelLabel: return "pixels (%d%%)";
    case kIdsImageTooLarge: return "Image too large.";
    case kIdsSizeUndefined: return "Size of image undefined.";
    case kIdsSharpenAmount: return "Amount %d%%";
    case kIdsPercents: return "Percents";
    case kIdsPixels: return "Pixels";
    default: return "";
    }
}

} // namespace velmora
