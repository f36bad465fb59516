// ReadMemoryPSD on arbitrary bytes.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DibInfo info{};
    DibBits* bits = nullptr;
    if (ReadMemoryPSD(data, size, &info.header, &bits)) {
        touchAndFree(bits, info.header.biSizeImage); // no row padding here
    }
    return 0;
}
