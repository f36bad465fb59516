// Printing 24 photographs of about 12 megapixels four to an A4 page at 600 dpi:
// plakora-print to the raster printer (PNG pages) and to the built-in PDF
// printer, beside ImageMagick's montage making the same pages (two by two,
// the same border, PNG at 600 dpi), each on one CPU, on two and on all the
// process may use (taskset). Wall time and peak resident memory of each, the
// ratios, and the goals: the PDF in under 1.5 s on 8 CPUs or more and under
// 3 s on two, ahead of montage, and plakora-print's peak below its resize
// buffer plus two decoded photographs plus 64 MB.
//
// montage is run the way its output compares with ours: 8-bit RGB pages
// (PNG24, -depth 8) at our zlib level and row filter (level 1, sub:
// -quality 11), and its pixel cache, which spills out of the heap past the
// system policy's limits, in a scratch folder in memory
// (MAGICK_TEMPORARY_PATH) rather than on disk. It runs once per page: given
// all 24 photographs at once it keeps them all decoded and runs past the
// resource limits of the system's policy. Its time is the sum over the pages
// and its peak the largest of them. Its PDF writer is switched off by the
// system policy here, so its PNG pages stand beside both of our outputs.
//
// Each of our runs is made --samples times (default 3): the median time is
// shown, and the largest peak.
//
//   print_bench --photos=FOLDER --plakora=PROGRAM [--scratch=FOLDER]
//               [--cpus=1,2,all] [--samples=N] [benchmark options]
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::ProcessResult;
using testing_support::runProcess;

constexpr int kPhotos = 24;
constexpr int kPerPage = 4;
constexpr int kDpi = 600;
constexpr double kBorderInches = 0.1;
constexpr int kQuality = 80;
constexpr uint64_t kCap = 128000000;

std::vector<std::string> gPhotos;
std::string gPlakora;
std::string gScratch;
int gSamples = 3;

struct Run {
    double seconds = 0;
    double peakMb = 0;
    bool ok = false;
};
// By the number of CPUs, then by what ran.
std::map<int, std::map<std::string, Run>> gRuns;

int allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The first `cpus` CPUs this process may use, as taskset's list.
std::string cpuList(int cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    std::string list;
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cpus; ++c) {
        if (CPU_ISSET(c, &set)) {
            list += (list.empty() ? "" : ",") + std::to_string(c);
            ++taken;
        }
    }
    return list;
}

// The command run on `cpus` CPUs (all of them: as it is).
std::vector<std::string> onCpus(int cpus, std::vector<std::string> argv) {
    if (cpus < allowedCpus()) {
        argv.insert(argv.begin(), {"taskset", "-c", cpuList(cpus)});
    }
    return argv;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<std::string> plakoraArgs(const std::string& output, bool pdf) {
    std::vector<std::string> a{gPlakora};
    if (pdf) {
        a.insert(a.end(), {"--pdf", output, "--paper", "A4"});
    } else {
        a.insert(a.end(), {"--raster", output, "--dpi", std::to_string(kDpi)});
    }
    a.insert(a.end(), {"-n", std::to_string(kPerPage), "--border", "0.1", "--quality",
                       std::to_string(kQuality), "--method", "prediction"});
    a.insert(a.end(), gPhotos.begin(), gPhotos.end());
    return a;
}

bool fresh(const std::string& folder) {
    runProcess({"rm", "-rf", folder});
    return runProcess({"mkdir", "-p", folder}).exitCode == 0;
}

void BM_Plakora(benchmark::State& state, bool pdf, int cpus) {
    const std::string name = pdf ? "plakora-print, PDF" : "plakora-print, raster PNG";
    for (auto _ : state) {
        std::vector<double> times;
        long peak = 0;
        for (int sample = 0; sample < gSamples; ++sample) {
            const std::string out = gScratch + (pdf ? "/pdf" : "/raster");
            fresh(out);
            const auto start = std::chrono::steady_clock::now();
            const ProcessResult r =
                runProcess(onCpus(cpus, plakoraArgs(pdf ? out + "/print.pdf" : out, pdf)));
            times.push_back(seconds(start));
            if (r.exitCode != 0) {
                state.SkipWithError(("plakora-print failed: " + r.err).c_str());
                return;
            }
            peak = std::max(peak, r.peakKilobytes);
        }
        std::sort(times.begin(), times.end());
        const double t = times[times.size() / 2];
        state.SetIterationTime(t);
        Run& run = gRuns[cpus][name];
        run = {t, peak / 1024.0, true};
        state.counters["peak_MB"] = run.peakMb;
    }
}

void BM_Montage(benchmark::State& state, int cpus) {
    // Cells of the page less the border on each side, as plakora-print leaves
    // half the border around each image: 4960 x 7016 dots a page.
    const int border = static_cast<int>(kBorderInches * kDpi / 2);
    const int cellW = 4961 / 2 - 2 * border;
    const int cellH = 7016 / 2 - 2 * border;
    const std::string geometry =
        std::to_string(cellW) + "x" + std::to_string(cellH) + "+" + std::to_string(border) + "+" +
        std::to_string(border);
    for (auto _ : state) {
        const std::string out = gScratch + "/montage";
        fresh(out);
        double total = 0;
        long peak = 0;
        for (int p = 0; p * kPerPage < static_cast<int>(gPhotos.size()); ++p) {
            std::vector<std::string> a{"/usr/bin/montage"};
            for (int i = p * kPerPage; i < std::min<int>((p + 1) * kPerPage, gPhotos.size()); ++i) {
                a.push_back(gPhotos[i]);
            }
            char page[32];
            std::snprintf(page, sizeof page, "/page-%03d.png", p + 1);
            a.insert(a.end(), {"-tile", "2x2", "-geometry", geometry, "-background", "white",
                               "-units", "PixelsPerInch", "-density", std::to_string(kDpi),
                               "-depth", "8", "-quality", "11", "PNG24:" + out + page});
            const auto start = std::chrono::steady_clock::now();
            const ProcessResult r = runProcess(onCpus(cpus, a));
            total += seconds(start);
            peak = std::max(peak, r.peakKilobytes);
            if (r.exitCode != 0) {
                state.SkipWithError(("montage failed: " + r.err).c_str());
                return;
            }
        }
        state.SetIterationTime(total);
        gRuns[cpus]["montage, PNG"] = {total, peak / 1024.0, true};
        state.counters["peak_MB"] = peak / 1024.0;
    }
}

// The largest printed image of the layout plakora-print makes, in bytes at
// three a dot: what its resize buffer is worked out from.
uint64_t largestPrintedBytes(bool pdf) {
    std::vector<std::string> a = plakoraArgs(gScratch + "/layout.pdf", pdf);
    a.insert(a.begin() + 1, "--layout-json");
    const ProcessResult r = runProcess(a);
    uint64_t largest = 0;
    const std::regex size("\"width\":([0-9.]+),\"height\":([0-9.]+)");
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), size), end; it != end; ++it) {
        const auto w = static_cast<uint64_t>(std::stod((*it)[1]));
        const auto h = static_cast<uint64_t>(std::stod((*it)[2]));
        largest = std::max(largest, w * h * 3);
    }
    return largest;
}

uint64_t largestDecodedBytes() {
    std::vector<std::string> a{"/usr/bin/identify", "-ping", "-format", "%w %h\n"};
    a.insert(a.end(), gPhotos.begin(), gPhotos.end());
    const ProcessResult r = runProcess(a);
    uint64_t largest = 0;
    int w = 0, h = 0;
    for (const char* p = r.out.c_str(); std::sscanf(p, "%d %d", &w, &h) == 2;) {
        largest = std::max<uint64_t>(largest, ((static_cast<uint64_t>(w) * 3 + 3) & ~3ull) * h);
        p = std::strchr(p, '\n');
        if (!p) {
            break;
        }
        ++p;
    }
    return largest;
}

uint64_t halfPhysicalMemory() {
    return static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 2;
}

void report() {
    const uint64_t decoded = largestDecodedBytes();
    std::printf("\n%zu photographs, %d to an A4 page at %d dpi, quality %d, prediction; ours: "
                "the median of %d runs and the largest peak\n",
                gPhotos.size(), kPerPage, kDpi, kQuality, gSamples);
    std::printf("%-5s %-28s %10s %10s %14s %14s %16s\n", "CPUs", "", "seconds", "peak MB",
                "montage/ours t", "goal MB", "goal s");
    for (const auto& [cpus, runs] : gRuns) {
        const auto m = runs.find("montage, PNG");
        const bool magick = m != runs.end() && m->second.ok;
        for (const auto& [name, run] : runs) {
            if (!run.ok) {
                continue;
            }
            const bool ours = name.rfind("plakora", 0) == 0;
            const bool pdf = name.find("PDF") != std::string::npos;
            char ratio[32] = "";
            char goal[64] = "";
            char timeGoal[64] = "";
            if (ours && magick) {
                std::snprintf(ratio, sizeof ratio, "%.2f", m->second.seconds / run.seconds);
            }
            if (ours) {
                const uint64_t budget =
                    std::min({largestPrintedBytes(pdf), halfPhysicalMemory(), kCap});
                const auto buffer = static_cast<uint64_t>(kQuality / 100.0 * budget);
                const double limit = (buffer + 2 * decoded) / 1048576.0 + 64;
                std::snprintf(goal, sizeof goal, "%.0f (%s)", limit,
                              run.peakMb < limit ? "met" : "NOT met");
            }
            // The PDF's time goals: on 8 CPUs or more, and on two; always
            // ahead of montage on as many CPUs.
            const double limit = cpus >= 8 ? 1.5 : cpus == 2 ? 3.0 : 0;
            if (ours && pdf && limit > 0) {
                const bool met = run.seconds < limit && (!magick || run.seconds < m->second.seconds);
                std::snprintf(timeGoal, sizeof timeGoal, "< %.1f (%s)", limit,
                              met ? "met" : "NOT met");
            }
            std::printf("%-5d %-28s %10.2f %10.0f %14s %14s %16s\n", cpus, name.c_str(),
                        run.seconds, run.peakMb, ratio, goal, timeGoal);
        }
    }
    std::printf("goal MB: resize buffer + two decoded photographs (the largest is %.0f MB) + "
                "64 MB\n",
                decoded / 1048576.0);
    std::printf("montage: 8-bit RGB PNG at zlib level 1 with the sub filter, as ours; its pixel "
                "cache in memory\n");
}

} // namespace

int main(int argc, char** argv) {
    std::string folder;
    std::string cpuText = "1,2,all";
    gScratch = "/dev/shm/print_bench";
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--photos=", 9) == 0) {
            folder = argv[i] + 9;
        } else if (std::strncmp(argv[i], "--plakora=", 10) == 0) {
            gPlakora = argv[i] + 10;
        } else if (std::strncmp(argv[i], "--scratch=", 10) == 0) {
            gScratch = argv[i] + 10;
        } else if (std::strncmp(argv[i], "--cpus=", 7) == 0) {
            cpuText = argv[i] + 7;
        } else if (std::strncmp(argv[i], "--samples=", 10) == 0) {
            gSamples = std::max(1, std::atoi(argv[i] + 10));
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (folder.empty() || gPlakora.empty()) {
        std::fprintf(stderr,
                     "usage: %s --photos=FOLDER --plakora=PROGRAM [--scratch=FOLDER] "
                     "[--cpus=1,2,all] [--samples=N] [benchmark options]\n",
                     argv[0]);
        return 2;
    }
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".jpg") == 0) {
                gPhotos.push_back(folder + "/" + n);
            }
        }
        closedir(d);
    }
    std::sort(gPhotos.begin(), gPhotos.end());
    if (gPhotos.size() < kPhotos) {
        std::fprintf(stderr, "%s holds %zu photographs; %d are needed\n", folder.c_str(),
                     gPhotos.size(), kPhotos);
        return 2;
    }
    gPhotos.resize(kPhotos);
    // Preferences of plakora-print go to the scratch folder, not the real home.
    fresh(gScratch);
    setenv("XDG_CONFIG_HOME", (gScratch + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (gScratch + "/data").c_str(), 1);
    // montage's pixel cache goes to files once it outgrows the policy's
    // memory: keep them in memory too.
    fresh(gScratch + "/magick");
    setenv("MAGICK_TEMPORARY_PATH", (gScratch + "/magick").c_str(), 1);

    std::vector<int> cpuCounts;
    std::stringstream list(cpuText);
    for (std::string item; std::getline(list, item, ',');) {
        const int cpus = item == "all" ? allowedCpus() : std::atoi(item.c_str());
        if (cpus >= 1 && cpus <= allowedCpus() &&
            std::find(cpuCounts.begin(), cpuCounts.end(), cpus) == cpuCounts.end()) {
            cpuCounts.push_back(cpus);
        }
    }
    for (const int cpus : cpuCounts) {
        const std::string suffix = "/cpus:" + std::to_string(cpus);
        benchmark::RegisterBenchmark(("print/plakora/raster" + suffix).c_str(), BM_Plakora,
                                     false, cpus)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark(("print/plakora/pdf" + suffix).c_str(), BM_Plakora, true,
                                     cpus)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark(("print/montage/png" + suffix).c_str(), BM_Montage, cpus)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report();
    runProcess({"rm", "-rf", gScratch});
    return 0;
}
