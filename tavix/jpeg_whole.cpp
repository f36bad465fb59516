#include "tavix/jpeg_whole.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tavix/dib_convert.h"
#include "tavix/jpeg_decoder.h"

namespace tavix {

namespace {

// Rows decoded before they are written into a turned block: enough for the
// writes into each turned row to come in runs, small enough for the band to
// stay in the cache.
constexpr int kBandRows = 32;

bool colourModelTaken(const jpeg_decompress_struct& cinfo) {
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: return cinfo.num_components == 1;
    case JCS_YCbCr:
    case JCS_RGB: return cinfo.num_components == 3;
    default: return false;
    }
}

} // namespace

bool decodeJpegWhole(const uint8_t* data, size_t size, int quarterTurns, DibHeader* header,
                     DibBits** bits) {
    if (!data || size == 0 || size > static_cast<size_t>(~0UL) || !header || !bits) {
        return false;
    }
    const int turns = quarterTurns & 3;
    jpeg_decompress_struct cinfo;
    jpeg::ErrorManager errors;
    jpeg_progress_mgr progress;
    jpeg::installHandlers(cinfo, errors, progress);
    // Written after setjmp and read after a longjmp back to it.
    DibBits* volatile block = nullptr;
    uint8_t* volatile band = nullptr;

    // Nothing between here and the end of the function may need a destructor:
    // an error in the decoder comes back through longjmp.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(block);
        std::free(band);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg::applyLimits(cinfo, progress);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || errors.pub.num_warnings != 0 ||
        !colourModelTaken(cinfo)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const uint64_t width64 = cinfo.image_width;
    const uint64_t height64 = cinfo.image_height;
    if (width64 == 0 || height64 == 0 || width64 * height64 > jpeg::kMaxPixels ||
        width64 * 3 * height64 > UINT32_MAX) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_BGR;
    if (!jpeg_start_decompress(&cinfo) || cinfo.output_components != 3 ||
        cinfo.output_width != width64 || cinfo.output_height != height64) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const int width = static_cast<int>(width64);
    const int height = static_cast<int>(height64);
    const bool quarter = (turns & 1) != 0;
    const int outWidth = quarter ? height : width;
    const int outHeight = quarter ? width : height;
    const size_t outStride = dibStride24(outWidth);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    block = static_cast<DibBits*>(std::malloc(outStride * static_cast<size_t>(outHeight)));
    if (quarter && block) {
        band = static_cast<uint8_t*>(std::malloc(rowBytes * kBandRows));
    }
    if (!block || (quarter && !band)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(block);
        std::free(band);
        return false;
    }

    JSAMPROW rows[kBandRows];
    bool whole = true;
    while (whole && cinfo.output_scanline < cinfo.output_height) {
        const int first = static_cast<int>(cinfo.output_scanline);
        const int count = std::min(kBandRows, height - first);
        // Unturned rows go straight to their place, half-turned ones too and
        // are reversed there; quarter turns go through the band.
        for (int i = 0; i < count; ++i) {
            const int y = first + i;
            rows[i] = quarter      ? band + static_cast<size_t>(i) * rowBytes
                      : turns == 0 ? block + static_cast<size_t>(height - 1 - y) * outStride
                                   : block + static_cast<size_t>(y) * outStride;
        }
        int got = 0;
        while (got < count && !errors.dataEnded) {
            const JDIMENSION n =
                jpeg_read_scanlines(&cinfo, rows + got, static_cast<JDIMENSION>(count - got));
            if (n == 0) {
                break;
            }
            got += static_cast<int>(n);
        }
        whole = got == count && errors.pub.num_warnings == 0;
        if (!whole) {
            break;
        }
        if (quarter) {
            writeRowsTurned(rows, first, count, width, height, turns, block);
        } else if (turns == 2) {
            for (int i = 0; i < count; ++i) {
                uint8_t* left = rows[i];
                uint8_t* right = rows[i] + rowBytes - 3;
                for (; left < right; left += 3, right -= 3) {
                    std::swap_ranges(left, left + 3, right);
                }
            }
        }
    }
    // The rest of the file is read too: anything odd after the picture is a
    // warning, and the file then goes the image library's way.
    if (whole) {
        jpeg_finish_decompress(&cinfo);
        whole = errors.pub.num_warnings == 0;
    }
    jpeg_destroy_decompress(&cinfo);
    std::free(band);
    if (!whole) {
        std::free(block);
        return false;
    }
    zeroDibPadding(block, outWidth, outHeight);
    // As every read path fills it.
    DibHeader filled{};
    filled.biSize = sizeof(DibHeader);
    filled.biPlanes = 1;
    dibMake24Bit(filled, outWidth, outHeight);
    *header = filled;
    *bits = block;
    return true;
}

} // namespace tavix
