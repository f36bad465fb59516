// The GIF writer against ImageMagick on one large photograph: both read the
// same PPM file and write a 256-colour GIF. Afterwards both GIFs are decoded by
// ImageMagick and compared with the photograph.
//
//   gif_bench --photo=PATH [benchmark options]
//
// The GIFs are written beside the photograph.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

#include "tavix/tavix.h"
#include "test_support.h"

namespace {

using testing_support::runProcess;

// The paths are globals because a registered benchmark function receives only its State; main
// fills them before the benchmarks run.
std::string gPhoto;
std::string gOurGif;
std::string gTheirGif;

std::string imageMagick() {
    // The real program, not a wrapper that may stand in front of it on PATH.
    return access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
}

// Each iteration reads the photograph and writes the GIF, the same work the convert run does, so
// the two times can be compared.
void BM_TavixReadAndWriteGif(benchmark::State& state) {
    for (auto _ : state) {
        DibInfo info{};
        DibBits* bits = nullptr;
        if (!ReadImage(gPhoto.c_str(), &info.header, &bits)) {
            state.SkipWithError("ReadImage failed");
            return;
        }
        const bool written = WriteImage(gOurGif.c_str(), &info.header, bits);
        // Freed before the result is checked, so a failed write does not leak the pixels.
        FreeImageBits(bits);
        if (!written) {
            state.SkipWithError("WriteImage failed");
            return;
        }
    }
}

// The photograph is read once, outside the timed loop, so only WriteImage is measured. A failed
// write leaves by break, not return, so that the pixels are still freed.
void BM_TavixWriteGif(benchmark::State& state) {
    DibInfo info{};
    DibBits* bits = nullptr;
    if (!ReadImage(gPhoto.c_str(), &info.header, &bits)) {
        state.SkipWithError("ReadImage failed");
        return;
    }
    for (auto _ : state) {
        if (!WriteImage(gOurGif.c_str(), &info.header, bits)) {
            state.SkipWithError("WriteImage failed");
            break;
        }
    }
    FreeImageBits(bits);
}

// The time includes starting a new process for every iteration, which the in-process Tavix runs do
// not pay.
void BM_ImageMagickConvert(benchmark::State& state) {
    for (auto _ : state) {
        if (runProcess({imageMagick(), gPhoto, gTheirGif}).exitCode != 0) {
            state.SkipWithError("convert failed");
            return;
        }
    }
}

// The iteration count and UseRealTime become part of the reported name, for example
// "BM_TavixWriteGif/iterations:5/real_time". The lookups in main spell these names out, so a
// change here must be repeated there. Real time is needed because convert works in a child
// process, whose CPU time is not this process's.
BENCHMARK(BM_TavixReadAndWriteGif)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TavixWriteGif)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImageMagickConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Shows the usual console output and keeps each benchmark's mean real time.
class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) {
                // The accumulated time is the total in seconds over all iterations, whatever unit
                // the console shows: 2.5 s over 5 iterations is stored as 0.5. A later run of the
                // same name replaces the earlier one.
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
            }
        }
    }
    std::map<std::string, double> seconds;
};

double psnrAgainst(const testing_support::Decoded& original, const std::string& gif) {
    const testing_support::Decoded d = testing_support::decodeWithImageMagick(gif);
    // A pixel-by-pixel comparison needs equal dimensions; a GIF of another size is reported as 0
    // dB.
    if (d.width != original.width || d.height != original.height) {
        return 0.0;
    }
    return testing_support::psnr(original.rgb, d.rgb);
}

} // namespace

int main(int argc, char** argv) {
    // Initialize takes the library's own options out of argv, leaving --photo for the loop below.
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--photo=", 8) == 0) {
            gPhoto = argv[i] + 8;
        }
    }
    if (gPhoto.empty()) {
        std::fprintf(stderr, "usage: %s --photo=PATH [benchmark options]\n", argv[0]);
        return 2;
    }
    // "/pics/a.ppm" gives "/pics/a-tavix.gif"; a path without a dot is kept whole, since rfind
    // then returns npos.
    const std::string stem = gPhoto.substr(0, gPhoto.rfind('.'));
    gOurGif = stem + "-tavix.gif";
    gTheirGif = stem + "-imagemagick.gif";
    InitDllData();

    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    const testing_support::Decoded original = testing_support::decodeWithImageMagick(gPhoto);
    if (original.rgb.empty()) {
        std::fprintf(stderr, "ImageMagick cannot read %s\n", gPhoto.c_str());
        return 1;
    }
    // A benchmark that was filtered out or failed has no entry, and operator[] then yields 0,
    // which is printed as 0.000.
    const double ours = recorder.seconds["BM_TavixReadAndWriteGif/iterations:5/real_time"];
    const double writeOnly = recorder.seconds["BM_TavixWriteGif/iterations:5/real_time"];
    const double theirs = recorder.seconds["BM_ImageMagickConvert/iterations:3/real_time"];
    std::printf("\nphotograph: %s, %d x %d (%.1f megapixels)\n", gPhoto.c_str(), original.width,
                original.height, original.width * double(original.height) / 1e6);
    std::printf("%-34s %10s %10s\n", "PPM to GIF", "time (s)", "PSNR (dB)");
    // The PSNR is taken from the file left by the last write; both Tavix benchmarks write to this
    // path.
    std::printf("%-34s %10.3f %10.2f\n", "Tavix ReadImage + WriteImage", ours,
                psnrAgainst(original, gOurGif));
    std::printf("%-34s %10.3f %10s\n", "Tavix WriteImage alone", writeOnly, "");
    std::printf("%-34s %10.3f %10.2f\n", "ImageMagick convert", theirs,
                psnrAgainst(original, gTheirGif));
    // Guards the division when the Tavix time is absent. Above 1 means Tavix was faster: 3.0 s
    // against 1.5 s prints 2.00.
    if (ours > 0) {
        std::printf("ImageMagick time / Tavix time: %.2f\n", theirs / ours);
    }
    return 0;
}
