// X pixmaps are decoded by Tavix itself: the image library's own loader takes
// the process down on every file, valid or not.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavix {

// Decodes the pixmap in data into the current library image (R, G, B, A, top
// row first; "None" is transparent black). Colour names are looked up in the
// system's X11 colour table. False for anything that is not a complete pixmap.
bool loadXpm(const uint8_t* data, size_t size);

} // namespace tavix
