// What a thumbnail worker calls to make one tile. Each worker thread has its
// own maker, so a maker needs no locking of its own state.
#pragma once

#include <memory>
#include <string>

#include "platform/icon.h"

namespace plakora {

class IconMaker {
public:
    virtual ~IconMaker() = default;
    // A tile of the given size for the file, owned by the caller; null on failure.
    virtual platform::IconHandle make(const std::string& path, const platform::Size& size) = 0;
};

// Tiles from the image library (GetItemIcon), one caller in it at a time.
std::unique_ptr<IconMaker> makeLibraryIconMaker();

} // namespace plakora
