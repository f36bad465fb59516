// ReadImage over every extension it reads by, and the lock-free JPEG decoder
// beside it: the first input byte picks the extension (and the decoder's
// turn), the rest becomes the file. The file lives in /dev/shm (or $TMPDIR)
// under a per-process name, so several fuzzing jobs can run side by side.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fuzz_common.h"

namespace {

// Every extension with a loader of its own, plus one that leaves the choice to
// the contents. "pcd" is refused before any read and so is left out.
const char* const kExtensions[] = {
    "tga", "jpg", "dds", "png", "bmp", "gif", "ico", "pcx", "pnm", "psd", "sgi", "tif",
    "xpm", "cut", "dcx", "lif", "mdl", "pic", "pix", "psp", "pxr", "wal", "bin",
};
constexpr size_t kExtensionCount = sizeof kExtensions / sizeof kExtensions[0];


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string path =
        writeScratch("tavix-fuzz", kExtensions[data[0] % kExtensionCount], data + 1, size - 1);

    DibInfo info{};
    DibBits* bits = nullptr;
    if (ReadImage(path.c_str(), &info.header, &bits)) {
        touchAndFree(bits, dibImageBytes(info.header.biWidth, info.header.biHeight, 24));
    }
    // The lock-free decoder the print pipeline reads JPEG files with, turned
    // by the quarter turns the first byte's high part gives.
    DibInfo turned{};
    bits = nullptr;
    if (ReadImageTurnedDirect(path.c_str(), data[0] / kExtensionCount % 4, &turned.header,
                              &bits)) {
        touchAndFree(bits, dibImageBytes(turned.header.biWidth, turned.header.biHeight, 24));
    }
    std::remove(path.c_str());
    return 0;
}
