// Checks made on a file's bytes before they reach the image library, for inputs
// that are known to take one of its loaders down (reads or writes out of bounds)
// rather than be refused by it.
#pragma once

#include <IL/il.h>
#include <cstddef>
#include <cstdint>

namespace tavix {

// False when the bytes must not be handed to the loader of that type.
bool inputLooksSafe(ILenum type, const uint8_t* data, size_t size);

} // namespace tavix
