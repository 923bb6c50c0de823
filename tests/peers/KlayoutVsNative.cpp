// Compares the native engine's copper width and spacing findings on a job
// of fabrication data with KLayout's width and space checks on the same
// polygons (see KlayoutNative.h).
//   klayout-vs-native JOB.fabjob [SEVERE MODERATE WARNING MIN_WIDTH]
// Thresholds in mm (default 0.1 0.15 0.2 and 0.15). Prints what both found
// alike as a count and every difference; exit status 0 when there is none,
// 1 when there are differences, 2 when the run failed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LoadBoard.h"
#include "fabdata/FabJob.h"
#include "peers/KlayoutNative.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: %s JOB.fabjob [SEVERE MODERATE WARNING MIN_WIDTH]\n", argv[0]);
        return 2;
    }
    double values[4] = {0.1, 0.15, 0.2, 0.15};
    for (int i = 0; i < 4 && argc == 6; ++i) values[i] = std::atof(argv[2 + i]);
    qm::fab::FabJob job;
    qm::Status status = qm::fab::LoadFabJob(argv[1], job);
    if (!status.Ok()) {
        std::fprintf(stderr, "%s: cannot read the job\n", argv[1]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    qm::native::Board board;
    status = qm::native::LoadBoard(job, board);
    const double loadSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!status.Ok()) {
        std::fprintf(stderr, "%s: cannot read its fabrication data\n", argv[1]);
        return 2;
    }
    qm::SchemeJob scheme(board.copperCount, kDesUnitMM, kBaseUnitNanometer, "-KORLAN");
    qm::peers::UniformScheme(scheme, values[0], values[1], values[2], values[3]);
    const qm::native::RuleSet rules(scheme.settings, scheme.TableSet(), scheme.pages, kDesUnitMM);
    const char* tmp = std::getenv("TMPDIR");
    std::string work = std::string(tmp && *tmp ? tmp : "/tmp") + "/qm-klayout-XXXXXX";
    if (!mkdtemp(work.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    qm::peers::KlayoutComparison result;
    std::string error;
    const bool ran = qm::peers::CompareWithKlayout(board, rules, work, result, error);
    std::filesystem::remove_all(work);
    if (!ran) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::printf(
        "%s: %zu places alike (net pairs and widths within 1 um), %zu differences, %d KLayout edge pairs\n",
        argv[1], result.same.size(), result.differences.size(), result.klayoutEdgePairs);
    std::printf(
        "  time: load %.2f s, engine's copper checks %.2f s, GDS and KLayout %.2f s, nets of KLayout's edges "
        "%.2f s\n",
        loadSeconds, result.engineSeconds, result.klayoutSeconds, result.netsSeconds);
    for (const auto& d : result.differences) std::printf("  %s\n", qm::peers::Describe(d).c_str());
    return result.differences.empty() ? 0 : 1;
}
