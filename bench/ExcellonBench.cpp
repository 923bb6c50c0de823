// Speed of the Excellon reader on synthetic drill files: a grid of hits in
// decimal millimetres, the same in inch with leading zeros kept (the number
// format decides each digit), and routed slots; bytes per second and holes
// per second from 1,000 to 1,000,000 holes, to show that time grows linearly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "fabdata/Excellon.h"

namespace {

enum Kind { kDecimalMm, kInchLz, kRouted };

std::string Synthetic(Kind kind, long holes) {
    std::string t = "M48\n; #@! TF.FileFunction,Plated,1,4,PTH\nFMAT,2\n";
    t += kind == kInchLz ? "INCH,LZ\n" : "METRIC\n";
    t += "; #@! TA.AperFunction,Plated,PTH,ViaDrill\nT1C0.300\nT2C1.000\n%\nG90\nG05\nT1\n";
    char line[96];
    for (long i = 0; i < holes; ++i) {
        const long col = i % 1000, row = i / 1000;
        if (kind == kInchLz) {
            std::snprintf(line, sizeof line, "X%06ldY-%06ld\n", 1000 + col * 40, 1000 + row * 40);
        } else if (kind == kRouted) {
            std::snprintf(line, sizeof line, "G00X%.3fY%.3f\nM15\nG01X%.3fY%.3f\nM16\nG05\n", col * 1.27,
                          -row * 1.27, col * 1.27 + 0.5, -row * 1.27);
        } else {
            std::snprintf(line, sizeof line, "X%.3fY%.3f\n", col * 1.27, -row * 1.27);
        }
        t += line;
    }
    return t + "M30\n";
}

void BM_Excellon(benchmark::State& state, Kind kind) {
    const std::string text = Synthetic(kind, state.range(0));
    for (auto _ : state) {
        qm::fab::ExcellonFile f;
        qm::Status st = qm::fab::ReadExcellonText(text, "bench.drl", f);
        if (!st.Ok()) state.SkipWithError(st.Located().c_str());
        benchmark::DoNotOptimize(f.holes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK_CAPTURE(BM_Excellon, decimal_mm, kDecimalMm)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Excellon, inch_lz, kInchLz)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Excellon, routed, kRouted)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
