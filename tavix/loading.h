// Loading a file or a memory image into the current library image.
#pragma once

#include <IL/il.h>
#include <cstddef>
#include <cstdint>

#include "platform/dib.h"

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
bool loadFile(const char* path, SizeHint* hint = nullptr);

// Loads bytes of a known format.
bool loadMemory(ILenum type, const void* data, size_t size);

// Turns the current image into a 24-bit header and a padded bottom-up B, G, R
// block. The header and *bits are only written when the whole block exists;
// *bits becomes null when memory for it cannot be had.
bool produceDib24(DibHeader* header, DibBits** bits);

// Reads the file into a 24-bit header and padded bottom-up B, G, R block,
// turned by quarterTurns clockwise quarter turns (taken modulo 4). JPEG files
// the whole-picture decoder takes are decoded straight into the block; every
// other file, and every JPEG file it does not take, goes through a temporary
// library image as produceDib24 describes, then is turned by a copy. The
// header and *bits are only written when the whole block exists; *bits
// becomes null when memory for it cannot be had.
bool readFileDib24(const char* path, int quarterTurns, DibHeader* header, DibBits** bits);

// Fills a header as every read path does.
void fillHeader(DibHeader* header, int width, int height, int bitCount);

} // namespace tavix
