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

#include "tavix/byte_order.h"
#include "tavix/dib_convert.h"
#include "tavix/formats.h"
#include "tavix/il_image.h"
#include "tavix/input_guard.h"
#include "tavix/jpeg_reduced.h"
#include "tavix/jpeg_whole.h"
#include "tavix/limits.h"
#include "tavix/pnm_reader.h"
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
        buffer.reset(static_cast<uint8_t*>(std::malloc(size)));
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

bool loadMemory(ILenum type, const void* data, size_t size) {
    if (!data || size == 0 || size > std::numeric_limits<ILuint>::max()) {
        return false;
    }
    if (type == IL_TYPE_UNKNOWN || !inputLooksSafe(type, static_cast<const uint8_t*>(data), size)) {
        return false;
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

// The file's bytes and the loader that takes them: the extension's format, or
// the one the contents name when the extension names none.
bool readForLoading(const char* path, Buffer& buffer, size_t& size, ILenum& type) {
    if (!path || !*path) {
        return false;
    }
    const LoadFormat format = loadFormatFor(extensionOf(path));
    if (format.refused || !readWholeFile(path, buffer, size)) {
        return false;
    }
    type = format.type;
    if (type == IL_TYPE_UNKNOWN) {
        type = ilDetermineTypeL(buffer.get(), static_cast<ILuint>(size));
        if (!isLoadFormat(type)) {
            return false; // a loader none of the checks were written for
        }
    }
    adaptForLoader(type, buffer.get(), size);
    return true;
}

} // namespace

bool loadFile(const char* path, SizeHint* hint) {
    Buffer buffer;
    size_t size = 0;
    ILenum type = IL_TYPE_UNKNOWN;
    if (!readForLoading(path, buffer, size, type)) {
        return false;
    }
    if (hint && type == IL_JPG) {
        if (!inputLooksSafe(type, buffer.get(), size)) {
            return false;
        }
        hint->reduced =
            loadJpegReduced(buffer.get(), size, hint->largest, hint->fullWidth, hint->fullHeight);
        return hint->reduced;
    }
    return loadMemory(type, buffer.get(), size);
}

bool readFileDib24(const char* path, int quarterTurns, DibHeader* header, DibBits** bits) {
    if (!header || !bits) {
        return false;
    }
    DibHeader plainHeader{};
    // produceDib24 writes null here only when memory for the block ran out.
    DibBits unwritten = 0;
    DibBits* plain = &unwritten;
    {
        Buffer buffer;
        size_t size = 0;
        ILenum type = IL_TYPE_UNKNOWN;
        if (!readForLoading(path, buffer, size, type)) {
            return false;
        }
        // The guard's refusals hold for the direct decoder too: it must take
        // nothing the library's way would refuse.
        if (type == IL_JPG && inputLooksSafe(type, buffer.get(), size) &&
            decodeJpegWhole(buffer.get(), size, quarterTurns, header, bits)) {
            return true;
        }
        BoundImage image;
        const bool loaded = loadMemory(type, buffer.get(), size);
        buffer.reset();
        if (!loaded || !produceDib24(&plainHeader, &plain)) {
            if (!plain) {
                *bits = nullptr;
            }
            return false;
        }
    }
    if ((quarterTurns & 3) == 0) {
        *header = plainHeader;
        *bits = plain;
        return true;
    }
    // Turned once the library's picture is gone, so that only the two blocks
    // are held at once.
    DibBits* turned = turnedDib24(plain, plainHeader.biWidth, plainHeader.biHeight, quarterTurns);
    std::free(plain);
    if (!turned) {
        *bits = nullptr;
        return false;
    }
    const bool quarter = (quarterTurns & 1) != 0;
    fillHeader(header, quarter ? plainHeader.biHeight : plainHeader.biWidth,
               quarter ? plainHeader.biWidth : plainHeader.biHeight, 24);
    *bits = turned;
    return true;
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
    auto* block = static_cast<DibBits*>(std::malloc(stride * static_cast<size_t>(height)));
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
