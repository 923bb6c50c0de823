// The native engine's copper width and spacing findings beside KLayout's
// width and space checks on the same fixture: the same pairs of nets with
// the same least values (within 1 µm), and what one finds alone, why.
#include <gtest/gtest.h>

#include <cmath>

#include "LoadBoard.h"
#include "env/TempTree.h"
#include "peers/CopperFixture.h"
#include "peers/Klayout.h"
#include "peers/KlayoutNative.h"

namespace qm::peers {
namespace {

TEST(KlayoutBesideTheEngine, SameNetPairsAndValuesOnTheFixture) {
    if (!HaveKlayout()) GTEST_SKIP() << "KLayout is missing: run scripts/install-deps";
    native::Board board;
    ASSERT_TRUE(
        native::LoadBoardFromTexts({{"L1", "Copper", "Top", 1, false, kCopperFixture, "copper.gbr"}}, board)
            .Ok());
    SchemeJob scheme(1, kDesUnitMM, kBaseUnitNanometer, "-KORLAN");
    UniformScheme(scheme, 0.3, 0.5, 0.7, 0.15);
    const native::RuleSet rules(scheme.settings, scheme.TableSet(), scheme.pages, kDesUnitMM);
    test::TempTree tree;
    KlayoutComparison result;
    std::string error;
    ASSERT_TRUE(CompareWithKlayout(board, rules, tree.Root(), result, error)) << error;
    std::string differences;
    for (const NetFinding& d : result.differences) differences += Describe(d) + "\n";
    // The one difference: KLayout measures all copper of different nets, and
    // no rule of the sheet measures a plane against a pad or a trace (Plane
    // Proximity is between planes), so the pad in the plane's hole, 0.5 mm
    // from it, is KLayout's alone.
    ASSERT_EQ(result.differences.size(), 1u) << differences;
    EXPECT_EQ(result.differences[0].netA, "GND");
    EXPECT_EQ(result.differences[0].netB, "H");
    EXPECT_NEAR(result.differences[0].klayout, 0.5, 1e-6);
    EXPECT_LT(result.differences[0].native, 0.0);
    EXPECT_NE(result.differences[0].why.find("no rule"), std::string::npos) << result.differences[0].why;
    // Every known gap and the narrow track, found by both.
    struct Known {
        bool width;
        const char *a, *b;
        double value;
    };
    const Known known[] = {{false, "A", "B", 0.15},
                           {false, "A", "C", 0.6},
                           {false, "B", "C", 0.25},
                           {false, "C", "E", std::sqrt(1.49) - 0.6},
                           {true, "F", "F", 0.1}};
    ASSERT_EQ(result.same.size(), std::size(known));
    for (size_t i = 0; i < std::size(known); ++i) {
        SCOPED_TRACE(Describe(result.same[i]));
        EXPECT_EQ(result.same[i].width, known[i].width);
        EXPECT_EQ(result.same[i].netA, known[i].a);
        EXPECT_EQ(result.same[i].netB, known[i].b);
        EXPECT_NEAR(result.same[i].native, known[i].value, 0.001);
    }
}

}  // namespace
}  // namespace qm::peers
