// Tavix: the suite's image file library. Every decoded image comes back as a
// DibHeader plus a block of 24-bit bottom-up padded B, G, R rows that the caller
// releases with FreeImageBits. No export throws or shows anything: failures are
// answered by the result. Calls must come from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dib.h"

#if defined(TAVIX_BUILDING)
#define TAVIX_API __attribute__((visibility("default")))
#else
#define TAVIX_API
#endif

extern "C" {

// A library image owned by the caller; see CreateILImage.
typedef struct TavixILImage TavixILImage;

// Lifetime: InitDllData once per process before anything else.
TAVIX_API bool InitDllData(void);
TAVIX_API void ShutdownDllData(void);

// Reading. On success *bits receives a block to release with FreeImageBits. On
// failure the header and *bits are left as they were.
TAVIX_API bool ReadImage(const char* path, DibHeader* header, DibBits** bits);
// ReadImage with the picture turned by quarterTurns clockwise quarter turns
// (taken modulo 4, so -1 is one turn the other way): one clockwise turn takes
// pixel (x, y), counted from the top left, to column height-1-y, row x of a
// picture height wide and width high, and the header gives the turned size.
// JPEG files are decoded straight into the turned block, so no second copy is
// held; other formats are read and then turned by a copy.
TAVIX_API bool ReadImageTurned(const char* path, int quarterTurns, DibHeader* header,
                               DibBits** bits);
// ReadImageTurned for the files it decodes straight into the block: JPEG
// files by their name that the direct decoder takes. It never touches the
// image library's shared state, so several threads may call it at once, and
// beside one thread in the other exports. False, with the header and *bits
// untouched, for every other file and every failure: ReadImageTurned then
// reads the file and says whether it can be read at all.
TAVIX_API bool ReadImageTurnedDirect(const char* path, int quarterTurns, DibHeader* header,
                                     DibBits** bits);
// Lends a block for a picture of `bytes` bytes: one of at least that many,
// which FreeImageBits can release, or null to let Tavix allocate its own.
typedef void* (*TavixBlockSource)(size_t bytes, void* context);
// ReadImageTurnedDirect with the picture's block asked of `source` (called at
// most once, with `context`, on the calling thread), so that a caller reading
// many pictures can reuse their blocks. A block lent is the picture's on
// success and released on failure.
TAVIX_API bool ReadImageTurnedDirectInto(const char* path, int quarterTurns,
                                         TavixBlockSource source, void* context, DibHeader* header,
                                         DibBits** bits);
TAVIX_API bool ReadMemoryJPEG(const void* data, size_t size, DibHeader* header, DibBits** bits);
// Photoshop pictures come back R, G, B (R, G, B, A with alpha: biBitCount 32),
// rows bottom-up and not padded.
TAVIX_API bool ReadMemoryPSD(const void* data, size_t size, DibHeader* header, DibBits** bits);

// The largest picture the readers take, in pixels: a file declaring more is
// refused before anything is allocated for it. Pictures whose loader would
// need more than three bytes a pixel at that size (16-bit channels, alpha,
// float samples, animation frames, cube faces) are held to the same number of
// bytes as an 8-bit RGB picture at the cap, so may have fewer pixels.
TAVIX_API uint64_t TavixMaxPixels(void);
// The most memory, in megabytes of 2^20 bytes, that reading any picture the
// readers take may use at once (the file's bytes included, the caller's own
// buffer for ReadMemoryJPEG and ReadMemoryPSD not).
TAVIX_API unsigned TavixReadMemoryBoundMB(void);

// Writing, by the path's extension; "gif" names go to WriteDib2Gif. The header
// must be followed by its palette for 8-bit images (a DibInfo). The caller's
// pixels are never changed.
TAVIX_API bool WriteImage(const char* path, const DibHeader* header, const DibBits* bits);

TAVIX_API bool FreeImageBits(DibBits* bits);

// Loads source and saves it under destination, whose extension picks the format.
TAVIX_API bool Convert(const char* sourcePath, const char* destinationPath);

// Compatibility entry points that do nothing.
TAVIX_API bool IsImageSupported(const char* path);
TAVIX_API bool IsOutputSupported(const char* path);
TAVIX_API bool GetSrcFormatFilter(char* filter);
TAVIX_API bool GetDstFormatFilter(char* filter);
TAVIX_API bool ReadImage24(const char* path, DibHeader* header, DibBits** bits);
TAVIX_API int GetSrcFormatFilterEx(char* filter, int size);
TAVIX_API int GetDstFormatFilterEx(char* filter, int size);

// A library image that lives until DeleteILImage; null when memory runs out.
TAVIX_API TavixILImage* CreateILImage(void);
TAVIX_API void DeleteILImage(TavixILImage* image);

// Writes a packed bitmap (header, biClrUsed palette entries, padded rows) as a
// GIF89a file. 1 when the whole file was written, 0 otherwise; a failed write
// leaves no file behind under that name and never harms a file already there.
TAVIX_API int WriteDib2Gif(const char* path, const void* packedBitmap);

// Scales a bitmap in memory to size[0] x size[1] (with keepAspect, by the
// smaller of the two factors, the other side rounded up) with the editor's
// transform engine: bilinear down to a factor of 0.7, box averages below.
// Sources of any depth give 24 bits; the header receives the source's with
// the new size, 24 bits and no palette; the caller's buffer must hold
// dibStride24(width) * height bytes of the result. False, header and buffer
// untouched, for a result of no pixels or an unreadable source.
TAVIX_API bool ResizeImage(const DibHeader* sourceHeader, const DibBits* sourceBits,
                           DibHeader* resultHeader, DibBits* resultBits, const int32_t* size,
                           bool keepAspect);

} // extern "C"

// Thumbnails and icon tiles.
#include "tavix/thumbnails.h"
