/*
 * Hands out pixel pointers 40 bytes into a calloc block, so releasing one must first step back
 * that far.
 */
#include "velmora/doc/editor_bits.h"

#include <cstdlib>

namespace velmora {

DibBits* AllocateEditorBits(size_t bitsSize) {
    auto* block = static_cast<DibBits*>(std::calloc(1, bitsSize + kEditorHeaderRoom));
    return block ? block + kEditorHeaderRoom : nullptr;
}

void FreeEditorBits(DibBits* bits) {
    if (bits) {
        std::free(bits - kEditorHeaderRoom);
    }
}

} // namespace velmora
