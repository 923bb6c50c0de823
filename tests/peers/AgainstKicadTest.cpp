// The native checks beside KiCad's own checker (the KiCad engine) on the
// board made for the purpose (tests/kicad/data/faults.kicad_pcb): its
// Gerber X2 and Excellon files, as kicad-cli writes them, checked with the
// same scheme, through bench/native-vs-kicad.sh and its pairing of hazards.
// Skipped where KiCad 9 is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "apps/ExecCliRunner.h"
#include "env/TempTree.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qm::test {
namespace {

bool HaveKicad9() {
    CliRun r = ExecCaught(fs::temp_directory_path(), "/usr/bin/python3",
                          {"-c", "import pcbnew, sys; sys.exit(int(pcbnew.Version().split('.')[0]) < 9)"});
    return r.status == 0;
}

TEST(AgainstKicad, TheBoardMadeForThePurposeGivesTheSameHazardsSaveTheRefilledZone) {
    if (!HaveKicad9())
        GTEST_SKIP()
            << "KiCad 9 (kicad-cli, pcbnew for /usr/bin/python3) is missing: run scripts/install-deps";
    TempTree tree;
    const std::string out = tree.MakeDir("out");
    const CliRun run =
        ExecCaught(tree.Root(), "/usr/bin/env",
                   {"OUT=" + out, std::string(QM_SOURCE_DIR) + "/bench/native-vs-kicad.sh", QM_BUILD_DIR,
                    std::string(QM_SOURCE_DIR) + "/tests/kicad/data/faults.kicad_pcb"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::ifstream in(out + "/faults-comparison.json");
    ASSERT_TRUE(in) << run.out << run.err;
    const json comparison = json::parse(in);
    // The fabrication data's frame is the board's with Y turned up.
    EXPECT_TRUE(comparison["flipped"].get<bool>());
    struct Row {
        const char* key;
        int same, referenceOnly;
    };
    // Every fault of the board (see tests/kicad/KicadReferenceTest.cpp) with
    // the same value within 1 µm and the same severity; the via's ring is one
    // hazard in both (the engine's at the worst of its two layers), so none
    // repeats. The one left: KiCad refills the zone before it checks, and the
    // Gerbers hold the fill as saved, which ends short of the via.
    const Row rows[] = {{"TRACE_TO_PAD|1", 2, 0},
                        {"TRACE_TO_TRACE|2", 1, 0},
                        {"SILKSCREEN_TO_SMD_PAD_TOP|None", 1, 0},
                        {"VIA_TO_PAD_ANNULAR|None", 1, 0},
                        {"PTH_TO_CONDUCTIVE|1", 1, 1}};
    ASSERT_EQ(comparison["rows"].size(), std::size(rows)) << comparison.dump(1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        const json& row = comparison["rows"][r.key];
        EXPECT_EQ(row["same"], r.same);
        EXPECT_EQ(row["valueDiffers"], 0);
        EXPECT_EQ(row["referenceOnly"], r.referenceOnly);
        EXPECT_EQ(row["otherOnly"], 0);
    }
    EXPECT_EQ(comparison["repeats"], 0);
}

}  // namespace
}  // namespace qm::test
