#include "tavix/heif_reader.h"

#include <IL/il.h>
#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <vector>

#include "tavix/jpeg_reduced.h"
#include "tavix/limits.h"

namespace tavix {

namespace {

// No side of any picture, thumbnail or tile in the file may exceed this: the
// picture's own pixels are held to the readers' cap below, and the pictures
// libheif decodes on the way (tiles, alpha) must not be larger than it could
// ever be.
constexpr int kMaxSide = 1 << 16;
// Metadata blocks beyond this are ignored rather than copied.
constexpr size_t kMaxMetadataBytes = size_t{16} << 20;

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<heif_image, ImageDeleter>;

bool ok(const heif_error& e) { return e.code == heif_error_Ok; }

// What decoding the picture behind the handle takes, checked against the
// readers' limits: its coded size (before it is turned or cropped) and its
// shown size, each within the pixel cap, and the bytes libheif holds at once
// while it decodes (the decoded planes at their sample size, their conversion
// to 8-bit R, G, B samples, a turned copy of that) together with the library
// image they are copied into.
bool withinReaderLimits(const heif_image_handle* handle) {
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    const int codedWidth = heif_image_handle_get_ispe_width(handle);
    const int codedHeight = heif_image_handle_get_ispe_height(handle);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || codedWidth < 0 ||
        codedHeight < 0 || codedWidth > kMaxSide || codedHeight > kMaxSide) {
        return false;
    }
    const uint64_t pixels =
        std::max(uint64_t(width) * uint64_t(height), uint64_t(codedWidth) * uint64_t(codedHeight));
    const int bits = heif_image_handle_get_luma_bits_per_pixel(handle);
    const uint64_t sampleBytes = bits > 8 ? 2 : 1;
    const uint64_t alpha = heif_image_handle_has_alpha_channel(handle) ? 1 : 0;
    const uint64_t channels = 3 + alpha;
    return withinLimits(pixels, pixels * (sampleBytes * channels + 3 * channels));
}

// The thumbnail to decode for a box whose larger side is `largest`: the
// smallest embedded one that covers it and has the picture's shape (within
// three of its pixels: encoders round its sides to whole chroma blocks), or
// none.
Handle thumbnailFor(heif_image_handle* primary, int largest) {
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0 || count > 64) {
        return nullptr;
    }
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    const int64_t width = heif_image_handle_get_width(primary);
    const int64_t height = heif_image_handle_get_height(primary);
    Handle best;
    int64_t bestSide = 0;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* raw = nullptr;
        if (!ok(heif_image_handle_get_thumbnail(primary, ids[static_cast<size_t>(i)], &raw))) {
            continue;
        }
        Handle thumb(raw);
        const int64_t w = heif_image_handle_get_width(raw);
        const int64_t h = heif_image_handle_get_height(raw);
        const int64_t side = std::max(w, h);
        const bool sameShape =
            w > 0 && h > 0 && std::llabs(w * height - h * width) <= 3 * std::max(width, height);
        if (sameShape && side >= largest && side < std::max(width, height) &&
            (!best || side < bestSide) && withinReaderLimits(raw)) {
            best = std::move(thumb);
            bestSide = side;
        }
    }
    return best;
}

// The EXIF block of the picture from its TIFF header on, and its ICC profile.
void readMetadata(const heif_image_handle* handle, PictureMetadata& metadata) {
    metadata.upright = true; // libheif applies the file's turns and mirrors itself
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) == 1) {
        const size_t size = heif_image_handle_get_metadata_size(handle, id);
        if (size > 4 && size <= kMaxMetadataBytes) {
            std::vector<uint8_t> block(size);
            if (ok(heif_image_handle_get_metadata(handle, id, block.data()))) {
                // The block opens with the offset of the TIFF header behind it.
                const uint32_t offset = uint32_t(block[0]) << 24 | uint32_t(block[1]) << 16 |
                                        uint32_t(block[2]) << 8 | block[3];
                const size_t start = 4 + size_t{offset};
                if (offset < size && start + 4 <= size &&
                    (std::memcmp(&block[start], "II*\0", 4) == 0 ||
                     std::memcmp(&block[start], "MM\0*", 4) == 0)) {
                    metadata.exif.assign(block.begin() + static_cast<std::ptrdiff_t>(start),
                                         block.end());
                }
            }
        }
    }
    // Only a profile given as ICC bytes is handed on; a colour description by
    // code points (nclx) names the sRGB-like spaces the decoder converts from.
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        if (size > 0 && size <= kMaxMetadataBytes) {
            metadata.icc.resize(size);
            if (!ok(heif_image_handle_get_raw_color_profile(handle, metadata.icc.data()))) {
                metadata.icc.clear();
            }
        }
    }
}

std::unique_ptr<heif_decoding_options, OptionsDeleter> decodingOptions() {
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (options) {
        options->convert_hdr_to_8bit = 1;
    }
    return options;
}

bool makeImage(int width, int height, int channels) {
    if (!ilTexImage(static_cast<ILuint>(width), static_cast<ILuint>(height), 1,
                    static_cast<ILubyte>(channels), channels == 4 ? IL_RGBA : IL_RGB,
                    IL_UNSIGNED_BYTE, nullptr)) {
        return false;
    }
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    return ilGetData() != nullptr;
}

// Decodes the picture behind the handle as planes of 8-bit R, G, B (and A),
// the cheapest of libheif's conversions, and interleaves them into the bound
// library image, each reduction x reduction block averaged into one pixel
// (the last ones of a row or column may be partial).
enum class Planar { Done, Failed, NotGiven };
Planar decodePlanar(const heif_image_handle* handle, int reduction) {
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const auto options = decodingOptions();
    heif_image* raw = nullptr;
    if (!options ||
        !ok(heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_444, options.get()))) {
        heif_image_release(raw);
        return Planar::Failed;
    }
    Image image(raw);
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    const heif_channel kChannels[4] = {heif_channel_R, heif_channel_G, heif_channel_B,
                                       heif_channel_Alpha};
    const int channels = alpha ? 4 : 3;
    const uint8_t* planes[4] = {};
    size_t strides[4] = {};
    for (int c = 0; c < channels; ++c) {
        int stride = 0;
        planes[c] = heif_image_get_plane_readonly(raw, kChannels[c], &stride);
        if (!planes[c] || stride < width || heif_image_get_width(raw, kChannels[c]) != width ||
            heif_image_get_height(raw, kChannels[c]) != height ||
            heif_image_get_bits_per_pixel_range(raw, kChannels[c]) != 8) {
            return Planar::NotGiven;
        }
        strides[c] = static_cast<size_t>(stride);
    }
    const int outWidth = (width + reduction - 1) / reduction;
    const int outHeight = (height + reduction - 1) / reduction;
    if (!makeImage(outWidth, outHeight, channels)) {
        return Planar::Failed;
    }
    ILubyte* out = ilGetData();
    const size_t outRow = static_cast<size_t>(outWidth) * static_cast<size_t>(channels);
    if (reduction == 1) {
        for (int y = 0; y < height; ++y) {
            ILubyte* row = out + static_cast<size_t>(y) * outRow;
            for (int c = 0; c < channels; ++c) {
                const uint8_t* in = planes[c] + static_cast<size_t>(y) * strides[c];
                for (int x = 0; x < width; ++x) {
                    row[static_cast<size_t>(x) * channels + c] = in[x];
                }
            }
        }
        return Planar::Done;
    }
    std::vector<uint32_t> sums(static_cast<size_t>(outWidth));
    for (int oy = 0; oy < outHeight; ++oy) {
        const int top = oy * reduction;
        const int rows = std::min(reduction, height - top);
        ILubyte* row = out + static_cast<size_t>(oy) * outRow;
        for (int c = 0; c < channels; ++c) {
            std::fill(sums.begin(), sums.end(), 0u);
            for (int y = top; y < top + rows; ++y) {
                const uint8_t* in = planes[c] + static_cast<size_t>(y) * strides[c];
                for (int x = 0; x < width; ++x) {
                    sums[static_cast<size_t>(x / reduction)] += in[x];
                }
            }
            for (int ox = 0; ox < outWidth; ++ox) {
                const int columns = std::min(reduction, width - ox * reduction);
                const uint32_t count = static_cast<uint32_t>(rows * columns);
                row[static_cast<size_t>(ox) * channels + c] =
                    static_cast<ILubyte>((sums[static_cast<size_t>(ox)] + count / 2) / count);
            }
        }
    }
    return Planar::Done;
}

// Decodes the picture behind the handle as interleaved 8-bit samples into the
// bound library image.
bool decodeInterleaved(const heif_image_handle* handle) {
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const auto options = decodingOptions();
    heif_image* raw = nullptr;
    if (!options ||
        !ok(heif_decode_image(handle, &raw, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                              options.get()))) {
        heif_image_release(raw);
        return false;
    }
    Image image(raw);
    const int width = heif_image_get_width(raw, heif_channel_interleaved);
    const int height = heif_image_get_height(raw, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    // The decoder gives 8 bits a sample when asked; anything else, or a
    // picture of another size than declared, is not read.
    if (!pixels || width != heif_image_handle_get_width(handle) ||
        height != heif_image_handle_get_height(handle) || stride < 0 ||
        static_cast<size_t>(stride) < rowBytes ||
        heif_image_get_bits_per_pixel_range(raw, heif_channel_interleaved) != 8 ||
        !makeImage(width, height, channels)) {
        return false;
    }
    ILubyte* out = ilGetData();
    for (int y = 0; y < height; ++y) {
        std::memcpy(out + static_cast<size_t>(y) * rowBytes,
                    pixels + static_cast<size_t>(y) * static_cast<size_t>(stride), rowBytes);
    }
    return true;
}

} // namespace

bool loadHeif(const uint8_t* data, size_t size, int largest, FullSize& full,
              PictureMetadata* metadata) {
    if (!data || size == 0 || size > kMaxFileBytes) {
        return false;
    }
    Context context(heif_context_alloc());
    if (!context) {
        return false;
    }
    heif_context_set_maximum_image_size_limit(context.get(), kMaxSide);
    if (!ok(heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr))) {
        return false;
    }
    heif_image_handle* raw = nullptr;
    if (!ok(heif_context_get_primary_image_handle(context.get(), &raw))) {
        heif_image_handle_release(raw);
        return false;
    }
    Handle primary(raw);
    if (!withinReaderLimits(primary.get())) {
        return false;
    }
    Handle thumbnail = largest > 0 ? thumbnailFor(primary.get(), largest) : nullptr;
    const heif_image_handle* picture = thumbnail ? thumbnail.get() : primary.get();
    // A thumbnail load takes the picture reduced by whole blocks, as far as it
    // still covers the box, as the reduced JPEG decoding does.
    const int reduction = largest > 0
                              ? jpegScaleDenominator(heif_image_handle_get_width(picture),
                                                     heif_image_handle_get_height(picture), largest)
                              : 1;
    const Planar planar = decodePlanar(picture, reduction);
    if (planar == Planar::Failed || (planar == Planar::NotGiven && !decodeInterleaved(picture))) {
        return false;
    }
    full.width = heif_image_handle_get_width(primary.get());
    full.height = heif_image_handle_get_height(primary.get());
    if (metadata) {
        readMetadata(primary.get(), *metadata);
    }
    return true;
}

} // namespace tavix
