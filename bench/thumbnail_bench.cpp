// Tavix thumbnails against vipsthumbnail and ImageMagick on a folder of large
// photographs: 71-pixel tiles (what the file lists show) and 400-pixel
// previews (what the print job holds).
//
// Ours: GetItemIcon for a 71 x 71 tile, GetThumbnailEx into the 480000-byte
// preview block for 400 x 400, one file after the other in this process.
// Peers: one process for the whole folder, so that its start-up is paid once
// per folder and not once per file:
//   vipsthumbnail -s NxN -o SCRATCH/%s.ppm FILES...
//   mogrify -path SCRATCH -define jpeg:size=NxN -thumbnail NxN -format ppm FILES...
// Both write uncompressed PPM files into a scratch folder in memory (/dev/shm).
// Everybody uses one thread: VIPS_CONCURRENCY=1 and MAGICK_THREAD_LIMIT=1 are
// set here, and bench/run starts this program under taskset on one CPU, which
// the peers inherit. The start-up of each peer, timed on one small file, is
// printed beside the rates (it is included in them once per folder).
//
// The scaling step alone: our linear scaling (byte for byte the image
// library's, as tavix_tests checks) against the library's own iluScale, on the
// sizes the reduced decoding gives a 4000 x 2667 photograph (500 x 334 to a
// 71 x 47 tile, 1000 x 667 to a 400 x 267 preview).
//
// The same photographs as HEIC and as WebP files (--heic=FOLDER,
// --webp=FOLDER, made by bench/run with heif-enc and cwebp): ours beside
// vipsthumbnail on those files, tiles and previews, with the ratios, by the
// clock and by processor time (ours: this process's, all threads; the
// peer's: its process's), which a machine busy with other work leaves as it
// is.
//
//   thumbnail_bench --photos=FOLDER [--heic=FOLDER] [--webp=FOLDER] [--scratch=FOLDER]
//                   [benchmark options]
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <IL/il.h>
#include <IL/ilu.h>

#include "tavix/linear_scale.h"
#include "tavix/tavix.h"
#include "test_support.h"

namespace {

using testing_support::runProcess;

std::vector<std::string> gPhotos;
std::string gScratch;
std::string gTinyPhoto; // a small JPEG for timing a peer's start-up

constexpr int kTile = 71;
constexpr int kPreview = 400;
constexpr size_t kPreviewBlock = 480000;

std::string imageMagickMogrify() {
    // The real program, not a wrapper that may stand in front of it on PATH.
    return access("/usr/bin/mogrify", X_OK) == 0 ? "/usr/bin/mogrify" : "mogrify";
}

std::string box(int side) { return std::to_string(side) + "x" + std::to_string(side); }

// Processor time, as a busy machine leaves it unchanged where the time on
// the clock is not: of this process (all its threads), and of the programs
// it has started and waited for.
double ownCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double childrenCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Records the processor time an iteration took on average, as "cpu".
void recordCpu(benchmark::State& state, double seconds) {
    if (state.iterations() > 0) {
        state.counters["cpu"] = seconds / double(state.iterations());
    }
}

void tavixTiles(benchmark::State& state, const std::vector<std::string>& photos) {
    const platform::Size size{kTile, kTile};
    const double cpu = ownCpuSeconds();
    for (auto _ : state) {
        for (const std::string& photo : photos) {
            platform::IconHandle icon = GetItemIcon(photo.c_str(), &size);
            if (!icon) {
                state.SkipWithError(("GetItemIcon failed on " + photo).c_str());
                return;
            }
            platform::destroyIcon(icon);
        }
    }
    recordCpu(state, ownCpuSeconds() - cpu);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(photos.size()));
}

void BM_TavixTiles(benchmark::State& state) { tavixTiles(state, gPhotos); }

void tavixPreviews(benchmark::State& state, const std::vector<std::string>& photos) {
    std::vector<uint8_t> block(kPreviewBlock);
    const double cpu = ownCpuSeconds();
    for (auto _ : state) {
        for (const std::string& photo : photos) {
            DibInfo info{};
            int32_t full[2];
            int32_t bits;
            if (!GetThumbnailEx(photo.c_str(), kPreview, kPreview, &info.header, block.data(), full,
                                &bits, false)) {
                state.SkipWithError(("GetThumbnailEx failed on " + photo).c_str());
                return;
            }
            benchmark::DoNotOptimize(block.data());
        }
    }
    recordCpu(state, ownCpuSeconds() - cpu);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(photos.size()));
}

void BM_TavixPreviews(benchmark::State& state) { tavixPreviews(state, gPhotos); }

struct ScaleCase {
    uint32_t width, height, toWidth, toHeight;
};
constexpr ScaleCase kScaleCases[] = {{500, 334, 71, 47}, {1000, 667, 400, 267}};

std::vector<uint8_t> noise(size_t bytes) {
    std::vector<uint8_t> v(bytes);
    uint32_t x = 12345;
    for (uint8_t& b : v) {
        x = x * 1103515245 + 12345;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

void BM_ScaleLinear(benchmark::State& state) {
    const ScaleCase c = kScaleCases[state.range(0)];
    const std::vector<uint8_t> src = noise(size_t{c.width} * c.height * 3);
    std::vector<uint8_t> dst(size_t{c.toWidth} * c.toHeight * 3);
    for (auto _ : state) {
        tavix::scaleLinear(src.data(), c.width, c.height, 3, dst.data(), c.toWidth, c.toHeight);
        benchmark::DoNotOptimize(dst.data());
    }
}

void BM_IluScale(benchmark::State& state) {
    const ScaleCase c = kScaleCases[state.range(0)];
    const std::vector<uint8_t> src = noise(size_t{c.width} * c.height * 3);
    const ILuint image = ilGenImage();
    ilBindImage(image);
    iluImageParameter(ILU_FILTER, ILU_BILINEAR);
    for (auto _ : state) {
        // Each scaling replaces the picture; it is set back outside the timing.
        state.PauseTiming();
        ilTexImage(c.width, c.height, 1, 3, IL_RGB, IL_UNSIGNED_BYTE,
                   const_cast<uint8_t*>(src.data()));
        state.ResumeTiming();
        iluScale(c.toWidth, c.toHeight, 1);
    }
    ilDeleteImage(image);
}

std::vector<std::string> vipsCommand(int side, const std::vector<std::string>& files) {
    std::vector<std::string> argv = {"vipsthumbnail", "-s", box(side), "-o",
                                     gScratch + "/%s-vips.ppm"};
    argv.insert(argv.end(), files.begin(), files.end());
    return argv;
}

std::vector<std::string> magickCommand(int side, const std::vector<std::string>& files) {
    std::vector<std::string> argv = {
        imageMagickMogrify(), "-path",   gScratch,  "-define", "jpeg:size=" + box(side),
        "-thumbnail",         box(side), "-format", "ppm"};
    argv.insert(argv.end(), files.begin(), files.end());
    return argv;
}

void runPeer(benchmark::State& state, const std::vector<std::string>& argv, size_t files) {
    const double cpu = childrenCpuSeconds();
    for (auto _ : state) {
        const testing_support::ProcessResult r = runProcess(argv);
        if (r.exitCode != 0) {
            state.SkipWithError((argv[0] + " failed: " + r.err).c_str());
            return;
        }
    }
    recordCpu(state, childrenCpuSeconds() - cpu);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files));
}

// Shows the usual console output and keeps each benchmark's mean real time
// and processor time.
class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) {
                seconds[run.run_name.function_name] =
                    run.real_accumulated_time / double(run.iterations);
                const auto cpu = run.counters.find("cpu");
                if (cpu != run.counters.end()) {
                    cpuSeconds[run.run_name.function_name] = cpu->second.value;
                }
            }
        }
    }
    std::map<std::string, double> seconds;
    std::map<std::string, double> cpuSeconds;
};

std::vector<std::string> filesIn(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> files;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return files;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            files.push_back(folder + "/" + name);
        }
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

int allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

// Width and height from a binary PPM header (comment lines allowed); 0 x 0
// when it cannot be read.
std::pair<int, int> ppmSize(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return {0, 0};
    }
    int numbers[2] = {0, 0};
    int found = 0;
    bool magic = std::fgetc(f) == 'P' && std::fgetc(f) == '6';
    while (magic && found < 2) {
        const int c = std::fgetc(f);
        if (c == EOF) {
            break;
        }
        if (c == '#') {
            while (true) {
                const int d = std::fgetc(f);
                if (d == '\n' || d == EOF) {
                    break;
                }
            }
        } else if (c >= '0' && c <= '9') {
            std::ungetc(c, f);
            if (std::fscanf(f, "%d", &numbers[found]) != 1) {
                break;
            }
            ++found;
        }
    }
    std::fclose(f);
    return found == 2 ? std::pair<int, int>{numbers[0], numbers[1]} : std::pair<int, int>{0, 0};
}

std::string stemOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

// How many of the peers' pictures have exactly the size of ours (the box fit
// of the decoded picture); sides are rounded a little differently.
void compareSizes(int side) {
    int vipsSame = 0, magickSame = 0;
    std::vector<uint8_t> block(dibImageBytes(side, side, 24));
    for (const std::string& photo : gPhotos) {
        DibInfo info{};
        if (!GetThumbnailEx(photo.c_str(), side, side, &info.header, block.data(), nullptr, nullptr,
                            side == kTile)) {
            continue;
        }
        const std::pair<int, int> ours{info.header.biWidth, info.header.biHeight};
        vipsSame += ppmSize(gScratch + "/" + stemOf(photo) + "-vips.ppm") == ours;
        magickSame += ppmSize(gScratch + "/" + stemOf(photo) + ".ppm") == ours;
    }
    std::printf("  %d-pixel box: same size as ours: vipsthumbnail %d of %zu, ImageMagick %d of "
                "%zu\n",
                side, vipsSame, gPhotos.size(), magickSame, gPhotos.size());
}

double startUp(const std::vector<std::string>& argv) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (runProcess(argv).exitCode != 0) {
            return -1;
        }
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string folder;
    // Each other format: its name, the suffix of its files, its folder.
    struct Format {
        const char* name;
        const char* suffix;
        std::string folder;
        std::vector<std::string> files;
    };
    std::vector<Format> formats = {{"heic", ".heic", {}, {}}, {"webp", ".webp", {}, {}}};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--heic=", 7) == 0) {
            formats[0].folder = argv[i] + 7;
        } else if (std::strncmp(argv[i], "--webp=", 7) == 0) {
            formats[1].folder = argv[i] + 7;
        } else if (std::strncmp(argv[i], "--photos=", 9) == 0) {
            folder = argv[i] + 9;
        } else if (std::strncmp(argv[i], "--scratch=", 10) == 0) {
            gScratch = argv[i] + 10;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: %s --photos=FOLDER [--scratch=FOLDER] [benchmark options]\n",
                     argv[0]);
        return 2;
    }
    gPhotos = filesIn(folder, ".jpg");
    if (gPhotos.empty()) {
        std::fprintf(stderr, "no .jpg files in %s\n", folder.c_str());
        return 1;
    }
    for (Format& f : formats) {
        if (!f.folder.empty()) {
            f.files = filesIn(f.folder, f.suffix);
            if (f.files.empty()) {
                std::fprintf(stderr, "no %s files in %s\n", f.suffix, f.folder.c_str());
                return 1;
            }
        }
    }
    std::optional<testing_support::TempDir> ownScratch;
    if (gScratch.empty()) {
        gScratch = ownScratch.emplace(testing_support::TempDir::InMemory).path();
    }
    setenv("VIPS_CONCURRENCY", "1", 1);
    setenv("MAGICK_THREAD_LIMIT", "1", 1);
    setenv("OMP_NUM_THREADS", "1", 1);
    if (allowedCpus() != 1) {
        std::fprintf(stderr,
                     "note: this process may run on %d CPUs; bench/run starts it under "
                     "taskset so that the peers' helper threads share our one CPU\n",
                     allowedCpus());
    }
    InitDllData();

    // Our reading of every photograph, and its size.
    DibInfo first{};
    std::vector<uint8_t> block(kPreviewBlock);
    int32_t full[2] = {0, 0};
    double megapixels = 0;
    for (const std::string& photo : gPhotos) {
        int32_t bits = 0;
        if (!GetThumbnailEx(photo.c_str(), kPreview, kPreview, &first.header, block.data(), full,
                            &bits, false)) {
            std::fprintf(stderr, "Tavix cannot read %s\n", photo.c_str());
            return 1;
        }
        megapixels += full[0] * double(full[1]) / 1e6;
    }
    gTinyPhoto = gScratch + "/tiny.jpg";
    if (runProcess({"/usr/bin/convert", "-size", "64x48", "gradient:", gTinyPhoto}).exitCode != 0) {
        gTinyPhoto.clear();
    }

    const size_t n = gPhotos.size();
    benchmark::RegisterBenchmark("tavix/GetItemIcon/71", BM_TavixTiles)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "vipsthumbnail/71",
        [n](benchmark::State& s) { runPeer(s, vipsCommand(kTile, gPhotos), n); })
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "imagemagick/71",
        [n](benchmark::State& s) { runPeer(s, magickCommand(kTile, gPhotos), n); })
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("tavix/GetThumbnailEx/400", BM_TavixPreviews)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "vipsthumbnail/400",
        [n](benchmark::State& s) { runPeer(s, vipsCommand(kPreview, gPhotos), n); })
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "imagemagick/400",
        [n](benchmark::State& s) { runPeer(s, magickCommand(kPreview, gPhotos), n); })
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);

    for (const Format& f : formats) {
        if (f.files.empty()) {
            continue;
        }
        const std::vector<std::string>* files = &f.files;
        const size_t count = f.files.size();
        const std::string name = f.name;
        benchmark::RegisterBenchmark((name + "/tavix/GetItemIcon/71").c_str(),
                                     [files](benchmark::State& s) { tavixTiles(s, *files); })
            ->Iterations(3)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (name + "/vipsthumbnail/71").c_str(),
            [files, count](benchmark::State& s) { runPeer(s, vipsCommand(kTile, *files), count); })
            ->Iterations(3)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/tavix/GetThumbnailEx/400").c_str(),
                                     [files](benchmark::State& s) { tavixPreviews(s, *files); })
            ->Iterations(3)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/vipsthumbnail/400").c_str(),
                                     [files, count](benchmark::State& s) {
                                         runPeer(s, vipsCommand(kPreview, *files), count);
                                     })
            ->Iterations(3)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }

    for (int i = 0; i < 2; ++i) {
        const ScaleCase& c = kScaleCases[i];
        const std::string tag = "/" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                "->" + std::to_string(c.toWidth) + "x" + std::to_string(c.toHeight);
        benchmark::RegisterBenchmark(("scale/tavix" + tag).c_str(), BM_ScaleLinear)
            ->Arg(i)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("scale/iluScale" + tag).c_str(), BM_IluScale)
            ->Arg(i)
            ->Unit(benchmark::kMicrosecond);
    }

    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    std::printf("\n%zu photographs from %s, %.1f megapixels on average\n", n, folder.c_str(),
                megapixels / double(n));
    std::printf("one thread each (VIPS_CONCURRENCY=1, MAGICK_THREAD_LIMIT=1, %d CPU allowed); "
                "each peer is one process per folder run, so its start-up counts once per %zu "
                "files\n",
                allowedCpus(), n);
    std::map<std::string, double>& s = recorder.seconds;
    auto rate = [&](const std::string& name) {
        const auto it = s.find(name);
        return it == s.end() || it->second <= 0 ? 0.0 : double(n) / it->second;
    };
    std::printf("\n%-34s %12s %12s\n", "", "files/s", "ours/peer");
    for (const int side : {kTile, kPreview}) {
        const std::string tag = "/" + std::to_string(side);
        const std::string oursName =
            side == kTile ? "tavix/GetItemIcon" + tag : "tavix/GetThumbnailEx" + tag;
        const double ours = rate(oursName);
        std::printf("%-34s %12.1f %12s\n", oursName.c_str(), ours, "");
        for (const char* peer : {"vipsthumbnail", "imagemagick"}) {
            const double theirs = rate(peer + tag);
            std::printf("%-34s %12.1f %12.2f\n", (peer + tag).c_str(), theirs,
                        theirs > 0 ? ours / theirs : 0.0);
        }
    }
    for (const Format& f : formats) {
        if (f.files.empty()) {
            continue;
        }
        const std::string name = f.name;
        std::printf("\n%s: %zu files from %s\n", f.name, f.files.size(), f.folder.c_str());
        std::printf("%-34s %12s %12s %12s %12s\n", "", "files/s", "ours/peer", "CPU files/s",
                    "ours/peer");
        auto rateOf = [&](const std::map<std::string, double>& times, const std::string& bench) {
            const auto it = times.find(bench);
            return it == times.end() || it->second <= 0 ? 0.0 : double(f.files.size()) / it->second;
        };
        for (const int side : {kTile, kPreview}) {
            const std::string tag = std::to_string(side);
            const std::string oursName =
                name + (side == kTile ? "/tavix/GetItemIcon/" : "/tavix/GetThumbnailEx/") + tag;
            const std::string peerName = name + "/vipsthumbnail/" + tag;
            const double ours = rateOf(s, oursName);
            const double theirs = rateOf(s, peerName);
            const double oursCpu = rateOf(recorder.cpuSeconds, oursName);
            const double theirsCpu = rateOf(recorder.cpuSeconds, peerName);
            std::printf("%-34s %12.1f %12s %12.1f %12s\n", oursName.c_str(), ours, "", oursCpu, "");
            std::printf("%-34s %12.1f %12.2f %12.1f %12.2f\n", peerName.c_str(), theirs,
                        theirs > 0 ? ours / theirs : 0.0, theirsCpu,
                        theirsCpu > 0 ? oursCpu / theirsCpu : 0.0);
        }
    }
    std::printf("\n%-34s %12s %12s\n", "scaling step alone", "us", "ilu/ours");
    for (const auto& [name, seconds] : s) {
        if (name.rfind("scale/tavix", 0) == 0) {
            const std::string theirs = "scale/iluScale" + name.substr(11);
            const auto it = s.find(theirs);
            std::printf("%-34s %12.1f %12.2f\n", name.c_str(), 1e6 * seconds,
                        it != s.end() && seconds > 0 ? it->second / seconds : 0.0);
        }
    }
    if (!gTinyPhoto.empty()) {
        std::printf("\nstart-up, one 64 x 48 file (best of 3): vipsthumbnail %.1f ms, "
                    "ImageMagick %.1f ms\n",
                    1e3 * startUp(vipsCommand(kTile, {gTinyPhoto})),
                    1e3 * startUp(magickCommand(kTile, {gTinyPhoto})));
    }
    std::printf("\nsizes (last run of each peer):\n");
    runProcess(vipsCommand(kTile, gPhotos));
    runProcess(magickCommand(kTile, gPhotos));
    compareSizes(kTile);
    runProcess(vipsCommand(kPreview, gPhotos));
    runProcess(magickCommand(kPreview, gPhotos));
    compareSizes(kPreview);
    return 0;
}
