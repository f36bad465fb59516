// Reading HEIF files (HEIC photographs from phones, AVIF pictures) through
// libheif into the bound library image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tavix/full_size.h"
#include "tavix/picture_metadata.h"

namespace tavix {

// Decodes the primary picture of the HEIF file image into the bound library
// image as 8-bit R, G, B (R, G, B, A when it has alpha), top row first,
// turned, mirrored and cropped as the file says (metadata->upright is set).
// With largest > 0 an embedded thumbnail of the same shape whose larger side
// is at least `largest` is decoded instead, when the file has one, and a
// picture over 300 pixels a side is averaged over blocks of 2, 4 or 8 pixels
// as far as it still covers a box of that side (as the reduced JPEG decoding
// scales). `full` receives the primary picture's size as it is shown. The
// declared sizes are checked against the readers' limits before anything is
// decoded. False, with nothing reported, on any error.
bool loadHeif(const uint8_t* data, size_t size, int largest, FullSize& full,
              PictureMetadata* metadata);

} // namespace tavix
