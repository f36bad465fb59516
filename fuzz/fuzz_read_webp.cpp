// The WebP reader (still pictures, animations, metadata chunks) behind every
// read export; see fuzz_own_format.h for the input's form.
#include "fuzz_own_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return own_format::run("webp", data, size);
}
