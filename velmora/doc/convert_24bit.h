// Expansion of palette, 16-bit and 32-bit images to the editor's 24-bit form.
#pragma once

#include "platform/dib.h"

namespace velmora {

// Expands an image of 1, 2, 4 or 8 bits (looked up in the palette behind the
// header), 16 bits (5-5-5) or 32 bits (alpha dropped) to 24 bits; a 24-bit
// image is copied. Returns an editor buffer (FreeEditorBits) and fills
// header24 with a fresh 24-bit header of the same size, or null for other bit
// counts, a non-positive size or no memory.
DibBits* ConvertTo24Bit(const DibInfo& source, const DibBits* bits, DibHeader& header24);

// An image in 24 bits for an operation to read: the image itself when it has
// 24 bits, else its expanded copy, freed with this object. Without memory, or
// for a bit count that cannot be expanded, bits() is null.
class Pixels24 {
public:
    Pixels24(const DibHeader& header, const DibBits* bits);
    ~Pixels24();
    Pixels24(const Pixels24&) = delete;
    Pixels24& operator=(const Pixels24&) = delete;

    const DibHeader& header() const { return header_; }
    const DibBits* bits() const { return bits_; }

private:
    DibHeader header_;
    const DibBits* bits_ = nullptr;
    DibBits* expanded_ = nullptr;
};

} // namespace velmora
