// Reading WebP files through libwebp into the bound library image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tavix/full_size.h"
#include "tavix/picture_metadata.h"

namespace tavix {

// The size a picture of width × height is decoded at for a box whose larger
// side is `largest`: scaled so that its larger side is `largest` when it is
// larger than that, else whole. A side never comes out below one pixel.
FullSize webpScaledSize(int width, int height, int largest);

// Decodes the WebP file image into the bound library image as 8-bit R, G, B
// (R, G, B, A when it has alpha), top row first; of an animation, the first
// frame as shown on its canvas. With largest > 0 a still picture is decoded
// at webpScaledSize by libwebp's own scaling. `full` receives the picture's
// size before that. The EXIF and ICC chunks go to the metadata (not
// upright: the file's orientation is still to be applied). The declared size
// is checked against the readers' limits before anything is decoded. False,
// with nothing reported, on any error.
bool loadWebp(const uint8_t* data, size_t size, int largest, FullSize& full,
              PictureMetadata* metadata);

} // namespace tavix
