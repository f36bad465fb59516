// Large pages for large blocks. A decoded photograph or a resampled picture is
// tens of megabytes, written once from end to end soon after it is allocated.
// Faulted in 4 KB at a time, such a block costs thousands of page faults, and
// a picture written column by column (a quarter turn) misses the TLB on
// nearly every pixel. Asking the kernel for 2 MB pages in the block makes both
// a few dozen. Only the 2 MB pages that lie wholly inside the block are asked
// for, so nothing outside it is made resident; the block is used and freed as
// before (std::free, or whatever allocated it). Plain C++, for the libraries
// as well as the programs.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// Below this a block is left as it is: it holds no whole large page worth
// the system call.
constexpr size_t kLargePageBytes = size_t{2} << 20;

// Asks for large pages in the part of [block, block + bytes) that is made of
// whole 2 MB pages. Call it before the block is written: pages already there
// stay small. Only advice: when the system has no large pages to give, or
// does not give them on advice, the block works as any other.
inline void adviseLargePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (!block || bytes < 2 * kLargePageBytes) {
        return;
    }
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + kLargePageBytes - 1) & ~(uintptr_t{kLargePageBytes} - 1);
    const uintptr_t end = (start + bytes) & ~(uintptr_t{kLargePageBytes} - 1);
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace platform
