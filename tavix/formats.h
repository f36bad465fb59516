// How file names map to the image library's formats, for loading and for saving.
#pragma once

#include <IL/il.h>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavix {

// Formats Tavix decodes with libraries of their own rather than the image
// library's loaders; their codes lie outside the image library's range.
inline constexpr ILenum kTypeHeif = 0x7F01; // HEIC, HEIF and AVIF, through libheif
inline constexpr ILenum kTypeWebp = 0x7F02; // WebP, through libwebp

// The file name's extension (the text after the last dot of its last
// component), in lower case; empty when it has none.
std::string extensionOf(const char* path);

// What to do with a file when loading it.
struct LoadFormat {
    bool refused; // the extension is never loaded (pcd)
    ILenum type;  // the loader to use, IL_TYPE_UNKNOWN to tell from the contents
};
LoadFormat loadFormatFor(const std::string& extension);

// The format to save under this extension, IL_TYPE_UNKNOWN when there is none.
// Palette files ("pal") are IL_JASC_PAL.
ILenum saveFormatFor(const std::string& extension);

// True for a format some extension names for loading: the only formats whose
// loaders are given files, whatever loader the contents of a file point to.
bool isLoadFormat(ILenum type);

// The format of Tavix's own decoders the bytes start as (a HEIF file of a
// brand libheif reads, or a WebP file), IL_TYPE_UNKNOWN for any other.
ILenum ownFormatOf(const uint8_t* data, size_t size);

} // namespace tavix
