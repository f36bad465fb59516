// Which files the selection pages treat as images: the file name's extension
// against the formats the image library reads.
#pragma once

#include <string_view>

namespace plakora {

// True when the text after the last "." of the path (the whole path when it has
// none), in lower case, is one of the supported extensions.
bool IsSupportedImage(std::string_view path);

} // namespace plakora
