// The read exports: files, JPEG and Photoshop images in memory, and the release
// of what they return.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tavix/il_image.h"
#include "tavix/input_guard.h"
#include "tavix/library.h"
#include "tavix/limits.h"
#include "tavix/loading.h"
#include "tavix/psd_alpha.h"
#include "tavix/tavix.h"

extern "C" {

bool ReadImage(const char* path, DibHeader* header, DibBits** bits) {
    if (!header || !bits) {
        return false;
    }
    tavix::ensureLibrary();
    return tavix::readFileDib24(path, 0, header, bits);
}

bool ReadImageTurned(const char* path, int quarterTurns, DibHeader* header, DibBits** bits) {
    if (!header || !bits) {
        return false;
    }
    tavix::ensureLibrary();
    return tavix::readFileDib24(path, quarterTurns, header, bits);
}

// Unlike ReadImageTurned, this does not call ensureLibrary before handing over.
bool ReadImageTurnedDirect(const char* path, int quarterTurns, DibHeader* header, DibBits** bits) {
    if (!header || !bits) {
        return false;
    }
    return tavix::readFileDib24Direct(path, quarterTurns, header, bits);
}

bool ReadImageTurnedDirectInto(const char* path, int quarterTurns, TavixBlockSource source,
                               void* context, DibHeader* header, DibBits** bits) {
    if (!header || !bits) {
        return false;
    }
    // The lender lives on this stack frame, so it is valid only until the call returns. A null
    // source passes no lender at all.
    const tavix::BlockSource lender{source, context};
    return tavix::readFileDib24Direct(path, quarterTurns, header, bits, source ? &lender : nullptr);
}

bool ReadMemoryJPEG(const void* data, size_t size, DibHeader* header, DibBits** bits) {
    if (!header || !bits) {
        return false;
    }
    tavix::ensureLibrary();
    return tavix::readMemoryJpegDib24(static_cast<const uint8_t*>(data), size, header, bits);
}

// Loads through the image library, brings the pixels to 8-bit RGB or RGBA, and copies them bottom
// row first into a malloc block that the caller releases with FreeImageBits. Rows are packed
// without padding: an RGB picture 5 pixels wide takes 15 bytes a row. For RGBA the fourth byte is
// then overwritten from the file's own alpha plane.
bool ReadMemoryPSD(const void* data, size_t size, DibHeader* header, DibBits** bits) {
    if (!header || !bits) {
        return false;
    }
    tavix::ensureLibrary();
    tavix::BoundImage image;
    if (!tavix::loadMemory(IL_PSD, data, size) || !tavix::loadedImageLooksSafe()) {
        return false;
    }
    // Anything but 8-bit RGB or RGBA becomes 8-bit RGB; 16-bit channels too, since
    // callers read one byte a channel.
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    if (format != IL_RGB && format != IL_RGBA) {
        ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE);
    } else if (ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_BYTE) {
        // Converting to the same format changes only the sample size, so an RGBA picture keeps its
        // fourth channel.
        ilConvertImage(format, IL_UNSIGNED_BYTE);
    }
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    const ILint bpp = ilGetInteger(IL_IMAGE_BPP);
    const ILint newFormat = ilGetInteger(IL_IMAGE_FORMAT);
    const ILubyte* pixels = ilGetData();
    // The results of the conversions above are not looked at, so this check on the re-read
    // properties is what catches a failed one. The copy below relies on bpp bytes a pixel.
    if (!pixels || width <= 0 || height <= 0 || ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_BYTE ||
        !((newFormat == IL_RGB && bpp == 3) || (newFormat == IL_RGBA && bpp == 4))) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * bpp;
    const size_t total = rowBytes * static_cast<size_t>(height);
    if (total > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    auto* block = static_cast<DibBits*>(std::malloc(total));
    if (!block) {
        *bits = nullptr;
        return false;
    }
    const bool topDown = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT;
    for (ILint y = 0; y < height; ++y) {
        // The block is bottom row first whatever the library's order: for a top-down picture of
        // height 3, output row 0 comes from stored row 2.
        const ILint from = topDown ? height - 1 - y : y;
        std::memcpy(block + static_cast<size_t>(y) * rowBytes,
                    pixels + static_cast<size_t>(from) * rowBytes, rowBytes);
    }
    if (bpp == 4) {
        // The library's alpha is not to be trusted; take the file's own plane.
        const std::vector<uint8_t> alpha =
            tavix::readPsdAlpha(static_cast<const uint8_t*>(data), size);
        // An empty plane means the alpha could not be read, and another size means the two readers
        // disagree on the dimensions. Either way the call fails, since indexing the plane by this
        // width and height could run past its end.
        if (alpha.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
            std::free(block);
            return false;
        }
        for (ILint y = 0; y < height; ++y) {
            // readPsdAlpha returns the top row first while the block starts with the bottom row,
            // so the plane is walked backwards.
            const uint8_t* a = alpha.data() + static_cast<size_t>(height - 1 - y) * width;
            DibBits* row = block + static_cast<size_t>(y) * rowBytes;
            for (ILint x = 0; x < width; ++x) {
                row[4 * x + 3] = a[x];
            }
        }
    }
    // The header is filled only once nothing can fail any more, so a failed call leaves the
    // caller's header as it was.
    tavix::fillHeader(header, width, height, bpp * 8);
    *bits = block;
    return true;
}

uint64_t TavixMaxPixels(void) { return tavix::kMaxPixels; }

unsigned TavixReadMemoryBoundMB(void) { return tavix::kReadMemoryBoundMB; }

// Frees with std::free, matching the malloc in ReadMemoryPSD. Null is accepted and the result is
// true regardless; a block must not be passed twice.
bool FreeImageBits(DibBits* bits) {
    std::free(bits);
    return true;
}

} // extern "C"
