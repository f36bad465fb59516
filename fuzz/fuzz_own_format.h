// What the targets of the readers Tavix has of its own (HEIF through libheif,
// WebP through libwebp) share: the file goes through every export that reads
// it, each with the finishing step behind it.
//
// Input: one byte choosing the call, then the file. The choice byte: bits 0-1
// the call (ReadImage, ReadImageTurned, GetThumbnailEx, GetItemIcon), bits 2-4
// the box side for the thumbnails (1, 7, 32, 71, 200, 400, 1000, 1500) or the
// turns, bit 5 the always-scale flag, bit 7 a name without the format's
// extension, so that the contents choose the reader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_common.h"

namespace own_format {


inline void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

inline int run(const char* extension, const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t choice = data[0];
    const std::string path =
        writeScratch("tavix-fuzz-own", choice & 0x80 ? "bin" : extension, data + 1, size - 1);

    constexpr int kSides[8] = {1, 7, 32, 71, 200, 400, 1000, 1500};
    const int side = kSides[(choice >> 2) & 7];
    DibInfo info{};
    switch (choice & 3) {
    case 0:
    case 1: {
        DibBits* bits = nullptr;
        const bool ok = (choice & 3) == 0
                            ? ReadImage(path.c_str(), &info.header, &bits)
                            : ReadImageTurned(path.c_str(), (choice >> 2) & 3, &info.header, &bits);
        if (ok) {
            check(info.header.biBitCount == 24 && info.header.biWidth > 0 &&
                  info.header.biHeight > 0);
            touchAndFree(bits, dibImageBytes(info.header.biWidth, info.header.biHeight, 24));
        }
        break;
    }
    case 2: {
        // Exactly the bytes the box needs: a write past them is caught.
        std::vector<uint8_t> buffer(dibImageBytes(side, side, 24));
        int32_t full[2] = {0, 0};
        int32_t bits = 0;
        if (GetThumbnailEx(path.c_str(), side, side, &info.header, buffer.data(), full, &bits,
                           (choice & 0x20) != 0)) {
            const DibHeader& h = info.header;
            check(h.biBitCount == 24 && h.biWidth >= 1 && h.biHeight >= 1 && h.biWidth <= side &&
                  h.biHeight <= side && full[0] >= 1 && full[1] >= 1 && bits >= 8);
            volatile uint8_t sink = 0;
            const size_t used = dibImageBytes(h.biWidth, h.biHeight, 24);
            for (size_t i = 0; i < used; i += 61) {
                sink = sink ^ buffer[i];
            }
            (void)sink;
        }
        break;
    }
    default: {
        const platform::Size tile{71, 71};
        platform::IconHandle icon = GetItemIcon(path.c_str(), &tile);
        if (icon) {
            check(icon->colour && icon->colour->width == 71 && icon->colour->height == 71);
            platform::destroyIcon(icon);
        }
        break;
    }
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace own_format
