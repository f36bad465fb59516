// Fresh result buffers of many megabytes cost more in page faults than the
// work that fills them; asking for transparent huge pages before the first
// touch cuts the faults by a factor of 512 where the system allows it.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace velmora {

// Advises huge pages for the whole 2 MiB pages inside [data, data + size),
// for buffers of 8 MiB and more that have not been touched yet. Only advice:
// nothing changes where the system declines it.
inline void AdviseLargeBuffer(void* data, size_t size) {
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    if (!data || size < 4 * kHuge) {
        return;
    }
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin) {
#if defined(MADV_HUGEPAGE)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
    }
}

} // namespace velmora
