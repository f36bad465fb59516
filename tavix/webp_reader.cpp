/*
 * Decodes a WebP file held in memory into the image currently bound in the image library. The
 * features read from the header choose the path: an animation has its first frame composed by the
 * animation decoder and copied over, while a still picture is decoded, scaled if asked, directly
 * into the library's pixels. Both paths check the declared size against the limits before the
 * library image is allocated. Metadata is gathered last, once the pixels are in place.
 */
#include "tavix/webp_reader.h"

#include <IL/il.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <webp/decode.h>
#include <webp/demux.h>

#include "tavix/limits.h"

namespace tavix {

namespace {

// Metadata chunks beyond this are ignored rather than copied.
constexpr size_t kMaxMetadataBytes = size_t{16} << 20;

// The EXIF chunk from its TIFF header on (some writers put the "Exif" marker
// of JPEG files before it) and the ICC profile chunk.
void readMetadata(const uint8_t* data, size_t size, PictureMetadata& metadata) {
    // Set before the demuxer is tried, so that it holds even when the chunks cannot be read.
    metadata.upright = false;
    const WebPData bytes{data, size};
    WebPDemuxer* demux = WebPDemux(&bytes);
    if (!demux) {
        return;
    }
    const uint32_t flags = WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS);
    WebPChunkIterator chunk;
    // The chunk's bytes belong to the demuxer's input and are copied out before the release. The
    // iterator is released only where fetching the chunk succeeded.
    if ((flags & EXIF_FLAG) && WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        const uint8_t* exif = chunk.chunk.bytes;
        size_t length = chunk.chunk.size;
        if (length >= 6 && std::memcmp(exif, "Exif\0\0", 6) == 0) {
            exif += 6;
            length -= 6;
        }
        // Eight bytes are the size of a TIFF header. A block that doesn't start with either byte
        // order's signature is dropped, and the picture still loads.
        if (length >= 8 && length <= kMaxMetadataBytes &&
            (std::memcmp(exif, "II*\0", 4) == 0 || std::memcmp(exif, "MM\0*", 4) == 0)) {
            metadata.exif.assign(exif, exif + length);
        }
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    if ((flags & ICCP_FLAG) && WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        if (chunk.chunk.size > 0 && chunk.chunk.size <= kMaxMetadataBytes) {
            metadata.icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        }
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
}

// Gives the bound image new storage without filling it. The origin is set to the top left because
// libwebp delivers the top row first.
bool makeImage(int width, int height, bool alpha) {
    if (!ilTexImage(static_cast<ILuint>(width), static_cast<ILuint>(height), 1,
                    static_cast<ILubyte>(alpha ? 4 : 3), alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE,
                    nullptr)) {
        return false;
    }
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    return ilGetData() != nullptr;
}

// The first frame of an animation as shown: composed on the canvas, which
// the animation decoder holds twice (the frame shown and the one before).
bool loadFirstFrame(const uint8_t* data, size_t size, int width, int height) {
    // Widened before multiplying, so that large sides cannot overflow an int. At 16 bytes a pixel,
    // a 1000 x 1000 canvas is counted as 16,000,000 bytes.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (!withinLimits(pixels, pixels * (4 + 4 + 4 + 4))) {
        return false;
    }
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        return false;
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData bytes{data, size};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&bytes, &options);
    if (!decoder) {
        return false;
    }
    WebPAnimInfo info;
    uint8_t* frame = nullptr;
    int timestamp = 0;
    // The canvas must match the size already checked, since the copy below relies on width *
    // height * 4 bytes on both sides. The library image is made last, so a frame that fails to
    // decode leaves the bound image alone.
    const bool decoded = WebPAnimDecoderGetInfo(decoder, &info) &&
                         info.canvas_width == static_cast<uint32_t>(width) &&
                         info.canvas_height == static_cast<uint32_t>(height) &&
                         WebPAnimDecoderGetNext(decoder, &frame, &timestamp) && frame &&
                         makeImage(width, height, true);
    if (decoded) {
        // The frame is the decoder's memory and is gone once the decoder is deleted, so the copy
        // comes first.
        std::memcpy(ilGetData(), frame, static_cast<size_t>(pixels) * 4);
    }
    WebPAnimDecoderDelete(decoder);
    return decoded;
}

} // namespace

FullSize webpScaledSize(int width, int height, int largest) {
    const int side = std::max(width, height);
    if (largest <= 0 || side <= largest) {
        return {width, height};
    }
    // For 4000 x 3000 and largest 1000, s is 0.25 and the result 1000 x 750. For 5000 x 2 and
    // largest 100, the height rounds from 0.04 to 0 and is raised to 1.
    const double s = static_cast<double>(largest) / side;
    return {std::max(1, static_cast<int>(std::lround(width * s))),
            std::max(1, static_cast<int>(std::lround(height * s)))};
}

bool loadWebp(const uint8_t* data, size_t size, int largest, FullSize& full,
              PictureMetadata* metadata) {
    if (!data || size == 0 || size > kMaxFileBytes) {
        return false;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) ||
        WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) {
        return false;
    }
    const WebPBitstreamFeatures& features = config.input;
    const int width = features.width;
    const int height = features.height;
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Animations ignore `largest` and come out at the full canvas size.
    if (features.has_animation) {
        if (!loadFirstFrame(data, size, width, height)) {
            return false;
        }
    } else {
        // Lossless pictures, and the alpha planes of lossy ones, are decoded
        // through a picture of 32-bit pixels of the decoder's own.
        const bool alpha = features.has_alpha != 0;
        const uint64_t channels = alpha ? 4 : 3;
        const uint64_t pixels = uint64_t(width) * uint64_t(height);
        // Format 1 is lossy. An opaque lossy picture is counted at 3 bytes a pixel, an opaque
        // lossless one at 7, and one with alpha at 8, in each case for the full size even when it
        // is scaled down.
        const uint64_t working = features.format == 1 && !alpha ? 0 : 4;
        if (!withinLimits(pixels, pixels * (channels + working))) {
            return false;
        }
        const FullSize out = webpScaledSize(width, height, largest);
        if (!makeImage(out.width, out.height, alpha)) {
            return false;
        }
        const size_t stride = static_cast<size_t>(out.width) * channels;
        config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
        // libwebp writes into the library's own pixels, with rows packed without padding. Marking
        // the memory as external keeps WebPFreeDecBuffer from freeing it.
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = ilGetData();
        config.output.u.RGBA.stride = static_cast<int>(stride);
        config.output.u.RGBA.size = stride * static_cast<size_t>(out.height);
        if (out.width != width || out.height != height) {
            config.options.use_scaling = 1;
            config.options.scaled_width = out.width;
            config.options.scaled_height = out.height;
            // Reduced to half or less, as for thumbnails, the picture shows
            // nothing of the in-loop filter: skipping it saves a good part of
            // the decoding, as the reduced JPEG decoding skips its smoothing.
            if (2 * std::max(out.width, out.height) <= std::max(width, height)) {
                config.options.bypass_filtering = 1;
                config.options.no_fancy_upsampling = 1;
            }
        }
        const VP8StatusCode status = WebPDecode(data, size, &config);
        WebPFreeDecBuffer(&config.output);
        if (status != VP8_STATUS_OK) {
            return false;
        }
    }
    // Written only after a successful decode, so `full` keeps its old value on failure.
    full.width = width;
    full.height = height;
    if (metadata) {
        readMetadata(data, size, *metadata);
    }
    return true;
}

} // namespace tavix
