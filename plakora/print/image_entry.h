// One image placed on a printer page: its working pixels, its size in the file
// and on paper, and the switches the layout page keeps for it. Entries are
// copied by value when pages are rebuilt; the pixel buffers travel by pointer
// and are freed explicitly by whoever drops the last copy.
#pragma once

#include <cstdint>

#include "platform/dib.h"

namespace plakora {

// The image's selection rectangle in the on-screen preview; the layout page
// owns and defines it.
class CImageTracker;

struct IntRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const IntRect&) const = default;
};

// A path of the system's largest length with its terminator.
constexpr int kMaxPathChars = 4096;

struct ImageEntry {
    DibInfo header{};           // of the working pixels; always 24 bits
    DibBits* pixels = nullptr;  // working pixels, rows bottom-up, padded to 4
    uint8_t pixelsOwned = 0;    // 1: ours (freed with free); 0: Tavix's (FreeImageBits)
    int32_t pixelSize = 0;      // height × padded row bytes of the working pixels
    uint8_t* preview = nullptr; // the image at its on-screen preview size, or none
    int32_t previewWidth = 0;
    int32_t previewHeight = 0;
    int32_t fullWidth = 0; // the file's size in pixels, in the current orientation
    int32_t fullHeight = 0;
    float reserved[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t rotation = 0; // clockwise quarter turns relative to the file
    char path[kMaxPathChars] = {};
    double top = 0, left = 0;     // in dots from the printable area's top-left corner
    double width = 0, height = 0; // printed size in dots
    double scale = -1.0;          // printed dots per full-resolution pixel; -1: not set
    float aspect = 1.0f;          // width / height
    double fitSavedWidth = -1.0, fitSavedHeight = -1.0;
    double centerSavedTop = -1.0, centerSavedLeft = -1.0;
    int32_t fitSavedRotation = 0;
    uint8_t fitToMedia = 0;
    uint8_t centered = 0;
    uint8_t arrangerRotated = 0;
    uint8_t selected = 0;
    uint8_t initialised = 0;
    CImageTracker* tracker = nullptr;

    // Stores the path; false (the path left empty) when it does not fit,
    // since a cut path would name another file.
    bool setPath(const char* text);

    // Sets the geometry when it holds no values yet; in every case drops the
    // preview, recomputes the aspect from the printed size and the pixel size
    // from the header.
    void initialise();

    // Takes an owned copy of pixelSize bytes of the given pixels.
    bool takePixelCopy(const DibBits* source);
    void freePixels();
    void freePixelsAndPreview();
    void freePreview();

    // Turns the working pixels a quarter; swaps the header's, the printed and
    // the full sizes and inverts the aspect. The rotation member is the
    // caller's. False (nothing changed) when memory for the copy runs out.
    bool rotate(bool clockwise);

    // Forward brings pixels loaded from the file into the stored rotation;
    // backward brings them back to the file's orientation. The rotation
    // member stays as it is.
    void applyStoredRotation(bool forward);

    // The printed rectangle scaled by the given factors, each side truncated.
    IntRect printRect(double scaleX, double scaleY) const;

    // Exchanges the printed, full and header sizes without touching pixels.
    void swapSizes();
};

// Padded bytes of the 24-bit working pixels the header describes.
int32_t pixelBytes(const DibHeader& header);

} // namespace plakora
