// Plakora's one way of turning an image file into pixels: a copy reduced to
// fit 400 x 400 pixels for previews and for the print job, or the whole image
// for printing. Both fill the same outputs, so an ImageEntry can hold either.
#pragma once

#include <cstdint>

#include "platform/dib.h"

namespace plakora {

// The largest reduced copy and the block it lives in: 400 x 400 pixels of
// three bytes, enough for any picture that fits whatever its row padding.
constexpr int kPreviewSide = 400;
constexpr size_t kPreviewBlockBytes = 480000;

struct PreviewImage {
    DibInfo* header = nullptr;        // receives the header and one palette entry (44 bytes)
    DibBits** bits = nullptr;         // receives 24-bit bottom-up padded rows
    uint8_t* allocatedHere = nullptr; // 1: ours (std::free), 0: Tavix's (FreeImageBits)
    int32_t* bitDepth = nullptr;      // the file's bits a pixel (thumbnail mode only); may be null
    int32_t* fullWidth = nullptr;     // the file's size in pixels; may be null
    int32_t* fullHeight = nullptr;
};

// Loads the file. In thumbnail mode the copy is reduced to fit 400 x 400 (a
// smaller picture keeps its size). False when the file cannot be read; the
// outputs are then left as they were. Thumbnail mode may be called from
// several threads at once: JPEG files are decoded there side by side, other
// files one at a time under tavixLock().
bool LoadPreviewImage(const char* path, bool thumbnailMode, const PreviewImage& out);

// Loads the whole image turned by quarterTurns clockwise quarter turns (taken
// modulo 4), as the print needs it: JPEG files are decoded straight into the
// turned block, so no unturned copy is ever held. fullWidth and fullHeight
// receive the turned picture's size. LoadPreviewImage in full mode is this
// with no turn. False when the file cannot be read or memory runs out; the
// outputs are then left as they were.
bool LoadFullImageTurned(const char* path, int quarterTurns, const PreviewImage& out);

} // namespace plakora
