// The auto-arranger's production search against the plain search it must
// agree with, on pages of 4 to 14 images: mixed and identical sizes, fixed and
// optimized sizes, turns allowed. The plain search is given up after a time
// limit (shown as "> limit"); the stop latency of the production search is
// measured last.
//
//   arranger_bench [--limit=SECONDS] [benchmark options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "arranger_pages.h"
#include "plakora/print/auto_arranger.h"
#include "reference_arranger.h"

using namespace plakora;

namespace {

double gLimit = 20.0;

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

template <typename Arranger>
double timeOne(int images, bool identical, bool fixed, bool& finished) {
    PrintPage page = makePage(images, identical);
    Arranger arranger;
    const auto t0 = std::chrono::steady_clock::now();
    auto run = std::async(std::launch::async, [&] {
        return arranger.arrange(page, kAreaWidth, kAreaHeight, kBorder, fixed, true);
    });
    finished = run.wait_for(std::chrono::duration<double>(gLimit)) == std::future_status::ready;
    if (!finished) {
        arranger.requestStop();
    }
    run.wait();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Arrange(benchmark::State& state) {
    const int images = static_cast<int>(state.range(0));
    const bool identical = state.range(1) != 0;
    const bool fixed = state.range(2) != 0;
    const bool production = state.range(3) != 0;
    bool finished = true;
    for (auto _ : state) {
        const double seconds =
            production ? timeOne<AutoArranger>(images, identical, fixed, finished)
                       : timeOne<reference::ReferenceArranger>(images, identical, fixed, finished);
        state.SetIterationTime(seconds);
    }
    state.counters["finished"] = finished ? 1 : 0;
    state.SetLabel(labelOf(images, identical, fixed) + (production ? " ours" : " plain"));
}

void arguments(benchmark::internal::Benchmark* b) {
    for (int images : {4, 6, 8, 10, 12, 14}) {
        for (int identical : {0, 1}) {
            for (int fixed : {1, 0}) {
                for (int production : {0, 1}) {
                    b->Args({images, identical, fixed, production});
                }
            }
        }
    }
}

BENCHMARK(BM_Arrange)
    ->Apply(arguments)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto f = run.counters.find("finished");
            results[run.report_label] = {run.real_accumulated_time,
                                         f != run.counters.end() && f->second.value > 0};
        }
    }
    std::map<std::string, std::pair<double, bool>> results;
};

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--limit=", 8) == 0) {
            gLimit = std::atof(argv[i] + 8);
        }
    }
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    std::printf("\nturns allowed; plain search given up after %.0f s\n", gLimit);
    std::printf("%-24s %12s %12s %10s\n", "page", "plain (s)", "ours (s)", "ratio");
    for (int images : {4, 6, 8, 10, 12, 14}) {
        for (int identical : {0, 1}) {
            for (int fixed : {1, 0}) {
                const std::string label = labelOf(images, identical, fixed);
                const auto plain = recorder.results[label + " plain"];
                const auto ours = recorder.results[label + " ours"];
                char plainText[32];
                std::snprintf(plainText, sizeof plainText, plain.second ? "%.4f" : "> %.0f",
                              plain.second ? plain.first : gLimit);
                std::printf("%-24s %12s %12.4f %9.1f%s\n", label.c_str(), plainText, ours.first,
                            ours.first > 0 ? plain.first / ours.first : 0.0,
                            plain.second ? "" : "+");
            }
        }
    }

    // Stop latency: a long search stopped from another thread.
    PrintPage page = makePage(14, false);
    AutoArranger arranger;
    auto run = std::async(std::launch::async, [&] {
        return arranger.arrange(page, kAreaWidth / 2, kAreaHeight, kBorder, false, true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto asked = std::chrono::steady_clock::now();
    arranger.requestStop();
    run.wait();
    std::printf("stop latency: %.3f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked)
                    .count());
    return 0;
}
