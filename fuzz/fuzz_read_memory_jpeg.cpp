// ReadMemoryJPEG on arbitrary bytes.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DibInfo info{};
    DibBits* bits = nullptr;
    if (ReadMemoryJPEG(data, size, &info.header, &bits)) {
        // Sized from the header's width and height at 24 bits, not from biSizeImage; touchAndFree
        // also releases the block.
        touchAndFree(bits, dibImageBytes(info.header.biWidth, info.header.biHeight, 24));
    }
    return 0;
}
