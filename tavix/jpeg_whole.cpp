#include "tavix/jpeg_whole.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/large_pages.h"
#include "tavix/colour_profile.h"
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
    case JCS_CMYK:
    case JCS_YCCK: return cinfo.num_components == 4;
    default: return false;
    }
}

void reverseRow(uint8_t* row, size_t rowBytes) {
    uint8_t* left = row;
    uint8_t* right = row + rowBytes - 3;
    for (; left < right; left += 3, right -= 3) {
        std::swap_ranges(left, left + 3, right);
    }
}

} // namespace

bool decodeJpegWhole(const uint8_t* data, size_t size, Placement placement,
                     const std::vector<uint8_t>& icc, DibHeader* header, DibBits** bits,
                     const BlockSource* source) {
    if (!data || size == 0 || size > static_cast<size_t>(~0UL) || !header || !bits) {
        return false;
    }
    const int turns = placement.turns & 3;
    const bool mirror = placement.mirror;
    jpeg_decompress_struct cinfo;
    jpeg::ErrorManager errors;
    jpeg_progress_mgr progress;
    jpeg::installHandlers(cinfo, errors, progress);
    // Made before the decoder starts, so that nothing needing a destructor
    // is made or changed between setjmp and the end of the decoding. Which
    // one the pixels take is known once the header is read; CMYK ones are
    // turned plain before they are converted.
    const bool inkProfile = profileColourSpace(icc) == ProfileSpace::Cmyk;
    const std::shared_ptr<const SrgbConversion> conversion =
        profileColourSpace(icc) == ProfileSpace::Other
            ? nullptr
            : conversionToSrgb(icc, inkProfile ? PixelLayout::Cmyk : PixelLayout::Bgr,
                               PixelLayout::Bgr);
    // Written after setjmp and read after a longjmp back to it.
    DibBits* volatile block = nullptr;
    uint8_t* volatile band = nullptr;
    uint8_t* volatile inkBand = nullptr;

    // Nothing between here and the end of the decoding may need a destructor:
    // an error in the decoder comes back through longjmp.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(block);
        std::free(band);
        std::free(inkBand);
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
    const bool ink = cinfo.num_components == 4;
    // Photoshop writes CMYK inverted, and marks its files; libjpeg writes
    // the same marker for every CMYK file, and readers take it so.
    const bool inverted = ink && cinfo.saw_Adobe_marker;
    cinfo.out_color_space = ink ? JCS_CMYK : JCS_EXT_BGR;
    if (!jpeg_start_decompress(&cinfo) || cinfo.output_components != (ink ? 4 : 3) ||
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
    const size_t inkRowBytes = static_cast<size_t>(width) * 4;
    const size_t blockBytes = outStride * static_cast<size_t>(outHeight);
    block = source ? static_cast<DibBits*>(source->take(blockBytes, source->context)) : nullptr;
    if (!block) {
        block = static_cast<DibBits*>(platform::allocateLargeBlock(blockBytes));
    }
    if (quarter && block) {
        band = static_cast<uint8_t*>(std::malloc(rowBytes * kBandRows));
    }
    if (ink && block) {
        inkBand = static_cast<uint8_t*>(std::malloc(inkRowBytes * kBandRows));
    }
    if (!block || (quarter && !band) || (ink && !inkBand)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(block);
        std::free(band);
        std::free(inkBand);
        return false;
    }
    // Grey pictures take no profile here: an RGB one does not describe them.
    const SrgbConversion* convert =
        ink == inkProfile && cinfo.jpeg_color_space != JCS_GRAYSCALE ? conversion.get() : nullptr;

    JSAMPROW rows[kBandRows];
    JSAMPROW inkRows[kBandRows];
    bool whole = true;
    while (whole && cinfo.output_scanline < cinfo.output_height) {
        const int first = static_cast<int>(cinfo.output_scanline);
        const int count = std::min(kBandRows, height - first);
        // Unturned rows go straight to their place, half-turned ones too and
        // are reversed there; quarter turns go through the band. CMYK rows
        // are decoded into a band of their own and converted into those.
        for (int i = 0; i < count; ++i) {
            const int y = first + i;
            rows[i] = quarter      ? band + static_cast<size_t>(i) * rowBytes
                      : turns == 0 ? block + static_cast<size_t>(height - 1 - y) * outStride
                                   : block + static_cast<size_t>(y) * outStride;
            inkRows[i] = ink ? inkBand + static_cast<size_t>(i) * inkRowBytes : nullptr;
        }
        JSAMPROW* target = ink ? inkRows : rows;
        int got = 0;
        while (got < count && !errors.dataEnded) {
            const JDIMENSION n =
                jpeg_read_scanlines(&cinfo, target + got, static_cast<JDIMENSION>(count - got));
            if (n == 0) {
                break;
            }
            got += static_cast<int>(n);
        }
        whole = got == count && errors.pub.num_warnings == 0;
        if (!whole) {
            break;
        }
        for (int i = 0; i < count; ++i) {
            if (ink && convert) {
                if (inverted) {
                    uint8_t* p = inkRows[i];
                    for (size_t j = 0; j < inkRowBytes; ++j) {
                        p[j] = static_cast<uint8_t>(255 - p[j]);
                    }
                }
                convert->convert(inkRows[i], rows[i], static_cast<size_t>(width));
            } else if (ink) {
                cmykToRgbPlainly(inkRows[i], rows[i], static_cast<size_t>(width), inverted, true);
            } else if (convert) {
                convert->convert(rows[i], rows[i], static_cast<size_t>(width));
            }
        }
        if (quarter) {
            writeRowsTurned(rows, first, count, width, height, turns, block, mirror);
        } else if ((turns == 2) != mirror) {
            for (int i = 0; i < count; ++i) {
                reverseRow(rows[i], rowBytes);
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
    std::free(inkBand);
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
