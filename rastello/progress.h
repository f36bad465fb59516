// The caller's progress callback as one pass of the work sees it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "rastello/rastello.h"

namespace rastello {

// A pass reports its own percentage r (0 to 99) and the callback receives
// start + r * (end - start) / 100, so the passes of one resize share the
// callback's 0 to 100.
class PassProgress {
public:
    PassProgress(ResizeProgress callback, int start, int end)
        : callback_(callback), start_(start), end_(end) {}

    bool reporting() const { return callback_ != nullptr; }

    // Reports that item `index` of `count` is next; true when the callback
    // says stop. Only ever called on the thread that called the resize.
    bool stopAt(int64_t index, int64_t count) const {
        const int64_t percent = 100 * index / count;
        return callback_(static_cast<int32_t>(start_ + percent * (end_ - start_) / 100));
    }

private:
    ResizeProgress callback_;
    int start_;
    int end_;
};

// Enough blocks per pass that stopping answers quickly, few enough that each
// block is a worthwhile share of work for the threads.
constexpr int64_t kBlocksPerPass = 32;

// Walks items [0, count) (columns or rows, each reported before it is done) in
// blocks: asks the progress about every item of a block in order, then has
// `work(begin, end)` do the items before the first one the callback stopped
// at. Returns false when stopped; the items from there on are left undone.
// Without a callback the whole range is one block.
template <class Work>
bool walkInBlocks(int64_t count, const PassProgress& progress, Work&& work) {
    const int64_t block =
        progress.reporting() ? std::max<int64_t>(1, (count + kBlocksPerPass - 1) / kBlocksPerPass)
                             : count;
    for (int64_t begin = 0; begin < count; begin += block) {
        const int64_t end = std::min(count, begin + block);
        int64_t stop = end;
        if (progress.reporting()) {
            for (int64_t i = begin; i < end; ++i) {
                if (progress.stopAt(i, count)) {
                    stop = i;
                    break;
                }
            }
        }
        if (stop > begin) {
            work(begin, stop);
        }
        if (stop < end) {
            return false;
        }
    }
    return true;
}

} // namespace rastello
