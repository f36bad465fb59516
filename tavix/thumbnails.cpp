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
#include "tavix/picture_finishing.h"
#include "tavix/tavix.h"
#include "tavix/thumbnail_making.h"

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

} // namespace

bool writeThumbnail(const DecodedThumbnail& picture, int32_t maxWidth, int32_t maxHeight, Fit fit,
                    DibHeader* header, DibBits* buffer, int32_t* fullSize, int32_t* bitsPerPixel) {
    // The picture is placed upright before it is fitted, so that the box
    // and the scaling see it as the user does.
    const Placement upright = picture.upright;
    const uint8_t* rgb = picture.rgb;
    bool topDown = picture.topDown;
    int width = picture.width;
    int height = picture.height;
    std::unique_ptr<uint8_t, FreeDeleter> placed;
    if (!upright.identity()) {
        placed.reset(placedRgb(rgb, width, height, topDown, upright));
        if (!placed) {
            return false;
        }
        rgb = placed.get();
        topDown = true;
        if (upright.transposes()) {
            std::swap(width, height);
        }
    }
    Size2 size{width, height};
    if (fit == Fit::Always || width > maxWidth || height > maxHeight) {
        size = fitBox(width, height, maxWidth, maxHeight);
    }
    if (size.width > maxWidth || size.height > maxHeight) {
        return false; // cannot happen; the caller's buffer holds no more than the box
    }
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
    writeDib24(rgb, size.width, size.height, topDown, buffer);
    fillHeader(header, size.width, size.height, 24);
    if (fullSize) {
        // The JPEG decoder knows the size before its reduction, whatever the
        // file's name; other pictures are decoded whole. Both as seen upright.
        const SizeHint& hint = picture.hint;
        const bool swapped = hint.reduced && upright.transposes();
        fullSize[0] = hint.reduced ? (swapped ? hint.fullHeight : hint.fullWidth) : width;
        fullSize[1] = hint.reduced ? (swapped ? hint.fullWidth : hint.fullHeight) : height;
    }
    if (bitsPerPixel) {
        *bitsPerPixel = picture.decodedBits;
    }
    return true;
}

namespace {

bool makeThumbnail(const char* path, int32_t maxWidth, int32_t maxHeight, DibHeader* header,
                   DibBits* buffer, int32_t* fullSize, int32_t* bitsPerPixel, Fit fit) {
    if (!header || !buffer || maxWidth <= 0 || maxHeight <= 0) {
        return false;
    }
    ensureLibrary();
    BoundImage image;
    DecodedThumbnail picture;
    picture.hint.largest = std::max(maxWidth, maxHeight);
    PictureMetadata metadata;
    if (!loadFile(path, &picture.hint, &metadata)) {
        return false;
    }
    picture.decodedBits = ilGetInteger(IL_IMAGE_BPP) * 8; // bytes a pixel, any channel size
    if (!finishColours(metadata)) {
        return false;
    }
    picture.upright = uprightPlacement(metadata);
    picture.rgb = ilGetData();
    picture.topDown = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT;
    picture.width = ilGetInteger(IL_IMAGE_WIDTH);
    picture.height = ilGetInteger(IL_IMAGE_HEIGHT);
    return writeThumbnail(picture, maxWidth, maxHeight, fit, header, buffer, fullSize,
                          bitsPerPixel);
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
