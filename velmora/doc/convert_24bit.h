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

} // namespace velmora
