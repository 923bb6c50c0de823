// Where the native engine's time goes on a job of fabrication data: the
// board's load, then each group of checks, with every analysis ticked, every
// layer selected and the default thresholds, in one thread, as a plain
// program (not Google Benchmark: one run of a large board is the figure).
//   bench_native_steps JOB.fabjob [RUNS]
// Prints the wall seconds of each step (the median of RUNS, default 1), the
// hazards and unchecked analyses of each group, the features read and the
// peak resident memory of the process.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Checks.h"
#include "LoadBoard.h"
#include "fabdata/FabJob.h"
#include "model/Catalogue.h"
#include "scheme/SchemeJob.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s JOB.fabjob [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    qm::fab::FabJob job;
    if (!qm::fab::LoadFabJob(argv[1], job).Ok()) {
        std::fprintf(stderr, "%s: cannot read the job\n", argv[1]);
        return 2;
    }
    using namespace qm::native;
    struct Step {
        const char* name;
        std::function<void(const Board&, const RuleSet&, const qm::fab::FabGeometry&, Findings&)> run;
        std::vector<double> seconds;
        size_t hazards = 0, unchecked = 0;
    };
    std::vector<Step> steps = {
        {"signal (1-9)", CheckSignal, {}},           {"plane (10-12)", CheckPlane, {}},
        {"drill (13-16)", CheckDrill, {}},           {"soldermask (17-21)", CheckSoldermask, {}},
        {"silkscreen (22-23)", CheckSilkscreen, {}}, {"solder paste (24)", CheckSolderpaste, {}}};
    std::vector<double> load;
    size_t features = 0;
    for (int r = 0; r < runs; ++r) {
        Board board;
        Clock::time_point t = Clock::now();
        if (!LoadBoard(job, board, 1).Ok()) {
            std::fprintf(stderr, "%s: cannot read its fabrication data\n", argv[1]);
            return 2;
        }
        load.push_back(std::chrono::duration<double>(Clock::now() - t).count());
        features = board.features.size();
        qm::SchemeJob scheme(board.copperCount, kDesUnitMM, kBaseUnitNanometer, "-KORLAN");
        LoadDefaults(scheme.Tables(), false);
        for (int a = 1; a <= qm::kAnalysisNum; ++a) scheme.SetAnalysisTick(a, true);
        for (int n = 1; n <= board.copperCount; ++n) scheme.settings.SelectLayer(n, true);
        const RuleSet rules(scheme.settings, scheme.TableSet(), scheme.pages, kDesUnitMM);
        for (Step& s : steps) {
            Findings out;
            t = Clock::now();
            s.run(board, rules, *board.geometry, out);
            s.seconds.push_back(std::chrono::duration<double>(Clock::now() - t).count());
            s.hazards = out.hazards.size();
            s.unchecked = out.notChecked.size();
        }
    }
    double total = Median(load);
    std::printf("%-20s %9s %9s %9s\n", "step", "seconds", "hazards", "unchecked");
    std::printf("%-20s %9.3f %9zu %9s\n", "load", total, features, "features");
    for (const Step& s : steps) {
        total += Median(s.seconds);
        std::printf("%-20s %9.3f %9zu %9zu\n", s.name, Median(s.seconds), s.hazards, s.unchecked);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-20s %9.3f\npeak memory %.0f MB\n", "total", total, usage.ru_maxrss / 1024.0);
    return 0;
}
