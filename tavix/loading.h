// Loading a file or a memory image into the current library image.
#pragma once

#include <IL/il.h>
#include <cstddef>
#include <cstdint>

#include "platform/dib.h"
#include "tavix/full_size.h"
#include "tavix/jpeg_reduced.h"
#include "tavix/jpeg_whole.h"
#include "tavix/picture_metadata.h"

namespace tavix {

// What a thumbnail load asks for and learns: JPEG pictures are decoded at a
// reduced scale that still covers a box whose larger side is `largest`.
struct SizeHint {
    int largest = 0;
    bool reduced = false; // the JPEG decoder loaded the picture
    int fullWidth = 0;    // its size before reduction, when it did
    int fullHeight = 0;
};

// Loads the file by its extension's format, or by its contents when the
// extension names none. Refuses "pcd" names and inputs the guard rejects.
// When `metadata` is given it receives the picture's EXIF block and colour
// profile (JPEG, PNG and TIFF files from their bytes, other formats from
// their decoders, see loadMemory), less what the loading has applied
// already: the reduced JPEG decoding converts through the profile itself.
// The caller then finishes the bound image (tavix/picture_finishing.h).
bool loadFile(const char* path, SizeHint* hint = nullptr, PictureMetadata* metadata = nullptr);

// Loads bytes of a known format into the bound image. The decoders of
// formats the image library has no loader for fill *metadata, when it is
// given, with what they learn of the picture's orientation and profile (and
// set `upright` when they have turned the picture themselves); for the
// image library's own loaders the caller reads it from the bytes.
bool loadMemory(ILenum type, const void* data, size_t size, PictureMetadata* metadata = nullptr);

// Loads a file image of a format Tavix decodes itself (kTypeHeif, kTypeWebp)
// into the bound image, reduced for a box whose larger side is `largest`
// where the format allows (0: whole), with the picture's full size and its
// metadata (when asked for).
bool loadOwnFormat(ILenum type, const uint8_t* data, size_t size, int largest, FullSize& full,
                   PictureMetadata* metadata);

// Turns the current image into a 24-bit header and a padded bottom-up B, G, R
// block. The header and *bits are only written when the whole block exists;
// *bits becomes null when memory for it cannot be had.
bool produceDib24(DibHeader* header, DibBits** bits);

// Reads the file into a 24-bit header and padded bottom-up B, G, R block,
// upright as its EXIF orientation says, in sRGB and laid over white, then
// turned by quarterTurns clockwise quarter turns (taken modulo 4). JPEG files
// the whole-picture decoder takes are decoded straight into the block; every
// other file, and every JPEG file it does not take, goes through a temporary
// library image as produceDib24 describes, then is placed by a copy. The
// header and *bits are only written when the whole block exists; *bits
// becomes null when memory for it cannot be had.
bool readFileDib24(const char* path, int quarterTurns, DibHeader* header, DibBits** bits);

// The same for a JPEG file image in memory, unturned.
bool readMemoryJpegDib24(const uint8_t* data, size_t size, DibHeader* header, DibBits** bits);

// readFileDib24 for the files it decodes straight into the block (a JPEG
// extension and a picture the whole-picture decoder takes), without the image
// library, so that it may run on several threads at once; false for any other
// file, which readFileDib24 then answers for. The picture's block is asked of
// `source` when one is given.
bool readFileDib24Direct(const char* path, int quarterTurns, DibHeader* header, DibBits** bits,
                         const BlockSource* source = nullptr);

// loadFile with a size hint for the files it decodes with the reduced JPEG
// decoder (a JPEG extension and a picture that decoder takes), into `picture`
// instead of the bound image, without the image library, so that it may run
// on several threads at once. `hint` and `metadata` learn what loadFile tells
// them. False for any other file, which loadFile then answers for.
bool loadFileReducedDirect(const char* path, SizeHint& hint, ReducedPicture& picture,
                           PictureMetadata& metadata);

// Fills a header as every read path does.
void fillHeader(DibHeader* header, int width, int height, int bitCount);

} // namespace tavix
