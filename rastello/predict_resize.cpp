// Method 2: doubling passes with the table's prediction, then method 1.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "rastello/methods.h"
#include "rastello/split.h"

namespace rastello {

namespace {

// Rows of 127 kept above and below every working image: the splitting rule
// reads up to two rows beyond the image (and a few bytes beyond its first and
// last rows), which land there.
constexpr int64_t kMarginRows = 3;
constexpr uint8_t kMarginValue = 127;

// One doubling pass, by the size of the image it starts from.
struct Pass {
    bool widthPass; // doubles the width, else the height
    int64_t width;
    int64_t height;
};

// The passes of a resize that is not stopped: while a doubled width (height)
// stays within half the destination's, the width (then the height) is doubled.
// A stopped resize runs a first part of these.
std::vector<Pass> plannedPasses(int64_t width, int64_t height, int64_t destinationWidth,
                                int64_t destinationHeight) {
    std::vector<Pass> passes;
    while (4 * width <= destinationWidth || 4 * height <= destinationHeight) {
        if (4 * width <= destinationWidth) {
            passes.push_back({true, width, height});
            width *= 2;
        }
        if (4 * height <= destinationHeight) {
            passes.push_back({false, width, height});
            height *= 2;
        }
    }
    return passes;
}

// A working image: rows at the image's own stride, below kMarginRows rows of
// the buffer's widest image. The passes alternate between two such buffers,
// each made all 127 and sized for the largest image it will hold. Every image
// in a buffer starts at the same place and is at least as large as the one
// before it, so whatever the splitting rule reads beyond an image's rows is
// 127, and what it reads in their padding is the same leftover of the image
// before, whatever the size of the margins.
struct WorkBuffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    std::ptrdiff_t imageOffset = 0;
};

// The bytes of a large block are first written by all members of the team,
// each its own pieces, so that neither the writing nor the kernel's first
// touch of the pages is left to one thread.
constexpr int64_t kFillPiece = int64_t{1} << 16;

template <class Fill>
void inPieces(WorkerTeam& team, size_t bytes, Fill&& fill) {
    const auto pieces = static_cast<int64_t>((bytes + kFillPiece - 1) / kFillPiece);
    team.run(pieces, kFillPiece / 8, [&](int64_t p0, int64_t p1, int) {
        const size_t begin = static_cast<size_t>(p0 * kFillPiece);
        const size_t end = std::min(bytes, static_cast<size_t>(p1 * kFillPiece));
        fill(begin, end);
    });
}

// A team member's room for one row of a pass, sized on the calling thread
// for the widest row of all passes before any of them runs.
struct RowScratch {
    split::LineScratch line;
    std::vector<uint8_t> firsts;  // a width pass's outputs, before they are
    std::vector<uint8_t> seconds; // interleaved into the output row

    explicit RowScratch(size_t samples)
        : firsts(samples), seconds(samples) {
        line.first.resize(samples);
        line.candidates.resize(samples);
        line.entries.resize(samples);
    }
};

void splitRows(const SourceImage& in, uint8_t* out, std::ptrdiff_t outStride, bool widthPass,
               const PredictionTable& table, const uint8_t* directions, RowScratch& room,
               int64_t r0, int64_t r1) {
    const int64_t samples = in.width * 3;
    split::LineScratch& scratch = room.line;
    std::vector<uint8_t>& firsts = room.firsts;
    std::vector<uint8_t>& seconds = room.seconds;
    for (int64_t y = r0; y < r1; ++y) {
        const uint8_t* row = in.bits + y * in.stride;
        if (widthPass) {
            // Output pixels 2x and 2x + 1 of the same row.
            split::splitLine(row, samples, 3, in.stride, table, directions, firsts.data(),
                             seconds.data(), scratch);
            uint8_t* to = out + y * outStride;
            for (int64_t x = 0; x < in.width; ++x) {
                for (int ch = 0; ch < 3; ++ch) {
                    to[x * 6 + ch] = firsts[x * 3 + ch];
                    to[x * 6 + 3 + ch] = seconds[x * 3 + ch];
                }
            }
        } else {
            // Output rows 2y and 2y + 1, same width and stride.
            uint8_t* upper = out + 2 * y * outStride;
            split::splitLine(row, samples, in.stride, 3, table, directions, upper,
                             upper + outStride, scratch);
        }
    }
}

} // namespace

void resizePrediction(const SourceImage& source, const TargetImage& destination,
                      ResizeProgress progress, const PredictionTable& table, WorkerTeam& team) {
    const std::vector<Pass> plan =
        plannedPasses(source.width, source.height, destination.width, destination.height);
    if (plan.empty()) {
        // Nothing to double: method 1 from the source itself reads only samples
        // inside it, the same as from a copy with margins.
        resizeLinear(source, destination, PassProgress(progress, 70, 100), team);
        return;
    }

    // The source with its margin rows.
    const size_t margin = static_cast<size_t>(source.stride * kMarginRows);
    const size_t sourceBytes = static_cast<size_t>(source.stride * source.height);
    const size_t copyBytes = 2 * margin + sourceBytes;
    const std::unique_ptr<uint8_t[]> sourceCopy(new uint8_t[copyBytes]);
    inPieces(team, copyBytes, [&](size_t begin, size_t end) {
        for (size_t at = begin; at < end;) {
            // Split at the ends of the margins: 127 there, the source between.
            const size_t upTo = at < margin ? std::min(end, margin)
                                : at < margin + sourceBytes ? std::min(end, margin + sourceBytes)
                                                            : end;
            if (at >= margin && at < margin + sourceBytes) {
                std::memcpy(sourceCopy.get() + at, source.bits + (at - margin), upTo - at);
            } else {
                std::memset(sourceCopy.get() + at, kMarginValue, upTo - at);
            }
            at = upTo;
        }
    });

    WorkBuffer buffers[2];
    {
        std::ptrdiff_t widest[2] = {0, 0};
        std::ptrdiff_t largest[2] = {0, 0};
        for (size_t i = 0; i < plan.size(); ++i) {
            const Pass& pass = plan[i];
            const int64_t width = pass.widthPass ? 2 * pass.width : pass.width;
            const int64_t height = pass.widthPass ? pass.height : 2 * pass.height;
            widest[i % 2] = std::max(widest[i % 2], rowStride(width));
            largest[i % 2] = std::max(largest[i % 2], rowStride(width) * height);
        }
        for (int b = 0; b < 2; ++b) {
            buffers[b].imageOffset = widest[b] * kMarginRows;
            buffers[b].size = static_cast<size_t>(2 * buffers[b].imageOffset + largest[b]);
            buffers[b].bytes.reset(new uint8_t[buffers[b].size]);
        }
    }
    for (WorkBuffer& buffer : buffers) {
        uint8_t* const bytes = buffer.bytes.get();
        inPieces(team, buffer.size, [bytes](size_t begin, size_t end) {
            std::memset(bytes + begin, kMarginValue, end - begin);
        });
    }

    const uint8_t* directions = split::directionTable();
    int64_t total = 0;
    int64_t widestRow = 0;
    for (const Pass& pass : plan) {
        total += pass.width * pass.height;
        widestRow = std::max(widestRow, pass.width * 3);
    }
    std::vector<RowScratch> rooms;
    rooms.reserve(static_cast<size_t>(team.size()));
    for (int member = 0; member < team.size(); ++member) {
        rooms.emplace_back(static_cast<size_t>(widestRow));
    }

    SourceImage current{sourceCopy.get() + margin, source.width, source.height, source.stride};
    int64_t width = source.width;
    int64_t height = source.height;
    int64_t done = 0;
    int start = 0;
    bool cancelled = false;
    size_t passIndex = 0;
    auto runPass = [&](bool widthPass) {
        done += width * height;
        const int end = static_cast<int>(done * 70 / total);
        WorkBuffer& into = buffers[passIndex % 2];
        const int64_t outWidth = widthPass ? 2 * width : width;
        const int64_t outHeight = widthPass ? height : 2 * height;
        const SourceImage out{into.bytes.get() + into.imageOffset, outWidth, outHeight,
                              rowStride(outWidth)};
        uint8_t* outBits = into.bytes.get() + into.imageOffset;
        const bool finished = walkInBlocks(
            current.height, PassProgress(progress, start, end), [&](int64_t r0, int64_t r1) {
                // Once stopped, nothing of the passes still to come can reach
                // the destination: they only ask the callback.
                if (cancelled) {
                    return;
                }
                team.run(r1 - r0, current.width * 6, [&](int64_t b0, int64_t b1, int member) {
                    splitRows(current, outBits, out.stride, widthPass, table, directions,
                              rooms[static_cast<size_t>(member)], r0 + b0, r0 + b1);
                });
            });
        if (!finished) {
            cancelled = true;
        }
        current = out;
        start = end;
        ++passIndex;
    };
    // Within a step the width is doubled before the height; once stopped, the
    // steps go on only while a width pass is due.
    while (4 * width <= destination.width || (4 * height <= destination.height && !cancelled)) {
        if (4 * width <= destination.width) {
            runPass(true);
            width *= 2;
        }
        if (4 * height <= destination.height) {
            runPass(false);
            height *= 2;
        }
    }
    if (!cancelled) {
        resizeLinear(current, destination, PassProgress(progress, 70, 100), team);
    }
}

} // namespace rastello
