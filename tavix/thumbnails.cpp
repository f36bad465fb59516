// The thumbnail exports: a picture loaded with a size hint (JPEG files are
// decoded at a reduced scale), fitted into a box with the library's linear
// scaling and written as a 24-bit bitmap into the caller's buffer.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "tavix/dib_convert.h"
#include "tavix/il_image.h"
#include "tavix/input_guard.h"
#include "tavix/library.h"
#include "tavix/linear_scale.h"
#include "tavix/loading.h"
#include "tavix/tavix.h"

namespace tavix {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

struct Size2 {
    int width;
    int height;
};

// The picture's size scaled by the factor that fits it into the box, rounded.
// A side never comes out below one pixel, however thin the picture.
Size2 fitBox(int width, int height, int maxWidth, int maxHeight) {
    const double sx = static_cast<double>(maxWidth) / width;
    const double sy = static_cast<double>(maxHeight) / height;
    const double s = sx >= sy ? sy : sx;
    const int w = static_cast<int>(s * width + 0.5);
    const int h = static_cast<int>(s * height + 0.5);
    return {std::max(w, 1), std::max(h, 1)};
}

// Turns the bound image into 8-bit R, G, B in the library's row order. False
// when the picture cannot be converted safely or the conversion left another
// layout behind.
bool convertToRgb8() {
    if (!loadedImageLooksSafe()) {
        return false;
    }
    ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE);
    return ilGetData() && ilGetInteger(IL_IMAGE_WIDTH) > 0 && ilGetInteger(IL_IMAGE_HEIGHT) > 0 &&
           ilGetInteger(IL_IMAGE_BPP) == 3 && ilGetInteger(IL_IMAGE_FORMAT) == IL_RGB &&
           ilGetInteger(IL_IMAGE_TYPE) == IL_UNSIGNED_BYTE;
}

enum class Fit { Always, WhenLarger };

bool makeThumbnail(const char* path, int32_t maxWidth, int32_t maxHeight, DibHeader* header,
                   DibBits* buffer, int32_t* fullSize, int32_t* bitsPerPixel, Fit fit) {
    if (!header || !buffer || maxWidth <= 0 || maxHeight <= 0) {
        return false;
    }
    ensureLibrary();
    BoundImage image;
    SizeHint hint;
    hint.largest = std::max(maxWidth, maxHeight);
    if (!loadFile(path, &hint)) {
        return false;
    }
    const int decodedBits = ilGetInteger(IL_IMAGE_BPP) * 8; // bytes a pixel, any channel size
    if (!convertToRgb8()) {
        return false;
    }
    const int width = ilGetInteger(IL_IMAGE_WIDTH);
    const int height = ilGetInteger(IL_IMAGE_HEIGHT);
    Size2 size{width, height};
    if (fit == Fit::Always || width > maxWidth || height > maxHeight) {
        size = fitBox(width, height, maxWidth, maxHeight);
    }
    if (size.width > maxWidth || size.height > maxHeight) {
        return false; // cannot happen; the caller's buffer holds no more than the box
    }
    const uint8_t* rgb = ilGetData();
    std::unique_ptr<uint8_t, FreeDeleter> scaled;
    if (size.width != width || size.height != height) {
        scaled.reset(static_cast<uint8_t*>(
            std::malloc(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3)));
        if (!scaled ||
            !scaleLinear(rgb, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 3,
                         scaled.get(), static_cast<uint32_t>(size.width),
                         static_cast<uint32_t>(size.height))) {
            return false;
        }
        rgb = scaled.get();
    }
    // Scaling works in the library's row order, as its own does; the rows are
    // flipped to bottom-up only now.
    const bool topDown = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT;
    writeDib24(rgb, size.width, size.height, topDown, buffer);
    fillHeader(header, size.width, size.height, 24);
    if (fullSize) {
        // The JPEG decoder knows the size before its reduction, whatever the
        // file's name; other pictures are decoded whole.
        fullSize[0] = hint.reduced ? hint.fullWidth : width;
        fullSize[1] = hint.reduced ? hint.fullHeight : height;
    }
    if (bitsPerPixel) {
        *bitsPerPixel = decodedBits;
    }
    return true;
}

} // namespace

} // namespace tavix

extern "C" {

bool GetThumbnail(const char* path, int32_t maxWidth, int32_t maxHeight, DibHeader* header,
                  DibBits* buffer) {
    return tavix::makeThumbnail(path, maxWidth, maxHeight, header, buffer, nullptr, nullptr,
                                tavix::Fit::Always);
}

bool GetThumbnailEx(const char* path, int32_t maxWidth, int32_t maxHeight, DibHeader* header,
                    DibBits* buffer, int32_t* fullSize, int32_t* bitsPerPixel, bool alwaysScale) {
    return tavix::makeThumbnail(path, maxWidth, maxHeight, header, buffer, fullSize, bitsPerPixel,
                                alwaysScale ? tavix::Fit::Always : tavix::Fit::WhenLarger);
}

} // extern "C"
