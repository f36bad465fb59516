#include "tavix/heif_reader.h"

#include <IL/il.h>
#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <vector>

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
// to interleaved 8-bit samples, a turned copy of that) together with the
// library image it is copied into.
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

// Decodes the picture behind the handle into the bound library image.
bool decodeInto(const heif_image_handle* handle) {
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (!options) {
        return false;
    }
    options->convert_hdr_to_8bit = 1;
    heif_image* raw = nullptr;
    if (!ok(heif_decode_image(handle, &raw, heif_colorspace_RGB,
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
        heif_image_get_bits_per_pixel_range(raw, heif_channel_interleaved) != 8) {
        return false;
    }
    if (!ilTexImage(static_cast<ILuint>(width), static_cast<ILuint>(height), 1,
                    static_cast<ILubyte>(channels), alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE,
                    nullptr)) {
        return false;
    }
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    ILubyte* out = ilGetData();
    if (!out) {
        return false;
    }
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
    if (!decodeInto(thumbnail ? thumbnail.get() : primary.get())) {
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
