// The task allocator: malloc underneath, each block preceded by a header that
// records its size and marks it as ours.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "navlet/id_list.h"

namespace navlet {
namespace {

constexpr uint64_t kMagic = 0x4E41564C45544D41ull; // marks a block as the allocator's

struct alignas(std::max_align_t) BlockHeader {
    uint64_t magic;
    size_t size;
};

BlockHeader* headerOf(void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(block) - sizeof(BlockHeader));
}

class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(const void*, void** object) override {
        if (object)
            *object = nullptr;
        return E_FAIL;
    }
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override {
        // The allocator lives as long as the process; never below one.
        uint32_t left = references_.load();
        while (left > 1 && !references_.compare_exchange_weak(left, left - 1)) {
        }
        return left > 1 ? left - 1 : 1;
    }
    void* Alloc(size_t size) override {
        if (size > SIZE_MAX - sizeof(BlockHeader))
            return nullptr;
        auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
        if (!header)
            return nullptr;
        header->magic = kMagic;
        header->size = size;
        return header + 1;
    }
    void* Realloc(void* block, size_t size) override {
        if (!block)
            return Alloc(size);
        if (size == 0) {
            Free(block);
            return nullptr;
        }
        if (size > SIZE_MAX - sizeof(BlockHeader))
            return nullptr;
        BlockHeader* old = headerOf(block);
        auto* header = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + size));
        if (!header)
            return nullptr;
        header->size = size;
        return header + 1;
    }
    void Free(void* block) override {
        if (!block)
            return;
        BlockHeader* header = headerOf(block);
        header->magic = 0;
        std::free(header);
    }
    size_t GetSize(void* block) override { return block ? headerOf(block)->size : SIZE_MAX; }
    int DidAlloc(void* block) override {
        if (!block)
            return -1;
        return headerOf(block)->magic == kMagic ? 1 : 0;
    }
    void HeapMinimize() override {}

private:
    std::atomic<uint32_t> references_{1};
};

TaskAllocator& allocator() {
    // Never destroyed, so that blocks freed during exit still find it.
    static TaskAllocator* instance = new TaskAllocator;
    return *instance;
}

} // namespace

IMalloc* GetTaskAllocator() {
    allocator().AddRef();
    return &allocator();
}

void* TaskMemAlloc(size_t size) { return allocator().Alloc(size); }

void TaskMemFree(void* block) { allocator().Free(block); }

} // namespace navlet
