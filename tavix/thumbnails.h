// Tavix thumbnails and icon tiles. Thumbnails go into a buffer the caller
// supplies, which must hold dibStride24(maxWidth) * maxHeight bytes. Icons are
// the platform layer's icons, owned by the caller and released with
// platform::destroyIcon. Included by tavix.h.
#pragma once

#include <cstdint>

#include "platform/dib.h"
#include "platform/icon.h"

#if !defined(TAVIX_API)
#if defined(TAVIX_BUILDING)
#define TAVIX_API __attribute__((visibility("default")))
#else
#define TAVIX_API
#endif
#endif

extern "C" {

// The picture fitted into maxWidth x maxHeight, aspect kept, enlarged when it
// is smaller. JPEG files are decoded at a reduced scale when that still covers
// the box. False (header and buffer untouched) when the file cannot be read.
TAVIX_API bool GetThumbnail(const char* path, int32_t maxWidth, int32_t maxHeight,
                            DibHeader* header, DibBits* buffer);

// As GetThumbnail, but a picture that already fits keeps its size unless
// alwaysScale is set. fullSize (two integers, or null) receives the file's own
// width and height, before any reduction; bitsPerPixel (or null) the bits a
// pixel of the picture as decoded (8 for grey or palette files, 24, 32, ...).
TAVIX_API bool GetThumbnailEx(const char* path, int32_t maxWidth, int32_t maxHeight,
                              DibHeader* header, DibBits* buffer, int32_t* fullSize,
                              int32_t* bitsPerPixel, bool alwaysScale);

// GetThumbnailEx for the files it decodes at a reduced scale without the
// image library: JPEG files by their name that the reduced decoder takes. The
// same outputs, byte for byte; it never touches the image library's shared
// state, so several threads may call it at once, and beside one thread in the
// other exports. False, with every output untouched, for every other file and
// every failure: GetThumbnailEx then makes the thumbnail and says whether the
// file can be read at all.
TAVIX_API bool GetThumbnailExDirect(const char* path, int32_t maxWidth, int32_t maxHeight,
                                    DibHeader* header, DibBits* buffer, int32_t* fullSize,
                                    int32_t* bitsPerPixel, bool alwaysScale);

// A tile of size->cx x size->cy for the file: the picture on white inside a
// light grey frame. Null when the file cannot be read.
TAVIX_API platform::IconHandle GetItemIcon(const char* path, const platform::Size* size);

// The same from a bitmap in memory: a header followed by its palette (1, 2, 4
// and 8 bits), and its rows. 16, 24 and 32 bits are taken too; null for other
// depths and for compressed rows.
TAVIX_API platform::IconHandle GetItemIconFromBits(const DibHeader* info, const void* bits,
                                                   const platform::Size* size);

} // extern "C"

// The tile from a packed 24-bit bitmap (header, then its rows). Null on failure.
TAVIX_API platform::IconHandle GenerateIcon(const void* packedBitmap, const platform::Size& size);

// The tile's two bitmaps, both owned by the caller afterwards: 0 on success, 1
// on failure (both outputs null then).
TAVIX_API int32_t GenerateIconBitmaps(const void* packedBitmap, const platform::Size& size,
                                      platform::BitmapHandle* mask,
                                      platform::BitmapHandle* colour);
