// Decoding a JPEG file at a reduced scale for thumbnails: libjpeg shrinks the
// picture by 1/2, 1/4 or 1/8 while decoding, far faster than decoding it whole
// and shrinking it afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tavix {

// The scale denominator for a picture of width × height asked for a box whose
// larger side is `largest`: 8, 4 or 2 when the picture divided by it still
// covers the box, 1 when it does not or when neither side exceeds 300 pixels.
int jpegScaleDenominator(int width, int height, int largest);

// Decodes the JPEG file image into the bound library image at the scale
// jpegScaleDenominator picks, with fancy upsampling and block smoothing off,
// and reports the picture's size before reduction (as stored, not turned).
// The library image holds luminance or R, G, B, top row first: colour
// pictures are converted to sRGB through `icc`, the file's embedded profile
// (empty for none), and CMYK ones become RGB as the whole-picture decoder
// makes them. False, with nothing reported, on any error and on data that
// ends before the picture does.
bool loadJpegReduced(const uint8_t* data, size_t size, int largest, int& fullWidth, int& fullHeight,
                     const std::vector<uint8_t>& icc = {});

// A reduced picture in a block of its own: width × height pixels of
// `channels` bytes (1: luminance, 3: R, G, B), top row first, rows back to
// back.
struct ReducedPicture {
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, FreeDeleter> pixels;
    int width = 0;
    int height = 0;
    int channels = 0;
};

// loadJpegReduced into `picture` instead of the bound library image, with the
// same pixels: it touches none of the image library's state, so several
// threads may call it at once. `picture` is only written on success.
bool decodeJpegReduced(const uint8_t* data, size_t size, int largest, int& fullWidth,
                       int& fullHeight, const std::vector<uint8_t>& icc, ReducedPicture& picture);

} // namespace tavix
