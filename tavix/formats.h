// How file names map to the image library's formats, for loading and for saving.
#pragma once

#include <IL/il.h>
#include <string>

namespace tavix {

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

} // namespace tavix
