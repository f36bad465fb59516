// The alpha channel of a Photoshop file's merged picture, read by Tavix itself:
// the image library leaves the fourth channel of an RGB file uninitialised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavix {

// The alpha plane (width × height bytes, top row first) of an 8-bit RGB
// Photoshop file with four or more channels, raw or run-length encoded. Empty
// when the file has no such plane or it cannot be read.
std::vector<uint8_t> readPsdAlpha(const uint8_t* data, size_t size);

} // namespace tavix
