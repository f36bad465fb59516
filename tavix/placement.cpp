#include "tavix/placement.h"

namespace tavix {

Placement combine(Placement first, Placement then) {
    // A mirror taken after a turn is the opposite turn taken after the
    // mirror: the turns of `first` count backwards when `then` mirrors.
    const int turns = then.mirror ? then.turns - first.turns : then.turns + first.turns;
    return {first.mirror != then.mirror, turns & 3};
}

Placement placementForOrientation(int orientation) {
    switch (orientation) {
    case 2: return {true, 0};  // mirrored left to right
    case 3: return {false, 2}; // upside down
    case 4: return {true, 2};  // mirrored top to bottom
    case 5: return {true, 3};  // mirrored along the main diagonal
    case 6: return {false, 1}; // stored a quarter turn anticlockwise
    case 7: return {true, 1};  // mirrored along the other diagonal
    case 8: return {false, 3}; // stored a quarter turn clockwise
    default: return {};
    }
}

} // namespace tavix
