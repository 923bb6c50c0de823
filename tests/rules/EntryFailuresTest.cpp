// What the rules sheet does with entries it cannot take as they stand: ratios
// and angles in any unit, negative numbers, pastes over hidden columns, tie-leg
// counts the lists do not offer, an unreadable stroke width.
#include "RulesSheetFixture.h"

namespace qm::test {
namespace {

const char* const kSignalInvalid = "The entered value in \"Signal\" tab is invalid\n";

class InchRulesSheetTest : public RulesSheetTest {
protected:
    InchRulesSheetTest() : RulesSheetTest("-KORLAN", kDesUnitInch) {}
};

TEST_F(InchRulesSheetTest, RatiosAndAnglesArePlainNumbers) {
    LoadDefaultRules();
    CRuleTable& signal = *tables.Set().signal;
    struct Case {
        int col;
        const char* typed;
        std::string shown;
        double stored;
    };
    const Case cases[] = {
        {19, "120", "120", 120},          // an angle beyond what 32 bits of nanometre inches hold
        {23, "2.75", "2.75", 2.75},       // a ratio
        {16, "0.1", "0.1", 0.1},          // a ratio severity, no rounding to base units
        {23, "3mm", "2.75", 2.75},        // no unit for a number: the cell shows its value again
        {2, "0.0025", "0.0025", 0.0025},  // a length stays a length
    };
    Open([&](CDialogDriver& d) {
        EXPECT_EQ(Grid(kPageSignal).GetItem(1, 19), "179");
        EXPECT_EQ(Grid(kPageSignal).GetItem(1, 23), "3");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            ASSERT_EQ(Driver(kPageSignal).Edit(1, c.col, c.typed), eGridAction::Done);
            EXPECT_EQ(Grid(kPageSignal).GetItem(1, c.col), c.shown);
            EXPECT_DOUBLE_EQ(signal.Current(1, c.col), c.stored);
        }
        d.Click(IDOK);
        EXPECT_TRUE(sheet.HasEnded()) << ::testing::PrintToString(Messages(eMsgKind::Error))
                                      << ::testing::PrintToString(Messages(eMsgKind::Warning));
    });
    EXPECT_EQ(signal.Current(1, 19), 120);
    EXPECT_EQ(signal.Current(2, 19), 179);  // untouched rows keep theirs through OK
    EXPECT_EQ(signal.Current(2, 23), 3);
}

TEST_F(RulesSheetTest, NegativeThresholdsAreRefused) {
    LoadDefaultRules();
    CRuleTable& signal = *tables.Set().signal;
    Open([&](CDialogDriver& d) {
        // Typed: the cell shows its value again, and the table keeps it.
        for (const char* typed : {"-1", "-0.5"}) {
            ASSERT_EQ(Driver(kPageSignal).Edit(1, 2, typed), eGridAction::Done);
            EXPECT_EQ(Grid(kPageSignal).GetItem(1, 2), "3") << typed;
            EXPECT_EQ(signal.Current(1, 2), 3) << typed;
        }
        // Pasted, at OK: the page's message, and the sheet stays open.
        SharedRuleClipboard().texts = {"-1"};
        SharedRuleClipboard().range = {1, 2, 1, 2};
        ASSERT_EQ(Driver(kPageSignal).DragSelect(1, 3, 1, 3), eGridAction::Done);
        ASSERT_TRUE(d.PressKeys(Grid(kPageSignal).GetDlgCtrlID(), {VK_CONTROL, 'V'}));
        EXPECT_EQ(Grid(kPageSignal).GetItem(1, 3), "-1");
        d.Click(IDOK);
        EXPECT_FALSE(sheet.HasEnded());
        EXPECT_EQ(Messages(eMsgKind::Error), std::vector<std::string>{kSignalInvalid});
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(signal.Current(1, 3), 4);
}

class TelmoRulesSheetTest : public RulesSheetTest {
protected:
    TelmoRulesSheetTest() : RulesSheetTest("-TELMO") {}
};

TEST_F(TelmoRulesSheetTest, APasteLeavesTheHiddenColumnsAlone) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        ShowTab(d, kPageDrill);
        HVXGridCtrl& grid = Grid(kPageDrill);
        const std::string hidden26 = grid.GetItem(1, 26), hidden27 = grid.GetItem(1, 27);
        SharedRuleClipboard().texts = {"4.5", "4.75", "abc", "xyz"};
        SharedRuleClipboard().range = {1, 2, 1, 5};
        ASSERT_EQ(Driver(kPageDrill).DragSelect(1, 24, 1, 24), eGridAction::Done);
        ASSERT_TRUE(d.PressKeys(grid.GetDlgCtrlID(), {VK_CONTROL, 'V'}));
        EXPECT_EQ(grid.GetItem(1, 24), "4.5");
        EXPECT_EQ(grid.GetItem(1, 25), "4.75");
        EXPECT_EQ(grid.GetItem(1, 26), hidden26);
        EXPECT_EQ(grid.GetItem(1, 27), hidden27);
        d.Click(IDOK);
        EXPECT_TRUE(sheet.HasEnded()) << ::testing::PrintToString(Messages(eMsgKind::Error))
                                      << ::testing::PrintToString(Messages(eMsgKind::Warning));
    });
}

TEST_F(RulesSheetTest, TieLegCountsAreAlwaysChoicesOfTheLists) {
    PlanePageOptions& legs = sheet.Options().plane;
    // Counts a file may carry are held to the lists' choices.
    struct Case {
        int twoLegs, fourLegs;
        std::string two, four;
    };
    for (const Case& c : {Case{3, 0, "2", "1"}, Case{-7, 9, "1", "4"}, Case{2, 3, "2", "3"}}) {
        EXPECT_EQ(legs.SetTwoLegCount(c.twoLegs), std::stoi(c.two));
        EXPECT_EQ(legs.SetFourLegCount(c.fourLegs), std::stoi(c.four));
        EXPECT_EQ(legs.twoLegText, c.two);
        EXPECT_EQ(legs.fourLegText, c.four);
    }

    // On a new job nothing was committed yet: Cancel still brings the shown
    // count back, so the cancelled one is never written.
    PlanePageOptions fresh;
    legs = fresh;
    Open([&](CDialogDriver& d) {
        ShowTab(d, kPagePlane);
        d.Pick(CPlaneRulesPage::kTwoLegId, "2");
        d.Leave();
        EXPECT_EQ(legs.twoLegText, "2");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(legs.twoLegText, "1");
    EXPECT_EQ(legs.fourLegText, "1");
}

TEST_F(RulesSheetTest, AnUnreadableStrokeWidthBringsBackTheOldText) {
    // As a scheme in millimetres leaves it: 0.5 mm in thou, unrounded.
    sheet.Options().signal.strokeMin = 19.68503937007874;
    sheet.Options().signal.strokeMax = 60;
    Open([&](CDialogDriver& d) {
        EXPECT_EQ(d.Text(CSignalRulesPage::kStrokeMinId), "19.68504");
        const auto listBefore = sheet.signalPage.strokeMinList;
        EXPECT_TRUE(d.TypeAndLeave(CSignalRulesPage::kStrokeMinId, "thin"));
        EXPECT_EQ(d.Text(CSignalRulesPage::kStrokeMinId), "19.68504");
        EXPECT_EQ(sheet.signalPage.strokeMinList, listBefore);
        EXPECT_EQ(Messages(eMsgKind::Error), std::vector<std::string>{kSignalInvalid});
        d.Click(IDCANCEL);
    });
}

}  // namespace
}  // namespace qm::test
