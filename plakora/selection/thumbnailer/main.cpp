// plakora-thumbnailer: makes thumbnail tiles for the file lists in a process
// of its own, one per worker, so that workers run side by side (the image
// library keeps its working image in process-wide state) and a file that
// brings the library down costs only this process. It speaks the tile
// protocol on standard input and output, which are one socket.
#include <cstdio>
#include <string>
#include <vector>

#include "plakora/selection/tile_protocol.h"
#include "tavix/tavix.h"

using namespace plakora;

namespace {

bool answer(int fd, const platform::Icon* icon) {
    const uint32_t none = 0;
    if (!icon || !icon->colour || !icon->mask || icon->colour->width != icon->mask->width ||
        icon->colour->height != icon->mask->height) {
        return writeExactly(fd, &none, sizeof none, 0);
    }
    const uint32_t one = 1;
    const int32_t size[2] = {icon->colour->width, icon->colour->height};
    const size_t colourBytes = icon->colour->stride() * static_cast<size_t>(size[1]);
    const size_t maskBytes = icon->mask->stride() * static_cast<size_t>(size[1]);
    return writeExactly(fd, &one, sizeof one, 0) && writeExactly(fd, size, sizeof size, 0) &&
           writeExactly(fd, icon->colour->bits, colourBytes, 0) &&
           writeExactly(fd, icon->mask->bits, maskBytes, 0);
}

} // namespace

int main(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "plakora-thumbnailer is started by Plakora's file lists\n");
        return 2;
    }
    InitDllData();
    const int in = 0, out = 1;
    std::string path;
    for (;;) {
        uint32_t length = 0;
        if (!readExactly(in, &length, sizeof length, 0)) {
            break; // the caller closed its end
        }
        if (length == 0 || length > kMaxTilePath) {
            return 1;
        }
        path.resize(length);
        int32_t side[2] = {0, 0};
        if (!readExactly(in, path.data(), length, 0) || !readExactly(in, side, sizeof side, 0)) {
            return 1;
        }
        platform::IconHandle icon = nullptr;
        if (side[0] > 0 && side[1] > 0 && side[0] <= kMaxTileSide && side[1] <= kMaxTileSide &&
            path.find('\0') == std::string::npos) {
            const platform::Size size{side[0], side[1]};
            icon = GetItemIcon(path.c_str(), &size);
        }
        const bool sent = answer(out, icon);
        platform::destroyIcon(icon);
        if (!sent) {
            return 1;
        }
    }
    ShutdownDllData();
    return 0;
}
