// The thumbnail and tile paths: a file loaded with a size hint (JPEG files
// decoded at a reduced scale), fitted into a box and written into a buffer of
// exactly the box's size, or made into a tile; and tiles made from bitmaps in
// memory of any depth.
//
// Input: one byte naming the extension (the list of fuzz_read_image, so its
// seeds serve here behind one more byte), one byte choosing the call and the
// box, then the file. The choice byte: bits 0-2 the box side (1, 2, 7, 32, 71,
// 300, 400, 1000), bits 3-4 its shape (square, wide, tall, thin), bit 5 the
// always-scale flag (for the tiles: an 8-bit screen), bits 6-7 the call
// (GetThumbnailEx beside GetThumbnailExDirect, GetThumbnail, GetItemIcon,
// GetItemIconFromBits). For
// GetItemIconFromBits the file is a bitmap header with 256 palette entries
// followed by rows, taken only when it holds all the rows its header states.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fuzz_common.h"

namespace {

const char* const kExtensions[] = {
    "tga", "jpg", "dds", "png", "bmp", "gif", "ico", "pcx", "pnm", "psd", "sgi", "tif",
    "xpm", "cut", "dcx", "lif", "mdl", "pic", "pix", "psp", "pxr", "wal", "bin",
};
constexpr size_t kExtensionCount = sizeof kExtensions / sizeof kExtensions[0];
constexpr int kSides[8] = {1, 2, 7, 32, 71, 300, 400, 1000};


void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Reads every byte of the tile's colour bitmap and checks its shape.
void touchIcon(platform::IconHandle icon, const platform::Size& size) {
    if (!icon) {
        return;
    }
    check(icon->colour && icon->mask && icon->colour->width == size.cx &&
          icon->colour->height == size.cy && icon->mask->width == size.cx);
    volatile uint8_t sink = 0;
    const size_t bytes = dibImageBytes(size.cx, size.cy, 24);
    for (size_t i = 0; i < bytes; i += 61) {
        sink = sink ^ icon->colour->bits[i];
    }
    (void)sink;
    platform::destroyIcon(icon);
}

void fromBits(const uint8_t* data, size_t size, const platform::Size& tile) {
    if (size < sizeof(DibInfo)) {
        return;
    }
    // Copies, so that the sanitizer sees exactly the bytes each part holds.
    auto* info = static_cast<DibInfo*>(std::malloc(sizeof(DibInfo)));
    std::memcpy(info, data, sizeof(DibInfo));
    const DibHeader& h = info->header;
    const size_t rows = size - sizeof(DibInfo);
    const int64_t pixels = int64_t{h.biWidth} * h.biHeight;
    if (h.biWidth > 0 && h.biHeight > 0 && pixels <= (int64_t{1} << 22) &&
        dibImageBytes(h.biWidth, h.biHeight, h.biBitCount) <= rows) {
        auto* bits = static_cast<uint8_t*>(
            std::malloc(dibImageBytes(h.biWidth, h.biHeight, h.biBitCount) + 1));
        std::memcpy(bits, data + sizeof(DibInfo),
                    dibImageBytes(h.biWidth, h.biHeight, h.biBitCount));
        touchIcon(GetItemIconFromBits(&info->header, bits, &tile), tile);
        std::free(bits);
    }
    std::free(info);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const int side = kSides[data[1] & 7];
    int maxWidth = side, maxHeight = side;
    switch ((data[1] >> 3) & 3) {
    case 1: maxHeight = side / 2 + 1; break;
    case 2: maxWidth = side / 3 + 1; break;
    case 3: maxHeight = 1; break;
    }
    const bool flag = (data[1] & 0x20) != 0;
    const int call = data[1] >> 6;
    const platform::Size tile{maxWidth, maxHeight};
    platform::setScreenBitsPerPixel(call >= 2 && flag ? 8 : 24);

    if (call == 3) {
        fromBits(data + 2, size - 2, tile);
        return 0;
    }

    const std::string path = writeScratch("tavix-fuzz-thumb", kExtensions[data[0] % kExtensionCount],
                                          data + 2, size - 2);

    if (call == 2) {
        touchIcon(GetItemIcon(path.c_str(), &tile), tile);
    } else {
        // Exactly the bytes the box needs: a write past them is caught.
        const size_t bytes = dibImageBytes(maxWidth, maxHeight, 24);
        auto* buffer = static_cast<DibBits*>(std::malloc(bytes));
        DibInfo info{};
        int32_t full[2] = {0, 0};
        int32_t bits = 0;
        // GetThumbnailEx goes with the lock-free reduced decoder, which must
        // give the same outputs byte for byte whenever it takes the file.
        DibInfo directInfo{};
        int32_t directFull[2] = {0, 0};
        int32_t directBits = 0;
        auto* direct = static_cast<DibBits*>(std::malloc(bytes));
        const bool directOk = call == 0 &&
                              GetThumbnailExDirect(path.c_str(), maxWidth, maxHeight,
                                                   &directInfo.header, direct, directFull,
                                                   &directBits, flag);
        const bool ok = call == 0
                            ? GetThumbnailEx(path.c_str(), maxWidth, maxHeight, &info.header,
                                             buffer, full, &bits, flag)
                            : GetThumbnail(path.c_str(), maxWidth, maxHeight, &info.header, buffer);
        if (directOk) {
            const DibHeader& h = directInfo.header;
            check(ok && std::memcmp(&h, &info.header, sizeof h) == 0 &&
                  directFull[0] == full[0] && directFull[1] == full[1] && directBits == bits &&
                  std::memcmp(direct, buffer, dibImageBytes(h.biWidth, h.biHeight, 24)) == 0);
        }
        std::free(direct);
        if (ok) {
            const DibHeader& h = info.header;
            check(h.biBitCount == 24 && h.biWidth >= 1 && h.biHeight >= 1 &&
                  h.biWidth <= maxWidth && h.biHeight <= maxHeight);
            check(call != 0 || (full[0] >= 1 && full[1] >= 1 && bits >= 8));
            volatile uint8_t sink = 0;
            const size_t used = dibImageBytes(h.biWidth, h.biHeight, 24);
            for (size_t i = 0; i < used; i += 61) {
                sink = sink ^ buffer[i];
            }
            sink = sink ^ buffer[used - 1];
            (void)sink;
        }
        std::free(buffer);
    }
    std::remove(path.c_str());
    return 0;
}
