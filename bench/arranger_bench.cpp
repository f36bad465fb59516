// The auto-arranger on pages of 4 to 14 images: mixed and identical sizes,
// fixed and optimized sizes, turns allowed. The plain search it must agree
// with runs on one core; the production search on one core, on two and on
// eight and all the cores this process may use, each pinned to them. Every case is
// timed several times and the median shown; a search that outlasts the time
// limit is stopped and shown as "> limit" (its further samples are skipped).
// The stop latency of the production search on all cores is measured last.
//
//   arranger_bench [--limit=SECONDS] [--samples=N] [--images=N] [--no-plain]
//                  [--only=PAGE] [--cores=N,N...]
// --only keeps the pages whose label (e.g. "12 mixed optimize") contains PAGE;
// --cores times the production search on those core counts only.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "arranger_pages.h"
#include "plakora/print/auto_arranger.h"
#include "reference_arranger.h"

using namespace plakora;

namespace {

double gLimit = 20.0;
int gSamples = 3;

PrintPage makePage(int images, bool identical) {
    std::mt19937 rng(static_cast<uint32_t>(images * 7 + identical));
    std::uniform_int_distribution<int> side(300, 1100);
    const std::pair<int, int> common{side(rng), side(rng)};
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < images; ++i) {
        if (identical) {
            sizes.push_back(common);
        } else {
            const int w = side(rng); // drawn in this order on every compiler
            sizes.push_back({w, side(rng)});
        }
    }
    return pageOfSizes(sizes);
}

constexpr int kAreaWidth = 4800 + 30, kAreaHeight = 6600 + 30, kBorder = 30;

std::string labelOf(int images, bool identical, bool fixed) {
    return std::to_string(images) + (identical ? " identical" : " mixed") +
           (fixed ? " fixed" : " optimize");
}

// Pins the calling thread (and the threads it starts from then on) to cpus.
void pinTo(const cpu_set_t& cpus) { sched_setaffinity(0, sizeof cpus, &cpus); }

cpu_set_t firstOf(const cpu_set_t& all, int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &set);
            --count;
        }
    }
    return set;
}

// One search on the cpus; negative when it outlasted the limit.
template <typename Arranger>
double timeOne(int images, bool identical, bool fixed, const cpu_set_t& cpus,
               const cpu_set_t& all) {
    PrintPage page = makePage(images, identical);
    // The search's thread, and the threads it starts, inherit the pinning;
    // the arranger takes as many threads as the pinned cpus.
    pinTo(cpus);
    Arranger arranger;
    const auto t0 = std::chrono::steady_clock::now();
    auto run = std::async(std::launch::async, [&] {
        return arranger.arrange(page, kAreaWidth, kAreaHeight, kBorder, fixed, true);
    });
    pinTo(all);
    const bool finished =
        run.wait_for(std::chrono::duration<double>(gLimit)) == std::future_status::ready;
    if (!finished) {
        arranger.requestStop();
    }
    run.wait();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return finished ? seconds : -1;
}

// The median of gSamples runs, negative when one outlasted the limit.
template <typename Arranger>
double timeCase(int images, bool identical, bool fixed, const cpu_set_t& cpus,
                const cpu_set_t& all) {
    std::vector<double> samples;
    for (int i = 0; i < gSamples; ++i) {
        const double s = timeOne<Arranger>(images, identical, fixed, cpus, all);
        if (s < 0) {
            return -1;
        }
        samples.push_back(s);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

std::string shown(double seconds) {
    char text[32];
    if (seconds < 0) {
        std::snprintf(text, sizeof text, "> %.0f", gLimit);
    } else {
        std::snprintf(text, sizeof text, "%.4f", seconds);
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    bool plain = true;
    int onlyImages = 0;
    std::string only;
    std::vector<int> chosenCounts;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--limit=", 8) == 0) {
            gLimit = std::atof(argv[i] + 8);
        } else if (std::strncmp(argv[i], "--samples=", 10) == 0) {
            gSamples = std::max(1, std::atoi(argv[i] + 10));
        } else if (std::strncmp(argv[i], "--images=", 9) == 0) {
            onlyImages = std::atoi(argv[i] + 9);
        } else if (std::strcmp(argv[i], "--no-plain") == 0) {
            plain = false;
        } else if (std::strncmp(argv[i], "--only=", 7) == 0) {
            only = argv[i] + 7;
        } else if (std::strncmp(argv[i], "--cores=", 8) == 0) {
            for (const char* c = argv[i] + 8; *c;) {
                char* end = nullptr;
                const long count = std::strtol(c, &end, 10);
                if (end == c || count < 1) {
                    std::fprintf(stderr, "--cores takes a list of counts, e.g. --cores=1,2,8\n");
                    return 2;
                }
                chosenCounts.push_back(int(count));
                c = *end == ',' ? end + 1 : end;
            }
        } else {
            std::fprintf(stderr,
                         "usage: arranger_bench [--limit=SECONDS] [--samples=N] [--images=N] "
                         "[--no-plain] [--only=PAGE] [--cores=N,N...]\n");
            return 2;
        }
    }
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    const int cores = CPU_COUNT(&all);
    // One core, two, eight (the goals' count, when there are more) and all.
    std::vector<int> counts = {1, 2};
    if (cores > 8) {
        counts.push_back(8);
    }
    if (cores > 2) {
        counts.push_back(cores);
    }
    if (!chosenCounts.empty()) {
        counts.clear();
        for (const int count : chosenCounts) {
            counts.push_back(std::min(count, cores));
        }
    }
    const int speedupTo = std::min(cores > 8 ? 8 : cores, counts.back());

    std::printf("turns allowed; median of %d samples; a search is stopped after %.0f s\n", gSamples,
                gLimit);
    std::printf("%-22s %12s", "page", "plain (s)");
    for (const int count : counts) {
        char label[32];
        std::snprintf(label, sizeof label, count == 1 ? "%d core (s)" : "%d cores (s)", count);
        std::printf(" %13s", label);
    }
    char speedupLabel[32];
    std::snprintf(speedupLabel, sizeof speedupLabel, "1 to %d", speedupTo);
    std::printf(" %9s\n", speedupLabel);
    for (int images : {4, 6, 8, 10, 12, 14}) {
        if (onlyImages && images != onlyImages) {
            continue;
        }
        for (int identical : {0, 1}) {
            for (int fixed : {1, 0}) {
                if (!only.empty() &&
                    labelOf(images, identical, fixed).find(only) == std::string::npos) {
                    continue;
                }
                const double p = plain ? timeCase<reference::ReferenceArranger>(
                                             images, identical, fixed, firstOf(all, 1), all)
                                       : 0;
                std::printf("%-22s %12s", labelOf(images, identical, fixed).c_str(),
                            plain ? shown(p).c_str() : "-");
                std::fflush(stdout);
                double single = -1, reference = -1;
                for (const int count : counts) {
                    const double t =
                        timeCase<AutoArranger>(images, identical, fixed, firstOf(all, count), all);
                    single = count == 1 ? t : single;
                    reference = count == speedupTo ? t : reference;
                    std::printf(" %13s", shown(t).c_str());
                    std::fflush(stdout);
                }
                char speedup[32] = "-";
                if (reference > 0) {
                    std::snprintf(speedup, sizeof speedup, single < 0 ? "> %.1f" : "%.1f",
                                  (single < 0 ? gLimit : single) / reference);
                }
                std::printf(" %9s\n", speedup);
            }
        }
    }

    // Stop latency: a long search on all cores stopped from another thread,
    // until the search returns and until the thread waiting for it wakes.
    // The median of the samples.
    std::vector<double> ended, woke;
    for (int i = 0; i < std::max(gSamples, 5); ++i) {
        PrintPage page = makePage(14, false);
        AutoArranger arranger;
        std::chrono::steady_clock::time_point returned;
        auto run = std::async(std::launch::async, [&] {
            const bool arranged =
                arranger.arrange(page, kAreaWidth / 2, kAreaHeight, kBorder, false, true);
            returned = std::chrono::steady_clock::now();
            return arranged;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto asked = std::chrono::steady_clock::now();
        arranger.requestStop();
        run.wait();
        const auto now = std::chrono::steady_clock::now();
        ended.push_back(std::chrono::duration<double, std::milli>(returned - asked).count());
        woke.push_back(std::chrono::duration<double, std::milli>(now - asked).count());
    }
    std::sort(ended.begin(), ended.end());
    std::sort(woke.begin(), woke.end());
    std::printf("stop latency on %d cores: search ended after %.3f ms (worst %.3f), caller woke "
                "after %.3f ms\n",
                cores, ended[ended.size() / 2], ended.back(), woke[woke.size() / 2]);
    return 0;
}
