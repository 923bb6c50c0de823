// The silkscreen analyses (22, 23) on small Gerber sets: legend triangles
// whose tips point at what they must keep off, so that each gap is the one
// placed, at one place; and legend lines of known widths.
#include <gtest/gtest.h>

#include "Checks.h"
#include "NativeFixture.h"
#include "SchemeFixture.h"

namespace qm::native {
namespace {

using namespace test;

Findings Silk(const Board& board, const Scheme& scheme) {
    return RunGroup(&CheckSilkscreen, board, scheme);
}

// A legend triangle whose tip at `tip` points left (or right).
void Tip(GerberWriter& silk, fab::FabPoint tip, bool left = true) {
    const double back = left ? 0.5 : -0.5;
    silk.Region({tip, {tip.x + back, tip.y - 0.3}, {tip.x + back, tip.y + 0.3}});
}

TEST(SilkscreenProximity, EveryRuleToItsOwnFeatures) {
    GerberWriter top("Copper,L1,Top");
    top.Aperture(10, "R,1.6X1.6", "ComponentPad").Aperture(11, "R,1.2X1.2", "ComponentPad");
    top.Aperture(12, "R,0.6X0.6", "ViaPad").Aperture(13, "R,1.0X1.0", "SMDPad,CuDef");
    top.Aperture(14, "R,1.0X1.0", "FiducialPad,Local");
    top.Flash(10, {20, 0}).Flash(11, {30, 0}).Flash(12, {40, 0}).Flash(13, {50, 0}).Flash(14, {60, 0});
    top.Flash(13, {80, 0});
    GerberWriter mask("Soldermask,Top");
    mask.Box({69.5, -0.5}, {70.5, 0.5});
    GerberWriter silk("Legend,Top");
    Tip(silk, {10.62, 0});                                   // a bare NPTH, wall 0.12 off
    Tip(silk, {20.85, 0});                                   // an NPTH pad 0.05 off (its wall 0.35)
    Tip(silk, {30.66, 0});                                   // a PTH pad 0.06 off, its wall 0.26
    Tip(silk, {40.37, 0});                                   // a via pad 0.07 off, its wall 0.22
    Tip(silk, {50.58, 0});                                   // an SMD pad 0.08 off
    Tip(silk, {60.62, 0});                                   // a fiducial 0.12 off
    Tip(silk, {70.68, 0});                                   // a mask opening 0.18 off
    Tip(silk, {94.7, 0}, false);                             // the contour's centre line 0.3 off
    silk.Aperture(20, "C,0.15").Line(20, {79, 0}, {81, 0});  // over an SMD pad
    GerberWriter edge("Profile,NP");
    edge.Aperture(10, "C,0.1");
    edge.Line(10, {-5, -5}, {95, -5})
        .Line(10, {95, -5}, {95, 5})
        .Line(10, {95, 5}, {-5, 5})
        .Line(10, {-5, 5}, {-5, -5});
    const std::string pth =
        ExcellonText({{1, 0.8, "Plated,PTH,ComponentDrill"}, {2, 0.3, "Plated,PTH,ViaDrill"}},
                     {{1, {30, 0}}, {2, {40, 0}}}, "Plated,1,2,PTH");
    const std::string npth = ExcellonText({{1, 1.0, "NonPlated,NPTH,ComponentDrill"}},
                                          {{1, {10, 0}}, {1, {20, 0}}}, "NonPlated,1,2,NPTH");
    const Board board = BoardOf({CopperText(1, "Top", top), LayerText("Soldermask", "Top", mask),
                                 LayerText("Legend", "Top", silk), LayerText("Profile", "", edge),
                                 DrillText("Plated", pth), DrillText("NonPlated", npth)});
    Scheme scheme(1);
    scheme.Tick(22);
    for (const char* rule : {"SILKSCREEN_TO_MISC_PAD", "SILKSCREEN_TO_NPTH_PAD", "SILKSCREEN_TO_PTH_PAD",
                             "SILKSCREEN_TO_SMD_PAD", "SILKSCREEN_TO_SOLDERMASK", "SILKSCREEN_TO_VIA_PAD"})
        scheme.Values(rule, 1, {0.1, 0.15, 0.2});
    scheme.Values("SILKSCREEN_TO_NPTH", 1, {0.1, 0.15, 0.4})
        .Values("SILKSCREEN_TO_PTH", 1, {0.2, 0.3, 0.4})
        .Values("SILKSCREEN_TO_VIA_HOLE", 1, {0.2, 0.3, 0.4})
        .Values("SILKSCREEN_TO_CONTOUR", 1, {0.2, 0.3, 0.4});
    const Findings out = Silk(board, scheme);

    ExpectHazards(HazardsOf(out, "SILKSCREEN_TO_NPTH_TOP"), {{0.12, M, 0.15, {10.56, 0}}},
                  "the bare NPTH only: the other has a pad");
    ExpectHazards(HazardsOf(out, "SILKSCREEN_TO_NPTH_PAD_TOP"), {{0.05, S, 0.1, {20.825, 0}}}, "NPTH pad");
    ExpectHazards(HazardsOf(out, "SILKSCREEN_TO_PTH_PAD_TOP"), {{0.06, S, 0.1, {30.63, 0}}}, "PTH pad");
    ExpectHazards(HazardsOf(out, "SILKSCREEN_TO_PTH_TOP"), {{0.26, M, 0.3, {30.53, 0}}}, "PTH wall");
    ExpectHazards(HazardsOf(out, "SILKSCREEN_TO_VIA_PAD_TOP"), {{0.07, S, 0.1, {40.335, 0}}}, "via pad");
    ExpectHazards(HazardsOf(out, "SILKSCREEN_TO_VIA_HOLE_TOP"), {{0.22, M, 0.3, {40.26, 0}}}, "via wall");
    ExpectHazards(HazardsOf(out, "SILKSCREEN_TO_MISC_PAD_TOP"), {{0.12, M, 0.15, {60.56, 0}}}, "fiducial");
    ExpectHazards(HazardsOf(out, "SILKSCREEN_TO_SOLDERMASK_TOP"), {{0.18, W, 0.2, {70.59, 0}}},
                  "mask opening");
    ExpectHazards(HazardsOf(out, "SILKSCREEN_TO_CONTOUR_TOP"), {{0.3, W, 0.4, {94.85, 0}}}, "contour");
    const std::vector<Finding> smd = HazardsOf(out, "SILKSCREEN_TO_SMD_PAD_TOP");
    ASSERT_EQ(smd.size(), 2u);
    int over = 0;
    for (const Finding& f : smd)
        if (f.measured == 0.0 && f.severity == S && f.at.x > 79 && f.at.x < 81) ++over;
    EXPECT_EQ(over, 1) << "legend over a pad measures 0";
    EXPECT_TRUE(WasChecked(out, 22));
}

TEST(SilkscreenSizes, OneHazardPerLineOutsideTheRange) {
    GerberWriter silk("Legend,Bot");
    silk.Aperture(10, "C,0.08").Aperture(11, "C,0.35").Aperture(12, "C,0.1").Aperture(13, "C,0.3");
    silk.Aperture(14, "C,0.05");
    // An outline of five touching strokes, too thin: one hazard.
    silk.Line(10, {0, 0}, {1, 0})
        .Line(10, {1, 0}, {1, 1})
        .Line(10, {1, 1}, {0, 1})
        .Line(10, {0, 1}, {0, 0.5});
    silk.Line(10, {0, 0.5}, {0, 0});
    silk.Line(10, {10, 0}, {11, 0});                             // apart from it: a hazard of its own
    silk.Line(11, {20, 0}, {21, 0});                             // too wide
    silk.Line(12, {30, 0}, {31, 0}).Line(13, {40, 0}, {41, 0});  // at the limits: pass
    silk.Box({50, 0}, {51, 1});                                  // a filled area has no line width
    // A text in strokes that do not touch, a letter apart: one hazard.
    silk.Line(14, {60, 0}, {60, 1}).Line(14, {60.5, 0}, {60.5, 1}).Line(14, {61, 0}, {61, 1});
    const Board board =
        BoardOf({CopperText(1, "Top", GerberWriter("Copper,L1,Top")),
                 CopperText(2, "Bot", GerberWriter("Copper,L2,Bot")), LayerText("Legend", "Bot", silk)});
    Scheme scheme(2);
    scheme.Tick(23).Values("SILKSCREEN_LINE_WIDTHS", 2, {0.1, 0.3});
    const Findings out = Silk(board, scheme);
    ExpectHazards(HazardsOf(out, "SILKSCREEN_LINE_WIDTHS_BTM"),
                  {{0.08, S, 0.1, {0.5, 0}},
                   {0.08, S, 0.1, {10.5, 0}},
                   {0.35, S, 0.3, {20.5, 0}},
                   {0.05, S, 0.1, {60, 0.5}}},
                  "lines");
    EXPECT_TRUE(WasChecked(out, 23));
    // The top has no legend file: said, not passed.
    EXPECT_NE(WhyNotChecked(out, 23).find("no silkscreen file for the Top side"), std::string::npos);
}

TEST(SilkscreenProximity, MissingOutlineLeavesTheContourRuleOut) {
    GerberWriter silk("Legend,Top");
    Tip(silk, {1, 0});
    const Board board =
        BoardOf({CopperText(1, "Top", GerberWriter("Copper,L1,Top")), LayerText("Legend", "Top", silk)});
    Scheme scheme(1);
    scheme.Tick(22).Values("SILKSCREEN_TO_CONTOUR", 1, {0.2, 0.3, 0.4});
    const Findings out = Silk(board, scheme);
    EXPECT_NE(WhyNotChecked(out, 22, "SILKSCREEN_TO_CONTOUR_TOP").find("board outline"), std::string::npos);
    EXPECT_FALSE(WasChecked(out, 22));
}

}  // namespace
}  // namespace qm::native
