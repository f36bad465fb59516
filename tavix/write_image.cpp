// The write exports: WriteImage by extension (GIF through Tavix's own writer)
// and Convert from one file to another.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "tavix/formats.h"
#include "tavix/il_image.h"
#include "tavix/library.h"
#include "tavix/loading.h"
#include "tavix/picture_finishing.h"
#include "tavix/replacing_file.h"
#include "tavix/tavix.h"
#include "tavix/tiff_alpha.h"
#include "tavix/webp_writer.h"

// Exported by the image library but missing from its header.
extern "C" ILboolean ilSaveCHeader(ILconst_string fileName, char* internalName);

namespace tavix {

namespace {

// The image library's savers do not look at what their writes return: on a
// full disk, or past the process's file size limit, they finish a truncated
// file and report success. Its file access goes through these instead while a
// save runs, and any short write, failed seek or failed close marks the save
// as failed. The library runs one save at a time (its state is global).
bool writeFailed = false;

ILHANDLE ILAPIENTRY checkedOpen(ILconst_string path) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        writeFailed = true;
    }
    return file;
}

void ILAPIENTRY checkedClose(ILHANDLE handle) {
    if (handle && std::fclose(static_cast<FILE*>(handle)) != 0) {
        writeFailed = true;
    }
}

ILint ILAPIENTRY checkedPutc(ILubyte c, ILHANDLE handle) {
    const int result = std::fputc(c, static_cast<FILE*>(handle));
    if (result == EOF) {
        writeFailed = true;
    }
    return result;
}

ILint ILAPIENTRY checkedSeek(ILHANDLE handle, ILint offset, ILint origin) {
    const int result = std::fseek(static_cast<FILE*>(handle), offset, origin);
    if (result != 0) {
        writeFailed = true;
    }
    return result;
}

ILint ILAPIENTRY checkedTell(ILHANDLE handle) {
    return static_cast<ILint>(std::ftell(static_cast<FILE*>(handle)));
}

ILint ILAPIENTRY checkedWrite(const void* buffer, ILuint size, ILuint count, ILHANDLE handle) {
    // Some savers write empty fields from no buffer at all.
    if (size == 0 || count == 0) {
        return 0;
    }
    const size_t written = std::fwrite(buffer, size, count, static_cast<FILE*>(handle));
    if (written != count) {
        writeFailed = true;
    }
    return static_cast<ILint>(written);
}

bool saveThroughLibrary(ILenum type, const char* path) {
    switch (type) {
    case IL_JASC_PAL: return ilSavePal(path) == IL_TRUE;
    case kTypeWebp: return saveWebp(path);
    case IL_CHEAD: {
        char name[] = "IL_IMAGE";
        return ilSaveCHeader(path, name) == IL_TRUE;
    }
    default: return ilSave(type, path) == IL_TRUE;
    }
}

bool saveAs(ILenum type, const char* path) {
    writeFailed = false;
    ilSetWrite(checkedOpen, checkedClose, checkedPutc, checkedSeek, checkedTell, checkedWrite);
    const bool saved = saveThroughLibrary(type, path);
    ilResetWrite();
    return saved && !writeFailed;
}

bool currentHasAlpha() {
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    return format == IL_RGBA || format == IL_BGRA || format == IL_LUMINANCE_ALPHA;
}

// Saves the current image under path in the given format. The file appears
// under its name only once the library has written all of it.
bool saveCurrent(const char* path, ILenum type) {
    if (type == IL_TYPE_UNKNOWN) {
        recordError(IL_INVALID_EXTENSION);
        return false;
    }
    // The library's palette PCX writer leaves the palette short or seeks
    // gigabytes past the end of the file; a 24-bit PCX shows the same picture.
    if (type == IL_PCX && ilGetInteger(IL_IMAGE_FORMAT) == IL_COLOUR_INDEX &&
        !ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE)) {
        return false;
    }
    ReplacingFile out(path);
    if (!saveAs(type, out.path().c_str())) {
        return false;
    }
    if (type == IL_TIF && currentHasAlpha() && !markTiffAlphaUnassociated(out.path())) {
        return false;
    }
    return out.commit();
}

bool endsInGif(const char* path) {
    const size_t length = std::strlen(path);
    return length >= 5 && strcasecmp(path + length - 3, "gif") == 0;
}

bool writeGif(const char* path, const DibHeader* header, const DibBits* bits) {
    if (header->biWidth <= 0 || header->biHeight <= 0 || header->biClrUsed > kDibMaxColors) {
        return false;
    }
    const size_t paletteBytes = dibPaletteEntries(*header) * sizeof(RgbQuad);
    const size_t pixelBytes = dibImageBytes(header->biWidth, header->biHeight, header->biBitCount);
    auto* packed =
        static_cast<uint8_t*>(std::malloc(sizeof(DibHeader) + paletteBytes + pixelBytes));
    if (!packed) {
        return false;
    }
    std::memcpy(packed, header, sizeof(DibHeader));
    std::memcpy(packed + sizeof(DibHeader), dibColors(header), paletteBytes);
    std::memcpy(packed + sizeof(DibHeader) + paletteBytes, bits, pixelBytes);
    const int result = WriteDib2Gif(path, packed);
    std::free(packed);
    return result != 0;
}

} // namespace

} // namespace tavix

extern "C" {

bool WriteImage(const char* path, const DibHeader* header, const DibBits* bits) {
    if (!path || !header || !bits) {
        return false;
    }
    if (tavix::endsInGif(path)) {
        return tavix::writeGif(path, header, bits);
    }
    ILenum format = 0;
    switch (header->biBitCount) {
    case 8: format = IL_COLOUR_INDEX; break;
    case 24: format = IL_BGR; break;
    case 32: format = IL_BGRA; break;
    default: return false;
    }
    const int width = header->biWidth;
    const int height = header->biHeight;
    if (width <= 0 || height <= 0 ||
        (format == IL_COLOUR_INDEX && header->biClrUsed > kDibMaxColors)) {
        return false;
    }
    const ILenum type = tavix::saveFormatFor(tavix::extensionOf(path));
    tavix::ensureLibrary();
    tavix::BoundImage image;
    const auto bytesPerPixel = static_cast<ILubyte>(header->biBitCount / 8);
    if (!ilTexImage(width, height, 1, bytesPerPixel, format, IL_UNSIGNED_BYTE, nullptr)) {
        return false;
    }
    ilRegisterOrigin(IL_ORIGIN_LOWER_LEFT);
    // The library takes its rows back to back; copying them closed up keeps the
    // caller's padded block as it is.
    ILubyte* data = ilGetData();
    const size_t rowBytes = dibRowBytes(width, header->biBitCount);
    const size_t stride = dibStride(width, header->biBitCount);
    for (int y = 0; y < height; ++y) {
        std::memcpy(data + static_cast<size_t>(y) * rowBytes,
                    bits + static_cast<size_t>(y) * stride, rowBytes);
    }
    if (format == IL_COLOUR_INDEX) {
        // A colour count of 0 means the full 256; an empty palette would take
        // the library's writers down or make them write a file no program can
        // open. Photoshop files always carry the full table.
        const size_t used = dibPaletteEntries(*header);
        RgbQuad palette[kDibMaxColors] = {};
        std::memcpy(palette, dibColors(header), used * sizeof(RgbQuad));
        const size_t entries = type == IL_PSD ? kDibMaxColors : used;
        ilRegisterPal(palette, static_cast<ILuint>(entries * sizeof(RgbQuad)), IL_PAL_BGR32);
    }
    return tavix::saveCurrent(path, type);
}

bool Convert(const char* sourcePath, const char* destinationPath) {
    if (!sourcePath || !destinationPath) {
        return false;
    }
    tavix::ensureLibrary();
    tavix::BoundImage image;
    tavix::PictureMetadata metadata;
    if (!tavix::loadFile(sourcePath, nullptr, &metadata)) {
        return false;
    }
    // The file written carries neither the source's orientation nor its
    // profile: a picture that is to be turned or converted is saved as it is
    // meant to be seen. Others are saved with their channels as loaded.
    if (tavix::needsFinishing(metadata) && !tavix::finishLoadedImage(metadata)) {
        return false;
    }
    return tavix::saveCurrent(destinationPath,
                              tavix::saveFormatFor(tavix::extensionOf(destinationPath)));
}

} // extern "C"
