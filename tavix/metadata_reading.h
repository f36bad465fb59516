// Finding the EXIF block and the embedded colour profile in a file's bytes
// before its pixels are decoded: JPEG markers, PNG chunks and the first
// directory of a TIFF file. Only what lies within the bytes is read; a
// damaged or missing part leaves that field empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tavix/picture_metadata.h"

namespace tavix {

// The first APP1 "Exif" segment and the APP2 "ICC_PROFILE" segments (joined
// in their order; a profile with a segment missing is dropped), up to the
// first scan.
PictureMetadata readJpegMetadata(const uint8_t* data, size_t size);

// Whether the file has an Adobe APP14 segment, which marks CMYK samples
// stored inverted, as Photoshop writes them.
bool jpegHasAdobeMarker(const uint8_t* data, size_t size);

// The eXIf chunk and the iCCP chunk (inflated; none when an sRGB chunk says
// the picture is sRGB).
PictureMetadata readPngMetadata(const uint8_t* data, size_t size);

// The orientation and profile tags of a TIFF file's first picture; its
// orientation tag is set to 1 in the bytes (see takeTiffFacts). The
// orientation comes back as an EXIF block.
PictureMetadata readTiffMetadata(uint8_t* data, size_t size);

} // namespace tavix
