// Pixel buffers that the editor allocates itself. Each block keeps 40 bytes of
// room for a bitmap header in front of the pixels; the pointer handed out points
// at the pixels, so such a buffer is released through FreeEditorBits, never
// through Tavix's FreeImageBits.
#pragma once

#include <cstddef>

#include "platform/dib.h"

namespace velmora {

constexpr size_t kEditorHeaderRoom = 40;

// A zeroed buffer of bitsSize pixel bytes (padding included), or null when the
// memory cannot be had.
DibBits* AllocateEditorBits(size_t bitsSize);

// Releases a buffer from AllocateEditorBits; null does nothing.
void FreeEditorBits(DibBits* bits);

// The header room in front of an editor buffer's pixels.
inline DibHeader* EditorHeaderOf(DibBits* bits) {
    return reinterpret_cast<DibHeader*>(bits - kEditorHeaderRoom);
}

} // namespace velmora
