// Decoding a whole JPEG file straight into the bitmap form: libjpeg writes
// B, G, R rows into the padded bottom-up block itself, turned while they
// arrive when asked, so no picture of the image library's and no second copy
// is ever held. The pixels are those the image library's JPEG loader gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dib.h"

namespace tavix {

// Decodes the JPEG file image into a new block (std::malloc) of 24-bit
// bottom-up padded B, G, R rows holding the picture turned by quarterTurns
// clockwise quarter turns (taken modulo 4), and fills the header for the
// turned size. Takes colour (YCbCr or RGB) and grey pictures of three or one
// channel; false, with the header and *bits untouched, for anything else
// (CMYK among them), on any error or warning of the decoder, on data that
// ends before the picture does, and when memory runs out. A caller that gets
// false reads the file the image library's way.
bool decodeJpegWhole(const uint8_t* data, size_t size, int quarterTurns, DibHeader* header,
                     DibBits** bits);

} // namespace tavix
