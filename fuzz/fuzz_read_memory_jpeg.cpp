// ReadMemoryJPEG on arbitrary bytes.
#include <cstdint>
#include <cstdlib>

#include "tavix/tavix.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitDllData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DibInfo info{};
    DibBits* bits = nullptr;
    if (ReadMemoryJPEG(data, size, &info.header, &bits)) {
        const size_t stride = (static_cast<size_t>(info.header.biWidth) * 3 + 3) & ~size_t{3};
        volatile uint8_t sink = 0;
        for (size_t i = 0; i < stride * static_cast<size_t>(info.header.biHeight); i += 64) {
            sink = sink ^ bits[i];
        }
        (void)sink;
        FreeImageBits(bits);
    }
    return 0;
}
