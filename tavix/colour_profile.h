// Converting a picture's pixels to sRGB through its embedded ICC profile,
// with Little CMS and the perceptual intent. A conversion is made once per
// profile and kept for the next pictures with the same profile; it holds no
// state that changes while it works, so any number of threads may use one at
// once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavix {

// How the pixels handed to a conversion lie, 8 bits a sample.
enum class PixelLayout {
    Rgb,
    Bgr,
    Cmyk,         // 0 is no ink
    InvertedCmyk, // 255 is no ink, as Photoshop writes CMYK JPEG files
};

class SrgbConversion {
public:
    virtual ~SrgbConversion() = default;
    // Converts `pixels` pixels from `in` to `out` (which may be `in` when both
    // layouts have three samples).
    virtual void convert(const uint8_t* in, uint8_t* out, size_t pixels) const = 0;
};

// The conversion from pixels in `from`, described by the profile, to sRGB in
// `to` (Rgb or Bgr). Null when there is nothing to do or nothing can be done:
// no profile, an RGB profile that is sRGB's own (told by its colorants and
// tone curves, so nothing is built for it), a profile that cannot be read, or
// one of another colour space than the pixels'.
std::shared_ptr<const SrgbConversion> conversionToSrgb(const std::vector<uint8_t>& icc,
                                                       PixelLayout from, PixelLayout to);

// The colour space a profile's header names.
enum class ProfileSpace { Rgb, Cmyk, Other };
ProfileSpace profileColourSpace(const std::vector<uint8_t>& icc);

// CMYK without a profile, by the usual formula: R = 255 (1 - C)(1 - K) and
// so on, rounded. `inverted` as for PixelLayout::InvertedCmyk; B, G, R out
// when `bgr`.
void cmykToRgbPlainly(const uint8_t* in, uint8_t* out, size_t pixels, bool inverted, bool bgr);

} // namespace tavix
