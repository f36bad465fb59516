// Checks made on a file's bytes before they reach the image library, for inputs
// that are known to take one of its loaders down (reads or writes out of bounds,
// endless loops, allocations of gigabytes, leaks) or that it would decode as
// whole when they were cut short, rather than be refused by it; and on what a
// loader produced before it is converted.
#pragma once

#include <IL/il.h>
#include <cstddef>
#include <cstdint>

namespace tavix {

// Rewrites, in a file's bytes about to go to the loader of that type, what the
// loader would mishandle, where that changes nothing of the picture read.
void adaptForLoader(ILenum type, uint8_t* data, size_t size);

// False when the bytes must not be handed to the loader of that type.
bool inputLooksSafe(ILenum type, const uint8_t* data, size_t size);

// How much of a GIF file its loader is given: the file up to the end of the
// first frame, when that frame is whole and within the limits; 0 when it must
// not be given any.
size_t gifLoadableLength(const uint8_t* data, size_t size);

// False when the bound image, as a loader left it, must not be converted.
bool loadedImageLooksSafe();

} // namespace tavix
