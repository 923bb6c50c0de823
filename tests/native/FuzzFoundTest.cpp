// Inputs the native engine's fuzzer found, replayed as the fuzzer reads them
// (up to five files separated by a line "%%%": top copper, bottom copper,
// top soldermask, top legend, drill) with every analysis ticked: each run
// ends, and every ticked analysis is checked or listed with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LoadBoard.h"
#include "NativeFuzzInput.h"
#include "RunChecks.h"
#include "model/Catalogue.h"
#include "model/RuleTable.h"
#include "scheme/SchemeJob.h"

namespace qm::native {
namespace {

// Plane strips drawn far longer than they are wide: the widest circle in
// each was looked for along the whole strip to a fraction of a micrometre
// (minutes, and gigabytes).
TEST(FuzzFound, LongNarrowPlaneStripsAreMeasuredInBoundedWork) {
    for (const char* name : {"slivers-long-strip-timeout", "slivers-long-strip-oom"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(QM_FUZZ_CORPUS) + "/native/" + name, std::ios::binary);
        ASSERT_TRUE(in.good());
        std::stringstream text;
        text << in.rdbuf();
        LoadLimits limits;
        limits.gerber.maxObjects = 5000;
        limits.gerber.maxRegionPoints = 50000;
        limits.gerber.maxVertices = 500000;
        Board board;
        ASSERT_TRUE(LoadBoardFromTexts(SplitFuzzInput(text.str()), board, 1, limits).Ok());
        SchemeJob scheme(2, kDesUnitMM, kBaseUnitNanometer, "-KORLAN");
        LoadDefaults(scheme.tables.Set(), false);
        for (int a = 1; a <= kAnalysisNum; ++a) scheme.settings.analyses[static_cast<size_t>(a)] = true;
        for (int n = 1; n <= 2; ++n) scheme.settings.SelectLayer(n, true);
        const RuleSet rules(scheme.settings, scheme.tables.Set(), scheme.pages, kDesUnitMM);
        const Findings found = RunChecks(board, rules, 1);
        bool said = false;
        for (int c : found.checked) said = said || c == 7;
        for (const Unchecked& u : found.notChecked) said = said || (u.analysis == 7 && !u.reason.empty());
        EXPECT_TRUE(said);
        for (const Finding& h : found.hazards) {
            EXPECT_TRUE(std::isfinite(h.measured));
            if (h.analysis == 7) {
                EXPECT_GT(h.measured, 0);
            }
        }
    }
}

}  // namespace
}  // namespace qm::native
