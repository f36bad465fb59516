/*
 * Finishes the picture held in the image library's bound image, which is the state all these
 * functions share. finishColours lays transparency over white while the alpha channel still
 * exists, reduces the image to 8-bit RGB, and then applies the embedded profile in place.
 * finishLoadedImage runs that first and afterwards turns or mirrors the pixels, replacing the
 * bound image. needsFinishing works from the metadata alone and leaves the bound image untouched.
 */
#include "tavix/picture_finishing.h"

#include <IL/il.h>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tavix/colour_profile.h"
#include "tavix/dib_convert.h"
#include "tavix/exif.h"
#include "tavix/input_guard.h"

namespace tavix {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// An indexed picture carries its alpha in the palette, so the image format alone does not settle
// the question for it.
bool boundImageHasAlpha() {
    switch (ilGetInteger(IL_IMAGE_FORMAT)) {
    case IL_RGBA:
    case IL_BGRA:
    case IL_LUMINANCE_ALPHA: return true;
    case IL_COLOUR_INDEX: {
        const ILint palette = ilGetInteger(IL_PALETTE_TYPE);
        return palette == IL_PAL_RGBA32 || palette == IL_PAL_BGRA32;
    }
    default: return false;
    }
}

// value × alpha + 255 × (255 − alpha), divided by 255 and rounded.
inline uint8_t overWhite(unsigned value, unsigned alpha) {
    // Adding 128 and then folding the high byte back in divides by 255 with rounding and no
    // division. Value 100 at alpha 128 gives 45185 + 128 = 45313; adding 45313 >> 8 = 177 makes
    // 45490, and the final shift yields 177, as 45185 / 255 rounds to.
    const unsigned v = value * alpha + 255u * (255u - alpha) + 128u;
    return static_cast<uint8_t>((v + (v >> 8)) >> 8);
}

// Colours already multiplied by their alpha: only the white shows through.
void layPremultipliedOverWhite(uint8_t* rgba, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, rgba += 4) {
        const unsigned rest = 255u - rgba[3];
        for (int c = 0; c < 3; ++c) {
            // A colour of 50 at alpha 100 becomes 50 + 155 = 205. A colour larger than its alpha
            // would pass 255 and wrap round in a byte, hence the clamp.
            const unsigned v = rgba[c] + rest;
            rgba[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
        rgba[3] = 255;
    }
}

// Lays the bound R, G, B, A image over white, in place; its alpha becomes
// 255 everywhere.
void layOverWhite(uint8_t* rgba, size_t pixels) {
    bool anyVisible = false;
    for (size_t i = 0; i < pixels && !anyVisible; ++i) {
        anyVisible = rgba[4 * i + 3] != 0;
    }
    // With no visible pixel the image stays as it is, alpha included; finishColours then drops the
    // channel in its conversion to RGB.
    if (!anyVisible) {
        return;
    }
    for (size_t i = 0; i < pixels; ++i, rgba += 4) {
        const unsigned a = rgba[3];
        if (a == 255) {
            continue;
        }
        rgba[0] = overWhite(rgba[0], a);
        rgba[1] = overWhite(rgba[1], a);
        rgba[2] = overWhite(rgba[2], a);
        rgba[3] = 255;
    }
}

bool boundIsRgb8() {
    return ilGetData() && ilGetInteger(IL_IMAGE_WIDTH) > 0 && ilGetInteger(IL_IMAGE_HEIGHT) > 0 &&
           ilGetInteger(IL_IMAGE_BPP) == 3 && ilGetInteger(IL_IMAGE_FORMAT) == IL_RGB &&
           ilGetInteger(IL_IMAGE_TYPE) == IL_UNSIGNED_BYTE;
}

// Each side is widened before multiplying, so the product is not computed in ILint.
size_t boundPixels() {
    return static_cast<size_t>(ilGetInteger(IL_IMAGE_WIDTH)) *
           static_cast<size_t>(ilGetInteger(IL_IMAGE_HEIGHT));
}

} // namespace

Placement uprightPlacement(const PictureMetadata& metadata) {
    if (metadata.upright || metadata.exif.empty()) {
        return {};
    }
    return placementForOrientation(exifOrientation(metadata.exif.data(), metadata.exif.size()));
}

bool needsFinishing(const PictureMetadata& metadata) {
    return !uprightPlacement(metadata).identity() ||
           conversionToSrgb(metadata.icc, PixelLayout::Rgb, PixelLayout::Rgb) != nullptr;
}

bool finishColours(const PictureMetadata& metadata) {
    if (!loadedImageLooksSafe()) {
        return false;
    }
    if (boundImageHasAlpha()) {
        // Palette alpha becomes a fourth byte in each pixel here. The layout is checked as well as
        // the result, because both laying functions step through the data four bytes at a time.
        if (!ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) || !ilGetData() ||
            ilGetInteger(IL_IMAGE_BPP) != 4 || ilGetInteger(IL_IMAGE_FORMAT) != IL_RGBA ||
            ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_BYTE) {
            return false;
        }
        if (metadata.premultiplied) {
            layPremultipliedOverWhite(ilGetData(), boundPixels());
        } else {
            layOverWhite(ilGetData(), boundPixels());
        }
    }
    ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE);
    // A conversion the library could not make leaves another layout behind:
    // reading it as three bytes a pixel would run past its data.
    if (!boundIsRgb8()) {
        return false;
    }
    if (!metadata.icc.empty()) {
        const auto conversion = conversionToSrgb(metadata.icc, PixelLayout::Rgb, PixelLayout::Rgb);
        // No conversion comes back when none is needed, and the pixels then stay as they are.
        if (conversion) {
            conversion->convert(ilGetData(), ilGetData(), boundPixels());
        }
    }
    return true;
}

bool finishLoadedImage(const PictureMetadata& metadata) {
    if (!finishColours(metadata)) {
        return false;
    }
    const Placement placement = uprightPlacement(metadata);
    // The row order has to be read before ilTexImage replaces the image it describes.
    const bool topDown = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT;
    if (placement.identity()) {
        return true;
    }
    const int width = ilGetInteger(IL_IMAGE_WIDTH);
    const int height = ilGetInteger(IL_IMAGE_HEIGHT);
    std::unique_ptr<uint8_t, FreeDeleter> placed(
        placedRgb(ilGetData(), width, height, topDown, placement));
    if (!placed) {
        return false;
    }
    const bool quarter = placement.transposes();
    // A quarter turn swaps the sides: 400 × 300 turned once is stored as 300 × 400.
    if (!ilTexImage(static_cast<ILuint>(quarter ? height : width),
                    static_cast<ILuint>(quarter ? width : height), 1, 3, IL_RGB, IL_UNSIGNED_BYTE,
                    placed.get())) {
        return false;
    }
    // The placed pixels start with the top row, so the new image must be marked that way or later
    // readers would take it upside down.
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    return boundIsRgb8();
}

} // namespace tavix
