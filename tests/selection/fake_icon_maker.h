// An icon maker for the tests: a tile of one colour for every path without
// "bad" in it, and a log of the paths it was asked for.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "plakora/selection/icon_maker.h"

namespace fake {

// A tile of one colour of the given size, as a made thumbnail is.
inline platform::IconHandle solidTile(const platform::Size& size) {
    platform::BitmapHandle colour = platform::createCompatibleBitmap(size.cx, size.cy);
    platform::BitmapHandle mask = platform::createMonochromeBitmap(size.cx, size.cy);
    platform::fillRect(colour, {0, 0, size.cx, size.cy}, {200, 30, 40});
    platform::IconInfo info;
    info.colour = colour;
    info.mask = mask;
    platform::IconHandle icon = platform::createIconIndirect(info);
    platform::deleteBitmap(colour);
    platform::deleteBitmap(mask);
    return icon;
}

struct MakerLog {
    std::mutex mutex;
    std::vector<std::string> paths;
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> hold(mutex);
        return paths;
    }
};

class IconMaker : public plakora::IconMaker {
public:
    explicit IconMaker(MakerLog* log) : log_(log) {}
    platform::IconHandle make(const std::string& path, const platform::Size& size) override {
        {
            std::lock_guard<std::mutex> hold(log_->mutex);
            log_->paths.push_back(path);
        }
        if (path.find("bad") != std::string::npos) {
            return nullptr;
        }
        return solidTile(size);
    }

private:
    MakerLog* log_;
};

} // namespace fake
