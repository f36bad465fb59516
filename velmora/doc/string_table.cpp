/*
 * Maps string numbers to fixed texts by searching one constant table. Some texts are shown as they
 * stand, while others are printf-style patterns that need a number filled in. The save filter is
 * also read as data: HasSavableExtension in velmora_doc.cpp searches it for the extensions that
 * may be written.
 */
#include "velmora/doc/string_table.h"

namespace velmora {

namespace {

// The text is a string literal, so a pointer to it stays valid for the whole run and must not be
// freed.
struct Entry {
    int id;
    const char* text;
};

// In a pattern, %d takes the number and %% prints one percent sign, so "Scale %d%%" with 50 gives
// "Scale 50%". A filter text alternates a label with its patterns, split by | and closed by ||.
// Adding a type to the save filter also makes its extension pass the save check.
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
    {kIdsCannotSaveType, "Velmora cannot write files of this type. Choose one of the types in the "
                         "list, such as JPEG, and give the name its extension."},
    {kIdsBrushSize, "Brush size: %d"},
    {kIdsEyeColor, "Eye color adjustment: %d"},
    {kIdsBrushSharpness, "Brush sharpness: %d"},
    {kIdsWaitOperation, "Please wait until previous operation finishes or press Esc to cancel it"},
    {kIdsFinishCropping, "Please finish image cropping or press Esc to cancel it"},
    {kIdsScale, "Scale %d%%"},
    {kIdsImageOfCount, "Image %d of %d"},
    {kIdsUndoTip, "Undo the last operation\nUndo"},
    {kIdsRedoTip, "Redo the last operation\nRedo"},
    {kIdsScaleWidest, "Scale 10000%"},
    {kIdsPaneScale, "scale %d%%"},
    {kIdsOpenFilter,
     "All supported formats|*.jpg;*.jpeg;*.jpe;*gif;*.png;*.bmp;*.psd;*.tiff;*.tif;*.pcd;*.pcx;"
     "*.tga;*.sgi;*.bw;*.rgb;*.rgba;*.pic;*.pix;*.lbm;*.heic;*.heif;*.avif;*.webp|"
     "JPEG File (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|GIF File (*.gif)|*.gif|"
     "PNG File (*.png)|*.png|Windows Bitmap (*.bmp)|*.bmp|PhotoShop File (*.psd)|*.psd|"
     "TIF File (*.tif;*.tiff)|*.tif;*.tiff|PhotoCD File (*.pcd)|*.pcd|"
     "ZSoft PCX File (*.pcx)|*.pcx|Targa File (*.tga)|*.tga|"
     "Silicon Graphics File (*.sgi;*.bw;*.rgb;*.rgba)|*.sgi;*.bw;*.rgb;*.rgba|"
     "PIC File (*.pic)|*.pic|PIX File (*.pix)|*.pix|Interlaced Bitmap (*.lbm)|*.lbm|"
     "HEIF Image (*.heic;*.heif)|*.heic;*.heif|AVIF Image (*.avif)|*.avif|"
     "WebP Image (*.webp)|*.webp||"},
    {kIdsSaveFilter,
     "JPEG  File (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|GIF File (*.gif)|*.gif|"
     "PNG File (*.png)|*.png|Windows Bitmap (*.bmp)|*.bmp|PhotoShop File (*.psd)|*.psd|"
     "TIF File (*.tif;*.tiff)|*.tif;*.tiff|ZSoft PCX File (*.pcx)|*.pcx|"
     "Targa File (*.tga)|*.tga|Silicon Graphics File (*.sgi)|*.sgi|"
     "WebP Image (*.webp)|*.webp||"},
};

} // namespace

// The search compares ids one by one, so entries may stand in any order; with a duplicate id the
// first entry would win.
const char* LoadVelmoraString(int id) {
    for (const Entry& e : kStrings) {
        if (e.id == id) {
            return e.text;
        }
    }
    // An empty text instead of null lets a caller build a std::string from the result without a
    // check.
    return "";
}

} // namespace velmora
