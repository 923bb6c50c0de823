// The plane analyses 10 to 12 on hand-written Gerber sets: gaps between
// plane regions of two nets, and thermal reliefs drawn as a pad in a
// clearance hole of a plane, joined by tie legs.
#include <gtest/gtest.h>

#include "CopperFixture.h"
#include "NativeFixture.h"

namespace qm::native {
namespace {

using test::CopperScheme;
using test::GerberWriter;

constexpr double kExact = 1e-4;  // 0.1 µm

TEST(PlaneProximity, GapsBetweenPlanesOfTwoNets) {
    GerberWriter cu("Copper,L2,Inr");
    // Split planes: A beside B at 0.05, C beside D at 0.12, E beside F at
    // 0.15 (equal: passes), G beside H of G's own net at 0.01.
    cu.Net("A").Box({0, 0}, {10, 10}, "Conductor").Net("B").Box({10.05, 0}, {20, 10}, "Conductor");
    cu.Net("C").Box({0, 20}, {10, 30}, "Conductor").Net("D").Box({10.12, 20}, {20, 30}, "Conductor");
    cu.Net("E").Box({0, 40}, {10, 50}, "Conductor").Net("F").Box({10.15, 40}, {20, 50}, "Conductor");
    cu.Net("G").Box({0, 60}, {10, 70}, "Conductor").Box({10.01, 60}, {20, 70}, "Conductor");
    // Traces are no planes.
    cu.Aperture(10, "C,0.2", "Conductor").Net("T").Line(10, {10.025, 80}, {10.025, 90});
    cu.Net("U").Box({10.2, 80}, {20, 90}, "Conductor");
    const Board board = test::BoardOf({test::CopperText(2, "Inr", cu)});
    CopperScheme scheme(3);
    scheme.Tick(10).Rule("PLANE_TO_PLANE", 2, {0.1, 0.15, 0.2});
    Findings out;
    CheckPlane(board, scheme.Rules(), *board.geometry, out);
    EXPECT_TRUE(test::IsChecked(out, 10));
    const auto found = test::Of(out, "PLANE_TO_PLANE");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_NEAR(found[0].measured, 0.05, kExact);
    EXPECT_EQ(found[0].severity, eSeverity::kSevere);
    EXPECT_NEAR(found[0].at.x, 10.025, kExact);
    EXPECT_NEAR(found[1].measured, 0.12, kExact);
    EXPECT_EQ(found[1].severity, eSeverity::kModerate);
    EXPECT_NEAR(found[2].measured, 0.15, kExact);
    EXPECT_EQ(found[2].severity, eSeverity::kWarning);
    EXPECT_DOUBLE_EQ(found[2].limit, 0.2);
    // No plane limits (a scheme without a Plane page): not checked, said so.
    CopperScheme none(3);
    none.Tick(10);
    Findings empty;
    CheckPlane(board, none.Rules(), *board.geometry, empty);
    EXPECT_FALSE(test::IsChecked(empty, 10));
    EXPECT_TRUE(test::NotChecked(empty, 10));
}

// One plane of GND with a 2 x 2 mm clearance hole every 5 mm, a 1 x 1 mm
// pad in each, and tie legs 0.3 mm wide across the 0.5 mm gap.
struct Relief {
    const char* net;
    std::vector<char> legs;  // 'E', 'N', 'W', 'S'
    bool hole = true;        // false: the pad sits in the plane itself
};

Board PlaneWithReliefs(const std::vector<Relief>& reliefs, bool x2 = true) {
    GerberWriter cu(x2 ? "Copper,L1,Top" : "");
    cu.Aperture(11, "R,1X1", x2 ? "ComponentPad" : "");
    if (!x2) {  // plain RS-274X: no functions, no nets
        cu.Box({-3, -3}, {5.0 * static_cast<double>(reliefs.size()) - 2, 3}).Clear();
        for (size_t i = 0; i < reliefs.size(); ++i)
            if (reliefs[i].hole) cu.Box({5.0 * i - 1, -1}, {5.0 * i + 1, 1});
        cu.Clear(false);
        for (size_t i = 0; i < reliefs.size(); ++i) {
            const double x = 5.0 * static_cast<double>(i);
            cu.Flash(11, {x, 0});
            for (char leg : reliefs[i].legs) {
                if (leg == 'E') cu.Box({x + 0.4, -0.15}, {x + 1.1, 0.15});
                if (leg == 'N') cu.Box({x - 0.15, 0.4}, {x + 0.15, 1.1});
            }
        }
        return test::BoardOf({test::CopperText(1, "Top", cu)});
    }
    cu.Net("GND").Box({-3, -3}, {5.0 * static_cast<double>(reliefs.size()) - 2, 3}, "Conductor");
    cu.Clear();
    for (size_t i = 0; i < reliefs.size(); ++i)
        if (reliefs[i].hole) cu.Box({5.0 * i - 1, -1}, {5.0 * i + 1, 1});
    cu.Clear(false);
    for (size_t i = 0; i < reliefs.size(); ++i) {
        const double x = 5.0 * static_cast<double>(i);
        cu.Net(reliefs[i].net).Flash(11, {x, 0});
        cu.Net("GND");
        for (char leg : reliefs[i].legs) {
            if (leg == 'E') cu.Box({x + 0.4, -0.15}, {x + 1.1, 0.15}, "Conductor");
            if (leg == 'W') cu.Box({x - 1.1, -0.15}, {x - 0.4, 0.15}, "Conductor");
            if (leg == 'N') cu.Box({x - 0.15, 0.4}, {x + 0.15, 1.1}, "Conductor");
            if (leg == 'S') cu.Box({x - 0.15, -1.1}, {x + 0.15, -0.4}, "Conductor");
        }
    }
    return test::BoardOf({test::CopperText(1, "Top", cu)});
}

TEST(PlaneThermals, TieLegsCountedAgainstTheDrawnAndTheRequired) {
    const Board board = PlaneWithReliefs({
        {"GND", {'E', 'N', 'W', 'S'}},  // 0: whole
        {"GND", {'E', 'N', 'W'}},       // 1: one of four lost
        {"GND", {'E', 'W'}},            // 2: two of two
        {"GND", {'E'}},                 // 3: one of two lost
        {"GND", {'E', 'N'}},            // 4: two of four lost (legs at right angles)
        {"GND", {}, false},             // 5: solid in the plane: no relief
        {"GND", {}},                    // 6: every leg lost
        {"SIG", {}},                    // 7: another net's clearance
    });
    CopperScheme scheme;
    scheme.Tick(11).Tick(12);
    scheme.pages.plane.twoLegText = "2";
    scheme.pages.plane.fourLegText = "3";
    Findings out;
    CheckPlane(board, scheme.Rules(), *board.geometry, out);
    EXPECT_TRUE(test::IsChecked(out, 11));
    EXPECT_TRUE(test::IsChecked(out, 12));
    auto padAt = [&](const Finding& f) {
        return static_cast<int>(std::lround(board.features[static_cast<size_t>(f.items[0])].start.x / 5));
    };
    struct Want {
        int pad;
        int legs;
        int limit;
    };
    auto expect = [&](const std::vector<Finding>& found, const std::vector<Want>& want, eSeverity severity) {
        ASSERT_EQ(found.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(want[i].pad);
            EXPECT_EQ(padAt(found[i]), want[i].pad);
            EXPECT_EQ(found[i].measured, want[i].legs);
            EXPECT_EQ(found[i].limit, want[i].limit);
            EXPECT_EQ(found[i].severity, severity);
            EXPECT_TRUE(found[i].unitless);
            EXPECT_NEAR(found[i].at.x, 5.0 * want[i].pad, kExact);
        }
    };
    expect(test::Of(out, "ALL_THERMAL_SPOKES"), {{1, 3, 4}, {3, 1, 2}, {4, 2, 4}, {6, 0, 2}},
           eSeverity::kWarning);
    expect(test::Of(out, "PAD_THERMAL_SPOKES"), {{3, 1, 2}, {4, 2, 3}, {6, 0, 2}}, eSeverity::kSevere);
}

// Without nets a relief is told by touching copper alone: the legs are
// counted the same; a pad that lost every leg touches nothing of the plane
// and cannot be told from another net's pad, so it is not reported.
TEST(PlaneThermals, WithoutNetsByTouchingCopper) {
    const Board board = PlaneWithReliefs({{"", {'E', 'N'}}, {"", {'E'}}, {"", {}}}, false);
    CopperScheme scheme;
    scheme.Tick(11);
    Findings out;
    CheckPlane(board, scheme.Rules(), *board.geometry, out);
    const auto found = test::Of(out, "ALL_THERMAL_SPOKES");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].measured, 2);  // two legs at right angles: four drawn
    EXPECT_EQ(found[0].limit, 4);
    EXPECT_EQ(found[1].measured, 1);
    EXPECT_EQ(found[1].limit, 2);
    EXPECT_NEAR(found[1].at.x, 5, kExact);
}

}  // namespace
}  // namespace qm::native
