// Writing the bound library image as a WebP file through libwebp.
#pragma once

namespace tavix {

// Encodes the bound image as a lossy WebP file at the library's JPEG quality
// (with its alpha, when it has any) and writes it to path. False when the
// picture cannot be encoded (WebP holds at most 16383 pixels a side) or any
// write fails.
bool saveWebp(const char* path);

} // namespace tavix
