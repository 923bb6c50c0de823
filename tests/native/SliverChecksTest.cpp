// The sliver analyses 6 to 9 on hand-written Gerber sets, each value worked
// out from the layout by hand: the wedge of a trace leaving a pad, the
// angle of two traces meeting, a thin strip off a plane, and the webs
// between clearance holes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "CopperFixture.h"
#include "NativeFixture.h"

namespace qm::native {
namespace {

using fab::FabPoint;
using test::CopperScheme;
using test::GerberWriter;

constexpr double kExact = 1e-4;  // 0.1 µm

Findings CheckAll(const Board& board, const CopperScheme& scheme) {
    Findings out;
    CheckSignal(board, scheme.Rules(), *board.geometry, out);
    return out;
}

// A 2 x 1 mm pad at the origin and a 0.2 mm trace of its net from `inside`
// out through its lower edge to `outside`. The wedge between the trace and
// the edge is open up to the trace's outer end; there the trace's edge
// stands |outside.y| - 0.5 - 0.1 cos(angle) below the pad.
struct Entry {
    FabPoint inside, outside;
    int severity;  // limits 0.1, 0.15, 0.2 below an Angle of 60; -1: none
};

TEST(PadEntrySliver, TheWedgeAtTheTracesOuterEnd) {
    const Entry cases[] = {
        {{0.5, 0}, {-0.5, -0.7}, 1},   // 35 degrees: 0.118
        {{0.8, 0}, {-0.2, -0.62}, 0},  // 31.8 degrees: 0.035
        {{0.5, 0}, {-0.5, -0.76}, 2},  // 37 degrees: 0.180
        {{0, 0}, {0, -0.6}, -1},       // square: not looked at
        {{0.5, 0}, {-0.5, -1.5}, -1},  // 56 degrees, open wide
        {{0.5, 0}, {-0.5, -0.7}, -1},  // again, with an Angle of 30 (below)
    };
    int n = 0;
    for (const Entry& c : cases) {
        SCOPED_TRACE(n);
        GerberWriter cu("Copper,L1,Top");
        cu.Aperture(10, "C,0.2", "Conductor").Aperture(11, "R,2X1", "SMDPad,CuDef");
        cu.Net("N").Flash(11, {0, 0}).Line(10, c.inside, c.outside);
        const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
        CopperScheme scheme;
        scheme.Tick(6).Rule("SLIVERS_PAD_ENTRY", 1, {++n == 6 ? 30.0 : 60.0, 0.1, 0.15, 0.2});
        const Findings out = CheckAll(board, scheme);
        EXPECT_TRUE(test::IsChecked(out, 6));
        const auto found = test::Of(out, "SLIVERS_PAD_ENTRY");
        ASSERT_EQ(found.size(), c.severity < 0 ? 0u : 1u);
        if (found.empty()) continue;
        const double dx = c.outside.x - c.inside.x, dy = c.outside.y - c.inside.y;
        const double cosine = std::abs(dx) / std::hypot(dx, dy);
        const double width = std::abs(c.outside.y) - 0.5 - 0.1 * cosine;
        EXPECT_NEAR(found[0].measured, width, kExact);
        EXPECT_EQ(static_cast<int>(found[0].severity), c.severity);
        EXPECT_LT(found[0].at.y, -0.5);  // below the pad, in the wedge
        EXPECT_LT(found[0].at.x, c.inside.x);
    }
}

// A trace drawn in two segments, joined just outside the pad: going on in
// one line, or turning away from the wedge, it leaves the wedge open; a bend
// towards the pad closes it there.
TEST(PadEntrySliver, TheWedgeClosesOnlyWhereTheTraceTurnsIn) {
    const struct {
        FabPoint to;
        bool closes;
    } cases[] = {{{-0.5, -1.5}, false}, {{0.1, -3}, false}, {{-3, -0.8}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.x);
        GerberWriter cu("Copper,L1,Top");
        cu.Aperture(10, "C,0.2", "Conductor").Aperture(11, "R,2X1", "SMDPad,CuDef");
        cu.Net("N").Flash(11, {0, 0}).Line(10, {0.5, 0}, {0.1, -0.6}).Line(10, {0.1, -0.6}, c.to);
        const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
        CopperScheme scheme;
        scheme.Tick(6).Rule("SLIVERS_PAD_ENTRY", 1, {60, 0.1, 0.15, 0.2});
        const auto found = test::Of(CheckAll(board, scheme), "SLIVERS_PAD_ENTRY");
        ASSERT_EQ(found.size(), c.closes ? 1u : 0u);
        if (c.closes) {
            EXPECT_NEAR(found[0].measured, 0.1 - 0.1 * 0.4 / std::hypot(0.4, 0.6), kExact);
            EXPECT_EQ(found[0].severity, eSeverity::kSevere);
        }
    }
}

// A copper region that joins the trace to the pad (a teardrop) fills the
// wedge; with "Ignore teardrops" the entry is left out altogether.
TEST(PadEntrySliver, Teardrops) {
    GerberWriter cu("Copper,L1,Top");
    cu.Aperture(10, "C,0.2", "Conductor").Aperture(11, "R,2X1", "SMDPad,CuDef");
    cu.Net("N").Flash(11, {0, 0}).Line(10, {0.5, 0}, {-0.5, -0.7});
    cu.Region({{0.8, -0.5}, {-0.8, -0.5}, {-0.6, -0.75}, {-0.4, -0.75}}, "Conductor");
    const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
    for (int ignore : {0, 1}) {
        CopperScheme scheme;
        scheme.pages.signal.ignoreTeardrops = ignore;
        scheme.Tick(6).Rule("SLIVERS_PAD_ENTRY", 1, {60, 0.1, 0.15, 0.2});
        EXPECT_TRUE(test::Of(CheckAll(board, scheme), "SLIVERS_PAD_ENTRY").empty()) << ignore;
    }
    CopperScheme noAngle;
    noAngle.Tick(6).Rule("SLIVERS_PAD_ENTRY", 1, {-1, 0.1, 0.15, 0.2});
    const Findings out = CheckAll(board, noAngle);
    EXPECT_FALSE(test::IsChecked(out, 6));
    ASSERT_TRUE(test::NotChecked(out, 6));
    EXPECT_NE(test::NotChecked(out, 6)->reason.find("Angle"), std::string::npos);
}

// Two 0.1 mm traces of one net from a common end, the second at `degrees`
// to the first; grades 10, 20, 30 degrees, clearance 0.05 mm.
TEST(AcuteAngleSliver, TheAngleOfTwoTracesMeeting) {
    const struct {
        double degrees;
        int severity;
    } cases[] = {{5, 0}, {15, 1}, {25, 2}, {30, -1}, {29.9, 2}, {45, -1}, {120, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const double a = c.degrees * std::numbers::pi / 180;
        GerberWriter cu("Copper,L1,Top");
        cu.Aperture(10, "C,0.1", "Conductor").Net("N");
        cu.Line(10, {0, 0}, {3, 0}).Line(10, {0, 0}, {3 * std::cos(a), 3 * std::sin(a)});
        const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
        CopperScheme scheme;
        scheme.Tick(8).Rule("SLIVERS_ACUTE_ANGLE", 1, {0.05, 10, 20, 30});
        const auto found = test::Of(CheckAll(board, scheme), "SLIVERS_ACUTE_ANGLE");
        ASSERT_EQ(found.size(), c.severity < 0 ? 0u : 1u);
        if (found.empty()) continue;
        // The coordinates are written to 1 nm: the angle holds to about 1e-6 degrees.
        EXPECT_NEAR(found[0].measured, c.degrees, 1e-5);
        EXPECT_TRUE(found[0].unitless);
        EXPECT_EQ(static_cast<int>(found[0].severity), c.severity);
        // Where the traces' edges stand the clearance apart, on the bisector.
        const double s = (0.05 + 0.1) / (2 * std::sin(a / 2));
        EXPECT_NEAR(found[0].at.x, s * std::cos(a / 2), 1e-4);
        EXPECT_NEAR(found[0].at.y, s * std::sin(a / 2), 1e-4);
    }
}

// A wedge whose mouth lies in a pad is filled copper; of three traces at a
// point only the sharp pair makes a wedge, and so at a tee; traces that lie
// over one another make none.
TEST(AcuteAngleSliver, FilledWedgesAndBranches) {
    const double a = 10 * std::numbers::pi / 180;
    GerberWriter cu("Copper,L1,Top");
    cu.Aperture(10, "C,0.1", "Conductor").Aperture(11, "R,5X5", "SMDPad,CuDef");
    cu.Net("N")
        .Flash(11, {0, 0})
        .Line(10, {0, 0}, {3, 0})
        .Line(10, {0, 0}, {3 * std::cos(a), 3 * std::sin(a)});
    cu.Net("M").Line(10, {10, 0}, {13, 0}).Line(10, {10, 0}, {10 + 3 * std::cos(a), 3 * std::sin(a)});
    cu.Line(10, {10, 0}, {7, 0});
    // A tee: a trace ending at 12 degrees on the middle of another.
    const double t = 12 * std::numbers::pi / 180;
    cu.Net("T").Line(10, {30, 0}, {34, 0}).Line(10, {32, 0}, {32 + 3 * std::cos(t), 3 * std::sin(t)});
    // Two segments over one another, a hair apart in angle: no wedge.
    cu.Net("O").Line(10, {20, 0}, {23, 0}).Line(10, {20, 0}, {22, 0.00005});
    const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
    CopperScheme scheme;
    scheme.Tick(8).Rule("SLIVERS_ACUTE_ANGLE", 1, {0.05, 15, 20, 30});
    const auto found = test::Of(CheckAll(board, scheme), "SLIVERS_ACUTE_ANGLE");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0].measured, 10, 1e-5);
    EXPECT_GT(found[0].at.x, 10);
    EXPECT_NEAR(found[1].measured, 12, 1e-5);
    EXPECT_GT(found[1].at.x, 32);
    EXPECT_GT(found[1].at.y, 0);
}

// A plane with strips off it: 0.1 x 4 mm (a sliver: moderate), 0.2 x 4 mm
// (wider than the limits), 0.1 x 0.2 mm (too short for the ratio 3).
TEST(RatioBasedSliver, ThinStripsOffAPlane) {
    GerberWriter cu("Copper,L1,Top");
    cu.Net("G").Region({{0, 0},
                        {5, 0},
                        {5, 1.45},
                        {9, 1.45},
                        {9, 1.55},
                        {5, 1.55},
                        {5, 2.9},
                        {9, 2.9},
                        {9, 3.1},
                        {5, 3.1},
                        {5, 4.45},
                        {5.2, 4.45},
                        {5.2, 4.55},
                        {5, 4.55},
                        {5, 5},
                        {0, 5}},
                       "Conductor");
    const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
    CopperScheme scheme;
    scheme.Tick(7).Rule("SLIVERS_RATIO_BASED", 1, {3, 0.08, 0.12, 0.15});
    const Findings out = CheckAll(board, scheme);
    EXPECT_TRUE(test::IsChecked(out, 7));
    const auto found = test::Of(out, "SLIVERS_RATIO_BASED");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].measured, 0.1, kExact);
    EXPECT_EQ(found[0].severity, eSeverity::kModerate);
    EXPECT_NEAR(found[0].at.y, 1.5, kExact);
    EXPECT_GT(found[0].at.x, 5);
    EXPECT_LT(found[0].at.x, 9);
}

// A strip far longer than the widest circle can be looked for along it at
// once (0.1 x 80 mm, its edges at 0.04 mm steps to give it many vertices): still
// the one sliver, its width exact.
TEST(RatioBasedSliver, AStripAlongTheBoardIsMeasuredExactly) {
    std::vector<FabPoint> outline = {{0, 0}, {5, 0}, {5, 1.45}};
    for (double x = 5.04; x < 85; x += 0.04) outline.push_back({x, 1.45});
    outline.push_back({85, 1.45});
    outline.push_back({85, 1.55});
    outline.push_back({5, 1.55});
    outline.push_back({5, 5});
    outline.push_back({0, 5});
    GerberWriter cu("Copper,L1,Top");
    cu.Net("G").Region(outline, "Conductor");
    const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
    CopperScheme scheme;
    scheme.Tick(7).Rule("SLIVERS_RATIO_BASED", 1, {3, 0.08, 0.12, 0.15});
    const Findings out = CheckAll(board, scheme);
    EXPECT_TRUE(test::IsChecked(out, 7));
    EXPECT_TRUE(out.notChecked.empty());
    const auto found = test::Of(out, "SLIVERS_RATIO_BASED");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].measured, 0.1, kExact);
    EXPECT_EQ(found[0].severity, eSeverity::kModerate);
    EXPECT_NEAR(found[0].at.y, 1.5, kExact);
}

// Pads and vias in square clearance holes of one plane; the web between
// two holes is the distance of their edges.
TEST(PadToPadSliver, WebsBetweenClearances) {
    GerberWriter cu("Copper,L1,Top");
    cu.Aperture(11, "R,1X1", "SMDPad,CuDef").Aperture(12, "C,0.6", "ViaPad");
    cu.Net("GND").Box({-5, -5}, {15, 5}, "Conductor").Clear();
    cu.Box({-0.8, -0.8}, {0.8, 0.8}).Box({1.2, -0.8}, {2.8, 0.8});    // pad - pad: 0.4
    cu.Box({5.5, -0.5}, {6.5, 0.5}).Box({6.7, -0.5}, {7.7, 0.5});     // via - via: 0.2
    cu.Box({9.2, -0.8}, {10.8, 0.8}).Box({11.5, -0.5}, {12.5, 0.5});  // pad - via: 0.7
    cu.Box({0, 3}, {1, 4});                                           // a hole with nothing in it
    cu.Clear(false);
    cu.Net("A").Flash(11, {0, 0}).Net("B").Flash(11, {2, 0});
    cu.Net("C").Flash(12, {6, 0}).Net("D").Flash(12, {7.2, 0});
    cu.Net("E").Flash(11, {10, 0}).Net("F").Flash(12, {12, 0});
    const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
    CopperScheme scheme;
    scheme.Tick(9)
        .Rule("SLIVERS_PAD_TO_PAD", 1, {0.1, 0.2, 0.5})
        .Rule("SLIVERS_PAD_TO_VIA", 1, {0.3, 0.4, 0.7})
        .Rule("SLIVERS_VIA_TO_VIA", 1, {0.1, 0.15, 0.25});
    const Findings out = CheckAll(board, scheme);
    EXPECT_TRUE(test::IsChecked(out, 9));
    const auto pp = test::Of(out, "SLIVERS_PAD_TO_PAD");
    ASSERT_EQ(pp.size(), 1u);
    EXPECT_NEAR(pp[0].measured, 0.4, kExact);
    EXPECT_EQ(pp[0].severity, eSeverity::kWarning);
    EXPECT_NEAR(pp[0].at.x, 1.0, kExact);
    EXPECT_EQ(board.features[static_cast<size_t>(pp[0].items[0])].net, "A");
    EXPECT_EQ(board.features[static_cast<size_t>(pp[0].items[1])].net, "B");
    const auto vv = test::Of(out, "SLIVERS_VIA_TO_VIA");
    ASSERT_EQ(vv.size(), 1u);
    EXPECT_NEAR(vv[0].measured, 0.2, kExact);
    EXPECT_EQ(vv[0].severity, eSeverity::kWarning);
    EXPECT_TRUE(test::Of(out, "SLIVERS_PAD_TO_VIA").empty());  // 0.7 equals the Warning limit
}

}  // namespace
}  // namespace qm::native
