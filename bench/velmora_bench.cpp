// Velmora's editing operations against ImageMagick and vips on one
// photograph: rotation by 90 and by 7 degrees, resizing to 50 % (box average)
// and 80 % (bilinear), sharpening at amount 50 and a colour adjustment.
//
//   velmora_bench --photo=PPM [benchmark options]
//
// Ours: the operation alone on the picture in memory, threads as the engine
// chooses, result buffers allocated by the operation as in the editor. The
// colour adjustment writes into a work buffer that exists already, as the
// colour dialog's does on every change (made once with the dialog, a copy of
// the picture); the same adjustment into a fresh buffer, page faults and all,
// is timed too and printed beside it.
//
// The peers are programs: each reads an uncompressed picture from a scratch
// folder in memory (/dev/shm) and writes an uncompressed one there; a copy run
// of the same program on the same file (vips copy, convert in.ppm out.ppm) is
// timed too and subtracted. Two measures of the operation's cost come of it:
//  - wall time, raw - null: what the operation adds to the program's run. vips
//    streams load, operation and save on several threads, so an operation
//    cheaper than the saving hides behind it and comes out near 0; this says
//    little about its work.
//  - CPU time, raw - null: the user and system seconds of all the program's
//    threads (from the kernel, at its exit), against ours: the process's CPU
//    time over our operation, all its threads. Overlapping hides no CPU time,
//    so this is the work each side spends on the same operation; OpenMP's idle
//    threads are told to sleep (OMP_WAIT_POLICY=PASSIVE) so that their waiting
//    does not count as ImageMagick's work. The goal is judged on this measure.
// Megapixels per second count the source's pixels.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "test_support.h"
#include "velmora/doc/editor_bits.h"
#include "velmora/ops/color_processor.h"
#include "velmora/ops/rotate.h"
#include "velmora/ops/sharpen.h"
#include "velmora/ops/transform.h"

namespace {

using testing_support::ppmNumber;
using testing_support::runProcess;

struct Photo {
    DibInfo info{};
    std::vector<uint8_t> bits;
    int width() const { return info.header.biWidth; }
    int height() const { return info.header.biHeight; }
};

// A binary 8-bit PPM in the editor's form (its top row stored last).
bool readPpm(const std::string& path, Photo& p) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    if (!(in >> magic) || magic != "P6" || !ppmNumber(in, w) || !ppmNumber(in, h) ||
        !ppmNumber(in, maxValue) || maxValue != 255 || w <= 0 || h <= 0) {
        return false;
    }
    in.get();
    p.info.header = {40, w, h, 1, 24, kBiRgb, uint32_t(w) * 3 * h, 0, 0, 0, 0};
    const size_t stride = dibStride24(w);
    p.bits.assign(stride * h, 0);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = h - 1; y >= 0; --y) {
        if (!in.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size()))) {
            return false;
        }
        uint8_t* out = p.bits.data() + size_t(y) * stride;
        for (int x = 0; x < w; ++x) { // R, G, B to B, G, R
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
        }
    }
    return true;
}

Photo gPhoto;
std::string gScratch, gPpm, gVips;

// The colour adjustment: brightness, contrast and gamma on all channels.
constexpr int kBrightness = 10, kContrast = 20, kGamma = 20;

struct Operation {
    std::string name;
    std::string label;
    std::vector<std::string> imageMagick; // arguments between input and output
    std::vector<std::string> vips;        // operation and its arguments after input, output
};

std::vector<Operation> Operations() {
    return {
        {"rotate90", "rotate by 90", {"-rotate", "90"}, {"rot", "d90"}},
        {"rotate7",
         "rotate by 7 (bilinear)",
         {"-interpolate", "bilinear", "-background", "white", "-rotate", "7"},
         {"rotate", "7", "--interpolate", "bilinear"}},
        {"resize50",
         "resize to 50 % (box)",
         {"-filter", "Box", "-resize", "50%"},
         {"resize", "0.5", "--kernel", "linear"}},
        {"resize80",
         "resize to 80 % (bilinear)",
         {"-filter", "Triangle", "-resize", "80%"},
         {"resize", "0.8", "--kernel", "linear"}},
        {"sharpen50", "sharpen at amount 50", {"-sharpen", "0x1"}, {"sharpen"}},
        {"colour",
         "brightness, contrast, gamma",
         {"-level", "10%,90%", "-gamma", "1.2"},
         {"gamma", "--exponent", "1.2"}},
    };
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// User and system seconds of the children that have been waited for.
double ChildrenCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The colour dialog's work buffer: allocated and filled once.
struct WorkBuffer {
    DibBits* bits = nullptr;
    ~WorkBuffer() { velmora::FreeEditorBits(bits); }
};

void RunOurs(benchmark::State& state, const std::string& name) {
    const DibHeader* header = &gPhoto.info.header;
    const DibBits* bits = gPhoto.bits.data();
    const int w = gPhoto.width(), h = gPhoto.height();
    WorkBuffer work;
    if (name == "colour") {
        work.bits = velmora::AllocateEditorBits(gPhoto.bits.size());
        if (!work.bits) {
            state.SkipWithError("no memory for the work buffer");
            return;
        }
        std::memcpy(work.bits, bits, gPhoto.bits.size());
    }
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        DibHeader* outHeader = nullptr;
        DibBits* out = nullptr;
        bool ok = true;
        if (name == "rotate90") {
            ok = velmora::TransformImage(header, bits, &outHeader, &out,
                                         velmora::RotationTransform(90, false, false));
        } else if (name == "rotate7") {
            ok = velmora::TransformImage(header, bits, &outHeader, &out,
                                         velmora::RotationTransform(7, false, false));
        } else if (name == "resize50") {
            ok = velmora::TransformImage(header, bits, &outHeader, &out,
                                         velmora::ResizeTransform(w, h, w / 2, h / 2));
        } else if (name == "resize80") {
            ok = velmora::TransformImage(header, bits, &outHeader, &out,
                                         velmora::ResizeTransform(w, h, w * 4 / 5, h * 4 / 5));
        } else if (name == "sharpen50") {
            velmora::SharpenProcessor p;
            p.amount = 50;
            ok = p.ComputeSharp(w, h, bits) && p.BlendSharp(w, h, bits, &out);
        } else if (name == "colour") {
            velmora::ColorProcessor c;
            c.Apply(velmora::kChannelAll, w, h, kBrightness, kContrast, kGamma, work.bits, bits);
            benchmark::DoNotOptimize(work.bits);
        } else if (name == "colour-fresh") {
            out = velmora::AllocateEditorBits(gPhoto.bits.size());
            velmora::ColorProcessor c;
            c.Apply(velmora::kChannelAll, w, h, kBrightness, kContrast, kGamma, out, bits);
        }
        benchmark::DoNotOptimize(out);
        velmora::FreeEditorBits(out);
        cpu += ProcessCpuSeconds() - cpuStart;
        if (!ok) {
            state.SkipWithError("the operation failed");
            return;
        }
    }
    state.counters["MP/s"] = benchmark::Counter(w * double(h) / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["cpu_s"] = cpu / double(state.iterations());
}

void RunPeer(benchmark::State& state, const std::vector<std::string>& argv) {
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = ChildrenCpuSeconds();
        const testing_support::ProcessResult r = runProcess(argv);
        cpu += ChildrenCpuSeconds() - cpuStart;
        if (r.exitCode != 0) {
            state.SkipWithError((argv[0] + " failed: " + r.err).c_str());
            return;
        }
    }
    state.counters["cpu_s"] = cpu / double(state.iterations());
}

std::string imageMagick() {
    return access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
}

class Recorder : public benchmark::ConsoleReporter {
public:
    Recorder() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                seconds[run.run_name.function_name] =
                    run.real_accumulated_time / double(run.iterations);
                const auto c = run.counters.find("cpu_s");
                if (c != run.counters.end()) {
                    cpuSeconds[run.run_name.function_name] = c->second.value;
                }
            }
        }
    }
    std::map<std::string, double> seconds, cpuSeconds;
};

void Register(const std::string& name, std::vector<std::string> argv, bool peer) {
    auto* b = peer ? benchmark::RegisterBenchmark(name.c_str(),
                                                  [argv](benchmark::State& s) { RunPeer(s, argv); })
                   : benchmark::RegisterBenchmark(name.c_str(), [name](benchmark::State& s) {
                         RunOurs(s, name.substr(name.find('/') + 1));
                     });
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(peer ? 3 : 5);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string photoPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--photo=", 0) == 0) {
            photoPath = a.substr(8);
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (photoPath.empty() || !readPpm(photoPath, gPhoto)) {
        std::fprintf(stderr, "usage: %s --photo=PPM (an 8-bit binary PPM) [benchmark options]\n",
                     argv[0]);
        return 2;
    }
    const testing_support::TempDir scratch(testing_support::TempDir::InMemory);
    gScratch = scratch.path();
    setenv("MAGICK_TEMPORARY_PATH", gScratch.c_str(), 1);
    setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
    gPpm = gScratch + "/photo.ppm";
    gVips = gScratch + "/photo.v";
    if (runProcess({"cp", photoPath, gPpm}).exitCode != 0 ||
        runProcess({"vips", "copy", gPpm, gVips}).exitCode != 0) {
        std::fprintf(stderr, "cannot prepare the peers' inputs in %s (is vips installed?)\n",
                     gScratch.c_str());
        return 1;
    }
    const double megapixels = gPhoto.width() * double(gPhoto.height()) / 1e6;
    std::printf("photograph: %s, %d x %d (%.1f megapixels)\nscratch folder: %s\n",
                photoPath.c_str(), gPhoto.width(), gPhoto.height(), megapixels, gScratch.c_str());

    const std::string imOut = gScratch + "/out.ppm", vipsOut = gScratch + "/out.v";
    Register("imagemagick/null", {imageMagick(), gPpm, imOut}, true);
    Register("vips/null", {"vips", "copy", gVips, vipsOut}, true);
    const std::vector<Operation> operations = Operations();
    for (const Operation& op : operations) {
        Register("velmora/" + op.name, {}, false);
        std::vector<std::string> im = {imageMagick(), gPpm};
        im.insert(im.end(), op.imageMagick.begin(), op.imageMagick.end());
        im.push_back(imOut);
        Register("imagemagick/" + op.name, im, true);
        std::vector<std::string> vips = {"vips", op.vips[0], gVips, vipsOut};
        vips.insert(vips.end(), op.vips.begin() + 1, op.vips.end());
        Register("vips/" + op.name, vips, true);
    }
    Register("velmora/colour-fresh", {}, false);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    const std::map<std::string, double>& wall = recorder.seconds;
    const std::map<std::string, double>& cpu = recorder.cpuSeconds;
    auto get = [](const std::map<std::string, double>& m, const std::string& key) {
        const auto f = m.find(key);
        return f == m.end() ? -1.0 : f->second;
    };
    // One table: ours against each peer's raw - null in the given measure;
    // true when ours is ahead of both on every operation.
    auto table = [&](const std::map<std::string, double>& s, const char* unit) {
        std::printf("  %-30s %10s %9s | %-11s %9s %9s %9s | %-4s %9s %9s %9s\n", "operation",
                    (std::string("ours ") + unit).c_str(), "MP/s", "ImageMagick", "net",
                    "MP/s", "ratio", "vips", "net", "MP/s", "ratio");
        bool allAhead = true;
        int compared = 0;
        for (const Operation& op : operations) {
            const double ours = get(s, "velmora/" + op.name);
            if (ours <= 0) {
                std::printf("  %-30s not run\n", op.label.c_str());
                continue;
            }
            std::printf("  %-30s %10.4f %9.1f |", op.label.c_str(), ours, megapixels / ours);
            for (const char* peer : {"imagemagick", "vips"}) {
                const double raw = get(s, std::string(peer) + "/" + op.name);
                const double null = get(s, std::string(peer) + "/null");
                if (raw < 0 || null < 0) {
                    std::printf(" %-11s %9s %9s %9s |", "", "not run", "", "");
                    continue;
                }
                const double net = raw - null;
                if (net <= 0) {
                    std::printf(" %-11s %9.4f %9s %9s |", "", net, "(<= 0)", "");
                    allAhead = false; // no measure of its cost: not known to be behind us
                    ++compared;
                    continue;
                }
                allAhead = allAhead && net > ours;
                ++compared;
                std::printf(" %-11s %9.4f %9.1f %9.2f |", "", net, megapixels / net, net / ours);
            }
            std::printf("\n");
        }
        return allAhead && compared == 2 * static_cast<int>(operations.size());
    };
    std::printf("\nvelmora: means of the runs above; MP/s counts the source's %.1f megapixels; "
                "ratio = peer net / ours.\nFor the peers raw is the whole program, null the same "
                "program copying the same uncompressed file, net = raw - null.\n",
                megapixels);
    std::printf("\nwall time (s): null %.4f ImageMagick, %.4f vips. vips overlaps a cheap "
                "operation with its saving,\nso its net can be near 0 without measuring its "
                "work.\n",
                get(wall, "imagemagick/null"), get(wall, "vips/null"));
    const bool wallAhead = table(wall, "(s)");
    std::printf("  colour into a fresh buffer instead of the dialog's work buffer: %.4f s\n",
                get(wall, "velmora/colour-fresh"));
    std::printf("\nCPU time (s, user + system, all threads): null %.4f ImageMagick, %.4f vips; "
                "ours is the process's\nCPU time over the operation. Overlap hides no CPU "
                "time: this is each side's work.\n",
                get(cpu, "imagemagick/null"), get(cpu, "vips/null"));
    const bool cpuAhead = table(cpu, "cpu");
    std::printf("  colour into a fresh buffer instead of the dialog's work buffer: %.4f s CPU\n",
                get(cpu, "velmora/colour-fresh"));
    std::printf("\n  ahead of both peers on every operation, in wall time: %s; in CPU time "
                "(the goal): %s\n",
                wallAhead ? "yes" : "no", cpuAhead ? "met" : "NOT met");
    return 0;
}
