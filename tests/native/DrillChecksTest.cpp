// The drill analyses (13 to 16) on small Gerber and Excellon sets whose
// distances follow from the coordinates written: hole walls from the hole's
// centre and radius, rings from a hole in a rectangular pad, offsets from
// the pad's flash point.
#include <gtest/gtest.h>

#include "Checks.h"
#include "NativeFixture.h"
#include "SchemeFixture.h"

namespace qm::native {
namespace {

using namespace test;

Findings Drill(const Board& board, const Scheme& scheme) {
    return RunGroup(&CheckDrill, board, scheme);
}

std::string Pth(const std::vector<DrillHit>& hits, double diameter) {
    return ExcellonText({{1, diameter, "Plated,PTH,ComponentDrill"}}, hits, "Plated,1,2,PTH");
}
std::string Npth(const std::vector<DrillHit>& hits, double diameter) {
    return ExcellonText({{1, diameter, "NonPlated,NPTH,ComponentDrill"}}, hits, "NonPlated,1,2,NPTH");
}

TEST(DrillProximity, HoleToHoleIsGradedByTheStrictestSelectedLayer) {
    // Pairs of 0.4 mm holes 10 mm apart with wall gaps placed below, at and
    // above each step; a slot beside a hole at the end.
    const std::vector<double> gaps = {0.1, 0.2, 0.25, 0.35, 0.4, 0.5};
    std::vector<DrillHit> hits;
    for (size_t i = 0; i < gaps.size(); ++i) {
        hits.push_back({1, {10.0 * i, 0}});
        hits.push_back({1, {10.0 * i + 0.4 + gaps[i], 0}});
    }
    hits.push_back({1, {101, 0.25 + 0.2 + 0.15}});
    const std::string drill = ExcellonText({{1, 0.4, "Plated,PTH,ComponentDrill"}, {2, 0.5, "Plated,PTH"}},
                                           hits, "Plated,1,2,PTH", {{2, {{100, 0}, {102, 0}}}});
    const Board board =
        BoardOf({CopperText(1, "Top", GerberWriter("Copper,L1,Top")),
                 CopperText(2, "Bot", GerberWriter("Copper,L2,Bot")), DrillText("Plated", drill)});
    auto at = [&gaps](size_t i) { return fab::FabPoint{10.0 * i + 0.2 + gaps[i] / 2, 0}; };

    Scheme weak(2);
    weak.Tick(13).Values("HOLE_TO_HOLE", 1, {0.2, 0.3, 0.4}).Values("HOLE_TO_HOLE", 2, {0.15, 0.25, 0.35});
    const Findings a = Drill(board, weak);
    ExpectHazards(HazardsOf(a, "HOLE_TO_HOLE"),
                  {{0.1, S, 0.2, at(0)},
                   {0.2, M, 0.3, at(1)},
                   {0.25, M, 0.3, at(2)},
                   {0.35, W, 0.4, at(3)},
                   {0.15, S, 0.2, {101, 0.325}}},
                  "layer 1 the stricter");
    EXPECT_TRUE(WasChecked(a, 13));

    // A stricter layer that is not selected grades nothing.
    Scheme strict(2);
    strict.Tick(13).Values("HOLE_TO_HOLE", 1, {0.2, 0.3, 0.4}).Values("HOLE_TO_HOLE", 2, {0.3, 0.35, 0.45});
    ExpectHazards(HazardsOf(Drill(board, strict), "HOLE_TO_HOLE"),
                  {{0.1, S, 0.3, at(0)},
                   {0.2, S, 0.3, at(1)},
                   {0.25, S, 0.3, at(2)},
                   {0.35, W, 0.45, at(3)},
                   {0.4, W, 0.45, at(4)},
                   {0.15, S, 0.3, {101, 0.325}}},
                  "layer 2 the stricter");
    strict.Deselect(2);
    EXPECT_EQ(HazardsOf(Drill(board, strict), "HOLE_TO_HOLE").size(), 5u);
}

TEST(DrillProximity, PlatedHoleToCopperOfAnotherNet) {
    // 1 mm holes with pads of net A on the top; on the bottom, traces of
    // 0.2 mm at known gaps from the hole walls, and a pour of net B over the
    // last hole.
    GerberWriter top("Copper,L1,Top");
    top.Aperture(10, "R,1.4X1.4", "ComponentPad");
    for (double x : {0.0, 10.0, 20.0, 30.0, 50.0}) top.Net("A").Flash(10, {x, 0});
    GerberWriter bot("Copper,L2,Bot");
    bot.Aperture(11, "C,0.2", "Conductor");
    auto trace = [&bot](const char* net, double x, double gap) {
        const double y = 0.5 + gap + 0.1;
        bot.Net(net).Line(11, {x - 2, y}, {x + 2, y});
    };
    trace("B", 0, 0.15);   // severe
    trace("A", 10, 0.1);   // its own net: no hazard
    trace("B", 20, 0.35);  // warning
    trace("B", 30, 0.45);  // clear of every limit
    bot.Net("B").Box({48, -2}, {52, 2}, "Conductor");
    const Board board =
        BoardOf({CopperText(1, "Top", top), CopperText(2, "Bot", bot),
                 DrillText("Plated",
                           Pth({{1, {0, 0}}, {1, {10, 0}}, {1, {20, 0}}, {1, {30, 0}}, {1, {50, 0}}}, 1.0))});
    Scheme scheme(2);
    scheme.Tick(13).Values("PTH_TO_CONDUCTIVE", 2, {0.2, 0.3, 0.4});
    const std::vector<Finding> found = HazardsOf(Drill(board, scheme), "PTH_TO_CONDUCTIVE");
    ExpectHazards(found, {{0.15, S, 0.2, {0, 0.575}}, {0.35, W, 0.4, {20, 0.675}}, {0.0, S, 0.2, {50, 0}}},
                  "traces and a pour on the bottom");
    for (const Finding& f : found) EXPECT_EQ(board.layers[static_cast<size_t>(f.layer)].copperIndex, 2);
}

TEST(DrillProximity, WithoutNetsCopperJoinedToTheHoleIsItsOwn) {
    // No .N attributes: a trace drawn across the plated hole is joined to
    // it; a trace beside it is not.
    GerberWriter bot("Copper,L2,Bot");
    bot.Aperture(11, "C,0.2", "Conductor");
    bot.Line(11, {-2, 0}, {2, 0});
    bot.Line(11, {-2, -0.75}, {2, -0.75});
    const Board board = BoardOf({CopperText(1, "Top", GerberWriter("Copper,L1,Top")),
                                 CopperText(2, "Bot", bot), DrillText("Plated", Pth({{1, {0, 0}}}, 1.0))});
    Scheme scheme(2);
    scheme.Tick(13).Values("PTH_TO_CONDUCTIVE", 2, {0.2, 0.3, 0.4});
    ExpectHazards(HazardsOf(Drill(board, scheme), "PTH_TO_CONDUCTIVE"), {{0.15, S, 0.2, {0, -0.575}}},
                  "the trace beside the hole");
}

TEST(DrillProximity, NonPlatedHolesToCopperTracesAndContour) {
    GerberWriter top("Copper,L1,Top");
    top.Aperture(10, "R,1.6X1.6", "ComponentPad").Aperture(11, "R,1.0X1.0", "SMDPad,CuDef");
    top.Aperture(12, "C,0.2", "Conductor");
    top.Flash(10, {0, 0});                           // the NPTH's own pad: no hazard
    top.Net("S").Flash(11, {10, 0.5 + 0.15 + 0.5});  // a pad 0.15 from the wall
    top.Net("T").Line(12, {8, -0.75}, {12, -0.75});  // a trace 0.15 from the wall
    GerberWriter edge("Profile,NP");
    edge.Aperture(10, "C,0.1", "Profile");
    edge.Line(10, {-5, -5}, {15, -5})
        .Line(10, {15, -5}, {15, 5})
        .Line(10, {15, 5}, {-5, 5})
        .Line(10, {-5, 5}, {-5, -5});
    const std::string npth = Npth({{1, {0, 0}}, {1, {10, 0}}, {1, {14.2, 0}}}, 1.0);
    const Board board =
        BoardOf({CopperText(1, "Top", top), CopperText(2, "Bot", GerberWriter("Copper,L2,Bot")),
                 LayerText("Profile", "", edge), DrillText("NonPlated", npth)});

    // With a trace rule the trace is graded by it, the pad by the copper rule;
    // the contour is its drawing's centre line, 0.3 from the wall.
    Scheme both(2);
    both.Tick(13)
        .Values("NPTH_TO_CONDUCTIVE", 1, {0.2, 0.3, 0.4})
        .Values("NPTH_TO_TRACE", 1, {0.1, 0.2, 0.3})
        .Values("NPTH_TO_CONTOUR", 1, {0.5, 0.6, 0.7});
    const Findings a = Drill(board, both);
    ExpectHazards(HazardsOf(a, "NPTH_TO_CONDUCTIVE"), {{0.15, S, 0.2, {10, 0.575}}}, "the pad");
    ExpectHazards(HazardsOf(a, "NPTH_TO_TRACE"), {{0.15, M, 0.2, {10, -0.575}}}, "the trace");
    ExpectHazards(HazardsOf(a, "NPTH_TO_CONTOUR"), {{0.3, S, 0.5, {14.85, 0}}}, "the contour");

    // Without one, the copper rule holds the trace too.
    Scheme copperOnly(2);
    copperOnly.Tick(13).Values("NPTH_TO_CONDUCTIVE", 1, {0.2, 0.3, 0.4});
    ExpectHazards(HazardsOf(Drill(board, copperOnly), "NPTH_TO_CONDUCTIVE"),
                  {{0.15, S, 0.2, {10, 0.575}}, {0.15, S, 0.2, {10, -0.575}}}, "pad and trace");
}

TEST(DrillProximity, ATraceDrawnInPiecesIsOneHazardAtItsClosest) {
    // A trace passes an NPTH in ten touching pieces, closest (0.1 from the
    // wall) under the hole; another trace on the far side is a place of its own.
    GerberWriter top("Copper,L1,Top");
    top.Aperture(12, "C,0.2", "Conductor");
    for (int i = 0; i < 10; ++i) top.Net("T").Line(12, {-2.5 + 0.5 * i, -0.7}, {-2.0 + 0.5 * i, -0.7});
    top.Net("U").Line(12, {-2, 0.85}, {2, 0.85});
    const Board board =
        BoardOf({CopperText(1, "Top", top), DrillText("NonPlated", Npth({{1, {0, 0}}}, 1.0))});
    Scheme scheme(1);
    scheme.Tick(13).Values("NPTH_TO_TRACE", 1, {0.3, 0.4, 0.5});
    ExpectHazards(HazardsOf(Drill(board, scheme), "NPTH_TO_TRACE"),
                  {{0.1, S, 0.3, {0, -0.55}}, {0.25, S, 0.3, {0, 0.625}}}, "two traces");
}

TEST(DrillAnnularRings, SmallestRingOfEachHoleInItsPad) {
    GerberWriter top("Copper,L1,Top");
    top.Aperture(10, "R,1.2X1.2", "ComponentPad").Aperture(11, "R,0.64X0.8", "ViaPad");
    top.Aperture(12, "R,1.6X2.0", "ComponentPad");
    top.Flash(10, {0, 0});      // ring 0.2: passes at the Warning limit
    top.Flash(10, {10.05, 0});  // ring 0.15 on the left
    top.Flash(10, {20.5, 0});   // the hole breaks out of its pad
    top.Flash(11, {30.02, 0});  // via ring 0.15 on the left
    top.Flash(12, {40.05, 0});  // NPTH ring 0.25 on the left
    const std::string pth =
        ExcellonText({{1, 0.8, "Plated,PTH,ComponentDrill"}, {2, 0.3, "Plated,PTH,ViaDrill"}},
                     {{1, {0, 0}}, {1, {10, 0}}, {1, {20, 0}}, {2, {30, 0}}}, "Plated,1,2,PTH");
    // On the bottom only the via has a pad, its ring there 0.10: the worst
    // of the hole's layers stands for it.
    GerberWriter bot("Copper,L2,Bot");
    bot.Aperture(11, "R,0.6X0.8", "ViaPad").Flash(11, {30.05, 0});
    const Board board =
        BoardOf({CopperText(1, "Top", top), CopperText(2, "Bot", bot), DrillText("Plated", pth),
                 DrillText("NonPlated", Npth({{1, {40, 0}}}, 1.0))});
    Scheme scheme(2);
    scheme.Tick(14)
        .Everywhere("PTH_TO_PAD_ANNULAR", {0.1, 0.15, 0.2})
        .Everywhere("VIA_TO_PAD_ANNULAR", {0.1, 0.2, 0.25})
        .Everywhere("NPTH_TO_PAD_ANNULAR", {0.25, 0.3, 0.35});
    const Findings out = Drill(board, scheme);
    ExpectHazards(HazardsOf(out, "PTH_TO_PAD_ANNULAR"),
                  {{0.15, W, 0.2, {9.525, 0}}, {0.0, S, 0.1, {19.9, 0}}}, "component holes");
    const std::vector<Finding> via = HazardsOf(out, "VIA_TO_PAD_ANNULAR");
    ExpectHazards(via, {{0.1, M, 0.2, {29.8, 0}}}, "the via, on its worse layer");
    EXPECT_EQ(board.layers[static_cast<size_t>(via.at(0).layer)].copperIndex, 2);
    ExpectHazards(HazardsOf(out, "NPTH_TO_PAD_ANNULAR"), {{0.25, M, 0.3, {39.375, 0}}}, "the NPTH");
    EXPECT_EQ(out.hazards.size(), 4u) << "one hazard per hole";
    EXPECT_TRUE(WasChecked(out, 14));
}

TEST(DrillMinimumHoleSize, EveryHoleGradedByThePageOption) {
    const Board board =
        BoardOf({CopperText(1, "Top", GerberWriter("Copper,L1,Top")),
                 DrillText("Plated", ExcellonText({{1, 0.2, "Plated,PTH"},
                                                   {2, 0.3, "Plated,PTH"},
                                                   {3, 0.35, "Plated,PTH"},
                                                   {4, 0.5, "Plated,PTH"}},
                                                  {{1, {0, 0}}, {2, {10, 0}}, {3, {20, 0}}, {4, {30, 0}}},
                                                  "Plated,1,1,PTH"))});
    Scheme scheme(1);
    scheme.Tick(15);
    const Findings none = Drill(board, scheme);
    EXPECT_NE(WhyNotChecked(none, 15).find("Minimum Hole Size"), std::string::npos);
    EXPECT_FALSE(WasChecked(none, 15));

    scheme.Pages().drill.holeSevere = 0.25;
    scheme.Pages().drill.holeModerate = 0.3;
    scheme.Pages().drill.holeWarning = 0.4;
    const Findings out = Drill(board, scheme);
    ExpectHazards(HazardsOf(out, "MINIMUM_HOLE_SIZE"),
                  {{0.2, S, 0.25, {0, 0}}, {0.3, W, 0.4, {10, 0}}, {0.35, W, 0.4, {20, 0}}}, "holes");
    EXPECT_TRUE(WasChecked(out, 15));
}

TEST(DrillHoleRegistration, OffsetFromThePadOrTheClearanceCentre) {
    // Holes drilled 0, 0.03, 0.05 and 0.07 off their pads' centres; an NPTH
    // 0.05 off the centre of the round clearance of a pour.
    GerberWriter top("Copper,L1,Top");
    top.Aperture(10, "R,1.2X1.2", "ComponentPad").Aperture(11, "C,2.0");
    for (double x : {0.0, 10.0, 20.0, 30.0}) top.Flash(10, {x, 0});
    top.Net("GND").Box({35, -5}, {45, 5}, "Conductor");
    top.NoAttributes().Clear().Flash(11, {40, 0}).Clear(false);
    // A clearance that is not round has no centre the hole was meant for:
    // the hole 0.25 off the middle of a long one is not measured.
    top.Net("GND").Box({55, -5}, {65, 5}, "Conductor");
    top.NoAttributes().Clear().Box({59, -0.6}, {61.5, 0.6}).Clear(false);
    const Board board = BoardOf(
        {CopperText(1, "Top", top), CopperText(2, "Bot", GerberWriter("Copper,L2,Bot")),
         DrillText("Plated", Pth({{1, {0, 0}}, {1, {10.03, 0}}, {1, {20.05, 0}}, {1, {30, 0.07}}}, 0.6)),
         DrillText("NonPlated", Npth({{1, {40.05, 0}}, {1, {60, 0}}}, 1.0))});
    Scheme scheme(2);
    scheme.Tick(16)
        .Values("PTH_REGISTRATION", 1, {0.02, 0.04, 0.06})
        .Values("NPTH_REGISTRATION", 1, {0.02, 0.04, 0.06});
    const Findings out = Drill(board, scheme);
    ExpectHazards(HazardsOf(out, "PTH_REGISTRATION"),
                  {{0.03, W, 0.02, {10.03, 0}}, {0.05, M, 0.04, {20.05, 0}}, {0.07, S, 0.06, {30, 0.07}}},
                  "component holes");
    ExpectHazards(HazardsOf(out, "NPTH_REGISTRATION"), {{0.05, M, 0.04, {40.05, 0}}}, "the NPTH in a pour");
}

TEST(DrillChecks, WhatTheDataLacksIsNotCheckedAndSaysWhy) {
    GerberWriter top("Copper,L1,Top");
    top.Aperture(10, "C,0.2", "Conductor").Line(10, {0, 0}, {5, 0});
    const Board noDrill = BoardOf({CopperText(1, "Top", top)});
    Scheme all(1);
    all.Tick(13).Tick(14).Tick(15).Tick(16);
    all.Everywhere("HOLE_TO_HOLE", {0.2, 0.3, 0.4});
    const Findings a = Drill(noDrill, all);
    for (int analysis : {13, 14, 15, 16}) {
        EXPECT_NE(WhyNotChecked(a, analysis).find("no drill file"), std::string::npos) << analysis;
        EXPECT_FALSE(WasChecked(a, analysis)) << analysis;
    }

    // Holes but no outline: the contour rule alone is left out; a ticked
    // analysis without a threshold says so.
    const Board noOutline =
        BoardOf({CopperText(1, "Top", top), DrillText("NonPlated", Npth({{1, {10, 0}}}, 1.0))});
    Scheme contour(1);
    contour.Tick(13)
        .Tick(14)
        .Everywhere("HOLE_TO_HOLE", {0.2, 0.3, 0.4})
        .Everywhere("NPTH_TO_CONTOUR", {0.2, 0.3, 0.4});
    const Findings b = Drill(noOutline, contour);
    EXPECT_TRUE(WasChecked(b, 13));
    EXPECT_NE(WhyNotChecked(b, 13, "NPTH_TO_CONTOUR").find("board outline"), std::string::npos);
    EXPECT_NE(WhyNotChecked(b, 14).find("no thresholds"), std::string::npos);
    EXPECT_TRUE(b.hazards.empty());
}

}  // namespace
}  // namespace qm::native
