// Velmora's string table: the texts its windows show, by number.
#pragma once

namespace velmora {

// Document and file I/O.
constexpr int kIdsErrorWriting = 134;
constexpr int kIdsSaveChanges = 136;
constexpr int kIdsTargetReadOnly = 137;
constexpr int kIdsCannotWrite = 138;
constexpr int kIdsUndoMenu = 139;
constexpr int kIdsRedoMenu = 140;
constexpr int kIdsNeedExtension = 141;
constexpr int kIdsCannotSaveType = 164;

// Colour enhancement dialog.
constexpr int kIdsBrightness = 125;
constexpr int kIdsContrast = 126;
constexpr int kIdsGamma = 127;
constexpr int kIdsUndoAutoLevel = 129;
constexpr int kIdsAutoLevel = 130;
constexpr int kIdsUndoAutoLevels = 131;
constexpr int kIdsAutoLevels = 132;

// Red-eye dialog.
constexpr int kIdsBrushSize = 153;
constexpr int kIdsEyeColor = 154;
constexpr int kIdsBrushSharpness = 155;

// View, frame and preview pane.
constexpr int kIdsWaitOperation = 142;
constexpr int kIdsFinishCropping = 143;
constexpr int kIdsScale = 144;        // "Scale %d%%"
constexpr int kIdsImageOfCount = 145; // "Image %d of %d"
constexpr int kIdsUndoTip = 149;
constexpr int kIdsRedoTip = 150;
constexpr int kIdsScaleWidest = 151; // the zoom label's widest text
constexpr int kIdsPaneScale = 152;   // "scale %d%%"

// The file dialogs' filters.
constexpr int kIdsOpenFilter = 57380;
constexpr int kIdsSaveFilter = 57381;

// The text of a string, or an empty text for a number the table lacks.
const char* LoadVelmoraString(int id);

} // namespace velmora
