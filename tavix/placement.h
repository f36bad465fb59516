// Where the pixels of a picture go on their way to the caller: mirrored left
// to right first, when asked, then turned clockwise by quarter turns. Every
// EXIF orientation, every turn a caller asks for, and any sequence of them is
// one such placement.
#pragma once

namespace tavix {

struct Placement {
    bool mirror = false; // x becomes width-1-x before the turns
    int turns = 0;       // clockwise quarter turns, 0 to 3

    bool identity() const { return !mirror && turns == 0; }
    // Width and height trade places.
    bool transposes() const { return (turns & 1) != 0; }
    bool operator==(const Placement&) const = default;
};

// `first` applied, then `then`.
Placement combine(Placement first, Placement then);

// The placement that shows a picture stored with the EXIF orientation
// (1 to 8) upright; anything else is taken as upright already.
Placement placementForOrientation(int orientation);

// Clockwise quarter turns as a placement (taken modulo 4).
inline Placement turnsPlacement(int quarterTurns) { return {false, quarterTurns & 3}; }

} // namespace tavix
