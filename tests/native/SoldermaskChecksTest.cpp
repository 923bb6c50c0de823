// The soldermask analyses (17 to 21) on small Gerber sets. Where a value must
// be exact, the closest approach is a straight edge against a corner or the
// first vertex of a drawn circle (which lies on the true circle at angle 0),
// so that neither the chords of a circle nor the choice among equal gaps
// blurs the value or the place.
#include <gtest/gtest.h>

#include "Checks.h"
#include "NativeFixture.h"
#include "SchemeFixture.h"

namespace qm::native {
namespace {

using namespace test;

Findings Mask(const Board& board, const Scheme& scheme) {
    return RunGroup(&CheckSoldermask, board, scheme);
}

TEST(SoldermaskProximity, WebBetweenOpeningsAndCopperUnderTheMask) {
    GerberWriter mask("Soldermask,Top");
    mask.Aperture(10, "R,1.0X1.0");
    const std::vector<double> webs = {0.05, 0.1, 0.15, 0.2, 0.3};
    for (size_t i = 0; i < webs.size(); ++i) {
        mask.Flash(10, {0, 10.0 * i});
        mask.Flash(10, {1.0 + webs[i], 10.0 * i});
    }
    mask.Flash(10, {50, 0});
    GerberWriter top("Copper,L1,Top");
    top.Aperture(11, "R,0.8X0.8", "SMDPad,CuDef").Aperture(12, "C,0.2", "Conductor");
    top.Net("A").Flash(11, {50, 0}).Line(12, {50, 0}, {47, 0});  // the pad and its trace, out of the opening
    top.Net("B").Line(12, {50.5 + 0.12 + 0.1, -2}, {50.5 + 0.12 + 0.1, 2});  // under the mask, 0.12 off
    const Board board = BoardOf({CopperText(1, "Top", top), LayerText("Soldermask", "Top", mask)});
    Scheme scheme(1);
    scheme.Tick(17)
        .Values("SOLDERMASK_TO_SOLDERMASK", 1, {0.1, 0.15, 0.2})
        .Values("SOLDERMASK_TO_CONDUCTIVE", 1, {0.1, 0.15, 0.2});
    const Findings out = Mask(board, scheme);
    auto web = [&webs](size_t i) { return fab::FabPoint{0.5 + webs[i] / 2, 10.0 * i}; };
    // The webs are straight: check their values and count, and that each lies
    // across its pair.
    const std::vector<Finding> webHazards = HazardsOf(out, "SOLDERMASK_TO_SOLDERMASK_TOP");
    ASSERT_EQ(webHazards.size(), 3u);
    const std::pair<double, eSeverity> grades[] = {{0.05, S}, {0.1, M}, {0.15, W}};
    for (size_t i = 0; i < 3; ++i) {
        const Finding* f = nullptr;
        for (const Finding& h : webHazards)
            if (std::abs(h.at.y - web(i).y) < 1.0) f = &h;
        ASSERT_NE(f, nullptr) << i;
        EXPECT_NEAR(f->measured, grades[i].first, 1e-6);
        EXPECT_EQ(f->severity, grades[i].second);
        EXPECT_NEAR(f->at.x, web(i).x, 1e-6);
    }
    const std::vector<Finding> copper = HazardsOf(out, "SOLDERMASK_TO_CONDUCTIVE_TOP");
    ASSERT_EQ(copper.size(), 1u) << "the pad's own trace reaches into the opening: exposure, not proximity";
    EXPECT_NEAR(copper[0].measured, 0.12, 1e-6);
    EXPECT_EQ(copper[0].severity, M);
    EXPECT_NEAR(copper[0].at.x, 50.56, 1e-6);
    EXPECT_TRUE(WasChecked(out, 17));
}

TEST(SoldermaskClearanceAndCoverage, PadsAndHolesInTheirOpenings) {
    // Round pads of 1 mm in openings that clear them by 0.2 except on the
    // right, where the gap is the one placed.
    GerberWriter top("Copper,L1,Top");
    top.Aperture(10, "C,1.0", "SMDPad,CuDef").Aperture(11, "C,1.0", "FiducialPad,Local");
    top.Aperture(12, "C,1.0", "ComponentPad").Aperture(13, "R,1.2X1.2", "SMDPad,CuDef");
    GerberWriter mask("Soldermask,Top");
    auto opening = [&mask](double x, double rightGap) {
        mask.Box({x - 0.7, -0.7}, {x + 0.5 + rightGap, 0.7});
    };
    const std::vector<double> smdGaps = {0.03, 0.08, 0.12, 0.15};
    for (size_t i = 0; i < smdGaps.size(); ++i) {
        top.Flash(10, {10.0 * i, 0});
        opening(10.0 * i, smdGaps[i]);
    }
    top.Flash(11, {40, 0}), opening(40, 0.03);  // a fiducial
    top.Flash(12, {50, 0}), opening(50, 0.08);  // a PTH pad, hole 0.6
    top.Flash(12, {60, 0}), opening(60, 0.12);  // an NPTH pad, hole 0.6
    top.Flash(10, {70, 0});                     // the mask on the pad's edge
    mask.Box({69.3, -0.7}, {70.4, 0.7});
    top.Flash(13, {80, 0});  // mask-defined: an opening inside the pad
    mask.Aperture(20, "C,1.0").Flash(20, {80.02, 0});
    top.Flash(10, {90, 0});   // tented: no opening, nothing measured
    top.Flash(13, {100, 0});  // an opening the pad's own size, as KiCad plots one by default
    mask.Aperture(21, "R,1.2X1.2").Flash(21, {100, 0});
    const Board board =
        BoardOf({CopperText(1, "Top", top), LayerText("Soldermask", "Top", mask),
                 DrillText("Plated", ExcellonText({{1, 0.6, "Plated,PTH,ComponentDrill"}}, {{1, {50, 0}}},
                                                  "Plated,1,1,PTH")),
                 DrillText("NonPlated", ExcellonText({{1, 0.6, "NonPlated,NPTH,ComponentDrill"}},
                                                     {{1, {60, 0}}}, "NonPlated,1,1,NPTH"))});
    Scheme scheme(1);
    scheme.Tick(18).Tick(19);
    for (const char* rule : {"SMD_PAD_TO_MASK_ANNULAR", "MISC_PAD_TO_MASK_ANNULAR", "PTH_PAD_TO_MASK_ANNULAR",
                             "NPTH_PAD_TO_MASK_ANNULAR", "MASK_TO_SMD_PAD_ANNULAR"})
        scheme.Values(rule, 1, {0.05, 0.1, 0.15});
    scheme.Values("PTH_TO_MASK_ANNULAR", 1, {0.2, 0.3, 0.4})
        .Values("NPTH_TO_MASK_ANNULAR", 1, {0.2, 0.3, 0.4});
    const Findings out = Mask(board, scheme);

    auto right = [](double x, double gap) { return fab::FabPoint{x + 0.5 + gap / 2, 0}; };
    std::vector<Finding> smd = HazardsOf(out, "SMD_PAD_TO_MASK_ANNULAR_TOP");
    ASSERT_EQ(smd.size(), 5u);
    // The opening the pad's size clears it by nothing all round: the pad is the place.
    const auto same = std::find_if(smd.begin(), smd.end(), [](const Finding& f) { return f.at.x > 99; });
    ASSERT_NE(same, smd.end());
    EXPECT_EQ(same->measured, 0.0);
    EXPECT_NEAR(same->at.x, 100, 1e-9);
    EXPECT_NEAR(same->box.minX, 99.4, 1e-6);
    smd.erase(same);
    // The pad the mask lies on clears it by nothing.
    const auto onEdge = std::find_if(smd.begin(), smd.end(), [](const Finding& f) { return f.at.x > 69; });
    ASSERT_NE(onEdge, smd.end());
    EXPECT_EQ(onEdge->measured, 0.0);
    EXPECT_EQ(onEdge->severity, S);
    EXPECT_NEAR(onEdge->at.x, 70.4, 1e-6);
    smd.erase(onEdge);
    ExpectHazards(
        smd,
        {{0.03, S, 0.05, right(0, 0.03)}, {0.08, M, 0.1, right(10, 0.08)}, {0.12, W, 0.15, right(20, 0.12)}},
        "SMD pads");
    ExpectHazards(HazardsOf(out, "MISC_PAD_TO_MASK_ANNULAR_TOP"), {{0.03, S, 0.05, right(40, 0.03)}},
                  "fiducial");
    ExpectHazards(HazardsOf(out, "PTH_PAD_TO_MASK_ANNULAR_TOP"), {{0.08, M, 0.1, right(50, 0.08)}},
                  "PTH pad");
    ExpectHazards(HazardsOf(out, "NPTH_PAD_TO_MASK_ANNULAR_TOP"), {{0.12, W, 0.15, right(60, 0.12)}},
                  "NPTH pad");
    // Hole walls: 0.3 from the centre to an edge 0.58 or 0.62 away.
    ExpectHazards(HazardsOf(out, "PTH_TO_MASK_ANNULAR_TOP"), {{0.28, M, 0.3, {50.44, 0}}}, "PTH wall");
    ExpectHazards(HazardsOf(out, "NPTH_TO_MASK_ANNULAR_TOP"), {{0.32, W, 0.4, {60.46, 0}}}, "NPTH wall");
    // Coverage: the opening's first vertex at 80.52, the pad's edge at 80.6.
    ExpectHazards(HazardsOf(out, "MASK_TO_SMD_PAD_ANNULAR_TOP"), {{0.08, M, 0.1, {80.56, 0}}},
                  "mask-defined pad");
    EXPECT_TRUE(WasChecked(out, 18));
    EXPECT_TRUE(WasChecked(out, 19));
}

TEST(SoldermaskExposure, BareCopperOfOtherNetsInOneOpening) {
    GerberWriter top("Copper,L1,Top");
    top.Aperture(10, "C,1.0", "SMDPad,CuDef").Aperture(11, "R,1.0X1.0", "SMDPad,CuDef");
    top.Aperture(12, "C,0.2", "Conductor");
    top.Net("A").Flash(10, {0, 0}).Line(12, {0, 0}, {-0.9, 0});  // a pad and its own trace
    top.Net("B").Flash(11, {1.08, 0});                           // pad to pad 0.08
    top.Net("A").Flash(10, {10, 0});
    top.Net("A").Flash(11, {11.05, 0});  // the same net: no bridge to fear
    top.Net("A").Flash(10, {20, 0});
    top.Net("C").Line(12, {20.72, -0.8}, {20.72, 0.8});  // pad to trace 0.12
    top.Net("D").Region({{29.2, -0.5}, {30, 0}, {29.2, 0.5}}, "Conductor");
    top.Net("E").Line(12, {30.27, -0.8}, {30.27, 0.8});  // copper to copper 0.17
    // Without nets: pads apart are two conductors, a trace touching a pad one.
    top.NoAttributes().Flash(10, {40, 0}).Flash(11, {41.09, 0}).Line(12, {40, 0}, {39.2, 0});
    GerberWriter mask("Soldermask,Top");
    mask.Box({-1, -1}, {2, 1}).Box({9, -1}, {12, 1}).Box({19, -1}, {23, 1.5}).Box({29, -1}, {33, 1});
    mask.Box({38.9, -1}, {42, 1});
    const Board board = BoardOf({CopperText(1, "Top", top), LayerText("Soldermask", "Top", mask)});
    Scheme scheme(1);
    scheme.Tick(20);
    for (const char* rule : {"EXPOSED_PAD_TO_PAD", "EXPOSED_PAD_TO_NONPAD", "EXPOSED_NONPAD_TO_NONPAD"})
        scheme.Values(rule, 1, {0.1, 0.15, 0.2});
    const Findings out = Mask(board, scheme);
    ExpectHazards(HazardsOf(out, "EXPOSED_PAD_TO_PAD_TOP"),
                  {{0.08, S, 0.1, {0.54, 0}}, {0.09, S, 0.1, {40.545, 0}}}, "pads, with nets and without");
    ExpectHazards(HazardsOf(out, "EXPOSED_PAD_TO_NONPAD_TOP"), {{0.12, M, 0.15, {20.56, 0}}},
                  "pad and trace");
    ExpectHazards(HazardsOf(out, "EXPOSED_NONPAD_TO_NONPAD_TOP"), {{0.17, W, 0.2, {30.085, 0}}},
                  "two conductors");
    EXPECT_EQ(out.hazards.size(), 4u);
}

TEST(SoldermaskSliver, LongNarrowWebsOnly) {
    // A web 0.1 wide (widening to 0.12) along 2 mm, ratio 20; one as narrow
    // along 0.2 mm, ratio 2.
    GerberWriter mask("Soldermask,Top");
    mask.Box({0, 0}, {2, 1}).Region({{0, 1.1}, {2, 1.12}, {2, 2}, {0, 2}});
    mask.Box({10, 0}, {10.2, 1}).Box({10, 1.1}, {10.2, 2});
    const Board board =
        BoardOf({CopperText(1, "Top", GerberWriter("Copper,L1,Top")), LayerText("Soldermask", "Top", mask)});
    Scheme scheme(1);
    scheme.Tick(21);
    scheme.Values("SLIVERS_RATIO_BASED_MASK", 1, {kRuleEmpty, 0.15, 0.2, 0.25});
    const Findings noRatio = Mask(board, scheme);
    EXPECT_NE(WhyNotChecked(noRatio, 21, "SLIVERS_RATIO_BASED_MASK_TOP").find("Ratio"), std::string::npos);
    EXPECT_FALSE(WasChecked(noRatio, 21));

    scheme.Values("SLIVERS_RATIO_BASED_MASK", 1, {3, 0.15, 0.2, 0.25});
    const Findings out = Mask(board, scheme);
    ExpectHazards(HazardsOf(out, "SLIVERS_RATIO_BASED_MASK_TOP"), {{0.1, S, 0.15, {0, 1.05}}},
                  "the long web");
    EXPECT_TRUE(WasChecked(out, 21));
}

TEST(SoldermaskChecks, ASideWithoutAMaskFileIsNotChecked) {
    GerberWriter mask("Soldermask,Top");
    mask.Aperture(10, "R,1.0X1.0").Flash(10, {0, 0}).Flash(10, {1.05, 0});
    const Board board =
        BoardOf({CopperText(1, "Top", GerberWriter("Copper,L1,Top")),
                 CopperText(2, "Bot", GerberWriter("Copper,L2,Bot")), LayerText("Soldermask", "Top", mask)});
    Scheme scheme(2);
    scheme.Tick(17).Tick(18).Everywhere("SOLDERMASK_TO_SOLDERMASK", {0.1, 0.15, 0.2});
    const Findings out = Mask(board, scheme);
    EXPECT_EQ(HazardsOf(out, "SOLDERMASK_TO_SOLDERMASK_TOP").size(), 1u);
    EXPECT_TRUE(WasChecked(out, 17));
    EXPECT_NE(WhyNotChecked(out, 17).find("no soldermask file for the Bottom side"), std::string::npos);
    EXPECT_NE(WhyNotChecked(out, 18).find("no soldermask file for the Bottom side"), std::string::npos);

    // With only the top selected, the bottom is not asked for.
    scheme.Deselect(2);
    const Findings top = Mask(board, scheme);
    EXPECT_EQ(WhyNotChecked(top, 17), "");
    EXPECT_NE(WhyNotChecked(top, 18).find("no thresholds"), std::string::npos);
}

}  // namespace
}  // namespace qm::native
