// Builds the prediction table from photographs.
//
//   train_table OUTPUT --train A.ppm B.ppm ... [--test C.ppm ...] [--threads N]
//
// Each photograph T is reduced by two (box average) to R. Doubling R's width
// should give back T reduced in height only (W), and doubling W's height T
// itself: every sample that the table decides is split into two, and the
// first of them should be the matching sample of the image one step larger.
// The samples are grouped by the table entry that splits them; for each entry
// the position weight and then the two accepted windows are chosen that make
// the first outputs closest (least squares) to their targets. Entries seen
// too rarely to be trusted take the fit of their neighbourhood. Photographs
// given with --test are not fitted; the tool prints how well the table
// predicts them beside an all-zero table, and how they look reduced by 4 and
// enlarged back, beside linear interpolation.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rastello/prediction.h"
#include "rastello/resize.h"

using rastello::PredictionTable;
using rastello::TableEntry;

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows of width * 3 bytes, no padding
    uint8_t* at(int x, int y) { return rgb.data() + (size_t(y) * width + x) * 3; }
    const uint8_t* at(int x, int y) const {
        return rgb.data() + (size_t(y) * width + x) * 3;
    }
};

// Skips white space and '#' comments (ImageMagick copies a JPEG's comment
// into the header) up to the next field of a PPM header.
void skipToField(std::istream& in) {
    for (int c; (c = in.peek()) != EOF;) {
        if (c == '#') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        } else if (std::isspace(c)) {
            in.get();
        } else {
            break;
        }
    }
}

// Reads a binary PPM with maxval 255.
bool readPpm(const std::string& path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic;
    skipToField(in);
    in >> image.width;
    skipToField(in);
    in >> image.height;
    skipToField(in);
    in >> maxval;
    if (!in || magic != "P6" || maxval != 255 || image.width < 8 || image.height < 8) {
        return false;
    }
    in.get();
    image.rgb.resize(size_t(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
    return bool(in);
}

// Box average over fx by fy blocks, rounded.
Image reduce(const Image& in, int fx, int fy) {
    Image out;
    out.width = in.width / fx;
    out.height = in.height / fy;
    out.rgb.resize(size_t(out.width) * out.height * 3);
    const int n = fx * fy;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int j = 0; j < fy; ++j) {
                    for (int i = 0; i < fx; ++i) {
                        sum += in.at(x * fx + i, y * fy + j)[c];
                    }
                }
                out.at(x, y)[c] = static_cast<uint8_t>((sum + n / 2) / n);
            }
        }
    }
    return out;
}

// What the splitting rule needs of one sample, worked out once: everything
// that does not depend on the table entry.
struct Sample {
    int32_t cell;   // row * 256 + column of the entry that splits it
    int16_t s;      // the sample
    int16_t smooth; // s + h / 4, the prediction without the table
    int16_t c;      // curvature
    int16_t p;      // previous neighbour
    int16_t span;   // n - p
    int16_t dPrev, floorPrev, ceilPrev; // |d|, floor(r), ceil(r) of the previous neighbour
    int16_t dNext, floorNext, ceilNext; // the same of the next one
    uint8_t target; // what the first output should be
};

// floor and ceil of a neighbour's relative level, clamped as the rule does.
void relativeLevel(int neighbour, int outer, int inner, int16_t& d, int16_t& lo, int16_t& hi) {
    const int diff = inner - outer;
    double r = double(neighbour - outer) * 255 / diff;
    if (std::isnan(r)) {
        r = 0;
    }
    r = std::clamp(r, 0.0, 255.0);
    d = static_cast<int16_t>(std::abs(diff));
    lo = static_cast<int16_t>(std::floor(r));
    hi = static_cast<int16_t>(std::ceil(r));
}

int misfit(int d, int floorR, int ceilR, int low, int high) {
    if (floorR > high) {
        return d * (floorR - high) / 255;
    }
    if (ceilR < low) {
        return d * (low - ceilR) / 255;
    }
    return 0;
}

// The first output of the rule for a sample and an entry, clamped and cut
// to a byte as the second output's clamping may change it.
int firstOutput(const Sample& x, const TableEntry& e) {
    const int v = x.span * e.weight / 255 + x.p;
    const int w = (misfit(x.dPrev, x.floorPrev, x.ceilPrev, e.prevLow, e.prevHigh) +
                   misfit(x.dNext, x.floorNext, x.ceilNext, e.nextLow, e.nextHigh)) /
                  2;
    const int weight = x.c != 0 ? w : 100;
    int a = (weight * x.smooth + x.c * v) / (x.c + weight);
    int b = 2 * x.s - a;
    if (a > 255) {
        b += a - 255;
        a = 255;
    }
    if (a < 0) {
        b += a;
        a = 0;
    }
    if (b > 255) {
        a += b - 255;
    }
    if (b < 0) {
        a += b;
    }
    return a & 0xff;
}

// Collects the samples of R split along one direction, with their targets
// in the image reduced across only.
void collect(const Image& r, const Image& half, bool widthPass, std::vector<Sample>& out) {
    const std::ptrdiff_t along = widthPass ? 3 : std::ptrdiff_t(r.width) * 3;
    const std::ptrdiff_t across = widthPass ? std::ptrdiff_t(r.width) * 3 : 3;
    for (int y = 2; y < r.height - 2; ++y) {
        for (int x = 2; x < r.width - 2; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                const uint8_t* at = r.at(x, y) + ch;
                const int s = at[0], p = at[-along], n = at[along];
                if (s == p || s == n) {
                    continue; // repeated whatever the table holds
                }
                const rastello::SplitContext ctx = rastello::splitContext(at, along, across);
                if (!ctx.hasEntry) {
                    continue;
                }
                const int pp = at[-2 * along], nn = at[2 * along];
                Sample m{};
                m.cell = ctx.row * rastello::kTableColumns + ctx.column;
                m.s = static_cast<int16_t>(s);
                const int h = std::abs(p - s) < std::abs(s - n) ? p - s : s - n;
                m.smooth = static_cast<int16_t>(s + h / 4);
                m.c = static_cast<int16_t>((std::abs(2 * p - pp - s) + std::abs(2 * n - nn - s)) / 2);
                m.p = static_cast<int16_t>(p);
                m.span = static_cast<int16_t>(n - p);
                relativeLevel(p, pp, s, m.dPrev, m.floorPrev, m.ceilPrev);
                relativeLevel(n, s, nn, m.dNext, m.floorNext, m.ceilNext);
                m.target = widthPass ? half.at(2 * x, y)[ch] : half.at(x, 2 * y)[ch];
                out.push_back(m);
            }
        }
    }
}

// The image from column ox and row oy on.
Image crop(const Image& in, int ox, int oy) {
    Image out;
    out.width = in.width - ox;
    out.height = in.height - oy;
    out.rgb.resize(size_t(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(out.at(0, y), in.at(ox, y + oy), size_t(out.width) * 3);
    }
    return out;
}

// The samples of one photograph, both directions. The reduction by two is
// taken at all four offsets of its 2 x 2 blocks, and again on the photograph
// reduced by two itself: the table then learns edges at every phase and at
// the finer detail of pictures smaller than the print, which is where the
// doubling runs.
std::vector<Sample> samplesOf(const Image& photo) {
    std::vector<Sample> out;
    const Image smaller = reduce(photo, 2, 2);
    for (const Image* level : {&photo, &smaller}) {
        if (level->width < 64 || level->height < 64) {
            continue;
        }
        for (int phase = 0; phase < 4; ++phase) {
            const Image t = crop(*level, phase % 2, phase / 2);
            // The width pass doubles the reduced picture's width; the height
            // pass then doubles the height of that wider picture.
            const Image wider = reduce(t, 1, 2);
            collect(reduce(t, 2, 2), wider, true, out);
            collect(wider, t, false, out);
        }
    }
    return out;
}

double squaredError(const Sample* first, const Sample* last, const TableEntry& e) {
    double sum = 0;
    for (const Sample* x = first; x != last; ++x) {
        const int d = firstOutput(*x, e) - x->target;
        sum += double(d) * d;
    }
    return sum;
}

// The best window [low, high] for one neighbour, the rest of the entry kept:
// a coarse grid, then one-step moves of each bound while they help.
void fitWindow(const Sample* first, const Sample* last, TableEntry& e, bool previous) {
    uint8_t& low = previous ? e.prevLow : e.nextLow;
    uint8_t& high = previous ? e.prevHigh : e.nextHigh;
    double best = squaredError(first, last, e);
    TableEntry trial = e;
    uint8_t& tLow = previous ? trial.prevLow : trial.nextLow;
    uint8_t& tHigh = previous ? trial.prevHigh : trial.nextHigh;
    for (int lo = 0; lo <= 255; lo += 17) {
        for (int hi = lo; hi <= 255; hi += 17) {
            tLow = static_cast<uint8_t>(lo);
            tHigh = static_cast<uint8_t>(hi);
            const double err = squaredError(first, last, trial);
            if (err < best) {
                best = err;
                low = tLow;
                high = tHigh;
            }
        }
    }
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto& [dl, dh] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-4, 0}, {4, 0},
                                     {0, -4}, {0, 4}}) {
            const int lo = low + dl, hi = high + dh;
            if (lo < 0 || hi > 255 || lo > hi) {
                continue;
            }
            tLow = static_cast<uint8_t>(lo);
            tHigh = static_cast<uint8_t>(hi);
            const double err = squaredError(first, last, trial);
            if (err < best) {
                best = err;
                low = tLow;
                high = tHigh;
                moved = true;
            }
        }
    }
    tLow = low;
    tHigh = high;
}

void fitWeight(const Sample* first, const Sample* last, TableEntry& e) {
    double best = squaredError(first, last, e);
    TableEntry trial = e;
    for (int q = 0; q <= 255; ++q) {
        trial.weight = static_cast<uint8_t>(q);
        const double err = squaredError(first, last, trial);
        if (err < best) {
            best = err;
            e.weight = trial.weight;
        }
    }
}

// Weight with both windows wide open, then the windows, then the weight again.
TableEntry fitEntry(const Sample* first, const Sample* last) {
    TableEntry e{0, 0, 255, 0, 255};
    fitWeight(first, last, e);
    for (int round = 0; round < 2; ++round) {
        fitWindow(first, last, e, true);
        fitWindow(first, last, e, false);
    }
    fitWeight(first, last, e);
    return e;
}

constexpr size_t kTrusted = 300; // samples an entry needs to be fitted on its own
constexpr size_t kEnough = 20000; // beyond this an even sample fits as well, far sooner

void thin(std::vector<Sample>& block) {
    if (block.size() > kEnough) {
        const size_t step = block.size() / kEnough + 1;
        size_t kept = 0;
        for (size_t i = 0; i < block.size(); i += step) {
            block[kept++] = block[i];
        }
        block.resize(kept);
    }
}
constexpr int kCells = rastello::kTableRows * rastello::kTableColumns;

template <typename F>
void parallelFor(int count, int threads, F f) {
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i; (i = next.fetch_add(1)) < count;) {
                f(i);
            }
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }
}

// Fits every entry: on its own samples when there are enough, else on the
// samples of a block of neighbouring entries (directions and levels close by),
// widened until enough are found.
std::unique_ptr<PredictionTable> fitTable(std::vector<Sample>& samples, int threads) {
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.cell < b.cell; });
    std::vector<size_t> start(kCells + 1, 0);
    for (const Sample& x : samples) {
        ++start[size_t(x.cell) + 1];
    }
    for (int i = 0; i < kCells; ++i) {
        start[size_t(i) + 1] += start[size_t(i)];
    }
    auto table = std::make_unique<PredictionTable>();
    std::atomic<int> own{0}, pooled{0};
    parallelFor(rastello::kTableRows, threads, [&](int row) {
        std::vector<Sample> block;
        for (int col = 0; col < rastello::kTableColumns; ++col) {
            const int cell = row * rastello::kTableColumns + col;
            const Sample* first = samples.data() + start[size_t(cell)];
            const Sample* last = samples.data() + start[size_t(cell) + 1];
            if (size_t(last - first) >= kTrusted) {
                block.assign(first, last);
                thin(block);
                table->entries[row][col] = fitEntry(block.data(), block.data() + block.size());
                ++own;
                continue;
            }
            for (int radius = 1; radius <= 256; radius *= 2) {
                block.clear();
                for (int r = std::max(0, row - radius);
                     r <= std::min(rastello::kTableRows - 1, row + radius); ++r) {
                    const int c0 = std::max(0, col - radius);
                    const int c1 = std::min(rastello::kTableColumns - 1, col + radius);
                    const size_t from = start[size_t(r * rastello::kTableColumns + c0)];
                    const size_t to = start[size_t(r * rastello::kTableColumns + c1) + 1];
                    block.insert(block.end(), samples.begin() + std::ptrdiff_t(from),
                                 samples.begin() + std::ptrdiff_t(to));
                }
                if (block.size() >= kTrusted || radius == 256) {
                    break;
                }
            }
            thin(block);
            table->entries[row][col] = block.empty()
                                           ? TableEntry{}
                                           : fitEntry(block.data(), block.data() + block.size());
            ++pooled;
        }
    });
    std::printf("entries fitted on their own samples: %d, on their neighbourhood's: %d\n",
                own.load(), pooled.load());
    return table;
}

// Root mean square error of the first outputs of every split sample.
double rmsError(const std::vector<Sample>& samples, const PredictionTable& table) {
    double sum = 0;
    for (const Sample& x : samples) {
        const TableEntry& e = table.entries[x.cell / rastello::kTableColumns]
                                           [x.cell % rastello::kTableColumns];
        const int d = firstOutput(x, e) - x.target;
        sum += double(d) * d;
    }
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// Holds the quick evaluation above to the library's own rule, sample by
// sample, on one photograph.
bool agreesWithLibrary(const Image& t, const PredictionTable& table) {
    const Image r = reduce(t, 2, 2);
    std::vector<Sample> mine;
    collect(r, reduce(t, 1, 2), true, mine);
    size_t i = 0;
    for (int y = 2; y < r.height - 2; ++y) {
        for (int x = 2; x < r.width - 2; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                const uint8_t* at = r.at(x, y) + ch;
                if (at[0] == at[-3] || at[0] == at[3] ||
                    !rastello::splitContext(at, 3, std::ptrdiff_t(r.width) * 3).hasEntry) {
                    continue;
                }
                const Sample& m = mine[i++];
                const TableEntry& e = table.entries[m.cell / rastello::kTableColumns]
                                                   [m.cell % rastello::kTableColumns];
                const auto split = rastello::splitSample(at, 3, std::ptrdiff_t(r.width) * 3, table);
                if (split.first != firstOutput(m, e)) {
                    std::fprintf(stderr, "train_table: evaluation differs at %d,%d\n", x, y);
                    return false;
                }
            }
        }
    }
    return true;
}

// The photograph reduced by `factor` (box average) and enlarged back to its
// size by `method` with `table`: PSNR against the photograph, in dB. This is
// what a print of a small picture shows; the rms error above only measures
// one doubling.
double enlargedPsnr(const Image& photo, int factor, int method, const PredictionTable& table) {
    const int width = photo.width / factor * factor, height = photo.height / factor * factor;
    const Image small = reduce(photo, factor, factor);
    const auto padded = [](int w) { return size_t(w * 3 + 3) & ~size_t{3}; };
    std::vector<uint8_t> source(padded(small.width) * size_t(small.height));
    for (int y = 0; y < small.height; ++y) {
        std::memcpy(&source[padded(small.width) * size_t(y)],
                    small.rgb.data() + size_t(y) * small.width * 3, size_t(small.width) * 3);
    }
    std::vector<uint8_t> out(padded(width) * size_t(height));
    rastello::resize(source.data(), small.width, small.height, out.data(), width, height, method,
                     nullptr, table);
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x) {
            const double d = double(out[padded(width) * size_t(y) + size_t(x)]) -
                             photo.rgb[(size_t(y) * photo.width) * 3 + size_t(x)];
            sum += d * d;
        }
    }
    return 10 * std::log10(255.0 * 255.0 * width * height * 3 / sum);
}

} // namespace

int main(int argc, char** argv) {
    std::string output;
    std::vector<std::string> train, test;
    std::vector<std::string>* list = nullptr;
    int threads = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--train") {
            list = &train;
        } else if (arg == "--test") {
            list = &test;
        } else if (arg == "--threads" && i + 1 < argc) {
            threads = std::max(1, std::atoi(argv[++i]));
        } else if (list) {
            list->push_back(arg);
        } else if (output.empty()) {
            output = arg;
        } else {
            std::fprintf(stderr, "train_table: unexpected argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (output.empty() || train.empty()) {
        std::fprintf(stderr,
                     "usage: train_table OUTPUT --train A.ppm ... [--test B.ppm ...] "
                     "[--threads N]\n");
        return 2;
    }

    std::vector<Sample> samples;
    Image first;
    for (const std::string& path : train) {
        Image t;
        if (!readPpm(path, t)) {
            std::fprintf(stderr, "train_table: cannot read %s (binary PPM, maxval 255)\n",
                         path.c_str());
            return 1;
        }
        const std::vector<Sample> own = samplesOf(t);
        std::printf("%s: %d x %d, %zu samples\n", path.c_str(), t.width, t.height, own.size());
        samples.insert(samples.end(), own.begin(), own.end());
        if (first.rgb.empty()) {
            first = std::move(t);
        }
    }
    const std::unique_ptr<PredictionTable> table = fitTable(samples, threads);
    if (!agreesWithLibrary(first, *table)) {
        return 1;
    }
    const auto zero = std::make_unique<PredictionTable>();
    std::printf("training photographs: rms error %.3f with the table, %.3f with zeros\n",
                rmsError(samples, *table), rmsError(samples, *zero));
    for (const std::string& path : test) {
        Image t;
        if (!readPpm(path, t)) {
            std::fprintf(stderr, "train_table: cannot read %s\n", path.c_str());
            return 1;
        }
        const std::vector<Sample> own = samplesOf(t);
        std::printf("test %s: rms error %.3f with the table, %.3f with zeros\n", path.c_str(),
                    rmsError(own, *table), rmsError(own, *zero));
        std::printf("  reduced by 4 and enlarged back: PSNR %.2f dB with the table, %.2f with "
                    "zeros, %.2f by linear interpolation\n",
                    enlargedPsnr(t, 4, 2, *table), enlargedPsnr(t, 4, 2, *zero),
                    enlargedPsnr(t, 4, 1, *zero));
    }

    // Written beside, then moved over, so a failed run leaves the old table.
    const std::string partial = output + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(table.get()), sizeof(PredictionTable));
        if (!out) {
            std::fprintf(stderr, "train_table: cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::perror("train_table: rename");
        return 1;
    }
    std::printf("wrote %s (%zu bytes)\n", output.c_str(), sizeof(PredictionTable));
    return 0;
}
