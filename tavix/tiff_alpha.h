// Repairs how the image library labels the alpha channel of the TIFF files it
// writes.
#pragma once

#include <string>

namespace tavix {

// The library stores straight (not premultiplied) colour with its alpha
// channel but tags that channel as premultiplied, so every other program
// divides the colours by alpha and shows them wrong. Rewrites the first
// directory's extra-sample tag of the file at path to say "unassociated
// alpha". False only when the file cannot be read or written; a file without
// such a tag is left as it is.
bool markTiffAlphaUnassociated(const std::string& path);

} // namespace tavix
