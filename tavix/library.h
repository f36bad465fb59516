// State shared by the exports: the image library's lifetime and the last error.
#pragma once

#include <IL/il.h>

namespace tavix {

// Sets the library up with Tavix's settings if nobody has yet.
void ensureLibrary();

// The last error recorded by Tavix itself (the library keeps its own).
ILenum lastError();
void recordError(ILenum error);

} // namespace tavix
