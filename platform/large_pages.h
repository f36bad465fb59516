// Large pages for large blocks. A decoded photograph or a resampled picture is
// tens of megabytes, written once from end to end soon after it is allocated.
// Faulted in 4 KB at a time, such a block costs thousands of page faults, and
// a picture written column by column (a quarter turn) misses the TLB on
// nearly every pixel. Asking the kernel for 2 MB pages in the block makes both
// a few dozen. Only the 2 MB pages that lie wholly inside the block are asked
// for, so nothing outside it is made resident; the block is used and freed as
// before (std::free, or whatever allocated it). A block that starts on a 2 MB
// boundary (allocateLargeBlock) has all of it but its last partial page in
// large pages. Plain C++, for the libraries as well as the programs.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace platform {

// The size of a large page; a smaller block holds none.
constexpr size_t kLargePageBytes = size_t{2} << 20;

// Asks for large pages in the part of [block, block + bytes) that is made of
// whole 2 MB pages. Call it before the block is written: pages already there
// stay small. Only advice: when the system has no large pages to give, or
// does not give them on advice, the block works as any other.
inline void adviseLargePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (!block || bytes < kLargePageBytes) {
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

// From this size on a block is given large pages; a smaller one is a plain
// heap block. A block of a few megabytes comes out of the heap itself: its
// 2 MB alignment leaves up to 2 MB of slack beside it, and a large page in the
// heap stays resident, whole, after the block is freed, under whatever small
// blocks take its place. A picture-sized block is mapped by itself and gives
// everything back when freed.
constexpr size_t kLargeBlockFloor = size_t{8} << 20;

// A block of `bytes` for std::free, like std::malloc's, in large pages as far
// as the system gives them: from kLargeBlockFloor on it starts on a 2 MB
// boundary, so that only its last partial page is left small. Null when there
// is no memory.
inline void* allocateLargeBlock(size_t bytes) {
    if (bytes < kLargeBlockFloor) {
        return std::malloc(bytes);
    }
    void* block = nullptr;
    if (posix_memalign(&block, kLargePageBytes, bytes) != 0) {
        return nullptr;
    }
    adviseLargePages(block, bytes);
    return block;
}

} // namespace platform
