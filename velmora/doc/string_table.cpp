#include "velmora/doc/string_table.h"

namespace velmora {

namespace {

struct Entry {
    int id;
    const char* text;
};

constexpr Entry kStrings[] = {
    {kIdsBrightness, "Brightness: %d"},
    {kIdsContrast, "Contrast: %d"},
    {kIdsGamma, "Gamma correction: %d"},
    {kIdsUndoAutoLevel, "Undo auto level"},
    {kIdsAutoLevel, "Auto level adjustment"},
    {kIdsUndoAutoLevels, "Undo auto levels"},
    {kIdsAutoLevels, "Auto levels adjustment"},
    {kIdsErrorWriting, "Error writing to file    "},
    {kIdsSaveChanges, "Do you want to save your changes?"},
    {kIdsTargetReadOnly,
     "Error: target file has read-only attribute. Do you want to save it anyway?"},
    {kIdsCannotWrite, "Error: can't write to file"},
    {kIdsUndoMenu, "Undo \tCtrl+Z"},
    {kIdsRedoMenu, "Redo \tCtrl+Z"},
    {kIdsNeedExtension, "You have to specify the extension of the output file"},
    {kIdsBrushSize, "Brush size: %d"},
    {kIdsEyeColor, "Eye color adjustment: %d"},
    {kIdsBrushSharpness, "Brush sharpness: %d"},
};

} // namespace

const char* LoadVelmoraString(int id) {
    for (const Entry& e : kStrings) {
        if (e.id == id) {
            return e.text;
        }
    }
    return "";
}

} // namespace velmora
