// Rastello against vips and ImageMagick.
//
// Speed: a 12-megapixel photograph enlarged to fill an A4 page at 600 dpi and
// reduced by half, with each of our methods beside the peers' matching kernels
// (nearest: vips nearest and ImageMagick Point; linear: vips linear and
// ImageMagick Triangle; prediction: ImageMagick Lanczos). At those ratios
// prediction runs no doubling pass (one needs a destination four times the
// source), so a third case enlarges the photograph reduced by 3 to the same
// page, where prediction doubles once in each direction. Prediction is set
// against ImageMagick's Lanczos only there: without a doubling pass it is the
// linear method.
//
// Quality: photographs reduced by 2 and by 4 with an exact box average and
// enlarged back to their own size by each method; PSNR against the photograph.
// Prediction runs twice: with the trained table beside the library, and with a
// copy of the library beside an all-zero table.
//
//   rastello_bench --photo=PPM [--quality=PPM,PPM,...] [--library=PATH]
//                  [--one-core] [--speed-only | --quality-only] [benchmark options]
//
// --library is the librastello.so to measure (by default the build tree's).
// --one-core limits the peers to one thread (VIPS_CONCURRENCY=1, ImageMagick
// -limit thread 1); run the program under `taskset -c 0` with it so that our
// library gets one core too.
//
// We time ResizeImage alone, into a destination allocated and touched
// beforehand. The peers are programs: each reads an uncompressed picture from
// a scratch folder in memory (/dev/shm) and writes an uncompressed one there;
// a null run of the same program, reading the same input and writing a picture
// of the same size without resampling (vips embed / extract_area, ImageMagick
// a plain canvas), is timed too and subtracted. Both figures are printed; the ratios use the difference.
// Rastello is also timed as a whole program, this one run with
// --whole-program: it loads the library, reads the same uncompressed input,
// resamples and writes the uncompressed result, and stands beside the peers'
// whole programs (their raw times) in a second table.
// Every figure is the fastest of a few repetitions.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rastello/prediction.h"
#include "rastello/rastello.h"
#include "test_support.h"

#ifndef RASTELLO_LIBRARY
#define RASTELLO_LIBRARY ""
#endif

namespace {

using testing_support::ppmNumber;
using testing_support::runProcess;

// ---------------------------------------------------------------- pictures

// 24-bit pixels in rows padded to four bytes, as ResizeImage takes them, plus
// a guard band after the last row to catch writes past the end.
struct Picture {
    int width = 0, height = 0;
    size_t stride = 0;
    std::vector<uint8_t> bytes;

    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0xA5;

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), stride((size_t(w) * 3 + 3) & ~size_t{3}) {
        // Filled, not just reserved, so that the pages are there before any timing.
        bytes.assign(stride * size_t(h) + kGuard, 0);
        std::fill(bytes.end() - kGuard, bytes.end(), kGuardByte);
    }
    uint8_t* row(int y) { return bytes.data() + size_t(y) * stride; }
    const uint8_t* row(int y) const { return bytes.data() + size_t(y) * stride; }
    bool guardIntact() const {
        return std::all_of(bytes.end() - kGuard, bytes.end(),
                           [](uint8_t b) { return b == kGuardByte; });
    }
    // Top-down R, G, B bytes without the padding.
    std::vector<uint8_t> rgb() const {
        std::vector<uint8_t> out;
        out.reserve(size_t(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            out.insert(out.end(), row(y), row(y) + size_t(width) * 3);
        }
        return out;
    }
};

// A binary PPM (P6, 8 bits) as a Picture; width 0 on failure.
Picture readPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    if (!(in >> magic) || magic != "P6" || !ppmNumber(in, w) || !ppmNumber(in, h) ||
        !ppmNumber(in, maxValue) || maxValue != 255 || w <= 0 || h <= 0) {
        return {};
    }
    in.get(); // the single whitespace byte before the samples
    Picture p(w, h);
    for (int y = 0; y < h; ++y) {
        if (!in.read(reinterpret_cast<char*>(p.row(y)), std::streamsize(w) * 3)) {
            return {};
        }
    }
    return p;
}

bool writePpm(const std::string& path, const Picture& p) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << p.width << ' ' << p.height << "\n255\n";
    for (int y = 0; y < p.height; ++y) {
        out.write(reinterpret_cast<const char*>(p.row(y)), std::streamsize(p.width) * 3);
    }
    return static_cast<bool>(out);
}

// The exact mean of each factor x factor block, rounded to nearest. Columns
// and rows that do not fill a block are dropped.
Picture boxReduce(const Picture& p, int factor) {
    Picture out(p.width / factor, p.height / factor);
    const int area = factor * factor;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int j = 0; j < factor; ++j) {
                    const uint8_t* r = p.row(y * factor + j) + size_t(x) * factor * 3 + c;
                    for (int i = 0; i < factor; ++i) {
                        sum += r[i * 3];
                    }
                }
                out.row(y)[x * 3 + c] = uint8_t((sum + area / 2) / area);
            }
        }
    }
    return out;
}

std::string stemOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

// ---------------------------------------------------------------- our library

using ResizeFunction = decltype(&ResizeImage);
constexpr const char* kResizeSymbol = "_Z11ResizeImagePKhiiPhiiiPFbiE";
static_assert(rastello::kTableBytes == 326400);

bool keepGoing(int32_t) { return false; }

// One loaded copy of librastello.so. Each copy is opened with RTLD_LOCAL and
// the program does not link the library, so every copy resolves its own
// symbols and reads the table beside its own file.
struct Resampler {
    std::string path;
    void* handle = nullptr;
    ResizeFunction resize = nullptr;

    bool open(const std::string& file) {
        path = file;
        handle = dlopen(file.c_str(), RTLD_LOCAL | RTLD_NOW);
        if (!handle) {
            std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), dlerror());
            return false;
        }
        resize = reinterpret_cast<ResizeFunction>(dlsym(handle, kResizeSymbol));
        if (!resize) {
            std::fprintf(stderr, "%s has no %s (see nm -D --defined-only)\n", file.c_str(),
                         kResizeSymbol);
            return false;
        }
        return true;
    }
    Picture run(const Picture& source, int width, int height, int method) const {
        Picture out(width, height);
        resize(source.bytes.data(), source.width, source.height, out.bytes.data(), height, width,
               method, keepGoing);
        return out;
    }
};

Resampler gTrained; // the library as built, with its table
Resampler gZero;    // a copy of it beside an all-zero table
std::string gScratch;

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Copies the library into `folder` beside an all-zero table.
std::string makeZeroTableCopy(const std::string& library, const std::string& folder) {
    const std::string copy = std::string(folder) + "/" + library.substr(library.rfind('/') + 1);
    const std::vector<uint8_t> image = testing_support::readFile(library);
    if (image.empty() || !testing_support::writeFile(copy, image) ||
        !testing_support::writeFile(std::string(folder) + "/table.tbl",
                                    std::vector<uint8_t>(rastello::kTableBytes, 0))) {
        return {};
    }
    return copy;
}

// ---------------------------------------------------------------- peers

bool gOneCore = false;

// A picture the speed cases start from, in memory for us and in the scratch
// folder for the peers.
struct Source {
    Picture picture;
    std::string ppm; // for ImageMagick
    std::string v;   // in vips' own format
};
Source gPhoto;   // the photograph
Source gReduced; // the photograph reduced by 3

// Writes the source's files into the scratch folder under `stem`.
bool prepareSource(Source& source, const std::string& stem) {
    source.ppm = gScratch + "/" + stem + ".ppm";
    source.v = gScratch + "/" + stem + ".v";
    return writePpm(source.ppm, source.picture) &&
           runProcess({"vips", "copy", source.ppm, source.v}).exitCode == 0;
}

std::string imageMagick() {
    // The real program, not a wrapper that may stand in front of it on PATH.
    return access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
}

// ImageMagick's start of a command line. Its system policy keeps at most
// 256 MiB of pixels on the heap and puts a full-page picture in an anonymous
// mapping, which is memory too; a limit given here cannot raise the policy's.
// Should a cache spill to a file, MAGICK_TEMPORARY_PATH puts it in the
// scratch folder in memory (set in main).
std::vector<std::string> imageMagickCommand() {
    std::vector<std::string> argv = {imageMagick()};
    if (gOneCore) {
        argv.insert(argv.end(), {"-limit", "thread", "1"});
    }
    return argv;
}

std::string size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

struct Geometry {
    std::string name;
    const Source* source = nullptr;
    int width = 0, height = 0;
    bool enlarges = false;

    // Prediction doubles the source while the doubled size stays within half
    // the destination's: at four times in a direction or more.
    bool predictionDoubles() const {
        return width >= 4 * source->picture.width || height >= 4 * source->picture.height;
    }
};

std::string gSelf;    // this program, for the whole-program runs
std::string gLibrary; // the library they load

// vips reports how long the evaluation took; the fastest kept per benchmark.
std::map<std::string, double> gVipsOwnSeconds;

double vipsOwnTime(const std::string& out) {
    // "... done in 0.188s"
    const size_t at = out.rfind("done in ");
    return at == std::string::npos ? -1 : std::atof(out.c_str() + at + 8);
}

void runPeer(benchmark::State& state, const std::vector<std::string>& argv,
             const std::string& name) {
    double own = 0;
    int ownCount = 0;
    for (auto _ : state) {
        const testing_support::ProcessResult r = runProcess(argv);
        if (r.exitCode != 0) {
            state.SkipWithError((argv[0] + " failed: " + r.err).c_str());
            return;
        }
        const double t = vipsOwnTime(r.out);
        if (t >= 0) {
            own += t;
            ++ownCount;
        }
    }
    if (ownCount > 0) {
        // The fastest repetition, as for the times.
        const auto [at, added] = gVipsOwnSeconds.emplace(name, own / ownCount);
        if (!added) {
            at->second = std::min(at->second, own / ownCount);
        }
    }
}

std::string scale(int to, int from) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", double(to) / from);
    return text;
}

// ---------------------------------------------------------------- recording

// Every benchmark runs kRepetitions times and is judged by its fastest
// repetition: other work on the machine only ever adds time, to our runs and
// to the peers' alike, so the minimum is the steadiest figure of each.
constexpr int kRepetitions = 5;

double fastest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// Every benchmark is set up the same way: real time, in milliseconds,
// repeated, with the fastest repetition kept as the statistic "min".
benchmark::internal::Benchmark* repeated(benchmark::internal::Benchmark* b, int iterations) {
    return b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations)
        ->Repetitions(kRepetitions)
        ->ComputeStatistics("min", fastest)
        ->DisplayAggregatesOnly(true);
}

// Shows the usual console output and keeps each benchmark's fastest
// repetition (seconds of real time per iteration).
class Recorder : public benchmark::ConsoleReporter {
public:
    Recorder() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" &&
                !run.error_occurred && run.iterations > 0) {
                seconds[run.run_name.function_name] =
                    run.real_accumulated_time / double(run.iterations);
            }
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "stddev" &&
                !run.error_occurred && run.iterations > 0) {
                spread[run.run_name.function_name] =
                    run.real_accumulated_time / double(run.iterations);
            }
        }
    }
    std::map<std::string, double> seconds;
    std::map<std::string, double> spread; // standard deviation over the repetitions
};

const char* kMethodNames[] = {"nearest", "linear", "prediction"};

void registerSpeed(const Geometry& g) {
    const std::string prefix = g.name + "/";
    const double megapixels = g.width * double(g.height) / 1e6;
    for (int method = 0; method < 3; ++method) {
        repeated(benchmark::RegisterBenchmark(
            (prefix + "rastello/" + kMethodNames[method]).c_str(),
            [g, method, megapixels](benchmark::State& state) {
                const Picture& in = g.source->picture;
                Picture out(g.width, g.height);
                for (auto _ : state) {
                    gTrained.resize(in.bytes.data(), in.width, in.height, out.bytes.data(),
                                    g.height, g.width, method, keepGoing);
                    benchmark::ClobberMemory();
                }
                state.counters["MP/s"] = benchmark::Counter(
                    megapixels * double(state.iterations()), benchmark::Counter::kIsRate);
            }),
            method == 2 ? 3 : 5);
    }

    const Source& in = *g.source;
    const std::string oursOut = gScratch + "/rastello-out.ppm";
    const std::string vipsOut = gScratch + "/vips-out.v";
    const std::string imOut = gScratch + "/imagemagick-out.ppm";
    struct Peer {
        std::string name;
        std::vector<std::string> argv;
    };
    std::vector<Peer> peers;
    for (int method = 0; method < 3; ++method) {
        peers.push_back({std::string("rastello-program/") + kMethodNames[method],
                         {gSelf, "--library=" + gLibrary,
                          "--whole-program=" + in.ppm + "," + oursOut + "," +
                              std::to_string(g.width) + "," + std::to_string(g.height) + "," +
                              std::to_string(method)}});
    }
    for (const char* kernel : {"nearest", "linear"}) {
        peers.push_back({std::string("vips/") + kernel,
                         {"vips", "resize", in.v, vipsOut, scale(g.width, in.picture.width),
                          "--vscale", scale(g.height, in.picture.height), "--kernel", kernel,
                          "--vips-progress"}});
    }
    if (g.enlarges) {
        peers.push_back({"vips/null",
                         {"vips", "embed", in.v, vipsOut, "0", "0", std::to_string(g.width),
                          std::to_string(g.height), "--vips-progress"}});
    } else {
        peers.push_back({"vips/null",
                         {"vips", "extract_area", in.v, vipsOut, "0", "0",
                          std::to_string(g.width), std::to_string(g.height), "--vips-progress"}});
    }
    for (const char* filter : {"Point", "Triangle", "Lanczos"}) {
        std::vector<std::string> argv = imageMagickCommand();
        argv.insert(argv.end(), {in.ppm, "-filter", filter, "-resize",
                                 size(g.width, g.height) + "!", "-depth", "8", imOut});
        peers.push_back({std::string("imagemagick/") + filter, argv});
    }
    {
        // Reads the input, then makes and writes a plain picture of the
        // output's size. (Placing the input on a larger canvas with -extent
        // costs ImageMagick more than resizing it does, so it is no null.)
        std::vector<std::string> argv = imageMagickCommand();
        argv.insert(argv.end(), {in.ppm, "-size", size(g.width, g.height), "xc:black", "-delete",
                                 "0", "-depth", "8", imOut});
        peers.push_back({"imagemagick/null", argv});
    }
    for (const Peer& peer : peers) {
        const std::string name = prefix + peer.name;
        repeated(benchmark::RegisterBenchmark(name.c_str(),
                                              [peer, name](benchmark::State& state) {
                                                  runPeer(state, peer.argv, name);
                                              }),
                 1);
    }
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

void printSpeed(const Geometry& g, std::map<std::string, double>& s,
                std::map<std::string, double>& spread) {
    const std::string p = g.name + "/";
    const double megapixels = g.width * double(g.height) / 1e6;
    std::printf("\n%s: %d x %d -> %d x %d (%.1f megapixels out)\n", g.name.c_str(),
                g.source->picture.width, g.source->picture.height, g.width, g.height, megapixels);
    std::printf("  %-34s %9s %9s %9s %9s %9s %9s\n", "", "raw (s)", "null (s)", "net (s)",
                "MP/s net", "peer/ours", "vips own");
    auto ours = [&](int method) {
        const auto found = s.find(p + "rastello/" + kMethodNames[method]);
        if (found == s.end()) {
            std::printf("  %-34s not run\n",
                        (std::string("Rastello ") + kMethodNames[method]).c_str());
            return 0.0;
        }
        const double t = found->second;
        std::printf("  %-34s %9.4f %9s %9.4f %9.1f\n",
                    (std::string("Rastello ") + kMethodNames[method]).c_str(), t, "", t,
                    t > 0 ? megapixels / t : 0.0);
        return t;
    };
    // Prints a peer's row and answers its net time (0 when not known).
    auto peer = [&](const std::string& label, const std::string& key, const std::string& null,
                    double oursTime) {
        if (s.find(p + key) == s.end() || s.find(p + null) == s.end()) {
            std::printf("  %-34s not run (with its null run)\n", label.c_str());
            return 0.0;
        }
        const double raw = s[p + key];
        const double nul = s[p + null];
        const double net = raw - nul;
        const auto own = gVipsOwnSeconds.find(p + key);
        char ownText[32] = "";
        if (own != gVipsOwnSeconds.end()) {
            std::snprintf(ownText, sizeof ownText, "%9.4f", own->second);
        }
        // A difference smaller than the two runs' spread is not measured.
        const double noise = spread[p + key] + spread[p + null];
        if (net <= noise) {
            std::printf("  %-34s %9.4f %9.4f %9s %9s %9s %s\n", label.c_str(), raw, nul,
                        net <= 0 ? "(<= 0)" : "(noise)", "", "", ownText);
            return 0.0;
        }
        char ratio[32] = "-";
        if (oursTime > 0) {
            std::snprintf(ratio, sizeof ratio, "%.2f", net / oursTime);
        }
        std::printf("  %-34s %9.4f %9.4f %9.4f %9.1f %9s %s\n", label.c_str(), raw, nul, net,
                    megapixels / net, ratio, ownText);
        return net;
    };
    // Our time against the fastest of the peers that were measured.
    auto againstFastest = [](const char* method, double oursTime, double a, double b) {
        const double fastest = a > 0 && b > 0 ? std::min(a, b) : std::max(a, b);
        if (oursTime > 0 && fastest > 0) {
            std::printf("  goal, %s at least as fast as the fastest peer: %s (fastest peer / "
                        "ours = %.2f)\n",
                        method, verdict(oursTime <= fastest), fastest / oursTime);
        } else if (oursTime > 0) {
            std::printf("  goal, %s at least as fast as the fastest peer: not judged (no peer's "
                        "net time measured)\n",
                        method);
        }
    };
    const double nearest = ours(0);
    const double vipsNearest = peer("vips resize --kernel nearest", "vips/nearest", "vips/null",
                                    nearest);
    const double imPoint = peer("ImageMagick -filter Point", "imagemagick/Point",
                                "imagemagick/null", nearest);
    const double linear = ours(1);
    const double vipsLinear = peer("vips resize --kernel linear", "vips/linear", "vips/null",
                                   linear);
    const double imTriangle = peer("ImageMagick -filter Triangle", "imagemagick/Triangle",
                                   "imagemagick/null", linear);
    const double prediction = ours(2);
    if (g.predictionDoubles()) {
        peer("ImageMagick -filter Lanczos", "imagemagick/Lanczos", "imagemagick/null",
             prediction);
    } else {
        // No doubling pass: prediction is the linear method here, and
        // Lanczos is no peer of it.
        peer("ImageMagick -filter Lanczos (no ratio)", "imagemagick/Lanczos", "imagemagick/null",
             0);
    }
    againstFastest("nearest", nearest, vipsNearest, imPoint);
    againstFastest("linear", linear, vipsLinear, imTriangle);
    if (linear > 0 && prediction > 0) {
        std::printf("  goal, prediction at most 3 times linear: %s (prediction / linear = "
                    "%.2f)\n",
                    verdict(prediction <= 3 * linear), prediction / linear);
    }

    // Whole programs: reading the input, resampling and writing the result.
    std::printf("  whole programs (read, resample, write):\n");
    struct Pair {
        int method;
        const char* label;
        const char* key;
    } pairs[] = {
        {0, "vips resize --kernel nearest", "vips/nearest"},
        {0, "ImageMagick -filter Point", "imagemagick/Point"},
        {1, "vips resize --kernel linear", "vips/linear"},
        {1, "ImageMagick -filter Triangle", "imagemagick/Triangle"},
        {2, "ImageMagick -filter Lanczos", "imagemagick/Lanczos"},
    };
    for (int method = 0; method < 3; ++method) {
        const auto found = s.find(p + "rastello-program/" + kMethodNames[method]);
        if (found == s.end()) {
            continue;
        }
        const double whole = found->second;
        std::printf("  %-34s %9.4f\n",
                    (std::string("Rastello ") + kMethodNames[method] + " program").c_str(),
                    whole);
        for (const Pair& pair : pairs) {
            if (pair.method != method || s.find(p + pair.key) == s.end()) {
                continue;
            }
            if (method == 2 && !g.predictionDoubles()) {
                std::printf("  %-34s %9.4f %9s (no doubling pass: not compared)\n", pair.label,
                            s[p + pair.key], "");
                continue;
            }
            std::printf("  %-34s %9.4f %9s peer/ours %.2f\n", pair.label, s[p + pair.key], "",
                        s[p + pair.key] / whole);
        }
    }
}

// --whole-program=IN,OUT,WIDTH,HEIGHT,METHOD: Rastello as a program of its
// own, for the whole-program times.
int wholeProgram(const std::string& library, const std::string& arguments) {
    std::vector<std::string> parts;
    std::stringstream in(arguments);
    for (std::string item; std::getline(in, item, ',');) {
        parts.push_back(item);
    }
    Resampler resampler;
    if (parts.size() != 5 || !resampler.open(library)) {
        return 2;
    }
    const Picture source = readPpm(parts[0]);
    if (source.width == 0) {
        return 1;
    }
    const Picture out =
        resampler.run(source, std::atoi(parts[2].c_str()), std::atoi(parts[3].c_str()),
                      std::atoi(parts[4].c_str()));
    return writePpm(parts[1], out) ? 0 : 1;
}

// ---------------------------------------------------------------- quality

struct QualityRow {
    std::string photo;
    int factor = 0;
    std::vector<double> psnr; // in the order of kQualityColumns
};

const char* kQualityColumns[] = {"nearest", "linear",   "pred.",  "pred.0",
                                 "Triangle", "Catrom", "Lanczos"};
constexpr int kQualityCount = 7;

bool gSanityNoted = false;

double psnrOf(const Picture& original, const Picture& result) {
    if (!result.guardIntact()) {
        std::printf("  !! ResizeImage wrote past the end of a %d x %d destination\n", result.width,
                    result.height);
    }
    return testing_support::psnr(original.rgb(), result.rgb());
}

bool measureQuality(const std::string& path, std::vector<QualityRow>& rows) {
    const Picture original = readPpm(path);
    if (original.width == 0) {
        std::fprintf(stderr, "cannot read %s as an 8-bit binary PPM\n", path.c_str());
        return false;
    }
    const std::string label = stemOf(path) + " " + size(original.width, original.height);
    for (int factor : {2, 4}) {
        const Picture small = boxReduce(original, factor);
        // The whole picture is compared, so the size must come back exactly.
        if (small.width * factor != original.width || small.height * factor != original.height) {
            std::fprintf(stderr, "%s: %d x %d is not a multiple of %d\n", path.c_str(),
                         original.width, original.height, factor);
            return false;
        }
        QualityRow row{label, factor, {}};
        std::vector<Picture> ours;
        for (int method = 0; method < 3; ++method) {
            ours.push_back(gTrained.run(small, original.width, original.height, method));
            row.psnr.push_back(psnrOf(original, ours.back()));
        }
        const Picture zero = gZero.run(small, original.width, original.height, 2);
        row.psnr.push_back(psnrOf(original, zero));
        if (factor == 4 && !gSanityNoted) {
            // Only the table differs between the two copies. (At 2 times
            // prediction runs no doubling pass, so it equals linear there.)
            gSanityNoted = true;
            const bool sameNearest =
                gZero.run(small, original.width, original.height, 0).bytes == ours[0].bytes;
            const bool sameLinear =
                gZero.run(small, original.width, original.height, 1).bytes == ours[1].bytes;
            std::printf("zero-table copy: nearest %s, linear %s, prediction %s the trained "
                        "library's\n",
                        sameNearest ? "equals" : "DIFFERS FROM",
                        sameLinear ? "equals" : "DIFFERS FROM",
                        zero.bytes == ours[2].bytes ? "EQUALS" : "differs from");
        }

        const std::string smallPpm = gScratch + "/quality-small.ppm";
        const std::string bigPpm = gScratch + "/quality-big.ppm";
        if (!writePpm(smallPpm, small)) {
            return false;
        }
        for (const char* filter : {"Triangle", "Catrom", "Lanczos"}) {
            std::vector<std::string> argv = imageMagickCommand();
            argv.insert(argv.end(), {smallPpm, "-filter", filter, "-resize",
                                     size(original.width, original.height) + "!", "-depth", "8",
                                     bigPpm});
            const testing_support::ProcessResult r = runProcess(argv);
            const Picture theirs = readPpm(bigPpm);
            if (r.exitCode != 0 || theirs.width != original.width ||
                theirs.height != original.height) {
                std::fprintf(stderr, "ImageMagick %s failed: %s\n", filter, r.err.c_str());
                return false;
            }
            row.psnr.push_back(psnrOf(original, theirs));
        }
        rows.push_back(row);
    }
    return true;
}

void printQuality(const std::vector<QualityRow>& rows) {
    std::printf("\nquality: PSNR (dB, R G B, whole picture) of each photograph reduced by an "
                "exact box average\nand enlarged back; pred. = prediction with the trained "
                "table, pred.0 = with an all-zero table\n(at 2 times prediction runs no "
                "doubling pass and equals linear); Triangle, Catrom, Lanczos =\nImageMagick "
                "-filter X -resize WxH!\n");
    std::printf("  %-34s %6s", "photograph", "factor");
    for (const char* column : kQualityColumns) {
        std::printf(" %8s", column);
    }
    std::printf("\n");
    for (const QualityRow& row : rows) {
        std::printf("  %-34s %6d", row.photo.c_str(), row.factor);
        for (double v : row.psnr) {
            std::printf(" %8.2f", v);
        }
        std::printf("\n");
    }
    for (int factor : {2, 4}) {
        std::vector<double> mean(kQualityCount, 0);
        int count = 0;
        for (const QualityRow& row : rows) {
            if (row.factor == factor) {
                for (int i = 0; i < kQualityCount; ++i) {
                    mean[i] += row.psnr[i];
                }
                ++count;
            }
        }
        if (count == 0) {
            continue;
        }
        std::printf("  %-34s %6d", "mean", factor);
        for (double v : mean) {
            std::printf(" %8.2f", v / count);
        }
        std::printf("\n");
        const double overZero = (mean[2] - mean[3]) / count;
        const double overLinear = (mean[2] - mean[1]) / count;
        std::printf("  at %dx: pred. - pred.0 %+.2f dB, pred. - linear %+.2f dB, pred. - "
                    "Lanczos %+.2f dB (means)\n",
                    factor, overZero, overLinear, (mean[2] - mean[6]) / count);
    }
}

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!item.empty()) {
            out.push_back(item);
        }
    }
    return out;
}

int allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

} // namespace

int main(int argc, char** argv) {
    {
        std::string library = RASTELLO_LIBRARY, whole;
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (a.rfind("--library=", 0) == 0) {
                library = a.substr(10);
            } else if (a.rfind("--whole-program=", 0) == 0) {
                whole = a.substr(16);
            }
        }
        if (!whole.empty()) {
            return wholeProgram(library, whole);
        }
    }
    benchmark::Initialize(&argc, argv);
    std::string photoPath;
    std::string library = RASTELLO_LIBRARY;
    std::vector<std::string> qualityPhotos;
    bool speed = true, quality = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--photo=", 0) == 0) {
            photoPath = a.substr(8);
        } else if (a.rfind("--quality=", 0) == 0) {
            qualityPhotos = splitList(a.substr(10));
        } else if (a.rfind("--library=", 0) == 0) {
            library = a.substr(10);
        } else if (a == "--one-core") {
            gOneCore = true;
        } else if (a == "--speed-only") {
            quality = false;
        } else if (a == "--quality-only") {
            speed = false;
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (photoPath.empty() || library.empty()) {
        std::fprintf(stderr,
                     "usage: %s --photo=PPM [--quality=PPM,...] [--library=PATH] [--one-core] "
                     "[--speed-only | --quality-only] [benchmark options]\n",
                     argv[0]);
        return 2;
    }
    if (qualityPhotos.empty()) {
        qualityPhotos.push_back(photoPath);
    }
    if (gOneCore) {
        setenv("VIPS_CONCURRENCY", "1", 1);
        if (allowedCpus() != 1) {
            std::fprintf(stderr, "--one-core: this process may run on %d CPUs; start it under "
                                 "taskset -c 0\n",
                         allowedCpus());
        }
    }

    const std::string table = folderOf(library) + "/table.tbl";
    if (access(table.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "no table beside %s\n", library.c_str());
        return 1;
    }
    const testing_support::TempDir zeroFolder;
    const std::string zeroCopy = makeZeroTableCopy(library, zeroFolder.path());
    char self[4096] = {};
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    gSelf = selfLength > 0 ? std::string(self, size_t(selfLength)) : std::string(argv[0]);
    gLibrary = library;
    if (zeroCopy.empty() || !gTrained.open(library) || !gZero.open(zeroCopy)) {
        std::fprintf(stderr, "cannot load the library and its zero-table copy\n");
        return 1;
    }

    gPhoto.picture = readPpm(photoPath);
    if (gPhoto.picture.width == 0) {
        std::fprintf(stderr, "cannot read %s as an 8-bit binary PPM\n", photoPath.c_str());
        return 1;
    }
    const testing_support::TempDir scratch(testing_support::TempDir::InMemory);
    gScratch = scratch.path();
    setenv("MAGICK_TEMPORARY_PATH", gScratch.c_str(), 1);
    gReduced.picture = boxReduce(gPhoto.picture, 3);
    if (speed && (!prepareSource(gPhoto, "photo") || !prepareSource(gReduced, "reduced"))) {
        std::fprintf(stderr, "cannot prepare the peers' inputs in %s (is vips installed?)\n",
                     gScratch.c_str());
        return 1;
    }

    const std::vector<uint8_t> tableBytes = testing_support::readFile(table);
    const bool zeroTable = std::all_of(tableBytes.begin(), tableBytes.end(),
                                       [](uint8_t b) { return b == 0; });
    std::printf("library: %s\ntable beside it: %zu bytes%s\nzero-table copy: %s\nphotograph: "
                "%s, %d x %d\nscratch folder: %s\nCPUs this process may use: %d%s\n",
                library.c_str(), tableBytes.size(), zeroTable ? ", ALL ZERO" : "",
                zeroCopy.c_str(), photoPath.c_str(), gPhoto.picture.width,
                gPhoto.picture.height, gScratch.c_str(), allowedCpus(),
                gOneCore ? " (peers limited to one thread)" : "");

    // A4 at 600 dpi is 4961 x 7016 pixels; a picture fills it as far as its
    // shape allows, turned to the page's orientation.
    auto onPage = [](const std::string& name, const Source& source) {
        const Picture& p = source.picture;
        const bool landscape = p.width >= p.height;
        const int pageW = landscape ? 7016 : 4961, pageH = landscape ? 4961 : 7016;
        const double fit = std::min(pageW / double(p.width), pageH / double(p.height));
        return Geometry{name, &source, int(std::lround(p.width * fit)),
                        int(std::lround(p.height * fit)), true};
    };
    const Geometry enlarge = onPage("enlarge", gPhoto);
    const Geometry reduce{"reduce", &gPhoto, gPhoto.picture.width / 2, gPhoto.picture.height / 2,
                          false};
    const Geometry enlargeReduced = onPage("enlarge-reduced-by-3", gReduced);

    int status = 0;
    if (speed) {
        registerSpeed(enlarge);
        registerSpeed(reduce);
        registerSpeed(enlargeReduced);
        Recorder recorder;
        benchmark::RunSpecifiedBenchmarks(&recorder);
        std::printf("\nspeed%s: each time is the fastest of %d repetitions (the \"min\" rows "
                    "above).\nRastello is timed as the call alone, into a destination allocated "
                    "beforehand,\nand as a whole program (this one with --whole-program: load, read, "
                    "resample, write)\nbeside the peers' raw times.\nThe peers run as programs reading and writing uncompressed "
                    "files in memory (/dev/shm):\nraw is the whole program; null is the same "
                    "program reading the input and writing a\npicture of the output's size "
                    "without resampling (vips embed or extract_area, ImageMagick\na plain "
                    "canvas); net = raw - null, the resampling alone, is what the ratios use;\n"
                    "a net no larger than the spread (standard deviations) of raw and null "
                    "together is\nshown as (noise) and left out of the goals.\n"
                    "MP/s counts output pixels; peer/ours = peer net / Rastello; vips own = the "
                    "time vips\nreports for its own evaluation (load and save included).\n",
                    gOneCore ? " on one core" : "", kRepetitions);
        printSpeed(enlarge, recorder.seconds, recorder.spread);
        printSpeed(reduce, recorder.seconds, recorder.spread);
        printSpeed(enlargeReduced, recorder.seconds, recorder.spread);
    }
    benchmark::Shutdown();

    if (quality) {
        std::printf("\n");
        std::vector<QualityRow> rows;
        for (const std::string& path : qualityPhotos) {
            if (!measureQuality(path, rows)) {
                status = 1;
                break;
            }
        }
        printQuality(rows);
    }

    return status;
}
