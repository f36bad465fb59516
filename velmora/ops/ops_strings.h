// The string-table texts of the geometry and sharpening commands, by number.
#pragma once

namespace velmora {

constexpr int kIdsCropToPortrait = 146;
constexpr int kIdsCropToLandscape = 147;
constexpr int kIdsCropOutsideImage = 148;
constexpr int kIdsWrongInitialSize = 156;
constexpr int kIdsPercentLabel = 157; // "%%   (%d pixels)"
constexpr int kIdsPixelLabel = 158;   // "pixels (%d%%)"
constexpr int kIdsImageTooLarge = 159;
constexpr int kIdsSizeUndefined = 160;
constexpr int kIdsSharpenAmount = 161; // "Amount %d%%"
constexpr int kIdsPercents = 162;
constexpr int kIdsPixels = 163;

// The text of one of the numbers above, or an empty text.
const char* LoadOpsString(int id);

} // namespace velmora
