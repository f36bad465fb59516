#include "plakora/selection/icon_maker.h"

#include <mutex>

#include "plakora/selection/tavix_lock.h"
#include "tavix/tavix.h"

namespace plakora {

namespace {

class LibraryIconMaker : public IconMaker {
public:
    platform::IconHandle make(const std::string& path, const platform::Size& size) override {
        std::lock_guard<std::mutex> hold(tavixLock());
        return GetItemIcon(path.c_str(), &size);
    }
};

} // namespace

std::unique_ptr<IconMaker> makeLibraryIconMaker() { return std::make_unique<LibraryIconMaker>(); }

} // namespace plakora
