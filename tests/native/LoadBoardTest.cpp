// The loader: feature kinds from X2 functions and from the holes, items,
// places, clear objects, plain RS-274X, and files it must refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numbers>

#include "NativeFixture.h"
#include "env/TempTree.h"

namespace qm::native {
namespace {

using test::BoardOf;
using test::CopperText;
using test::DrillText;
using test::ExcellonText;
using test::FeaturesOf;
using test::GerberWriter;
using test::LayerText;

double AreaOf(const Board& board, const Feature& f) {
    return board.geometry->Area(f.shape.get());
}

bool HasNoteWith(const Board& board, const std::string& words) {
    for (const std::string& n : board.notes)
        if (n.find(words) != std::string::npos) return true;
    return false;
}

TEST(LoadBoard, KindsItemsAndPlacesFromX2) {
    GerberWriter top("Copper,L1,Top");
    top.Aperture(10, "C,0.25", "Conductor")
        .Aperture(11, "R,1.0X0.6", "SMDPad,CuDef")
        .Aperture(12, "C,1.8", "ComponentPad")
        .Aperture(13, "C,0.6", "ViaPad")
        .Aperture(14, "C,1.0", "FiducialPad,Local")
        .Aperture(15, "C,0.15", "NonConductor");
    top.Net("SIG").Line(10, {0, 0}, {5, 0});
    const int arcLine = top.NextLine();
    top.Arc(10, {5, 0}, {6, 1}, {5, 1});
    top.Net("SIG").Component("R1").Pin("R1,2").Flash(11, {10, 0});
    top.Net("GND").Component("J1").Pin("J1,1").Flash(12, {20, 0});
    top.NoAttributes().Net("").Flash(12, {30, 0});  // a mounting hole's copper ring
    top.Net("GND").Flash(13, {40, 0});
    top.NoAttributes().Flash(14, {50, 0});
    top.Line(15, {0, 10}, {2, 10});
    top.Net("GND").Box({0, 20}, {10, 30}, "Conductor");
    const std::string pth = ExcellonText({{1, 1.0, "Plated,PTH,ComponentDrill"}, {2, 0.3, "Plated,PTH"}},
                                         {{1, {20, 0}}, {2, {40, 0}}}, "Plated,1,2,PTH");
    const std::string npth =
        ExcellonText({{1, 1.2, "NonPlated,NPTH,ComponentDrill"}}, {{1, {30, 0}}}, "NonPlated,1,2,NPTH");
    const Board board = BoardOf({CopperText(1, "Top", top, "F.Cu"), DrillText("Plated", pth, "PTH"),
                                 DrillText("NonPlated", npth, "NPTH")});
    ASSERT_EQ(board.layers.size(), 3u);
    EXPECT_EQ(board.copperCount, 1);
    EXPECT_TRUE(board.layers[0].hasFunctions);
    EXPECT_TRUE(board.layers[0].hasNets);
    EXPECT_EQ(board.layers[0].side, eSide::kTop);
    EXPECT_EQ(board.layers[1].role, eLayerRole::kDrill);
    EXPECT_TRUE(board.layers[1].plated);
    EXPECT_FALSE(board.layers[2].plated);

    const auto traces = FeaturesOf(board, eFeatureKind::kTrace);
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0]->net, "SIG");
    EXPECT_DOUBLE_EQ(traces[0]->width, 0.25);
    EXPECT_DOUBLE_EQ(traces[0]->end.x, 5.0);
    // The stroke's box: the centre line widened by half the width.
    EXPECT_NEAR(traces[0]->box.minX, -0.125, 1e-6);
    EXPECT_NEAR(traces[0]->box.maxY, 0.125, 1e-6);
    EXPECT_TRUE(traces[1]->arc);
    EXPECT_TRUE(traces[1]->ccw);
    EXPECT_DOUBLE_EQ(traces[1]->center.y, 1.0);
    EXPECT_EQ(traces[1]->line, arcLine + 4);  // the D01 of the arc
    EXPECT_EQ(board.files[static_cast<size_t>(traces[1]->file)], "F.Cu");

    const auto smd = FeaturesOf(board, eFeatureKind::kSmdPad);
    ASSERT_EQ(smd.size(), 1u);
    EXPECT_EQ(smd[0]->component, "R1");
    EXPECT_EQ(smd[0]->pin, "2");
    EXPECT_NEAR(AreaOf(board, *smd[0]), 0.6, 1e-9);
    const auto pth_pads = FeaturesOf(board, eFeatureKind::kPthPad);
    ASSERT_EQ(pth_pads.size(), 1u);
    EXPECT_EQ(pth_pads[0]->net, "GND");
    EXPECT_EQ(pth_pads[0]->pin, "1");
    const auto npth_pads = FeaturesOf(board, eFeatureKind::kNpthPad);
    ASSERT_EQ(npth_pads.size(), 1u);
    EXPECT_DOUBLE_EQ(npth_pads[0]->start.x, 30.0);
    EXPECT_EQ(FeaturesOf(board, eFeatureKind::kViaPad).size(), 1u);
    EXPECT_EQ(FeaturesOf(board, eFeatureKind::kMiscPad).size(), 1u);
    EXPECT_EQ(FeaturesOf(board, eFeatureKind::kText).size(), 1u);
    const auto planes = FeaturesOf(board, eFeatureKind::kPlane);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_NEAR(AreaOf(board, *planes[0]), 100.0, 1e-9);

    // The 0.3 mm plated hole has no ViaDrill function: it is a via by the via pad it lies in.
    const auto vias = FeaturesOf(board, eFeatureKind::kViaHole);
    ASSERT_EQ(vias.size(), 1u);
    EXPECT_DOUBLE_EQ(vias[0]->width, 0.3);
    EXPECT_EQ(FeaturesOf(board, eFeatureKind::kPlatedHole).size(), 1u);
    const auto np = FeaturesOf(board, eFeatureKind::kNonPlatedHole);
    ASSERT_EQ(np.size(), 1u);
    EXPECT_EQ(board.files[static_cast<size_t>(np[0]->file)], "NPTH");
    // A hole's disc: within the reader's chord tolerance of the circle.
    EXPECT_NEAR(AreaOf(board, *np[0]), std::numbers::pi * 0.36, 2 * 0.6 * std::numbers::pi * 0.0005);

    // Every feature is listed by its layer, in file order.
    size_t listed = 0;
    for (const BoardLayer& l : board.layers) {
        for (int i : l.features) EXPECT_EQ(&board.layers[static_cast<size_t>(board.features[i].layer)], &l);
        listed += l.features.size();
    }
    EXPECT_EQ(listed, board.features.size());
}

TEST(LoadBoard, ViaDrillToolsAndSlots) {
    const std::string drill =
        ExcellonText({{1, 0.4, "Plated,PTH,ViaDrill"}, {2, 0.8, "Plated,PTH,ComponentDrill"}}, {{1, {1, 1}}},
                     "Plated,1,4,PTH", {{2, {{5, 5}, {8, 5}}}});
    const Board board = BoardOf({DrillText("Plated", drill)});
    ASSERT_EQ(FeaturesOf(board, eFeatureKind::kViaHole).size(), 1u);
    const auto slots = FeaturesOf(board, eFeatureKind::kPlatedHole);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_DOUBLE_EQ(slots[0]->start.x, 5.0);
    EXPECT_DOUBLE_EQ(slots[0]->end.x, 8.0);
    EXPECT_DOUBLE_EQ(slots[0]->width, 0.8);
    EXPECT_NEAR(slots[0]->box.maxX - slots[0]->box.minX, 3.8, 1e-6);
    // A stadium: 3 mm by 0.8 mm and a 0.8 mm disc.
    EXPECT_NEAR(AreaOf(*&board, *slots[0]), 3 * 0.8 + std::numbers::pi * 0.16, 0.002);
}

TEST(LoadBoard, PlainRs274xIsInferredAndSaysSo) {
    GerberWriter top;  // no attributes at all
    top.Aperture(10, "C,0.2").Aperture(11, "C,1.6").Aperture(12, "R,1X1");
    top.Line(10, {0, 0}, {4, 0}).Flash(11, {10, 0}).Flash(11, {20, 0}).Flash(12, {30, 0});
    top.Box({0, 10}, {5, 15});
    GerberWriter inner;
    inner.Aperture(11, "C,1.6").Flash(11, {40, 0});
    GerberWriter bottom;
    bottom.Aperture(10, "C,0.2").Line(10, {0, 0}, {1, 0});
    // A drill file without attributes, named as a plated one: its tools tell nothing.
    const std::string pth = ExcellonText({{1, 0.9, ""}}, {{1, {10, 0}}});
    const std::string npth = ExcellonText({{1, 1.0, ""}}, {{1, {20, 0}}});
    const Board board = BoardOf({CopperText(1, "", top), CopperText(2, "", inner), CopperText(3, "", bottom),
                                 DrillText("", pth, "board-PTH.drl"), DrillText("", npth, "board-NPTH.drl")});
    EXPECT_FALSE(board.layers[0].hasFunctions);
    EXPECT_FALSE(board.layers[0].hasNets);
    EXPECT_EQ(board.layers[0].side, eSide::kTop);
    EXPECT_EQ(board.layers[1].side, eSide::kInner);
    EXPECT_EQ(board.layers[2].side, eSide::kBottom);
    EXPECT_EQ(FeaturesOf(board, eFeatureKind::kTrace).size(), 2u);
    EXPECT_EQ(FeaturesOf(board, eFeatureKind::kPlane).size(), 1u);
    // Over the plated hole a PTH pad, over the non-plated one an NPTH pad,
    // and the square without a hole on the outer layer an SMD pad.
    ASSERT_EQ(FeaturesOf(board, eFeatureKind::kPthPad).size(), 1u);
    EXPECT_DOUBLE_EQ(FeaturesOf(board, eFeatureKind::kPthPad)[0]->start.x, 10.0);
    ASSERT_EQ(FeaturesOf(board, eFeatureKind::kNpthPad).size(), 1u);
    EXPECT_DOUBLE_EQ(FeaturesOf(board, eFeatureKind::kNpthPad)[0]->start.x, 20.0);
    const auto smd = FeaturesOf(board, eFeatureKind::kSmdPad);
    ASSERT_EQ(smd.size(), 1u);
    EXPECT_DOUBLE_EQ(smd[0]->start.x, 30.0);
    // An inner-layer flash without a hole is no SMD pad.
    const auto misc = FeaturesOf(board, eFeatureKind::kMiscPad);
    ASSERT_EQ(misc.size(), 1u);
    EXPECT_DOUBLE_EQ(misc[0]->start.x, 40.0);
    EXPECT_TRUE(HasNoteWith(board, "L1 carries no aperture functions"));
    EXPECT_TRUE(HasNoteWith(board, "L1 carries no nets"));
    // The plated file's plating comes from its name; nothing is assumed.
    EXPECT_FALSE(HasNoteWith(board, "plated: they are taken as plated"));
}

TEST(LoadBoard, DrillWithoutPlatingIsTakenAsPlatedAndSaysSo) {
    const Board board = BoardOf({DrillText("", ExcellonText({{1, 0.9, ""}}, {{1, {1, 1}}}), "holes.drl")});
    EXPECT_EQ(FeaturesOf(board, eFeatureKind::kPlatedHole).size(), 1u);
    EXPECT_TRUE(HasNoteWith(board, "holes.drl does not say whether its holes are plated"));
}

TEST(LoadBoard, ClearObjectsTakeAwayFromWhatWasDrawnBefore) {
    GerberWriter l1("Copper,L1,Top");
    l1.Aperture(10, "C,2").Aperture(11, "C,0.5", "SMDPad,CuDef");
    l1.Net("GND").Box({0, 0}, {10, 10}, "Conductor");
    l1.Flash(11, {20, 0});  // wholly under the clear box below
    l1.Clear().Flash(10, {5, 5}).Box({19, -1}, {21, 1}).Clear(false);
    l1.Flash(11, {20, 0.5});  // drawn after: whole
    const Board board = BoardOf({CopperText(1, "Top", l1)});
    const auto planes = FeaturesOf(board, eFeatureKind::kPlane);
    ASSERT_EQ(planes.size(), 1u);
    // 100 mm² less a 1 mm disc (its polygon lies inside the circle, within 0.5 µm).
    const double disc = std::numbers::pi * 1.0;
    EXPECT_NEAR(AreaOf(board, *planes[0]), 100.0 - disc, 2 * std::numbers::pi * 0.0005);
    const auto pads = FeaturesOf(board, eFeatureKind::kSmdPad);
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_DOUBLE_EQ(pads[0]->start.y, 0.5);
    EXPECT_NEAR(AreaOf(board, *pads[0]), std::numbers::pi * 0.0625, 0.001);
    EXPECT_TRUE(HasNoteWith(board, "1 objects are wholly taken away"));
    for (const Feature& f : board.features) EXPECT_TRUE(f.dark);
}

// A negative copper file draws where the copper is not: its copper is the
// board's area less the drawing (the box around the drawing without an outline).
TEST(LoadBoard, NegativeCopperIsTheBoardLessWhatIsDrawn) {
    GerberWriter plane("Copper,L2,Inr,Plane", "Negative"), edge("Profile,NP");
    plane.Aperture(10, "C,1").Flash(10, {5, 5});
    edge.Aperture(10, "C,0.1", "Profile")
        .Line(10, {0, 0}, {10, 0})
        .Line(10, {10, 0}, {10, 10})
        .Line(10, {10, 10}, {0, 10})
        .Line(10, {0, 10}, {0, 0});
    const double disc = std::numbers::pi * 0.25;  // within 0.5 µm chords of the 1 mm flash
    Board board = BoardOf({CopperText(2, "Inr", plane, "In1.Cu"), LayerText("Profile", "", edge)});
    auto planes = FeaturesOf(board, eFeatureKind::kPlane);
    ASSERT_EQ(planes.size(), 1u);
    // Inside the outline's centre line less half its stroke: 9.9 mm square.
    EXPECT_NEAR(AreaOf(board, *planes[0]), 9.9 * 9.9 - disc, 0.003);
    EXPECT_FALSE(board.layers[0].hasNets);
    EXPECT_TRUE(HasNoteWith(board, "In1.Cu is drawn negative: its copper is taken as the board outline"));

    board = BoardOf({CopperText(2, "Inr", plane, "In1.Cu")});
    planes = FeaturesOf(board, eFeatureKind::kPlane);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_NEAR(AreaOf(board, *planes[0]), 1.0 - disc, 0.003);
    EXPECT_TRUE(HasNoteWith(board, "the job has no board outline"));
}

TEST(LoadBoard, OtherLayersAndLayersItDoesNotUse) {
    GerberWriter mask("Soldermask,Top", "Negative"), silk("Legend,Bot"), paste("Paste,Top"),
        edge("Profile,NP"), drawing("AssemblyDrawing,Top");
    mask.Aperture(10, "C,1.2").Flash(10, {1, 1});
    silk.Aperture(10, "C,0.15").Line(10, {0, 0}, {3, 0});
    paste.Aperture(10, "R,1X0.5").Flash(10, {1, 1});
    edge.Aperture(10, "C,0.05", "Profile").Line(10, {0, 0}, {50, 0});
    drawing.Aperture(10, "C,0.1").Line(10, {0, 0}, {3, 0});
    const Board board = BoardOf({LayerText("Soldermask", "Top", mask), LayerText("Legend", "Bot", silk),
                                 LayerText("Paste", "Top", paste), LayerText("Profile", "", edge),
                                 LayerText("AssemblyDrawing", "Top", drawing, "F.Fab")});
    ASSERT_EQ(board.layers.size(), 4u);
    EXPECT_EQ(FeaturesOf(board, eFeatureKind::kMaskOpening).size(), 1u);
    EXPECT_EQ(board.Find(eLayerRole::kSilkscreen, eSide::kBottom)->features.size(), 1u);
    EXPECT_EQ(FeaturesOf(board, eFeatureKind::kPaste).size(), 1u);
    EXPECT_EQ(FeaturesOf(board, eFeatureKind::kOutline).size(), 1u);
    EXPECT_TRUE(HasNoteWith(board, "F.Fab (AssemblyDrawing) is not a layer the checks use"));
}

TEST(LoadBoard, RefusesWhatCannotBeReadWhole) {
    GerberWriter good("Copper,L1,Top");
    good.Aperture(10, "C,0.2").Line(10, {0, 0}, {1, 0});
    GerberWriter bad("Copper,L2,Bot");
    bad.Aperture(10, "C,0.2");
    const int line = bad.NextLine();
    bad.Raw("D11*\nX0Y0D03*\n");  // an aperture never defined
    Board board;
    qm::Status st =
        LoadBoardFromTexts({CopperText(1, "Top", good), CopperText(2, "Bot", bad, "B.Cu")}, board);
    ASSERT_FALSE(st.Ok());
    EXPECT_NE(st.Text().find("B.Cu cannot be read"), std::string::npos) << st.Text();
    EXPECT_GE(st.Line(), line);
    EXPECT_TRUE(board.features.empty());
    EXPECT_TRUE(board.layers.empty());

    st = LoadBoardFromTexts({DrillText("Plated", "M48\nMETRIC\nT1C0.5\n%\nT7\nX1Y1\nM30\n")}, board);
    EXPECT_FALSE(st.Ok());

    // A job whose file has gone: the file is named.
    qm::test::TempTree tree;
    fab::FabJob job;
    job.dataFolder = tree.Root();
    job.files.push_back({tree.Root() + "/gone.gtl", "F.Cu", "Copper", "Top", 1, false});
    st = LoadBoard(job, board);
    ASSERT_FALSE(st.Ok());
    EXPECT_NE(st.Located().find("gone.gtl"), std::string::npos) << st.Located();
    EXPECT_FALSE(LoadBoard(fab::FabJob{}, board).Ok());
}

// A large file's objects are made into shapes on several threads: the
// board is the one a single thread reads, feature by feature.
TEST(LoadBoard, ALargeFileReadOnSeveralThreadsIsTheSameBoard) {
    GerberWriter g("Copper,L1,Top");
    g.Aperture(10, "C,0.2", "Conductor").Aperture(11, "R,0.5X0.3", "SMDPad,CuDef");
    for (int k = 0; k < 3000; ++k) {
        g.Net(test::Numbered("N", k % 7)).Line(10, {0, k * 0.5}, {4.0 + k % 5, k * 0.5});
        g.Flash(11, {10.0 + k % 3, k * 0.5});
    }
    g.Clear().Flash(11, {1, 0}).Clear(false);
    const std::vector<FabText> texts = {CopperText(1, "Top", g)};
    Board one, many;
    ASSERT_TRUE(LoadBoardFromTexts(texts, one, 1).Ok());
    ASSERT_TRUE(LoadBoardFromTexts(texts, many, 8).Ok());
    ASSERT_EQ(one.features.size(), 6000u);
    ASSERT_EQ(many.features.size(), one.features.size());
    for (size_t i = 0; i < one.features.size(); ++i) {
        EXPECT_EQ(many.features[i].kind, one.features[i].kind);
        EXPECT_EQ(many.features[i].line, one.features[i].line);
        EXPECT_DOUBLE_EQ(AreaOf(many, many.features[i]), AreaOf(one, one.features[i]));
    }
}

TEST(LoadBoard, FilesOfAJobReadOnSeveralThreads) {
    qm::test::TempTree tree;
    fab::FabJob job;
    job.dataFolder = tree.Root();
    for (int n = 1; n <= 6; ++n) {
        GerberWriter g("Copper,L" + std::to_string(n) + (n == 1 ? ",Top" : n == 6 ? ",Bot" : ",Inr"));
        g.Aperture(10, "C,0.2", "Conductor");
        for (int k = 0; k < 50; ++k) g.Net(test::Numbered("N", k)).Line(10, {0, k * 1.0}, {10, k * 1.0});
        const std::string path = tree.Root() + "/l" + std::to_string(n) + ".gbr";
        std::ofstream(path) << g.Text();
        job.files.push_back({path, "L" + std::to_string(n), "Copper", "", n, false});
    }
    Board board;
    ASSERT_TRUE(LoadBoard(job, board, 4).Ok());
    ASSERT_EQ(board.copperCount, 6);
    EXPECT_EQ(board.features.size(), 300u);
    for (const BoardLayer& l : board.layers) EXPECT_EQ(l.features.size(), 50u);
    // The shapes outlive a second read into the same board.
    ASSERT_TRUE(LoadBoard(job, board, 3).Ok());
    EXPECT_NEAR(board.geometry->Area(board.features.back().shape.get()), 10 * 0.2 + std::numbers::pi * 0.01,
                1e-3);
}

}  // namespace
}  // namespace qm::native
