// The signal analyses 1 to 5 on small hand-written Gerber sets: hazards
// placed below, at and above each limit, with the values the layout sets
// (a gap is the spacing of two centre lines less the half widths; a length
// the distance of two pad centres), and sets that hold none.
#include <gtest/gtest.h>

#include <cmath>

#include "CopperFixture.h"
#include "NativeFixture.h"

namespace qm::native {
namespace {

using test::CopperScheme;
using test::GerberWriter;

constexpr double kExact = 1e-4;  // 0.1 µm

// Pairs of 0.2 mm traces of two nets, 5 mm long, their gaps set by the
// spacing of their centre lines, each pair 3 mm above the last.
TEST(SignalProximity, TraceToTraceGradesEachGapOnce) {
    struct Case {
        double gap;
        int severity;  // -1: passes
    };
    const Case cases[] = {{0.05, 0},    {0.12, 1},   {0.17, 2}, {0.2, -1},
                          {0.2004, -1}, {0.1994, 2}, {0.1, 1},  {0.25, -1}};
    GerberWriter cu("Copper,L1,Top");
    cu.Aperture(10, "C,0.2", "Conductor");
    double y = 0;
    for (const Case& c : cases) {
        const std::string n = std::to_string(static_cast<int>(y));
        if (c.gap == 0.05) {  // the closer trace in three segments: one hazard still
            cu.Net("A" + n).Line(10, {0, y}, {1, y}).Line(10, {1, y}, {2, y}).Line(10, {2, y}, {5, y});
        } else {
            cu.Net("A" + n).Line(10, {0, y}, {5, y});
        }
        cu.Net("B" + n).Line(10, {0, y + 0.2 + c.gap}, {5, y + 0.2 + c.gap});
        y += 3;
    }
    // The same gap within one net is no hazard.
    cu.Net("S").Line(10, {0, y}, {5, y}).Line(10, {0, y + 0.25}, {5, y + 0.25});
    const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});

    CopperScheme scheme;
    scheme.Tick(1).Rule("TRACE_TO_TRACE", 1, {0.1, 0.15, 0.2});
    Findings out;
    CheckSignal(board, scheme.Rules(), *board.geometry, out);
    EXPECT_TRUE(test::IsChecked(out, 1));
    const std::vector<Finding> found = test::Of(out, "TRACE_TO_TRACE");
    ASSERT_EQ(found.size(), 5u);
    y = 0;
    size_t k = 0;
    for (const Case& c : cases) {
        if (c.severity >= 0) {
            SCOPED_TRACE(c.gap);
            ASSERT_LT(k, found.size());
            const Finding& f = found[k++];
            EXPECT_EQ(static_cast<int>(f.severity), c.severity);
            EXPECT_NEAR(f.measured, c.gap, kExact);
            EXPECT_DOUBLE_EQ(f.limit, c.severity == 0 ? 0.1 : c.severity == 1 ? 0.15 : 0.2);
            EXPECT_NEAR(f.at.y, y + 0.1 + c.gap / 2, kExact);  // in the middle of the gap
            EXPECT_GE(f.at.x, 0);
            EXPECT_LE(f.at.x, 5);
            EXPECT_EQ(f.layer, 0);
            EXPECT_EQ(board.features[static_cast<size_t>(f.items[0])].net, "A" + std::to_string(int(y)));
            EXPECT_EQ(board.features[static_cast<size_t>(f.items[1])].net, "B" + std::to_string(int(y)));
            EXPECT_LE(f.box.minY, f.at.y);
            EXPECT_GE(f.box.maxY, f.at.y);
        }
        y += 3;
    }
}

// Pads by kind against traces and each other: vias count as pads, copper
// graphics without a net as traces; a pad touching a trace of another net
// is a gap of 0.
TEST(SignalProximity, PadsAndViasByRule) {
    GerberWriter cu("Copper,L1,Top");
    cu.Aperture(10, "C,0.2", "Conductor")
        .Aperture(11, "R,1X1", "SMDPad,CuDef")
        .Aperture(12, "C,0.6", "ViaPad");
    cu.Net("P1").Flash(11, {0, 0}).Net("P2").Flash(11, {1.09, 0});  // pad to pad 0.09: severe
    cu.Net("T1").Line(10, {-2, 0.72}, {2, 0.72});                   // trace 0.12 above the pads: moderate
    cu.Net("V1").Flash(12, {5, 0}).Net("V2").Flash(12, {5.78, 0});  // via to via 0.18: warning
    cu.Net("P3").Flash(11, {10, 0}).Net("T3").Line(10, {10.4, -2}, {10.4, 2});  // trace over a pad: 0
    cu.NoAttributes().Aperture(13, "C,0.2").Line(13, {5.5, 0.5}, {6, 0.5});  // a graphic, no net: 0.1 to V2
    // Two letters of copper text 0.05 apart: no gap between conductors; a
    // letter 0.05 from a trace is.
    cu.Aperture(14, "C,0.1", "NonConductor").Line(14, {20, 0}, {20, 1}).Line(14, {20.15, 0}, {20.15, 1});
    cu.Net("T4").Line(10, {20.35, 0}, {20.35, 1});
    const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
    CopperScheme scheme;
    scheme.Tick(1)
        .Rule("TRACE_TO_TRACE", 1, {0.1, 0.15, 0.2})
        .Rule("TRACE_TO_PAD", 1, {0.1, 0.15, 0.2})
        .Rule("PAD_TO_PAD", 1, {0.1, 0.15, 0.2});
    Findings out;
    CheckSignal(board, scheme.Rules(), *board.geometry, out);

    const auto pp = test::Of(out, "PAD_TO_PAD");
    ASSERT_EQ(pp.size(), 2u);
    EXPECT_NEAR(pp[0].measured, 0.09, kExact);
    EXPECT_EQ(pp[0].severity, eSeverity::kSevere);
    EXPECT_NEAR(pp[0].at.x, 0.545, kExact);
    EXPECT_NEAR(pp[1].measured, 0.18, 2e-3);  // round pads: within the drawing's chords
    EXPECT_EQ(pp[1].severity, eSeverity::kWarning);

    const auto tp = test::Of(out, "TRACE_TO_PAD");
    std::vector<double> values = test::Values(tp);
    // The trace over P1 and P2 is one place per pad; the crossing one 0; the
    // graphic 0.1 above V2.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_NEAR(values[0], 0, kExact);
    EXPECT_NEAR(values[1], 0.1, 2e-3);
    EXPECT_NEAR(values[2], 0.12, kExact);
    EXPECT_NEAR(values[3], 0.12, kExact);
    for (const Finding& f : tp) {
        EXPECT_FALSE(IsPad(board.features[static_cast<size_t>(f.items[0])].kind)) << "the trace comes first";
        EXPECT_TRUE(IsPad(board.features[static_cast<size_t>(f.items[1])].kind));
    }
    const auto tt = test::Of(out, "TRACE_TO_TRACE");
    ASSERT_EQ(tt.size(), 1u);
    EXPECT_NEAR(tt[0].measured, 0.05, kExact);
    EXPECT_EQ(board.features[static_cast<size_t>(tt[0].items[1])].net, "T4");
}

// Without nets, copper that touches is one conductor: a track drawn in
// pieces is never near itself, but a separate track is.
TEST(SignalProximity, WithoutNetsTouchingCopperIsOneConductor) {
    GerberWriter cu;  // plain RS-274X
    cu.Aperture(10, "C,0.2");
    cu.Line(10, {0, 0}, {3, 0}).Line(10, {3, 0}, {3, 0.35}).Line(10, {3, 0.35}, {0, 0.35});  // a hairpin
    cu.Line(10, {0, 0.6}, {2, 0.6});                                                         // 0.05 above it
    const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
    CopperScheme scheme;
    scheme.Tick(1).Rule("TRACE_TO_TRACE", 1, {0.1, 0.15, 0.2});
    Findings out;
    CheckSignal(board, scheme.Rules(), *board.geometry, out);
    const auto tt = test::Of(out, "TRACE_TO_TRACE");
    ASSERT_EQ(tt.size(), 1u);
    EXPECT_NEAR(tt[0].measured, 0.05, kExact);
    EXPECT_EQ(tt[0].severity, eSeverity::kSevere);
}

// Trace widths: the aperture of each stroke against Minimum and Maximum; a
// value equal to a limit passes; a narrow track in several segments is one
// hazard.
TEST(SignalTraceWidths, BelowAndAboveTheRange) {
    GerberWriter cu("Copper,L1,Top");
    const double widths[] = {0.1, 0.1496, 0.15, 0.2, 0.3, 0.3004, 0.35};
    int d = 10;
    double y = 0;
    for (double w : widths) {
        cu.Aperture(d, "C," + std::to_string(w), "Conductor").Net(test::Numbered("N", d));
        if (w == 0.1)
            cu.Line(d, {0, y}, {1, y})
                .Line(d, {1, y}, {2, y})
                .Line(d, {2, y}, {2, y + 1})
                .Line(d, {2, y + 1}, {4, y + 1});
        else
            cu.Line(d, {0, y}, {4, y});
        ++d;
        y += 2;
    }
    cu.Aperture(30, "R,0.5X0.5", "SMDPad,CuDef").Net("PAD").Flash(30, {10, 10});  // pads have no trace width
    const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
    CopperScheme scheme;
    scheme.Tick(2).Rule("TRACE_WIDTHS", 1, {0.15, 0.3});
    Findings out;
    CheckSignal(board, scheme.Rules(), *board.geometry, out);
    const auto found = test::Of(out, "TRACE_WIDTHS");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0].measured, 0.1, 1e-9);
    EXPECT_DOUBLE_EQ(found[0].limit, 0.15);
    EXPECT_NEAR(found[0].at.y, 0, kExact);  // the first segment's middle
    EXPECT_NEAR(found[0].at.x, 0.5, kExact);
    EXPECT_NEAR(found[1].measured, 0.35, 1e-9);
    EXPECT_DOUBLE_EQ(found[1].limit, 0.3);
    for (const Finding& f : found) EXPECT_EQ(f.severity, eSeverity::kSevere);
}

// A trace between two pads, its length the distance of the pad centres; the
// ratio of that length to the width 0.2.
struct RunCase {
    double length;
    int lengthSeverity;  // limits 1.0, 1.5, 2.0 (equal to one passes it); -1: passes
    int ratioSeverity;   // limits 3, 4, 5 of length / 0.2; -1: passes
};

Board TwoPadsJoined(double length, int segments) {
    GerberWriter cu("Copper,L1,Top");
    cu.Aperture(10, "C,0.2", "Conductor").Aperture(11, "R,0.3X0.3", "SMDPad,CuDef");
    cu.Net("N").Flash(11, {0, 0}).Flash(11, {length, 0});
    for (int i = 0; i < segments; ++i)
        cu.Line(10, {length * i / segments, 0}, {length * (i + 1) / segments, 0});
    return test::BoardOf({test::CopperText(1, "Top", cu)});
}

TEST(SignalTraceRuns, LengthsAndRatiosFromPadToPad) {
    const RunCase cases[] = {
        {0.5, 0, 0},    {0.7, 0, 1},  {0.9, 0, 2},  {1.0, 1, -1},  {0.9996, 1, 2},
        {0.9994, 0, 2}, {1.2, 1, -1}, {1.8, 2, -1}, {2.0, -1, -1}, {3.0, -1, -1},
    };
    for (const RunCase& c : cases) {
        for (int segments : {1, 3}) {
            SCOPED_TRACE(testing::Message() << c.length << " mm in " << segments);
            const Board board = TwoPadsJoined(c.length, segments);
            CopperScheme scheme;
            scheme.Tick(3).Tick(4);
            scheme.Rule("TRACE_MINIMUM_LENGTHS", 1, {1.0, 1.5, 2.0});
            scheme.Rule("TRACE_LENGTH_TO_WIDTH_RATIOS", 1, {3, 4, 5});
            Findings out;
            CheckSignal(board, scheme.Rules(), *board.geometry, out);
            const auto len = test::Of(out, "TRACE_MINIMUM_LENGTHS");
            ASSERT_EQ(len.size(), c.lengthSeverity < 0 ? 0u : 1u);
            if (!len.empty()) {
                EXPECT_EQ(static_cast<int>(len[0].severity), c.lengthSeverity);
                EXPECT_NEAR(len[0].measured, c.length, kExact);
                EXPECT_NEAR(len[0].at.x, c.length / 2, kExact);
                EXPECT_NEAR(len[0].at.y, 0, kExact);
            }
            const auto lw = test::Of(out, "TRACE_LENGTH_TO_WIDTH_RATIOS");
            ASSERT_EQ(lw.size(), c.ratioSeverity < 0 ? 0u : 1u);
            if (!lw.empty()) {
                EXPECT_EQ(static_cast<int>(lw[0].severity), c.ratioSeverity);
                EXPECT_NEAR(lw[0].measured, c.length / 0.2, 1e-6);
                EXPECT_TRUE(lw[0].unitless);
            }
        }
    }
}

// A branch ends a trace: a 5 mm trunk with a 0.5 mm stub from its middle is
// three traces (2.5, 2.5 and the stub); a trace ends in a plane it meets.
TEST(SignalTraceRuns, BranchesAndPlanesEndATrace) {
    GerberWriter cu("Copper,L1,Top");
    cu.Aperture(10, "C,0.2", "Conductor").Aperture(11, "R,0.3X0.3", "SMDPad,CuDef");
    cu.Net("N").Flash(11, {0, 0}).Flash(11, {5, 0});
    cu.Line(10, {0, 0}, {2.5, 0}).Line(10, {2.5, 0}, {5, 0}).Line(10, {2.5, 0}, {2.5, 0.5});
    cu.Net("G").Box({10, -5}, {20, 5}, "Conductor");
    cu.Line(10, {9.4, 0}, {10.5, 0});  // a free end to the plane: 1.1
    const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
    CopperScheme scheme;
    scheme.Tick(3).Rule("TRACE_MINIMUM_LENGTHS", 1, {1.0, 1.5, 3.0});
    Findings out;
    CheckSignal(board, scheme.Rules(), *board.geometry, out);
    const auto len = test::Of(out, "TRACE_MINIMUM_LENGTHS");
    std::vector<double> v = test::Values(len);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0], 0.5, kExact);
    EXPECT_NEAR(v[1], 1.1, kExact);
    EXPECT_NEAR(v[2], 2.5, kExact);
    EXPECT_NEAR(v[3], 2.5, kExact);
}

// Copper text (X2 NonConductor) by its stroke against the page's Text Stroke
// Width; traces are no text. Without X2 functions text cannot be told apart.
TEST(SignalTextStroke, CopperTextAgainstThePageRange) {
    GerberWriter cu("Copper,L1,Top");
    cu.Aperture(10, "C,0.1", "NonConductor").Aperture(11, "C,0.3", "NonConductor");
    cu.Aperture(12, "C,0.6", "NonConductor").Aperture(13, "C,0.1", "Conductor");
    cu.Line(10, {0, 0}, {0, 1}).Line(10, {0, 1}, {0.5, 1});  // one letter of thin strokes
    cu.Line(11, {2, 0}, {2, 1}).Line(12, {4, 0}, {4, 1});
    cu.Net("N").Line(13, {6, 0}, {8, 0});
    const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
    CopperScheme scheme;
    scheme.Tick(5);
    scheme.pages.signal.strokeMin = 0.15;
    scheme.pages.signal.strokeMax = 0.5;
    Findings out;
    CheckSignal(board, scheme.Rules(), *board.geometry, out);
    EXPECT_TRUE(test::IsChecked(out, 5));
    const auto found = test::Of(out, "TEXT_STROKE_WIDTHS");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0].measured, 0.1, 1e-9);
    EXPECT_DOUBLE_EQ(found[0].limit, 0.15);
    EXPECT_NEAR(found[1].measured, 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(found[1].limit, 0.5);

    GerberWriter plain;
    plain.Aperture(10, "C,0.1").Line(10, {0, 0}, {0, 1});
    const Board old = test::BoardOf({test::CopperText(1, "Top", plain)});
    Findings none;
    CheckSignal(old, scheme.Rules(), *old.geometry, none);
    EXPECT_FALSE(test::IsChecked(none, 5));
    const Unchecked* u = test::NotChecked(none, 5);
    ASSERT_TRUE(u);
    EXPECT_NE(u->reason.find("X2"), std::string::npos);
}

// What is ticked but cannot be measured says so: no limits, rules left
// empty, selected layers the data lacks.
TEST(SignalChecks, NothingTickedPassesUnsaid) {
    GerberWriter cu("Copper,L1,Top");
    cu.Aperture(10, "C,0.2", "Conductor").Net("A").Line(10, {0, 0}, {5, 0});
    const Board board = test::BoardOf({test::CopperText(1, "Top", cu)});
    {
        CopperScheme scheme;
        scheme.Tick(1).Tick(2).Rule("TRACE_TO_PAD", 1, {0.1, 0.15, 0.2});
        Findings out;
        CheckSignal(board, scheme.Rules(), *board.geometry, out);
        EXPECT_TRUE(test::IsChecked(out, 1));
        const Unchecked* one = test::NotChecked(out, 1);
        ASSERT_TRUE(one);
        EXPECT_EQ(one->rules, (std::vector<std::string>{"TRACE_TO_TRACE", "PAD_TO_PAD"}));
        EXPECT_FALSE(test::IsChecked(out, 2));
        const Unchecked* two = test::NotChecked(out, 2);
        ASSERT_TRUE(two);
        EXPECT_TRUE(two->rules.empty());
        EXPECT_NE(two->reason.find("no limits"), std::string::npos);
    }
    {
        CopperScheme scheme(4);
        for (int i = 1; i <= 4; ++i) scheme.settings.SelectLayer(i, i == 3);
        scheme.Tick(1).Rule("TRACE_TO_TRACE", 3, {0.1, 0.15, 0.2});
        Findings out;
        CheckSignal(board, scheme.Rules(), *board.geometry, out);
        EXPECT_FALSE(test::IsChecked(out, 1));
        ASSERT_TRUE(test::NotChecked(out, 1));
        EXPECT_NE(test::NotChecked(out, 1)->reason.find("selected"), std::string::npos);
    }
    {
        CopperScheme scheme;
        Findings out;
        CheckSignal(board, scheme.Rules(), *board.geometry, out);
        EXPECT_TRUE(out.hazards.empty());
        EXPECT_TRUE(out.notChecked.empty());
        EXPECT_TRUE(out.checked.empty());
    }
}

}  // namespace
}  // namespace qm::native
