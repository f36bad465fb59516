// The last step of every read: the picture as the user is meant to see it.
// Transparency is laid over white, as paper is; the pixels are converted to
// sRGB through the picture's embedded profile; and the picture is placed
// upright as its EXIF orientation says. What a reader hands on for this is a
// PictureMetadata: a decoder fills it, and clears `icc` or sets `upright`
// for what it has already done itself.
#pragma once

#include "tavix/picture_metadata.h"
#include "tavix/placement.h"

namespace tavix {

// The placement that shows the picture upright: none when its decoder turned
// it already, or when it has no orientation or a malformed EXIF block.
Placement uprightPlacement(const PictureMetadata& metadata);

// Brings the bound library image to 8-bit R, G, B as it is to be seen:
// transparent pixels laid over white (a picture whose every pixel is fully
// transparent holds no transparency but an unused channel, and is shown as
// it is stored; colours a loader has multiplied by their alpha, as
// metadata.premultiplied says, take only the white), then converted to sRGB through metadata.icc
// unless that is sRGB's. Rows keep the library's order, unplaced. False when the picture cannot be
// converted safely or the conversion left another layout behind.
bool finishColours(const PictureMetadata& metadata);

// finishColours, then the bound image's pixels placed upright, top row first.
bool finishLoadedImage(const PictureMetadata& metadata);

// Whether the picture as loaded differs from what it is meant to show: it is
// to be turned, or converted through a profile other than sRGB's.
bool needsFinishing(const PictureMetadata& metadata);

} // namespace tavix
