// The library's resize: the transform engine the editor uses too, in the library's own
// build without progress or cancel, scaling a bitmap held in memory.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imaging/transform_engine.h"
#include "tavix/dib_convert.h"
#include "tavix/tavix.h"

namespace {

// As for every other picture the library takes.
constexpr double kMaxResultPixels = double(int64_t{1} << 28);

} // namespace

extern "C" TAVIX_API bool ResizeImage(const DibHeader* sourceHeader, const DibBits* sourceBits,
                                      DibHeader* resultHeader, DibBits* resultBits,
                                      const int32_t* size, bool keepAspect) {
    if (!sourceHeader || !sourceBits || !resultHeader || !resultBits || !size ||
        sourceHeader->biWidth <= 0 || sourceHeader->biHeight <= 0 || size[0] <= 0 || size[1] <= 0) {
        return false;
    }
    // Anything but 24 bits is widened first; the copy is freed on every path.
    uint8_t* packed = nullptr;
    const DibBits* bits = sourceBits;
    if (sourceHeader->biBitCount != 24 || sourceHeader->biCompression != kBiRgb) {
        packed = tavix::convertToPacked24(sourceHeader, sourceBits);
        if (!packed) {
            return false;
        }
        bits = packed + kDibHeaderSize;
    }
    struct Release {
        uint8_t* block;
        ~Release() { std::free(block); }
    } release{packed};

    const int32_t width = sourceHeader->biWidth, height = sourceHeader->biHeight;
    double sx = static_cast<double>(size[0]) / width;
    double sy = static_cast<double>(size[1]) / height;
    if (keepAspect) {
        sx = sy = std::min(sx, sy);
    }
    tavix::engine::TransformLayout layout;
    if (!tavix::engine::LayoutTransform(width, height, {sx, 0, 0, sy}, layout) ||
        static_cast<double>(layout.width) * layout.height > kMaxResultPixels) {
        return false;
    }
    const tavix::engine::SourceImage source{bits, width, height, dibStride24(width)};
    if (!tavix::engine::RenderTransform(source, layout, resultBits)) {
        return false;
    }
    DibHeader header = *sourceHeader;
    dibMake24Bit(header, layout.width, layout.height);
    std::memcpy(resultHeader, &header, sizeof header);
    return true;
}
