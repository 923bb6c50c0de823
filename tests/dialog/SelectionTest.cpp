// The "Analyses Setup" controls as a user works them: the group grid, the
// individual analyses, "All analyses performed", and the layer list.
#include "dialog/InitFixture.h"
#include "dialog/MainDialogControls.h"

namespace qm::test {
namespace {

// Works the selection controls on a job with three signal layers and compares grids, model and
// status line after each step. The groups cover analyses 1 to 9, 10 to 12, 13 to 16, 17 to 21, 22
// to 23 and 24. A group is on exactly while all its analyses are ticked, so a change in one grid
// shows in the other.
class SelectionTest : public InitScenario {
protected:
    // Reads telmo_, so a derived fixture must set it before calling this. The job is written
    // before the dialog opens on it.
    void SetUp() override {
        InitScenario::SetUp();
        WriteJob(Signals(3));
        OpenReady(telmo_ ? "-TELMO" : "-KORLAN");
    }
    // Looks at column 1 of all 24 rows; one enabled row is enough for false.
    bool AllDisabled() {
        for (int r = 1; r <= 24; ++r)
            if (AnalysisGrid(*dlg).IsItemEnabled(r, 1)) return false;
        return true;
    }
};

TEST_F(SelectionTest, GroupClickTicksAndUnticksItsAnalyses) {
    ASSERT_EQ(Groups().Click(1, 1), eGridAction::Done);
    EXPECT_EQ(Ticked(), Range(1, 9));
    EXPECT_TRUE(GroupOn(1));
    EXPECT_TRUE(dlg->Settings().schemeChanged);

    ASSERT_EQ(Groups().Click(1, 1), eGridAction::Done);
    EXPECT_TRUE(Ticked().empty());
    EXPECT_FALSE(GroupOn(1));

    // Groups are independent of each other.
    ASSERT_EQ(Groups().Click(4, 1), eGridAction::Done);
    ASSERT_EQ(Groups().Click(6, 1), eGridAction::Done);
    // Group 4 gives 17 to 21 and group 6 gives 24. The gap at 22 and 23 is group 5, which was not
    // clicked.
    std::vector<int> expected = Range(17, 21);
    expected.push_back(24);
    EXPECT_EQ(Ticked(), expected);
    EXPECT_TRUE(GroupOn(4));
    EXPECT_TRUE(GroupOn(6));
}

// The dialog's model follows every click: what a scheme, a run or a front
// end reads from it is what the controls show, without collecting them first.
TEST_F(SelectionTest, TheModelFollowsTheControls) {
    // A reference, not a copy, so each check below sees the model as the last click left it.
    const DialogSettings& model = dlg->Model().settings;
    ASSERT_EQ(Groups().Click(3, 1), eGridAction::Done);  // drill 13 to 16
    ASSERT_EQ(Analyses().Tick(14, 1), eGridAction::Done);
    ASSERT_EQ(Analyses().Tick(2, 1), eGridAction::Done);
    // Group 3 gave 13 to 16, then 14 was taken out and 2 added, which leaves 2, 13, 15 and 16.
    for (int a = 1; a <= 24; ++a)
        EXPECT_EQ(model.IsAnalysisTicked(a), a == 2 || a == 13 || a == 15 || a == 16) << a;
    EXPECT_FALSE(model.groups[3]);
    // The user's own choice is kept apart from the shown tick, so it can be given back after "All
    // analyses performed".
    EXPECT_EQ(dlg->Model().rememberedTick[14], 0);
    ASSERT_EQ(Analyses().Tick(14, 1), eGridAction::Done);
    EXPECT_TRUE(model.groups[3]);

    // List items count from 0 and layers from 1: items 0 and 2 are layers 1 and 3.
    ASSERT_TRUE(User().SelectItems(1022, {0, 2}));
    EXPECT_TRUE(model.IsLayerSelected(1));
    EXPECT_FALSE(model.IsLayerSelected(2));
    EXPECT_TRUE(model.IsLayerSelected(3));

    ASSERT_TRUE(User().Click(1020));
    EXPECT_TRUE(model.allAnalyses);
    for (int g = 1; g <= 6; ++g) EXPECT_TRUE(model.groups[static_cast<size_t>(g)]) << g;
    ASSERT_TRUE(User().Click(1020));
    EXPECT_FALSE(model.allAnalyses);
    // Analysis 1 was ticked only by the master switch, so it goes off again with it.
    EXPECT_FALSE(model.IsAnalysisTicked(1));
    EXPECT_TRUE(model.IsAnalysisTicked(14));  // the user's own ticks are back
}

TEST_F(SelectionTest, UntickingOneAnalysisSwitchesItsGroupOff) {
    ASSERT_EQ(Groups().Click(3, 1), eGridAction::Done);  // drill 13 to 16
    ASSERT_EQ(Analyses().Tick(14, 1), eGridAction::Done);
    EXPECT_EQ(Ticked(), (std::vector<int>{13, 15, 16}));
    EXPECT_FALSE(GroupOn(3));
    // Ticking it again completes the group.
    ASSERT_EQ(Analyses().Tick(14, 1), eGridAction::Done);
    EXPECT_TRUE(GroupOn(3));
}

TEST_F(SelectionTest, AllAnalysesPerformedLocksEverythingAndGivesBackTheUsersTicks) {
    // A complete group and a single analysis, so that giving back the ticks is checked for both
    // kinds.
    ASSERT_EQ(Groups().Click(5, 1), eGridAction::Done);   // silkscreen complete: 22, 23
    ASSERT_EQ(Analyses().Tick(2, 1), eGridAction::Done);  // one signal analysis
    ASSERT_TRUE(User().Click(1020));
    EXPECT_EQ(Ticked(), Range(1, 24));
    for (int g = 1; g <= 6; ++g) EXPECT_TRUE(GroupOn(g)) << g;
    EXPECT_TRUE(AllDisabled());
    // The two grids refuse differently: a disabled analysis cell gives Ignored, a group click is
    // turned down as Cancelled.
    EXPECT_EQ(Analyses().Tick(7, 1), eGridAction::Ignored);
    EXPECT_EQ(Groups().Click(1, 1), eGridAction::Cancelled) << "group clicks are ignored meanwhile";
    EXPECT_TRUE(GroupOn(1));

    ASSERT_TRUE(User().Click(1020));
    // Group 5 returns complete and therefore on. Group 1 has only analysis 2 and is off.
    EXPECT_EQ(Ticked(), (std::vector<int>{2, 22, 23}));
    EXPECT_TRUE(GroupOn(5));
    EXPECT_FALSE(GroupOn(1));
    EXPECT_TRUE(AnalysisGrid(*dlg).IsItemEnabled(7, 1));
}

TEST_F(SelectionTest, ShiftClickExtendsTheRowsATickActsOn) {
    // A click outside the tick box selects row 17 and makes it the anchor; the Shift-click then
    // spans 17 to 20, four rows.
    ASSERT_EQ(Analyses().Click(17, 1), eGridAction::Done);
    ASSERT_EQ(Analyses().Click(20, 1, kGridKeyShift), eGridAction::Done);
    EXPECT_EQ(dlg->SelectedRowCount(), 4);
    // The Shift-tick is on the anchor row itself and keeps all four rows selected, so they all
    // take the new state.
    ASSERT_EQ(Analyses().Tick(17, 1, kGridKeyShift), eGridAction::Done);
    EXPECT_EQ(Ticked(), Range(17, 20));
    // A Shift-tick elsewhere first narrows the range to the anchor: 17 to 19.
    ASSERT_EQ(Analyses().Tick(19, 1, kGridKeyShift), eGridAction::Done);
    // Rows 17 to 19 were unticked together; 20 had left the range and keeps its tick.
    EXPECT_EQ(Ticked(), (std::vector<int>{20}));
    // A plain click starts a new selection of one row.
    ASSERT_EQ(Analyses().Tick(18, 1), eGridAction::Done);
    EXPECT_EQ(Ticked(), (std::vector<int>{18, 20}));
    EXPECT_EQ(dlg->SelectedRowCount(), 1);
}

TEST_F(SelectionTest, ControlClickChangesNothing) {
    // Sets anchor and selection to row 3, so a Control-click on row 5 that moved either would be
    // noticed.
    ASSERT_EQ(Analyses().Click(3, 1), eGridAction::Done);
    EXPECT_EQ(Analyses().Tick(5, 1, kGridKeyControl), eGridAction::Cancelled);
    EXPECT_TRUE(Ticked().empty());
    EXPECT_EQ(dlg->SelectedRowCount(), 1);
    EXPECT_EQ(dlg->AnchorRow(), 3);
    // What is remembered behind a group is not touched either.
    ASSERT_EQ(Groups().Click(1, 1), eGridAction::Done);
    ASSERT_EQ(Groups().Click(1, 1), eGridAction::Done);
    EXPECT_TRUE(Ticked().empty());
}

TEST_F(SelectionTest, SecondPressOfADoubleClickOnTheGroupGridIsIgnored) {
    // The result is that of the second press. Had it been handled, it would have switched the
    // group off again and left nothing ticked.
    ASSERT_EQ(Groups().DoubleClick(2, 1), eGridAction::Cancelled);
    EXPECT_EQ(Ticked(), Range(10, 12)) << "as one click";
    EXPECT_TRUE(GroupOn(2));
}

TEST_F(SelectionTest, LayerChangesClearTheirOwnMessages) {
    // The messages are written straight to the status line, so no failed run is needed to produce
    // them.
    StatusLine(*dlg, CQuillmarkDlg::kIdStatusE2eLabel).SetWindowText("Please select at least 1 layer");
    ASSERT_TRUE(User().ClickItem(1022, 1));
    EXPECT_EQ(User().Text(1064), "");
    EXPECT_TRUE(dlg->Settings().schemeChanged);

    StatusLine(*dlg, CQuillmarkDlg::kIdStatusE2eLabel)
        .SetWindowText("Please select either layer 1 or layer 3");
    // Item 1 is layer 2, the middle one of three. The message asks for an outer layer, so it stays
    // until item 2, layer 3, is clicked.
    ASSERT_TRUE(User().ClickItem(1022, 1));
    EXPECT_EQ(User().Text(1064), "Please select either layer 1 or layer 3") << "a middle layer is no answer";
    ASSERT_TRUE(User().ClickItem(1022, 2));
    EXPECT_EQ(User().Text(1064), "");

    // Another message stays.
    StatusLine(*dlg, CQuillmarkDlg::kIdStatusE2eLabel).SetWindowText("Please select at least 1 analyses");
    ASSERT_TRUE(User().ClickItem(1022, 0));
    EXPECT_EQ(User().Text(1064), "Please select at least 1 analyses");
    // The message about analyses goes once an analysis is ticked; the layer click above left it
    // alone.
    ASSERT_EQ(Analyses().Tick(4, 1), eGridAction::Done);
    EXPECT_EQ(User().Text(1064), "");
}

TEST_F(SelectionTest, GroupTickClearsTheAnalysesMessage) {
    StatusLine(*dlg, CQuillmarkDlg::kIdStatusE2eLabel).SetWindowText("Please select at least 1 analyses");
    ASSERT_EQ(Groups().Click(6, 1), eGridAction::Done);
    EXPECT_EQ(User().Text(1064), "");
}

// The same dialog opened with "-TELMO", where some analyses are hidden and held ticked.
class TelmoSelectionTest : public SelectionTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which picks the command line from it.
        telmo_ = true;
        SelectionTest::SetUp();
    }
    void ExpectHeld() {
        // Rows 10 to 12 are all of group 2, so that group is on as well. Rows 5 and 16 sit in
        // groups 1 and 3, which may be off.
        for (int row : {5, 10, 11, 12, 16}) EXPECT_TRUE(dlg->IsAnalysisTicked(row)) << row;
        EXPECT_TRUE(GroupOn(2));
    }
};

TEST_F(TelmoSelectionTest, HiddenAnalysesStayTickedThroughEveryOperation) {
    ExpectHeld();
    EXPECT_EQ(Groups().Click(2, 1), eGridAction::NoCell) << "the plane row cannot be reached";
    EXPECT_EQ(Analyses().Tick(5, 1), eGridAction::NoCell);

    // Group 1 covers 1 to 9 and so includes the hidden row 5, which must outlast the switch-off.
    ASSERT_EQ(Groups().Click(1, 1), eGridAction::Done);  // signal on
    ASSERT_EQ(Groups().Click(1, 1), eGridAction::Done);  // and off again
    ExpectHeld();
    EXPECT_EQ(Ticked(), (std::vector<int>{5, 10, 11, 12, 16}));

    // A range over the hidden rows, unticked as one.
    ASSERT_EQ(Analyses().Click(9, 1), eGridAction::Done);
    ASSERT_EQ(Analyses().Click(13, 1, kGridKeyShift), eGridAction::Done);
    ASSERT_EQ(Analyses().Tick(9, 1, kGridKeyShift), eGridAction::Done);
    ASSERT_EQ(Analyses().Tick(9, 1, kGridKeyShift), eGridAction::Done);
    ExpectHeld();

    ASSERT_TRUE(User().Click(1020));
    ASSERT_TRUE(User().Click(1020));
    ExpectHeld();
    // The exact list also shows that no visible row kept a tick from the range or the master
    // switch.
    EXPECT_EQ(Ticked(), (std::vector<int>{5, 10, 11, 12, 16}));
}

}  // namespace
}  // namespace qm::test
