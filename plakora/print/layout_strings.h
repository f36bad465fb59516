// Texts of the layout page that the print engine's string table does not hold.
#pragma once

namespace plakora {

enum LayoutStringId : int {
    kStrFieldTop = 138,      // "top position"
    kStrFieldLeft = 139,     // "left position"
    kStrFieldHeight = 140,   // "height"
    kStrFieldWidth = 141,    // "width"
    kStrFieldScale = 142,    // "scale"
    kStrValueTooLarge = 143, // "Current value of %s is too large. It should be between 0 and %d."
    kStrPrintButton = 152,   // "&Print"
    kStrUnitCm = 57386,
    kStrUnitInches = 57387,
    kStrUnitPoints = 57388,
};

// The text of one of the strings above; empty for any other number.
const char* layoutString(int id);

} // namespace plakora
