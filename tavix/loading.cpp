#include "tavix/loading.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/large_pages.h"
#include "tavix/byte_order.h"
#include "tavix/colour_profile.h"
#include "tavix/dib_convert.h"
#include "tavix/formats.h"
#include "tavix/heif_reader.h"
#include "tavix/il_image.h"
#include "tavix/input_guard.h"
#include "tavix/jpeg_reduced.h"
#include "tavix/jpeg_whole.h"
#include "tavix/limits.h"
#include "tavix/metadata_reading.h"
#include "tavix/picture_finishing.h"
#include "tavix/pnm_reader.h"
#include "tavix/psd_alpha.h"
#include "tavix/webp_reader.h"
#include "tavix/xpm_reader.h"

namespace tavix {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

// Reads a whole regular file of at most kMaxFileBytes; the loaders then work
// on memory, where a read past the end of a damaged file stops at the end of
// the buffer.
bool readWholeFile(const char* path, Buffer& buffer, size_t& size) {
    // Opened without waiting: a pipe or device under the name is refused
    // before anything would block on it.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              static_cast<uint64_t>(st.st_size) <= kMaxFileBytes;
    if (ok) {
        size = static_cast<size_t>(st.st_size);
        buffer.reset(static_cast<uint8_t*>(platform::allocateLargeBlock(size)));
        ok = buffer != nullptr;
        for (size_t done = 0; ok && done < size;) {
            const ssize_t n = ::read(fd, buffer.get() + done, size - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            ok = n > 0;
            done += ok ? static_cast<size_t>(n) : 0;
        }
    }
    ::close(fd);
    return ok;
}

// A multi-page PCX file is a table of page offsets followed by ordinary PCX
// pages. The image library's own loader for it refuses every such file, so the
// first page is handed to its PCX loader instead.
bool loadDcxFirstPage(const uint8_t* data, size_t size) {
    constexpr uint32_t kMagic = 0x3ADE68B1;
    if (size < 12 || le32(data) != kMagic) {
        return false;
    }
    const uint32_t first = le32(data + 4);
    const uint32_t second = le32(data + 8);
    if (first < 8 || first >= size) {
        return false;
    }
    const size_t end = second > first && second <= size ? second : size;
    return ilLoadL(IL_PCX, data + first, static_cast<ILuint>(end - first)) == IL_TRUE;
}

} // namespace

bool loadOwnFormat(ILenum type, const uint8_t* data, size_t size, int largest, FullSize& full,
                   PictureMetadata* metadata) {
    if (type == kTypeHeif) {
        return loadHeif(data, size, largest, full, metadata);
    }
    return type == kTypeWebp && loadWebp(data, size, largest, full, metadata);
}

bool loadMemory(ILenum type, const void* data, size_t size, PictureMetadata* metadata) {
    if (!data || size == 0 || size > std::numeric_limits<ILuint>::max()) {
        return false;
    }
    if (type == IL_TYPE_UNKNOWN || !inputLooksSafe(type, static_cast<const uint8_t*>(data), size)) {
        return false;
    }
    if (type == kTypeHeif || type == kTypeWebp) {
        FullSize full;
        return loadOwnFormat(type, static_cast<const uint8_t*>(data), size, 0, full, metadata);
    }
    if (type == IL_PNM) {
        return loadPnm(static_cast<const uint8_t*>(data), size);
    }
    if (type == IL_XPM) {
        return loadXpm(static_cast<const uint8_t*>(data), size);
    }
    if (type == IL_DCX) {
        return loadDcxFirstPage(static_cast<const uint8_t*>(data), size);
    }
    if (type == IL_GIF) {
        size = gifLoadableLength(static_cast<const uint8_t*>(data), size);
    }
    return ilLoadL(type, data, static_cast<ILuint>(size)) == IL_TRUE;
}

namespace {

// What the file's bytes say of the picture beside its pixels, for the formats
// whose loaders are the image library's. A TIFF file's orientation tag is
// set to top left on the way (see takeTiffFacts).
void readMetadata(ILenum type, uint8_t* data, size_t size, PictureMetadata& metadata) {
    switch (type) {
    case IL_JPG: metadata = readJpegMetadata(data, size); break;
    case IL_PNG: metadata = readPngMetadata(data, size); break;
    case IL_TIF: metadata = readTiffMetadata(data, size); break;
    default: break;
    }
}

// The file's bytes and the loader that takes them: the extension's format, or
// the one the contents name when the extension names none. The metadata, when
// asked for, is read before the loader sees the bytes.
bool readForLoading(const char* path, Buffer& buffer, size_t& size, ILenum& type,
                    PictureMetadata* metadata) {
    if (!path || !*path) {
        return false;
    }
    const LoadFormat format = loadFormatFor(extensionOf(path));
    if (format.refused || !readWholeFile(path, buffer, size)) {
        return false;
    }
    type = format.type;
    if (type == IL_TYPE_UNKNOWN) {
        type = ownFormatOf(buffer.get(), size);
    }
    if (type == IL_TYPE_UNKNOWN) {
        type = ilDetermineTypeL(buffer.get(), static_cast<ILuint>(size));
        if (!isLoadFormat(type)) {
            return false; // a loader none of the checks were written for
        }
    }
    adaptForLoader(type, buffer.get(), size);
    if (metadata) {
        readMetadata(type, buffer.get(), size, *metadata);
    }
    return true;
}

// The image library leaves the fourth channel of a Photoshop picture
// uninitialised: the file's own alpha plane takes its place, and a picture
// without one is opaque.
void takePsdAlpha(const uint8_t* data, size_t size) {
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    if ((format != IL_RGBA && format != IL_BGRA) || !ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) ||
        ilGetInteger(IL_IMAGE_BPP) != 4 || !ilGetData()) {
        return;
    }
    const int width = ilGetInteger(IL_IMAGE_WIDTH);
    const int height = ilGetInteger(IL_IMAGE_HEIGHT);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const std::vector<uint8_t> alpha = readPsdAlpha(data, size);
    const bool topDown = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT;
    ILubyte* rgba = ilGetData();
    for (int y = 0; y < height; ++y) {
        // The plane's rows run top first.
        const uint8_t* a = alpha.size() == pixels
                               ? alpha.data() + static_cast<size_t>(topDown ? y : height - 1 - y) *
                                                    static_cast<size_t>(width)
                               : nullptr;
        ILubyte* row = rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            row[4 * x + 3] = a ? a[x] : 255;
        }
    }
}

// The image library's JPEG loader hands a CMYK picture on as R, G, B, A
// holding the file's C, M, Y, K: it becomes R, G, B here as the JPEG decoders
// make it, through the file's CMYK profile or by the formula, the samples
// inverted where the file has an Adobe marker. The profile is used up.
bool takeJpegInk(const uint8_t* data, size_t size, PictureMetadata& metadata) {
    if (ilGetInteger(IL_IMAGE_FORMAT) != IL_RGBA || ilGetInteger(IL_IMAGE_BPP) != 4 ||
        ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_BYTE || !ilGetData()) {
        return true;
    }
    const ILuint width = static_cast<ILuint>(ilGetInteger(IL_IMAGE_WIDTH));
    const ILuint height = static_cast<ILuint>(ilGetInteger(IL_IMAGE_HEIGHT));
    const ILenum origin = static_cast<ILenum>(ilGetInteger(IL_IMAGE_ORIGIN));
    const size_t pixels = static_cast<size_t>(width) * height;
    const bool inverted = jpegHasAdobeMarker(data, size);
    const auto conversion =
        profileColourSpace(metadata.icc) == ProfileSpace::Cmyk
            ? conversionToSrgb(metadata.icc, PixelLayout::Cmyk, PixelLayout::Rgb)
            : nullptr;
    metadata.icc.clear();
    Buffer rgb(static_cast<uint8_t*>(std::malloc(pixels * 3)));
    if (!rgb) {
        return false;
    }
    uint8_t* ink = ilGetData();
    if (conversion) {
        if (inverted) {
            for (size_t i = 0; i < pixels * 4; ++i) {
                ink[i] = static_cast<uint8_t>(255 - ink[i]);
            }
        }
        conversion->convert(ink, rgb.get(), pixels);
    } else {
        cmykToRgbPlainly(ink, rgb.get(), pixels, inverted, false);
    }
    if (!ilTexImage(width, height, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, rgb.get())) {
        return false;
    }
    ilRegisterOrigin(origin);
    return true;
}

// Loads the bytes and reads what lies beside the pixels that only the bytes
// hold: a Photoshop file's alpha plane, a JPEG file's CMYK form.
bool loadForFinishing(ILenum type, const uint8_t* data, size_t size, PictureMetadata& metadata) {
    if (!loadMemory(type, data, size, &metadata)) {
        return false;
    }
    if (type == IL_PSD) {
        takePsdAlpha(data, size);
    } else if (type == IL_JPG && !takeJpegInk(data, size, metadata)) {
        return false;
    }
    // The TIFF loader multiplies colours by their alpha, whatever the file
    // stores.
    metadata.premultiplied = type == IL_TIF;
    return true;
}

// The bound image as a 24-bit block, finished and placed upright and then
// turned by quarterTurns. The library's picture is released before the
// block is placed, so that only the two blocks are held at once.
bool finishedDib24(const PictureMetadata& metadata, int quarterTurns, DibHeader* header,
                   DibBits** bits) {
    DibHeader plainHeader{};
    // produceDib24 writes null here only when memory for the block ran out.
    DibBits unwritten = 0;
    DibBits* plain = &unwritten;
    if (!finishColours(metadata) || !produceDib24(&plainHeader, &plain)) {
        if (!plain) {
            *bits = nullptr;
        }
        return false;
    }
    // Nothing of the library's picture is needed any more: a picture of one
    // pixel takes its place.
    ilTexImage(1, 1, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, nullptr);
    const Placement placement = combine(uprightPlacement(metadata), turnsPlacement(quarterTurns));
    if (placement.identity()) {
        *header = plainHeader;
        *bits = plain;
        return true;
    }
    DibBits* placed = placedDib24(plain, plainHeader.biWidth, plainHeader.biHeight, placement);
    std::free(plain);
    if (!placed) {
        *bits = nullptr;
        return false;
    }
    const bool quarter = placement.transposes();
    fillHeader(header, quarter ? plainHeader.biHeight : plainHeader.biWidth,
               quarter ? plainHeader.biWidth : plainHeader.biHeight, 24);
    *bits = placed;
    return true;
}

// The files decoded without the image library, straight into the block,
// upright and then turned by quarterTurns.
bool decodeDirect(ILenum type, const uint8_t* data, size_t size, const PictureMetadata& metadata,
                  int quarterTurns, DibHeader* header, DibBits** bits,
                  const BlockSource* source = nullptr) {
    // The guard's refusals hold for the direct decoder too: it must take
    // nothing the library's way would refuse.
    return type == IL_JPG && inputLooksSafe(type, data, size) &&
           decodeJpegWhole(data, size,
                           combine(uprightPlacement(metadata), turnsPlacement(quarterTurns)),
                           metadata.icc, header, bits, source);
}

} // namespace

bool readFileDib24Direct(const char* path, int quarterTurns, DibHeader* header, DibBits** bits,
                         const BlockSource* source) {
    if (!path || !*path || !header || !bits) {
        return false;
    }
    // Only a JPEG name: telling the format from the contents asks the library.
    const LoadFormat format = loadFormatFor(extensionOf(path));
    Buffer buffer;
    size_t size = 0;
    if (format.refused || format.type != IL_JPG || !readWholeFile(path, buffer, size)) {
        return false;
    }
    adaptForLoader(IL_JPG, buffer.get(), size);
    const PictureMetadata metadata = readJpegMetadata(buffer.get(), size);
    return decodeDirect(IL_JPG, buffer.get(), size, metadata, quarterTurns, header, bits, source);
}

bool loadFileReducedDirect(const char* path, SizeHint& hint, ReducedPicture& picture,
                           PictureMetadata& metadata) {
    // Only a JPEG name: telling the format from the contents asks the library.
    if (!path || !*path || loadFormatFor(extensionOf(path)).type != IL_JPG) {
        return false;
    }
    Buffer buffer;
    size_t size = 0;
    ILenum type = IL_TYPE_UNKNOWN;
    PictureMetadata read;
    if (!readForLoading(path, buffer, size, type, &read) || type != IL_JPG ||
        !inputLooksSafe(type, buffer.get(), size)) {
        return false;
    }
    int fullWidth = 0, fullHeight = 0;
    if (!decodeJpegReduced(buffer.get(), size, hint.largest, fullWidth, fullHeight, read.icc,
                           picture)) {
        return false;
    }
    hint.reduced = true;
    hint.fullWidth = fullWidth;
    hint.fullHeight = fullHeight;
    read.icc.clear(); // converted while decoding
    metadata = std::move(read);
    return true;
}

bool loadFile(const char* path, SizeHint* hint, PictureMetadata* metadata) {
    Buffer buffer;
    size_t size = 0;
    ILenum type = IL_TYPE_UNKNOWN;
    PictureMetadata read;
    if (!readForLoading(path, buffer, size, type, &read)) {
        return false;
    }
    if (hint && (type == kTypeHeif || type == kTypeWebp)) {
        FullSize full;
        hint->reduced = loadOwnFormat(type, buffer.get(), size, hint->largest, full, &read);
        hint->fullWidth = full.width;
        hint->fullHeight = full.height;
        if (hint->reduced && metadata) {
            *metadata = std::move(read);
        }
        return hint->reduced;
    }
    if (hint && type == IL_JPG) {
        if (!inputLooksSafe(type, buffer.get(), size)) {
            return false;
        }
        hint->reduced = loadJpegReduced(buffer.get(), size, hint->largest, hint->fullWidth,
                                        hint->fullHeight, read.icc);
        read.icc.clear(); // converted while decoding
        if (hint->reduced && metadata) {
            *metadata = std::move(read);
        }
        return hint->reduced;
    }
    if (!loadForFinishing(type, buffer.get(), size, read)) {
        return false;
    }
    if (metadata) {
        *metadata = std::move(read);
    }
    return true;
}

bool readFileDib24(const char* path, int quarterTurns, DibHeader* header, DibBits** bits) {
    if (!header || !bits) {
        return false;
    }
    Buffer buffer;
    size_t size = 0;
    ILenum type = IL_TYPE_UNKNOWN;
    PictureMetadata metadata;
    if (!readForLoading(path, buffer, size, type, &metadata)) {
        return false;
    }
    if (decodeDirect(type, buffer.get(), size, metadata, quarterTurns, header, bits)) {
        return true;
    }
    BoundImage image;
    const bool loaded = loadForFinishing(type, buffer.get(), size, metadata);
    buffer.reset();
    return loaded && finishedDib24(metadata, quarterTurns, header, bits);
}

bool readMemoryJpegDib24(const uint8_t* data, size_t size, DibHeader* header, DibBits** bits) {
    if (!data || !header || !bits) {
        return false;
    }
    PictureMetadata metadata = readJpegMetadata(data, size);
    if (inputLooksSafe(IL_JPG, data, size) &&
        decodeJpegWhole(data, size, uprightPlacement(metadata), metadata.icc, header, bits)) {
        return true;
    }
    BoundImage image;
    return loadForFinishing(IL_JPG, data, size, metadata) &&
           finishedDib24(metadata, 0, header, bits);
}

void fillHeader(DibHeader* header, int width, int height, int bitCount) {
    header->biSize = sizeof(DibHeader);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<uint16_t>(bitCount);
    header->biCompression = kBiRgb;
    header->biSizeImage = static_cast<uint32_t>(static_cast<size_t>(width) * (bitCount / 8) *
                                                static_cast<size_t>(height));
    header->biXPelsPerMeter = 0;
    header->biYPelsPerMeter = 0;
    header->biClrUsed = 0;
    header->biClrImportant = 0;
}

bool produceDib24(DibHeader* header, DibBits** bits) {
    if (!loadedImageLooksSafe()) {
        return false;
    }
    ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE);
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    const ILubyte* data = ilGetData();
    // A conversion the library could not make leaves another layout behind:
    // reading it as three bytes a pixel would run past its data.
    if (!data || width <= 0 || height <= 0 || ilGetInteger(IL_IMAGE_BPP) != 3 ||
        ilGetInteger(IL_IMAGE_FORMAT) != IL_RGB ||
        ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_BYTE) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    if (rowBytes * static_cast<size_t>(height) > std::numeric_limits<uint32_t>::max()) {
        return false; // the header could not state its size
    }
    const size_t stride = dibStride24(width);
    auto* block =
        static_cast<DibBits*>(platform::allocateLargeBlock(stride * static_cast<size_t>(height)));
    if (!block) {
        *bits = nullptr;
        return false;
    }
    writeDib24(data, width, height, ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT, block);
    fillHeader(header, width, height, 24);
    *bits = block;
    return true;
}

} // namespace tavix
