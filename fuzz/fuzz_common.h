// What every reader target shares: the library is set up once, and a block a
// reader hands out is read where it must end, so a block shorter than its
// header promises shows at once under the address sanitizer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tavix/tavix.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitDllData();
    return 0;
}

// Reads every 64th byte of the block and its last one, then releases it.
inline void touchAndFree(DibBits* bits, size_t bytes) {
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < bytes; i += 64) {
        sink = sink ^ bits[i];
    }
    if (bytes > 0) {
        sink = sink ^ bits[bytes - 1];
    }
    (void)sink;
    FreeImageBits(bits);
}
