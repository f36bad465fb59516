/*
 * Fixed texts looked up by id: an id without a case yields an empty string, never null, and the
 * too-large message is a printf pattern taking a string, then an integer.
 */
#include "plakora/print/layout_strings.h"

namespace plakora {

const char* layoutString(int id) {
    switch (id) {
    case kStrFieldTop: return "top position";
    case kStrFieldLeft: return "left position";
    case kStrFieldHeight: return "height";
    case kStrFieldWidth: return "width";
    case kStrFieldScale: return "scale";
    case kStrValueTooLarge:
        return "Current value of %s is too large. It should be between 0 and %d.";
    case kStrPrintButton: return "&Print";
    case kStrUnitCm: return "cm";
    case kStrUnitInches: return "inches";
    case kStrUnitPoints: return "points";
    default: return "";
    }
}

} // namespace plakora
