// What every reader target shares: the library is set up once, and a block a
// reader hands out is read where it must end, so a block shorter than its
// header promises shows at once under the address sanitizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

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

// Writes the input to the file the readers are given: one per process, named
// by the target and the extension, in memory where it can be. A scratch folder
// that cannot be written aborts, since nothing would be tested.
inline std::string writeScratch(const char* target, const char* extension, const uint8_t* data,
                                size_t size) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    const std::string path = std::string(dir ? dir : "/tmp") + "/" + target + "-" +
                             std::to_string(getpid()) + "." + extension;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::abort();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, f);
    }
    std::fclose(f);
    return path;
}
