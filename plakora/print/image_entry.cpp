/*
 * Keeps an image entry's pixel buffer, header, printed size and preview in step as the image is
 * loaded, turned and laid out. Turning builds a new buffer, releases the old one, then swaps the
 * sizes and recomputes the byte count. The copy step relies on that count, so the header has to be
 * filled in and initialise() run before it.
 */
#include "plakora/print/image_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tavix/tavix.h"

namespace plakora {

int32_t pixelBytes(const DibHeader& header) {
    return static_cast<int32_t>(dibImageBytes(header.biWidth, header.biHeight, 24));
}

// A null text is stored as an empty path and succeeds. snprintf returns the uncut length, so 4095
// characters fit and 4096 are refused.
bool ImageEntry::setPath(const char* text) {
    const int n = std::snprintf(path, sizeof path, "%s", text ? text : "");
    if (n < 0 || n >= static_cast<int>(sizeof path)) {
        path[0] = '\0';
        return false;
    }
    return true;
}

// The full size must be set before the first call, because the printed size starts from it at one
// dot per pixel. Later calls keep the layout.
void ImageEntry::initialise() {
    if (!initialised) {
        top = left = 0;
        width = fullWidth;
        height = fullHeight;
        scale = fitSavedWidth = fitSavedHeight = centerSavedTop = centerSavedLeft = -1.0;
        fitSavedRotation = rotation = 0;
        fitToMedia = centered = selected = 0;
        initialised = 1;
    }
    freePreview();
    aspect = height != 0 ? static_cast<float>(width / height) : 1.0f;
    pixelSize = pixelBytes(header.header);
}

bool ImageEntry::takePixelCopy(const DibBits* source) {
    auto* copy = static_cast<DibBits*>(std::malloc(static_cast<size_t>(pixelSize)));
    if (!copy) {
        return false;
    }
    // Copied before the old pixels are freed, so source may be the entry's own buffer.
    std::memcpy(copy, source, static_cast<size_t>(pixelSize));
    freePixels();
    pixels = copy;
    pixelsOwned = 1;
    return true;
}

void ImageEntry::freePixels() {
    if (pixels) {
        if (pixelsOwned) {
            std::free(pixels);
        } else {
            FreeImageBits(pixels);
        }
    }
    pixels = nullptr;
    pixelsOwned = 0;
}

void ImageEntry::freePreview() {
    std::free(preview);
    preview = nullptr;
    previewWidth = previewHeight = 0;
}

void ImageEntry::freePixelsAndPreview() {
    freePixels();
    freePreview();
}

void ImageEntry::swapSizes() {
    std::swap(width, height);
    std::swap(fullWidth, fullHeight);
    std::swap(header.header.biWidth, header.header.biHeight);
    aspect = aspect != 0 ? 1.0f / aspect : 0.0f;
}

// Without pixels only the sizes turn, and the call still succeeds.
bool ImageEntry::rotate(bool clockwise) {
    const int w = header.header.biWidth;
    const int h = header.header.biHeight;
    if (pixels && w > 0 && h > 0) {
        // The turned picture is h wide and w high.
        const size_t inStride = dibStride24(w);
        const size_t outStride = dibStride24(h);
        auto* turned = static_cast<DibBits*>(std::calloc(outStride * static_cast<size_t>(w), 1));
        if (!turned) {
            return false;
        }
        // Rows counted from the top; storage is bottom-up.
        for (int y = 0; y < h; ++y) {
            const DibBits* in = pixels + static_cast<size_t>(h - 1 - y) * inStride;
            for (int x = 0; x < w; ++x) {
                // Clockwise: (x, y) goes to column h-1-y, row x; the other way
                // to column y, row w-1-x.
                const int nx = clockwise ? h - 1 - y : y;
                const int ny = clockwise ? x : w - 1 - x;
                // For a 3 by 2 image turned clockwise, (0, 0) goes to column 1, row 0: byte 2 * 8
                // + 3 = 19 of 24.
                DibBits* out = turned + static_cast<size_t>(w - 1 - ny) * outStride + 3 * nx;
                std::memcpy(out, in + 3 * x, 3);
            }
        }
        freePixels();
        pixels = turned;
        pixelsOwned = 1;
        header.header.biSizeImage = static_cast<uint32_t>(h * 3 * w);
    }
    freePreview();
    swapSizes();
    // Row padding depends on the width: 5 by 2 takes 32 bytes, 2 by 5 takes 40.
    pixelSize = pixelBytes(header.header);
    return true;
}

// Three clockwise turns equal one the other way, and a half turn undoes itself, so it ignores
// forward.
void ImageEntry::applyStoredRotation(bool forward) {
    switch (rotation & 3) {
    case 1: rotate(forward); break;
    case 2:
        rotate(true);
        rotate(true);
        break;
    case 3: rotate(!forward); break;
    default: break;
    }
}

IntRect ImageEntry::printRect(double scaleX, double scaleY) const {
    return {static_cast<int>(left * scaleX), static_cast<int>(top * scaleY),
            static_cast<int>((left + width) * scaleX), static_cast<int>((top + height) * scaleY)};
}

} // namespace plakora
