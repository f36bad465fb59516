// GetThumbnailExDirect: the thumbnail of a JPEG file decoded at a reduced
// scale into a block of its own, never into the image library's bound image,
// so that previews can be made on several threads at once. The steps after
// the decoding are GetThumbnailEx's own, so both give the same bytes.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "tavix/jpeg_reduced.h"
#include "tavix/loading.h"
#include "tavix/picture_finishing.h"
#include "tavix/tavix.h"
#include "tavix/thumbnail_making.h"

namespace tavix {

namespace {

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

// Grey pixels as R, G, B, each value taken three times, as the image
// library's conversion makes them; null when memory runs out.
uint8_t* greyAsRgb(const uint8_t* grey, size_t pixels) {
    auto* rgb = static_cast<uint8_t*>(std::malloc(pixels * 3));
    if (!rgb) {
        return nullptr;
    }
    for (size_t i = 0; i < pixels; ++i) {
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey[i];
    }
    return rgb;
}

} // namespace

} // namespace tavix

extern "C" bool GetThumbnailExDirect(const char* path, int32_t maxWidth, int32_t maxHeight,
                                     DibHeader* header, DibBits* buffer, int32_t* fullSize,
                                     int32_t* bitsPerPixel, bool alwaysScale) {
    using namespace tavix;
    if (!header || !buffer || maxWidth <= 0 || maxHeight <= 0) {
        return false;
    }
    DecodedThumbnail picture;
    picture.hint.largest = std::max(maxWidth, maxHeight);
    ReducedPicture reduced;
    PictureMetadata metadata;
    if (!loadFileReducedDirect(path, picture.hint, reduced, metadata)) {
        return false;
    }
    std::unique_ptr<uint8_t, FreeDeleter> widened;
    if (reduced.channels == 1) {
        widened.reset(greyAsRgb(reduced.pixels.get(), static_cast<size_t>(reduced.width) *
                                                          static_cast<size_t>(reduced.height)));
        if (!widened) {
            return false;
        }
    } else if (reduced.channels != 3) {
        return false;
    }
    // The profile was applied while decoding; only the orientation is left.
    picture.rgb = widened ? widened.get() : reduced.pixels.get();
    picture.width = reduced.width;
    picture.height = reduced.height;
    picture.topDown = true;
    picture.upright = uprightPlacement(metadata);
    picture.decodedBits = reduced.channels * 8;
    return writeThumbnail(picture, maxWidth, maxHeight, alwaysScale ? Fit::Always : Fit::WhenLarger,
                          header, buffer, fullSize, bitsPerPixel);
}
