// The rules sheet as a user meets it: opening, OK, Apply and Cancel, and what
// the tables and the main dialog hold afterwards.
#include "RulesSheetFixture.h"

namespace qm::test {
namespace {

// Plays whole modal sessions: a test fills the tables or leaves them empty, opens the sheet with a
// script of edits and clicks, and checks tables and owner after the sheet has closed. Cell edits
// reach the tables at once, while OK and Apply clear and store them again from the grids. Text
// that cannot be read stops that storing midway; the order tests run after all pages are stored.
// Cancel then has to repair what a refused commit left behind. Grid and table share row and column
// numbers, with column 1 holding the row's name.
constexpr unsigned kCtrl = kGridKeyControl;

TEST_F(RulesSheetTest, OpensWithSixTabsInOrderAndTheTableValuesInTheGrids) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        ASSERT_EQ(sheet.tabSheet.GetPageCount(), 6);
        const char* titles[] = {"Signal", "Plane", "Drill", "Soldermask", "Silkscreen", "Solderpaste"};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(sheet.tabSheet.GetPageTitle(i), titles[i]);
        EXPECT_EQ(sheet.tabSheet.GetActiveIndex(), 0);
        EXPECT_EQ(CRulesSheetDlg::Current(), &sheet);
        EXPECT_EQ(sheet.helpButton.GetIconId(), 190u);

        HVXGridCtrl& signal = Grid(kPageSignal);
        EXPECT_EQ(signal.GetColumnCount(), 39);
        EXPECT_EQ(signal.GetRowCount(), kLayers);
        EXPECT_EQ(signal.GetColumnHeading(1), "Lengths in \"th\";\nratios, angles and\ncounts have no unit");
        EXPECT_EQ(signal.GetColumnHeading(2), "Prox\nTr-Tr\nSev");
        EXPECT_EQ(signal.GetColumnToolTip(2), "Proximity Trace-Trace Severe");
        EXPECT_EQ(signal.GetItem(2, 1), "INNER");
        EXPECT_TRUE(signal.IsItemReadOnly(2, 1));
        EXPECT_EQ(signal.GetItem(1, 2), "3");
        EXPECT_EQ(signal.GetItem(1, 12), "25");
        EXPECT_EQ(signal.GetColumnWidth(1), 90);
        EXPECT_EQ(signal.GetColumnWidth(2), 40);
        EXPECT_EQ(Grid(kPageDrill).GetColumnWidth(26), 42);
        // Rows mean different things from page to page: row 2 is Bottom here but the layer INNER
        // on the signal page.
        EXPECT_EQ(Grid(kPageSoldermask).GetItem(2, 1), "Bottom");
        EXPECT_EQ(Grid(kPageSilkscreen).GetColumnWidth(5), 45);
        d.Click(IDCANCEL);
    });
    // Closing takes the pages out of the tab sheet and resets Current(), while the sheet object
    // itself lives on in the fixture.
    EXPECT_EQ(sheet.tabSheet.GetPageCount(), 0);
    EXPECT_EQ(CRulesSheetDlg::Current(), nullptr);
    EXPECT_FALSE(owner.schemeChanged);
}

TEST_F(RulesSheetTest, OkWithoutChangeOnValuesMarksTheSchemeChanged) {
    // After the clear every value stored again counts as a change.
    LoadDefaultRules();
    Open([&](CDialogDriver& d) { d.Click(IDOK); });
    EXPECT_TRUE(owner.schemeChanged);
    EXPECT_TRUE(sheet.HasEnded());
    // The last value of the triple that starts at column 2, back in the table after the commit
    // cleared and refilled it.
    EXPECT_EQ(tables.Signal().Current(2, 4), 5.0);
    EXPECT_EQ(tables.Signal().ColumnUsed(4), 1);
    EXPECT_TRUE(Messages(eMsgKind::Plain).empty());
}

TEST_F(RulesSheetTest, OkOnAnEmptySheetChangesNothing) {
    Open([&](CDialogDriver& d) { d.Click(IDOK); });
    // Counts the calls, since schemeChanged starts as false and would not reveal a call that
    // passed false.
    EXPECT_EQ(owner.calls, 0);
    // Starts at 2 because column 1 holds the names, not a rule value.
    for (int col = 2; col <= 39; ++col) EXPECT_EQ(tables.Signal().ColumnUsed(col), 0) << col;
    for (int col = 2; col <= 47; ++col) EXPECT_EQ(tables.Soldermask().ColumnUsed(col), 0) << col;
}

TEST_F(RulesSheetTest, CellEditThenCancelTakesTheEditBackAndLeavesTheSchemeUnmarked) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        EXPECT_EQ(Driver(kPageSignal).Edit(2, 3, "3.5"), eGridAction::Done);
        EXPECT_EQ(sheet.rulesChanged, 1);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(tables.Signal().Current(2, 3), 4.0);
    EXPECT_EQ(owner.calls, 0);
}

// A refused OK followed by Cancel: every value of every page is back as the
// sheet opened, the refused group, the groups beside it and edits on other
// pages alike, and the next opening shows them.
TEST_F(RulesSheetTest, CancelAfterARefusedOkBringsBackEveryOpenedValue) {
    struct Edit {
        eRulePage page;
        int row, col;
        const char* text;
    };
    struct Case {
        const char* why;
        std::vector<Edit> edits;
        eRulePage refused;
    };
    const Case cases[] = {
        {"a triple equal at its start",
         {{kPageSignal, 1, 2, "5"}, {kPageSignal, 1, 3, "5"}, {kPageSignal, 1, 4, "6"}},
         kPageSignal},
        {"a triple equal at its end",
         {{kPageSignal, 1, 2, "3"}, {kPageSignal, 1, 3, "5"}, {kPageSignal, 1, 4, "5"}},
         kPageSignal},
        {"the triple of the report, beside an ordered edit",
         {{kPageSignal, 1, 2, "6"}, {kPageSignal, 2, 3, "2.5"}, {kPageDrill, 1, 2, "2"}},
         kPageSignal},
        {"a maximum-only sizes pair beside a complete one, and a refused triple",
         {{kPageSilkscreen, 1, 32, ""}, {kPageSilkscreen, 2, 33, "6"}, {kPageSilkscreen, 2, 2, "9"}},
         kPageSilkscreen},
        {"a Drill registration triple out of order",
         {{kPageDrill, 2, 27, "9"}, {kPageSoldermask, 1, 2, "1"}},
         kPageDrill},
    };
    LoadDefaultRules();
    // The reference: the default values as a fresh set of tables holds them.
    RuleTables opened(kLayers, kDesUnitTh, kBaseUnitNanometer, false);
    LoadDefaults(opened.Set(), false);
    for (const Case& c : cases) {
        Open([&](CDialogDriver& d) {
            for (const Edit& e : c.edits) {
                ShowTab(d, e.page);
                EXPECT_EQ(Driver(e.page).Edit(e.row, e.col, e.text), eGridAction::Done) << c.why;
            }
            d.Click(IDOK);
            EXPECT_FALSE(sheet.HasEnded()) << c.why;
            EXPECT_TRUE(sheet.CommitFailed(c.refused)) << c.why;
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(owner.calls, 0) << c.why;
        for (eRulePage page :
             {kPageSignal, kPagePlane, kPageDrill, kPageSoldermask, kPageSilkscreen, kPageSolderpaste}) {
            const CRuleTable& now = *TableOf(tables.Set(), page);
            const CRuleTable& then = *TableOf(opened.Set(), page);
            for (int row = 1; row <= now.Rows(); ++row)
                for (int col = 2; col <= now.Cols(); ++col)
                    ASSERT_EQ(now.Current(row, col), then.Current(row, col))
                        << c.why << ": " << RulePage(page).title << " " << row << "/" << col;
        }
        Open([&](CDialogDriver& d) {
            for (const Edit& e : c.edits) {
                ShowTab(d, e.page);
                EXPECT_EQ(Grid(e.page).GetItem(e.row, e.col),
                          RuleValueText(TableOf(opened.Set(), e.page)->Current(e.row, e.col), kDesUnitTh,
                                        kBaseUnitNanometer))
                    << c.why;
            }
            d.Click(IDCANCEL);
        });
    }
}

TEST_F(RulesSheetTest, TripleOutOfOrderIsReportedAndTheOtherTablesStored) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        GridDriver g = Driver(kPageSignal);
        g.Edit(1, 2, "5");
        g.Edit(1, 3, "4");
        g.Edit(1, 4, "3");
        d.Click(IDOK);
        EXPECT_FALSE(sheet.HasEnded());
        EXPECT_TRUE(sheet.CommitFailed(kPageSignal));
        EXPECT_EQ(Messages(eMsgKind::Plain),
                  std::vector<std::string>{
                      "An incorrect value sequence exists in the 'Signal' tab. Please revise.\n"
                      "The first values out of order are those of 'Proximity Trace-Trace' on "
                      "'TOP'."});
        // Every table was stored before the order tests.
        EXPECT_EQ(tables.Solderpaste().Current(2, 7), 5.0);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(owner.calls, 0);
    EXPECT_EQ(tables.Signal().Current(1, 2), 3.0);
}

TEST_F(RulesSheetTest, OrderErrorOnEachPageNamesItsTab) {
    struct Case {
        eRulePage page;
        int row, col;
        const char* tab;
        const char* where;  // the rule and the row the message names
    };
    const Case cases[] = {
        {kPagePlane, 1, 3, "Plane", "'Proximity Plane-Plane' on 'TOP'"},
        {kPageDrill, 2, 27, "Drill", "'Registration PTH' on 'INNER'"},  // registration Moderate above Maximum
        {kPageSoldermask, 2, 46, "Soldermask", "'Sliver Ratio Based Mask' on 'Bottom'"},
        {kPageSilkscreen, 1, 32, "Silkscreen", "'Sizes' on 'Top'"},  // sizes minimum above maximum
        {kPageSolderpaste, 2, 5, "Solderpaste", "'Proximity Solderpaste-Solderpaste' on 'Bottom'"},
    };
    LoadDefaultRules();
    for (const Case& c : cases) {
        session.Backend().ClearTranscript();
        Open([&](CDialogDriver& d) {
            ShowTab(d, c.page);
            const std::string before = Grid(c.page).GetItem(c.row, c.col);
            EXPECT_EQ(Driver(c.page).Edit(c.row, c.col, "9"), eGridAction::Done);
            d.Click(IDOK);
            EXPECT_TRUE(sheet.CommitFailed(c.page)) << c.tab;
            EXPECT_EQ(sheet.tabSheet.GetActivePage(), &sheet.Page(c.page)) << c.tab;
            // The refused group is selected, its first cell current and in view.
            const CRuleGridPage::OrderGroup g = sheet.Page(c.page).OrderError();
            HVXGridCtrl& grid = Grid(c.page);
            ASSERT_GT(g.count, 0) << c.tab;
            EXPECT_EQ(g.row, c.row) << c.tab;
            EXPECT_TRUE(c.col >= g.col && c.col < g.col + g.count) << c.tab;
            EXPECT_EQ(grid.GetCurrentRow(), g.row) << c.tab;
            EXPECT_EQ(grid.GetCurrentCol(), g.col) << c.tab;
            for (int col = g.col; col < g.col + g.count; ++col)
                EXPECT_TRUE(grid.IsItemSelected(g.row, col)) << c.tab << " " << col;
            EXPECT_FALSE(grid.IsItemSelected(g.row, g.col + g.count)) << c.tab;
            // While out of order, its values are red.
            EXPECT_TRUE(grid.HasItemTextColor(c.row, c.col)) << c.tab;
            // Put right again, the OK goes through.
            Driver(c.page).Edit(c.row, c.col, before);
            EXPECT_FALSE(Grid(c.page).HasItemTextColor(c.row, c.col)) << c.tab;
            d.Click(IDOK);
            EXPECT_TRUE(sheet.HasEnded()) << c.tab;
        });
        EXPECT_EQ(Messages(eMsgKind::Plain),
                  std::vector<std::string>{
                      "An incorrect value sequence exists in the '" + std::string(c.tab) +
                      "' tab. Please revise.\nThe first values out of order are those of " + c.where + "."});
    }
}

TEST_F(RulesSheetTest, UnreadableDrillTextStopsTheCommitUntilCorrected) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        ShowTab(d, kPageDrill);
        GridDriver g = Driver(kPageDrill);
        // A layer name pasted into a rule cell cannot be read as a length.
        g.Click(2, 1);
        g.PressKey('C', kCtrl);
        g.Click(2, 5);
        g.PressKey('V', kCtrl);
        // The rest of the test depends on this paste having put unreadable text into the cell.
        ASSERT_EQ(Grid(kPageDrill).GetItem(2, 5), "INNER");
        Driver(kPageDrill).Edit(1, 2, "2");  // stored as edited, before the commit

        d.Click(IDOK);
        EXPECT_FALSE(sheet.HasEnded());
        EXPECT_EQ(Messages(eMsgKind::Error),
                  std::vector<std::string>{"The entered value in \"Drill\" tab is invalid\n"});
        EXPECT_TRUE(sheet.CommitFailed(kPageDrill));
        EXPECT_EQ(tables.Signal().Current(3, 39), 5.0);  // stored
        EXPECT_EQ(tables.Plane()->Current(3, 4), 5.0);   // stored
        EXPECT_EQ(tables.Drill().Current(1, 2), 2.0);    // rows before the bad cell
        // The commit clears the tables, then stores row by row and page by page. It stops at row
        // 2, column 5, so the next cell of that row and the pages after Drill are still empty.
        EXPECT_EQ(tables.Drill().Current(2, 6), kRuleEmpty);
        EXPECT_EQ(tables.Soldermask().Current(1, 2), kRuleEmpty);
        EXPECT_EQ(tables.Solderpaste().Current(2, 7), kRuleEmpty);

        // The grids kept their texts, so the second OK can store everything again, including the
        // pages the first one did not reach. The 3 also fits the order, with 4 next to it in
        // column 6.
        g.Edit(2, 5, "3");
        d.Click(IDOK);
        EXPECT_TRUE(sheet.HasEnded());
    });
    EXPECT_TRUE(owner.schemeChanged);
    EXPECT_EQ(tables.Drill().Current(2, 5), 3.0);
    EXPECT_EQ(tables.Drill().Current(2, 6), 4.0);
    EXPECT_EQ(tables.Soldermask().Current(1, 2), 3.0);
    EXPECT_EQ(tables.Solderpaste().Current(2, 7), 5.0);
}

TEST_F(RulesSheetTest, CancelAfterAStoppedCommitPutsBackWhatWasNotStored) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        ShowTab(d, kPageDrill);
        GridDriver g = Driver(kPageDrill);
        g.Click(1, 1);
        g.PressKey('C', kCtrl);
        g.Click(1, 2);
        g.PressKey('V', kCtrl);
        d.Click(IDOK);
        ASSERT_EQ(tables.Soldermask().Current(1, 2), kRuleEmpty);
        // An edit made meanwhile on a page the commit did not reach goes too.
        ShowTab(d, kPageSilkscreen);
        Driver(kPageSilkscreen).Edit(2, 33, "6");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(owner.calls, 0);
    EXPECT_EQ(tables.Drill().Current(1, 2), 3.0);
    EXPECT_EQ(tables.Drill().Current(3, 31), 5.0);
    EXPECT_EQ(tables.Soldermask().Current(1, 2), 3.0);
    EXPECT_EQ(tables.Silkscreen().Current(2, 33), 4.0);
    EXPECT_EQ(tables.Solderpaste().Current(2, 7), 5.0);
}

TEST_F(RulesSheetTest, ApplyCommitsAndStaysOpenAndCancelGoesBackToIt) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        Driver(kPageSignal).Edit(1, 11, "12");
        d.Click(CRulesSheetDlg::kApplyId);
        EXPECT_FALSE(sheet.HasEnded());
        EXPECT_EQ(tables.Signal().Current(1, 11), 12.0);
        // After the Apply: an edit and a refused Apply, both cancelled.
        Driver(kPageSignal).Edit(1, 11, "14");
        Driver(kPageSignal).Edit(2, 2, "9");
        d.Click(CRulesSheetDlg::kApplyId);
        EXPECT_TRUE(sheet.CommitFailed(kPageSignal));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(owner.calls, 0);  // only OK marks the scheme
    EXPECT_EQ(tables.Signal().Current(1, 11), 12.0);
    EXPECT_EQ(tables.Signal().Current(2, 2), 3.0);
}

TEST_F(RulesSheetTest, CloseBoxActsAsCancelAndTheSheetOpensAgain) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) { d.Close(); });
    EXPECT_EQ(sheet.tabSheet.GetPageCount(), 0);
    Open([&](CDialogDriver& d) {
        // Six again and not twelve, because the first closing removed its pages.
        EXPECT_EQ(sheet.tabSheet.GetPageCount(), 6);
        EXPECT_EQ(Grid(kPageSignal).GetItem(3, 39), "5");
        d.Click(IDOK);
    });
    EXPECT_TRUE(owner.schemeChanged);
}

class TelmoRulesSheetTest : public RulesSheetTest {
protected:
    // The switch has to go in through the constructor, since the base class uses it there to build
    // both the tables and the sheet.
    TelmoRulesSheetTest() : RulesSheetTest("-TELMO") {}
};

TEST_F(TelmoRulesSheetTest, FiveTabsHiddenRegistrationNoStrokeWidthsNoPlaneTable) {
    ASSERT_EQ(tables.Plane(), nullptr);
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        ASSERT_EQ(sheet.tabSheet.GetPageCount(), 5);
        // Without the Plane tab the later tabs move up by one, so a tab index is not the page's
        // number. ShowTab therefore looks the index up from the page.
        EXPECT_EQ(sheet.tabSheet.GetPageTitle(1), "Drill");
        EXPECT_FALSE(sheet.planePage.IsWindowCreated());

        for (int id : {1050, 1051, 1052, 1053, 1054, 1055, 1056}) EXPECT_FALSE(d.IsEnabled(id)) << id;

        ShowTab(d, kPageDrill);
        HVXGridCtrl& drill = Grid(kPageDrill);
        // Columns 26 to 31 are the triples starting at 26 and 29. They are hidden by a width of 0
        // and not removed, so grid columns still match table columns and OK stores their values.
        for (int col = 26; col <= 31; ++col) {
            EXPECT_EQ(drill.GetColumnWidth(col), 0) << col;
            // Dragging the column edge must be refused, or a user could pull a hidden column open.
            EXPECT_EQ(Driver(kPageDrill).ResizeColumn(col, 60), eGridAction::Cancelled) << col;
            EXPECT_EQ(drill.GetColumnWidth(col), 0) << col;
        }
        EXPECT_EQ(drill.GetColumnWidth(25), 42);
        d.Click(IDOK);
    });
    EXPECT_TRUE(owner.schemeChanged);
    EXPECT_EQ(tables.Drill().Current(1, 26), 3.0);  // kept, only hidden
    EXPECT_EQ(sheet.Headings(kPagePlane).size(), 0u);
}

}  // namespace
}  // namespace qm::test
