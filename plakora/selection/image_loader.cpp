#include "plakora/selection/image_loader.h"

#include <cstdlib>
#include <cstring>

#include "plakora/selection/tavix_lock.h"
#include "tavix/tavix.h"

namespace plakora {

namespace {

// The header and the one palette entry behind it that the callers keep.
constexpr size_t kCopiedHeaderBytes = sizeof(DibHeader) + sizeof(RgbQuad);

} // namespace

bool LoadPreviewImage(const char* path, bool thumbnailMode, const PreviewImage& out) {
    if (!out.header || !out.bits || !out.allocatedHere) {
        return false;
    }
    DibInfo info{};
    if (thumbnailMode) {
        auto* block = static_cast<DibBits*>(std::malloc(kPreviewBlockBytes));
        if (!block) {
            return false;
        }
        int32_t fullSize[2] = {0, 0};
        int32_t bits = 0;
        // JPEG files are decoded without the image library's shared state,
        // so previews load on several threads at once; every other file, and
        // a JPEG file the direct way leaves, goes through the library under
        // the lock (thumbnail workers may be in it at the same time). Both
        // give the same bytes.
        bool made = GetThumbnailExDirect(path, kPreviewSide, kPreviewSide, &info.header, block,
                                         fullSize, &bits, false);
        if (!made) {
            std::lock_guard<std::mutex> hold(tavixLock());
            made = GetThumbnailEx(path, kPreviewSide, kPreviewSide, &info.header, block, fullSize,
                                  &bits, false);
        }
        if (!made) {
            std::free(block);
            return false;
        }
        std::memcpy(out.header, &info, kCopiedHeaderBytes);
        *out.bits = block;
        *out.allocatedHere = 1;
        if (out.bitDepth) {
            *out.bitDepth = bits;
        }
        if (out.fullWidth) {
            *out.fullWidth = fullSize[0];
        }
        if (out.fullHeight) {
            *out.fullHeight = fullSize[1];
        }
        return true;
    }
    return LoadFullImageTurned(path, 0, out);
}

bool LoadFullImageTurned(const char* path, int quarterTurns, const PreviewImage& out) {
    if (!out.header || !out.bits || !out.allocatedHere) {
        return false;
    }
    DibInfo info{};
    DibBits* block = nullptr;
    bool read = false;
    {
        std::lock_guard<std::mutex> hold(tavixLock());
        read = ReadImageTurned(path, quarterTurns, &info.header, &block);
    }
    if (!read || !block) {
        return false;
    }
    std::memcpy(out.header, &info, kCopiedHeaderBytes);
    *out.bits = block;
    *out.allocatedHere = 0;
    if (out.fullWidth) {
        *out.fullWidth = info.header.biWidth;
    }
    if (out.fullHeight) {
        *out.fullHeight = info.header.biHeight;
    }
    return true;
}

} // namespace plakora
