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
    // Called once on the worker's thread before its first job: a maker that
    // needs a slow start (a helper process) gets it out of the way.
    virtual void prepare() {}
};

// Tiles from the image library (GetItemIcon) in this process, one caller in
// it at a time.
std::unique_ptr<IconMaker> makeLibraryIconMaker();

// Tiles from a helper process (plakora-thumbnailer at helperPath), started on
// first use and again after it ended. A helper that dies or takes longer than
// timeoutMs on one file counts as a failed try.
std::unique_ptr<IconMaker> makeHelperIconMaker(const std::string& helperPath,
                                               int timeoutMs = 60000);

// plakora-thumbnailer beside the running program, or empty when it is not there.
std::string thumbnailHelperPath();

// A helper process per worker when the helper is installed, so that workers
// make tiles side by side; else the library in this process.
std::unique_ptr<IconMaker> makeDefaultIconMaker();

} // namespace plakora
