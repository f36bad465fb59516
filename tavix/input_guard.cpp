#include "tavix/input_guard.h"

namespace tavix {

bool inputLooksSafe(ILenum type, const uint8_t* data, size_t size) {
    (void)type;
    return data != nullptr && size > 0;
}

} // namespace tavix
