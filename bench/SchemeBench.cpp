// Writing and reading back a whole scheme: the default rules of a job with
// many layers, every analysis ticked and every layer selected. Run from a
// Release build; the layer count is the argument.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "scheme/SchemeJob.h"

namespace {

// Layers and analyses are numbered from 1, so both loops include their upper bound.
qm::SchemeJob FullJob(int layers) {
    qm::SchemeJob job(layers, kDesUnitMM, kBaseUnitNanometer, "");
    LoadDefaults(job.Tables(), false);
    for (int i = 1; i <= 24; ++i) job.SetAnalysisTick(i, true);
    for (int n = 1; n <= layers; ++n) job.settings.SelectLayer(n, true);
    return job;
}

// The process id keeps two runs at the same time apart. Benchmarks within one run get the same
// path, which works because they run in turn and each removes the folder when it is done.
std::string ScratchDir() {
    const auto dir = std::filesystem::temp_directory_path() / ("qm-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

void BM_SchemeWrite(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    qm::SchemeJob job = FullJob(layers);
    const std::string dir = ScratchDir();
    size_t bytes = 0;
    for (auto _ : state) {
        if (!qm::WriteSchemeFile(dir, "Bench.dfm", "Bench", SchemeLocation::Local, job.Source()))
            state.SkipWithError("write failed");
        // The size is the same for each pass, so the last one times the iteration count gives the
        // total: 100 passes over a 5,000-byte file count as 500,000 bytes.
        bytes = std::filesystem::file_size(dir + "/Bench.dfm");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    std::filesystem::remove_all(dir);
}

// Builds the text in memory without touching the disk, so comparing it with BM_SchemeWrite shows
// the cost of the file. DoNotOptimize keeps the unused result from being dropped.
void BM_SchemeFormat(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    qm::SchemeJob job = FullJob(layers);
    for (auto _ : state) benchmark::DoNotOptimize(job.Text("Bench", SchemeLocation::Local));
}

// The file is written once, before the clock starts. Each pass then reads it into the same `job`,
// whose directories must match the writer's for the file to be found.
void BM_SchemeRead(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    qm::SchemeJob written = FullJob(layers);
    const std::string dir = ScratchDir();
    written.directories.local = dir;
    written.WriteScheme("Bench.dfm", "Bench", SchemeLocation::Local);
    const size_t bytes = std::filesystem::file_size(dir + "/Bench.dfm");
    qm::SchemeJob job(layers, kDesUnitTh, kBaseUnitNanometer, "");  // converted on every read
    job.directories = written.directories;
    for (auto _ : state) {
        if (qm::ReadSchemeFile("Bench.dfm", SchemeLocation::Local, job.directories, "", job) != 1)
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_SchemeFormat)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SchemeWrite)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SchemeRead)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
