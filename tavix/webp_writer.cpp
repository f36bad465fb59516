/*
 * Encodes the bound library image as a lossy or lossless WebP file, as libwebp's default
 * configuration decides, with the quality taken from the library's JPEG setting. The bound image
 * is first brought to 8-bit RGB or RGBA, which changes it for later users too. Its pixels are then
 * imported into a libwebp picture, and the encoder streams its output through a callback into the
 * opened file.
 */
#include "tavix/webp_writer.h"

#include <IL/il.h>
#include <cstdio>
#include <webp/encode.h>

namespace tavix {

namespace {

// Returning 0 makes the encoder stop and report failure, so a short write reaches the caller of
// saveWebp.
int writeToFile(const uint8_t* data, size_t size, const WebPPicture* picture) {
    auto* file = static_cast<FILE*>(picture->custom_ptr);
    return size == 0 || std::fwrite(data, 1, size, file) == size ? 1 : 0;
}

// Frees the imported pixels on every return path. Copying is disabled because two copies would
// free the same memory.
struct Picture {
    WebPPicture p;
    Picture() { ok = WebPPictureInit(&p) != 0; }
    ~Picture() { WebPPictureFree(&p); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok;
};

} // namespace

bool saveWebp(const char* path) {
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    const bool alpha = format == IL_RGBA || format == IL_BGRA || format == IL_LUMINANCE_ALPHA;
    const ILenum wanted = alpha ? IL_RGBA : IL_RGB;
    if ((format != static_cast<ILint>(wanted) || ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_BYTE) &&
        !ilConvertImage(wanted, IL_UNSIGNED_BYTE)) {
        return false;
    }
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    const ILubyte* data = ilGetData();
    const int channels = alpha ? 4 : 3;
    if (!data || width <= 0 || height <= 0 || width > WEBP_MAX_DIMENSION ||
        height > WEBP_MAX_DIMENSION || ilGetInteger(IL_IMAGE_BPP) != channels) {
        return false;
    }
    WebPConfig config;
    if (!WebPConfigInit(&config)) {
        return false;
    }
    config.quality = static_cast<float>(ilGetInteger(IL_JPG_QUALITY));
    config.thread_level = 0;
    Picture picture;
    if (!picture.ok) {
        return false;
    }
    picture.p.width = width;
    picture.p.height = height;
    // Rows stored bottom-up are handed over from the top one down, by a
    // negative stride.
    const int stride = width * channels;
    const bool bottomUp = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
    // With 2 x 3 RGB pixels the stride is 6, so a bottom-up image starts at byte 12 and steps by
    // -6 through rows at 12, 6 and 0.
    const uint8_t* top = bottomUp ? data + static_cast<size_t>(height - 1) * stride : data;
    const int step = bottomUp ? -stride : stride;
    if (!(alpha ? WebPPictureImportRGBA(&picture.p, top, step)
                : WebPPictureImportRGB(&picture.p, top, step))) {
        return false;
    }
    // Opened only after the import, so the failures above leave an existing file as it was.
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        return false;
    }
    picture.p.writer = writeToFile;
    picture.p.custom_ptr = file;
    const bool encoded = WebPEncode(&config, &picture.p) != 0;
    // Closed whether or not encoding worked. Buffered data may fail to reach the disk only here,
    // so the result counts.
    const bool closed = std::fclose(file) == 0;
    return encoded && closed;
}

} // namespace tavix
