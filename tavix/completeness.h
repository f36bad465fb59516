// Checks that a file holds all the picture data its own structure declares,
// made before the image library sees the bytes. Several of the library's
// loaders decode a file cut short as if it were whole, handing back a picture
// whose missing part is garbage, and report success; others leak on the way
// out. These checks refuse such files instead.
#pragma once

#include <IL/il.h>
#include <cstddef>
#include <cstdint>

namespace tavix {

// False when the bytes of a file of that type end before its picture does.
// Types without a check here pass.
bool dataLooksComplete(ILenum type, const uint8_t* data, size_t size);

} // namespace tavix
