// ReadMemoryPSD on arbitrary bytes.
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
    if (ReadMemoryPSD(data, size, &info.header, &bits)) {
        // The pixels are not padded: biSizeImage bytes in all.
        volatile uint8_t sink = 0;
        for (size_t i = 0; i < info.header.biSizeImage; i += 64) {
            sink = sink ^ bits[i];
        }
        (void)sink;
        FreeImageBits(bits);
    }
    return 0;
}
