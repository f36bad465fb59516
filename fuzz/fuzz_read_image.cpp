// ReadImage over every extension it reads by: the first input byte picks the
// extension, the rest becomes the file. The file lives in /dev/shm (or $TMPDIR)
// under a per-process name, so several fuzzing jobs can run side by side.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tavix/tavix.h"

namespace {

// Every extension with a loader of its own, plus one that leaves the choice to
// the contents. "pcd" is refused before any read and so is left out.
const char* const kExtensions[] = {
    "tga", "jpg", "dds", "png", "bmp", "gif", "ico", "pcx", "pnm", "psd", "sgi", "tif",
    "xpm", "cut", "dcx", "lif", "mdl", "pic", "pix", "psp", "pxr", "wal", "bin",
};
constexpr size_t kExtensionCount = sizeof kExtensions / sizeof kExtensions[0];

std::string scratchPath(const char* extension) {
    static const std::string base = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/tavix-fuzz-" + std::to_string(getpid());
    }();
    return base + "." + extension;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitDllData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string path = scratchPath(kExtensions[data[0] % kExtensionCount]);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::abort(); // the scratch folder is not writable: nothing would be tested
    }
    if (size > 1) {
        std::fwrite(data + 1, 1, size - 1, f);
    }
    std::fclose(f);

    DibInfo info{};
    DibBits* bits = nullptr;
    if (ReadImage(path.c_str(), &info.header, &bits)) {
        // Touch every byte the header promises, so a short block shows at once.
        const size_t stride = (static_cast<size_t>(info.header.biWidth) * 3 + 3) & ~size_t{3};
        volatile uint8_t sink = 0;
        for (size_t i = 0; i < stride * static_cast<size_t>(info.header.biHeight); i += 64) {
            sink = sink ^ bits[i];
        }
        (void)sink;
        FreeImageBits(bits);
    }
    std::remove(path.c_str());
    return 0;
}
