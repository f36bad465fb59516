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
#include "rastello/split_wide.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RASTELLO_WIDE_FORMS 1
#endif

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
    // Columns before this one may be copied four bytes at a time: the fourth
    // byte read still lies within the source row (its next pixel or padding),
    // and the one written is the next destination pixel's, written next.
    const int64_t wideEnd =
        std::partition_point(columnOffset.begin(), columnOffset.end(),
                             [&](std::ptrdiff_t offset) { return offset + 4 <= source.stride; }) -
        columnOffset.begin();
    walkInBlocks(destination.width, progress, [&](int64_t c0, int64_t c1) {
        team.run(destination.height, (c1 - c0) * 3, [&](int64_t r0, int64_t r1, int) {
            for (int64_t j = r0; j < r1; ++j) {
                const uint8_t* from = sourceRow[j];
                uint8_t* to = destination.bits + j * destination.stride;
                if (j > r0 && from == sourceRow[j - 1]) {
                    // The same source row as the row before: the same bytes.
                    std::memcpy(to + c0 * 3, to - destination.stride + c0 * 3,
                                static_cast<size_t>(c1 - c0) * 3);
                    continue;
                }
                const int64_t fourEnd = std::max(c0, std::min(c1 - 1, wideEnd));
                int64_t i = c0;
                for (; i < fourEnd; ++i) {
                    uint32_t pixel;
                    std::memcpy(&pixel, from + columnOffset[i], 4);
                    std::memcpy(to + i * 3, &pixel, 4);
                }
                for (; i < c1; ++i) {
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

// fy * (row y0 + 1) + (1 - fy) * (row y0), truncated, for `samples` samples.
// The wide form (where the processor has 256-bit instructions) does the very
// same multiplications and additions four at a time, so the bytes are the same.
#ifdef RASTELLO_WIDE_FORMS
__attribute__((target("avx2"))) void blendRowsWide(const double* __restrict upper,
                                                   const double* __restrict lower, double fy,
                                                   double rest, uint8_t* __restrict to,
                                                   size_t samples) {
    const __m256d fys = _mm256_set1_pd(fy);
    const __m256d rests = _mm256_set1_pd(rest);
    // The low byte of each 32-bit lane, in order.
    const __m128i lowBytes = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1);
    auto blend4 = [&](size_t at) __attribute__((target("avx2"))) {
        // Multiplied and added separately, as the one-by-one form does.
        const __m256d sum = _mm256_add_pd(_mm256_mul_pd(fys, _mm256_loadu_pd(upper + at)),
                                          _mm256_mul_pd(rests, _mm256_loadu_pd(lower + at)));
        return _mm_shuffle_epi8(_mm256_cvttpd_epi32(sum), lowBytes);
    };
    size_t k = 0;
    for (; k + 8 <= samples; k += 8) {
        const __m128i both = _mm_unpacklo_epi32(blend4(k), blend4(k + 4));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + k), both);
    }
    for (; k < samples; ++k) {
        to[k] = static_cast<uint8_t>(static_cast<int>(fy * upper[k] + rest * lower[k]));
    }
}
#else
// Never called: wideFormsAvailable() is false where these are not built.
void blendRowsWide(const double*, const double*, double, double, uint8_t*, size_t) {}
#endif

void blendRowsNarrow(const double* __restrict upper, const double* __restrict lower, double fy,
                     double rest, uint8_t* __restrict to, size_t samples) {
    for (size_t k = 0; k < samples; ++k) {
        to[k] = static_cast<uint8_t>(static_cast<int>(fy * upper[k] + rest * lower[k]));
    }
}

void blendRows(const double* upper, const double* lower, double fy, double rest, uint8_t* to,
               size_t samples, bool wide) {
    if (wide) {
        blendRowsWide(upper, lower, fy, rest, to, samples);
    } else {
        blendRowsNarrow(upper, lower, fy, rest, to, samples);
    }
}

// One source row blended across, (1 - fx) * P(x0) + fx * P(x0 + 1), for the
// destination columns of one block; a member keeps the last two it made, as
// consecutive destination rows mostly share their source rows. The wide form
// also keeps the source row's samples as doubles.
struct BlendedRows {
    std::vector<double> values[2];
    int64_t row[2] = {-1, -1};
    std::vector<double> sourceSamples;
};

// The wide form of blending a row across: the samples of the source row from
// byte `first` on as doubles, then each destination pixel's three samples
// made together in four lanes (the fourth is overwritten by the next pixel,
// or lands in the one spare slot past the end). The same products and sums as
// the one-by-one form, so the same values.
// `samples` has room for acrossLength(taps, count) + 4 doubles.
size_t acrossLength(const Tap* taps, int64_t count) {
    return static_cast<size_t>(taps[count - 1].second + 3 - taps[0].first);
}

#ifdef RASTELLO_WIDE_FORMS
__attribute__((target("avx2"))) void blendAcrossWide(const uint8_t* row, const Tap* taps,
                                                     int64_t count, double* samples,
                                                     double* out) {
    const std::ptrdiff_t first = taps[0].first;
    const size_t length = acrossLength(taps, count);
    double* const at = samples;
    const uint8_t* from = row + first;
    size_t k = 0;
    for (; k + 4 <= length; k += 4) {
        int32_t four;
        std::memcpy(&four, from + k, sizeof four);
        _mm256_storeu_pd(at + k, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four))));
    }
    for (; k < length + 4; ++k) {
        at[k] = k < length ? from[k] : 0.0;
    }
    for (int64_t i = 0; i < count; ++i) {
        const Tap& t = taps[i];
        const __m256d sum =
            _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(t.complement),
                                        _mm256_loadu_pd(at + (t.first - first))),
                          _mm256_mul_pd(_mm256_set1_pd(t.weight),
                                        _mm256_loadu_pd(at + (t.second - first))));
        _mm256_storeu_pd(out + i * 3, sum);
    }
}
#else
void blendAcrossWide(const uint8_t*, const Tap*, int64_t, double*, double*) {}
#endif

} // namespace

bool resizeLinear(const SourceImage& source, const TargetImage& destination,
                  const PassProgress& progress, WorkerTeam& team) {
    const std::vector<Tap> columns = linearTaps(destination.width, source.width, 3);
    const std::vector<Tap> rows = linearTaps(destination.height, source.height, source.stride);
    std::vector<BlendedRows> scratch(team.size());
    const bool wide = split::wideFormsAvailable();
    return walkInBlocks(destination.width, progress, [&](int64_t c0, int64_t c1) {
        const size_t samples = static_cast<size_t>(c1 - c0) * 3;
        for (BlendedRows& s : scratch) {
            // One spare slot for the wide form's last pixel. Everything is
            // sized here, on the calling thread, before any byte is written.
            s.values[0].resize(samples + 1);
            s.values[1].resize(samples + 1);
            if (wide) {
                s.sourceSamples.resize(acrossLength(columns.data() + c0, c1 - c0) + 4);
            }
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
                if (wide) {
                    blendAcrossWide(in, columns.data() + c0, c1 - c0, blended.sourceSamples.data(),
                                    out);
                    blended.row[k] = row;
                    return out;
                }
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
                blendRows(upper, lower, t.weight, t.complement,
                          destination.bits + j * destination.stride + c0 * 3, samples, wide);
            }
        });
    });
}

} // namespace rastello
