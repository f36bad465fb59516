// Saving an image without ever putting the file it replaces at risk.
#pragma once

#include <string>

#include "platform/dib.h"

namespace velmora {

// Writes the image through Tavix (the format follows the extension of path)
// into a new file in the target's folder and renames it over the target only
// once it is complete, with the target's permissions (a new file gets the
// usual ones). A symbolic link is followed to the file it names. The written
// file is read back first: lossless formats must give the same pixels, JPEG
// the same size from a complete file. When the folder takes no new file, or
// the write fails or is interrupted, the target is left as it was and the
// answer is false.
bool WriteImageReplacing(const std::string& path, const DibHeader* header, const DibBits* bits);

} // namespace velmora
