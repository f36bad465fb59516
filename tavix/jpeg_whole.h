// Decoding a whole JPEG file straight into the bitmap form: libjpeg writes
// B, G, R rows into the padded bottom-up block itself, placed (mirrored,
// turned) while they arrive when asked, so no picture of the image library's
// and no second copy is ever held. The pixels are those the image library's
// JPEG loader gives, converted to sRGB through the file's colour profile when
// it has one that is not sRGB's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dib.h"
#include "tavix/placement.h"

namespace tavix {

// Decodes the JPEG file image into a new block (std::malloc) of 24-bit
// bottom-up padded B, G, R rows holding the picture placed as asked, and
// fills the header for the placed size. `icc` is the file's embedded profile
// (empty for none); pixels are converted to sRGB through it. Takes colour
// (YCbCr or RGB) and grey pictures of three or one channel, and CMYK (and
// YCCK) ones of four, which become RGB through their profile or, without
// one, by the usual formula (inverted, as Photoshop writes them, when the
// file has an Adobe marker). False, with the header and *bits untouched, for
// anything else, on any error or warning of the decoder, on data that ends
// before the picture does, and when memory runs out. A caller that gets
// false reads the file the image library's way.
// Where a decoder may take the picture's block from: take(bytes, context)
// gives one of at least `bytes` bytes for std::free, or null.
struct BlockSource {
    void* (*take)(size_t bytes, void* context);
    void* context;
};

bool decodeJpegWhole(const uint8_t* data, size_t size, Placement placement,
                     const std::vector<uint8_t>& icc, DibHeader* header, DibBits** bits,
                     const BlockSource* source = nullptr);

// Turned by quarterTurns clockwise quarter turns (taken modulo 4), no profile.
inline bool decodeJpegWhole(const uint8_t* data, size_t size, int quarterTurns, DibHeader* header,
                            DibBits** bits) {
    return decodeJpegWhole(data, size, turnsPlacement(quarterTurns), {}, header, bits);
}

} // namespace tavix
