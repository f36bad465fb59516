// Toolbar pictures the editor draws itself for commands whose theme icon may
// be missing: drawn at every size a toolbar asks for, so that they stand as
// large as the theme's icons beside them.
#pragma once

#include <QIcon>

namespace velmora {

enum class DrawnIcon {
    EnhanceColors, // three overlapping discs of red, green and blue
    Crop,          // the two corner marks of a crop frame
};

// The theme's icon by name when the theme has it, else the drawn one.
QIcon ThemedOrDrawnIcon(const char* themeName, DrawnIcon drawn);
// The drawn icon alone.
QIcon MakeDrawnIcon(DrawnIcon drawn);

} // namespace velmora
