// Methods 0 and 1. Both are defined column by column (the callback is asked
// before each destination column), but walk the destination row by row within
// a block of columns: the same samples come out, from memory in order.
// Source positions and weights are worked out once per column and once per
// row, with exactly the expressions the per-sample definition uses.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "rastello/methods.h"

namespace rastello {

void resizeNearest(const SourceImage& source, const TargetImage& destination,
                   const PassProgress& progress, WorkerTeam& team) {
    const double ratioX = static_cast<double>(source.width) / static_cast<double>(destination.width);
    const double ratioY =
        static_cast<double>(source.height) / static_cast<double>(destination.height);
    std::vector<std::ptrdiff_t> columnOffset(destination.width);
    for (int64_t i = 0; i < destination.width; ++i) {
        const auto sx = static_cast<int64_t>(std::floor(ratioX * static_cast<double>(i) + 0.5));
        columnOffset[i] = std::min(sx, source.width - 1) * 3;
    }
    std::vector<const uint8_t*> sourceRow(destination.height);
    for (int64_t j = 0; j < destination.height; ++j) {
        const auto sy = static_cast<int64_t>(std::floor(ratioY * static_cast<double>(j) + 0.5));
        sourceRow[j] = source.bits + std::min(sy, source.height - 1) * source.stride;
    }
    walkInBlocks(destination.width, progress, [&](int64_t c0, int64_t c1) {
        team.run(destination.height, (c1 - c0) * 3, [&](int64_t r0, int64_t r1, int) {
            for (int64_t j = r0; j < r1; ++j) {
                const uint8_t* from = sourceRow[j];
                uint8_t* to = destination.bits + j * destination.stride;
                for (int64_t i = c0; i < c1; ++i) {
                    std::memcpy(to + i * 3, from + columnOffset[i], 3);
                }
            }
        });
    });
}

namespace {

// Where one destination column or row falls between two source columns or
// rows: the first one's offset, the second one's, and their weights.
struct Tap {
    std::ptrdiff_t first;
    std::ptrdiff_t second;
    double weight;     // of the second: the fraction f
    double complement; // of the first: 1 - f
};

// The taps of `count` destination positions over `sourceCount` source ones,
// `step` bytes apart. The ratio is (sourceCount - 1) / count, so the last
// position falls short of the last source one. With a single source column or
// row the second tap would lie outside the image; its weight is exactly 0
// then, so it is pinned to the last one, which changes no result.
std::vector<Tap> linearTaps(int64_t count, int64_t sourceCount, std::ptrdiff_t step) {
    const double ratio = static_cast<double>(sourceCount - 1) / static_cast<double>(count);
    std::vector<Tap> taps(count);
    for (int64_t i = 0; i < count; ++i) {
        const double x = ratio * static_cast<double>(i);
        const auto x0 = static_cast<int64_t>(x);
        const double f = x - static_cast<double>(x0);
        taps[i] = {x0 * step, std::min(x0 + 1, sourceCount - 1) * step, f, 1.0 - f};
    }
    return taps;
}

// One source row blended across, (1 - fx) * P(x0) + fx * P(x0 + 1), for the
// destination columns of one block; a member keeps the last two it made, as
// consecutive destination rows mostly share their source rows.
struct BlendedRows {
    std::vector<double> values[2];
    int64_t row[2] = {-1, -1};
};

} // namespace

bool resizeLinear(const SourceImage& source, const TargetImage& destination,
                  const PassProgress& progress, WorkerTeam& team) {
    const std::vector<Tap> columns = linearTaps(destination.width, source.width, 3);
    const std::vector<Tap> rows = linearTaps(destination.height, source.height, source.stride);
    std::vector<BlendedRows> scratch(team.size());
    return walkInBlocks(destination.width, progress, [&](int64_t c0, int64_t c1) {
        const size_t samples = static_cast<size_t>(c1 - c0) * 3;
        for (BlendedRows& s : scratch) {
            s.values[0].resize(samples);
            s.values[1].resize(samples);
            s.row[0] = s.row[1] = -1;
        }
        team.run(destination.height, (c1 - c0) * 3, [&](int64_t r0, int64_t r1, int member) {
            BlendedRows& blended = scratch[member];
            // The blended row of source row offset `row`, made into the slot not
            // holding `keep` when neither holds it yet.
            auto rowAt = [&](std::ptrdiff_t row, std::ptrdiff_t keep) -> const double* {
                for (int k = 0; k < 2; ++k) {
                    if (blended.row[k] == row) {
                        return blended.values[k].data();
                    }
                }
                const int k = blended.row[0] == keep ? 1 : 0;
                double* out = blended.values[k].data();
                const uint8_t* in = source.bits + row;
                for (int64_t i = c0; i < c1; ++i) {
                    const Tap& t = columns[i];
                    for (int ch = 0; ch < 3; ++ch) {
                        *out++ = t.complement * in[t.first + ch] + t.weight * in[t.second + ch];
                    }
                }
                blended.row[k] = row;
                return blended.values[k].data();
            };
            for (int64_t j = r0; j < r1; ++j) {
                const Tap& t = rows[j];
                const double* lower = rowAt(t.first, t.second);
                const double* upper = rowAt(t.second, t.first);
                uint8_t* to = destination.bits + j * destination.stride + c0 * 3;
                // fy * (row y0 + 1) + (1 - fy) * (row y0), truncated.
                for (size_t k = 0; k < samples; ++k) {
                    to[k] = static_cast<uint8_t>(
                        static_cast<int>(t.weight * upper[k] + t.complement * lower[k]));
                }
            }
        });
    });
}

} // namespace rastello
