/*
 * Decodes a JPEG at full, half, quarter or eighth size, one row at a time, into memory supplied by
 * a callback. Both public functions run the same decodeReduced and differ only in that callback:
 * one gives the bound library image's data, the other a block owned by a ReducedPicture. The scale
 * has to be settled first, since the callback is asked for memory of the reduced size before any
 * row is decoded. Decoder errors jump back into decodeReduced, which frees its own buffers and
 * returns false.
 */
#include "tavix/jpeg_reduced.h"

#include <IL/il.h>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "tavix/colour_profile.h"

#include "tavix/jpeg_decoder.h"

namespace tavix {

namespace {

using jpeg::kMaxPixels;

// Pictures up to 300 pixels a side are always decoded whole.
constexpr int kSmallSide = 300;

} // namespace

// The division rounds down, so a side that just misses falls to the next smaller denominator. A
// 4000 × 3000 picture asked for 500 gives 4000 / 8 = 500 and is decoded at 1/8; asked for 501 it
// gets 4, for 1000 pixels.
int jpegScaleDenominator(int width, int height, int largest) {
    if (width <= kSmallSide && height <= kSmallSide) {
        return 1;
    }
    const int m = std::max(width, height);
    for (const int d : {8, 4, 2}) {
        if (m / d >= largest) {
            return d;
        }
    }
    return 1;
}

namespace {

// Where the decoded rows go: a block of width × height pixels of `channels`
// bytes (1: luminance, 3: R, G, B), rows top first and back to back; null
// when none can be had.
using RowTarget = uint8_t* (*)(void* context, unsigned width, unsigned height, int channels);

bool decodeReduced(const uint8_t* data, size_t size, int largest, int& fullWidth, int& fullHeight,
                   const std::vector<uint8_t>& icc, RowTarget target, void* context) {
    // jpeg_mem_src takes an unsigned long, which has 32 bits on Windows, so a larger size would be
    // cut short by the cast below.
    if (!data || size == 0 || size > static_cast<size_t>(~0UL)) {
        return false;
    }
    jpeg_decompress_struct cinfo;
    jpeg::ErrorManager errors;
    jpeg_progress_mgr progress;
    jpeg::installHandlers(cinfo, errors, progress);
    // Made before the decoder starts, as nothing needing a destructor may be
    // made between setjmp and the end of the decoding.
    const bool inkProfile = profileColourSpace(icc) == ProfileSpace::Cmyk;
    const std::shared_ptr<const SrgbConversion> conversion =
        profileColourSpace(icc) == ProfileSpace::Other
            ? nullptr
            : conversionToSrgb(icc, inkProfile ? PixelLayout::Cmyk : PixelLayout::Rgb,
                               PixelLayout::Rgb);
    // Volatile because it is assigned after setjmp: otherwise its value after a longjmp would be
    // indeterminate, and the handler frees it.
    uint8_t* volatile inkRow = nullptr;

    // Nothing between here and the end of the function may need a destructor:
    // an error in the decoder comes back through longjmp.
    if (setjmp(errors.jump)) {
        // The pixel block is not freed here, as it belongs to whatever the target keeps it in.
        jpeg_destroy_decompress(&cinfo);
        std::free(inkRow);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg::applyLimits(cinfo, progress);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || errors.dataEnded) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const uint64_t width = cinfo.image_width;
    const uint64_t height = cinfo.image_height;
    // The cap applies to the stored size, not the reduced one: 20000 × 20000 is 400 million pixels
    // and is refused even if 1/8 would be picked.
    if (width == 0 || height == 0 || width * height > kMaxPixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // These settings must follow jpeg_read_header, which resets them to defaults, and come before
    // the output size is computed.
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(
        jpegScaleDenominator(static_cast<int>(width), static_cast<int>(height), largest));
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.do_block_smoothing = FALSE;
    // Gives the output size without starting the decoder. libjpeg rounds up, so a width of 1001 at
    // 1/8 becomes 126.
    jpeg_calc_output_dimensions(&cinfo);

    // Four channels are CMYK, converted row by row to three.
    if (cinfo.output_components != 1 && cinfo.output_components != 3 &&
        cinfo.output_components != 4) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool ink = cinfo.output_components == 4;
    // Photoshop writes CMYK inverted, and marks its files (see jpeg_whole).
    const bool inverted = ink && cinfo.saw_Adobe_marker;
    // A profile is used only on pixels of its own kind: a CMYK one on four channels, an RGB one on
    // three. Grey rows stay as decoded.
    const SrgbConversion* convert =
        ink == inkProfile && cinfo.output_components != 1 ? conversion.get() : nullptr;
    const unsigned outWidth = cinfo.output_width;
    const unsigned outHeight = cinfo.output_height;
    const int components = ink ? 3 : cinfo.output_components;
    uint8_t* const pixels = target(context, outWidth, outHeight, components);
    if (!pixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // A CMYK row takes four bytes a pixel but its place in the target only three, so it is decoded
    // here first.
    if (ink) {
        inkRow = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(outWidth) * 4));
        if (!inkRow) {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
    }

    // The target was sized from the earlier figures; any difference would send rows past its end.
    if (!jpeg_start_decompress(&cinfo) || cinfo.output_width != outWidth ||
        cinfo.output_height != outHeight || cinfo.output_components != (ink ? 4 : components)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(inkRow);
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(outWidth) * components;
    while (cinfo.output_scanline < outHeight && !errors.dataEnded) {
        // Worked out before the read, which advances output_scanline.
        uint8_t* out = pixels + static_cast<size_t>(cinfo.output_scanline) * rowBytes;
        JSAMPROW row = ink ? inkRow : out;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            break;
        }
        if (ink && convert) {
            // The profile conversion takes plain ink values, so 255 becomes 0 here;
            // cmykToRgbPlainly is told of the inversion instead.
            if (inverted) {
                for (size_t j = 0; j < static_cast<size_t>(outWidth) * 4; ++j) {
                    inkRow[j] = static_cast<uint8_t>(255 - inkRow[j]);
                }
            }
            convert->convert(inkRow, out, outWidth);
        } else if (ink) {
            cmykToRgbPlainly(inkRow, out, outWidth, inverted, false);
        } else if (convert) {
            convert->convert(out, out, outWidth);
        }
    }
    // Only an early end of the data refuses the picture; other warnings pass, unlike in
    // decodeJpegWhole.
    const bool whole = cinfo.output_scanline == outHeight && !errors.dataEnded;
    jpeg_destroy_decompress(&cinfo);
    std::free(inkRow);
    if (!whole) {
        return false;
    }
    fullWidth = static_cast<int>(width);
    fullHeight = static_cast<int>(height);
    return true;
}

// The null data pointer makes the library allocate the pixels without filling them. The bound
// image is replaced at this point, so it stays changed even if decoding fails later.
uint8_t* intoBoundImage(void*, unsigned width, unsigned height, int channels) {
    if (!ilTexImage(width, height, 1, static_cast<ILubyte>(channels),
                    channels == 1 ? IL_LUMINANCE : IL_RGB, IL_UNSIGNED_BYTE, nullptr)) {
        return nullptr;
    }
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    return ilGetData();
}

uint8_t* intoOwnBlock(void* context, unsigned width, unsigned height, int channels) {
    auto& picture = *static_cast<ReducedPicture*>(context);
    // The picture owns the block at once, so a failed decode frees it with the picture. The casts
    // keep the product in size_t.
    picture.pixels.reset(static_cast<uint8_t*>(
        std::malloc(static_cast<size_t>(width) * height * static_cast<size_t>(channels))));
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.channels = channels;
    return picture.pixels.get();
}

} // namespace

bool loadJpegReduced(const uint8_t* data, size_t size, int largest, int& fullWidth, int& fullHeight,
                     const std::vector<uint8_t>& icc) {
    return decodeReduced(data, size, largest, fullWidth, fullHeight, icc, intoBoundImage, nullptr);
}

bool decodeJpegReduced(const uint8_t* data, size_t size, int largest, int& fullWidth,
                       int& fullHeight, const std::vector<uint8_t>& icc, ReducedPicture& picture) {
    // Lives outside decodeReduced, so a longjmp there cannot skip its destructor.
    ReducedPicture decoded;
    if (!decodeReduced(data, size, largest, fullWidth, fullHeight, icc, intoOwnBlock, &decoded)) {
        return false;
    }
    picture = std::move(decoded);
    return true;
}

} // namespace tavix
