// The option controls of the Signal, Plane and Drill pages: what they offer,
// what typing into them keeps, and what OK and Cancel do with them.
#include "RulesSheetFixture.h"

namespace qm::test {
namespace {

std::vector<std::string> Entries(const CComboBox& combo) {
    std::vector<std::string> entries;
    for (int i = 0; i < combo.GetCount(); ++i) entries.push_back(combo.GetLBText(i));
    return entries;
}

TEST_F(RulesSheetTest, TextStrokeWidthListsForAJobInThou) {
    Open([&](CDialogDriver& d) {
        CSignalRulesPage& page = sheet.signalPage;
        EXPECT_EQ(page.strokeMinList, (std::vector<std::string>{"15", "20"}));
        EXPECT_EQ(page.strokeMaxList, (std::vector<std::string>{"45", "60"}));
        EXPECT_EQ(Entries(page.strokeMinCombo), (std::vector<std::string>{"20", "15"}));  // newest first
        EXPECT_EQ(d.Text(CSignalRulesPage::kStrokeMinId), "20");
        EXPECT_EQ(d.Text(CSignalRulesPage::kStrokeMaxId), "60");
        EXPECT_EQ(d.Text(CSignalRulesPage::kStrokeMinUnitsId), "th");
        EXPECT_EQ(sheet.Options().signal.strokeMin, 20.0);
        EXPECT_EQ(sheet.Options().signal.strokeMax, 60.0);

        // A new value goes on top of the list.
        EXPECT_TRUE(d.TypeAndLeave(CSignalRulesPage::kStrokeMinId, "18"));
        EXPECT_EQ(Entries(page.strokeMinCombo), (std::vector<std::string>{"18", "20", "15"}));
        EXPECT_EQ(page.strokeMinCombo.GetCurSel(), 0);
        EXPECT_EQ(sheet.Options().signal.strokeMin, 18.0);
        EXPECT_EQ(std::string(sheet.Options().signal.strokeMinText), "18");

        // An unreadable text brings the previous value back, with the Signal message.
        EXPECT_TRUE(d.TypeAndLeave(CSignalRulesPage::kStrokeMaxId, "wide"));
        EXPECT_EQ(Messages(eMsgKind::Error),
                  std::vector<std::string>{"The entered value in \"Signal\" tab is invalid\n"});
        EXPECT_EQ(d.Text(CSignalRulesPage::kStrokeMaxId), "60");
        EXPECT_EQ(sheet.Options().signal.strokeMax, 60.0);
        d.Click(IDOK);
    });
    // The values and the lists last until the sheet opens again.
    Open([&](CDialogDriver& d) {
        EXPECT_EQ(d.Text(CSignalRulesPage::kStrokeMinId), "18");
        EXPECT_EQ(Entries(sheet.signalPage.strokeMinCombo), (std::vector<std::string>{"18", "20", "15"}));
        d.Click(IDCANCEL);
    });
}

TEST_F(RulesSheetTest, TextStrokeWidthsOutOfOrderAtOk) {
    Open([&](CDialogDriver& d) {
        d.TypeAndLeave(CSignalRulesPage::kStrokeMinId, "70");
        d.Click(IDOK);
        EXPECT_TRUE(sheet.CommitFailed(kPageSignal));
        EXPECT_EQ(Messages(eMsgKind::Plain).size(), 1u);
        d.TypeAndLeave(CSignalRulesPage::kStrokeMinId, "15");
        d.Click(IDOK);
        EXPECT_TRUE(sheet.HasEnded());
    });
}

TEST_F(RulesSheetTest, StrokeWidthTypedWithAUnitIsStoredInTheJobsUnits) {
    Open([&](CDialogDriver& d) {
        d.TypeAndLeave(CSignalRulesPage::kStrokeMinId, "0.381mm");
        EXPECT_EQ(d.Text(CSignalRulesPage::kStrokeMinId), "15");
        EXPECT_EQ(sheet.Options().signal.strokeMin, 15.0);
        d.Click(IDCANCEL);
    });
}

TEST_F(RulesSheetTest, IgnoreTeardropsFollowsTheBox) {
    sheet.Options().signal.ignoreTeardrops = 1;
    Open([&](CDialogDriver& d) {
        EXPECT_EQ(d.Check(CSignalRulesPage::kIgnoreTeardropsId), BST_CHECKED);
        d.Click(CSignalRulesPage::kIgnoreTeardropsId);
        EXPECT_EQ(sheet.Options().signal.ignoreTeardrops, 0);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(sheet.Options().signal.ignoreTeardrops, 1);  // Cancel takes the click back
}

TEST_F(RulesSheetTest, TieLegsCommittedByOkAndTakenBackByCancel) {
    sheet.planePage.SetTwoLegCount(1);
    sheet.planePage.SetFourLegCount(3);
    PlanePageOptions& legs = sheet.Options().plane;
    Open([&](CDialogDriver& d) {
        ShowTab(d, kPagePlane);
        EXPECT_EQ(Entries(sheet.planePage.twoLegCombo), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(Entries(sheet.planePage.fourLegCombo), (std::vector<std::string>{"1", "2", "3", "4"}));
        EXPECT_EQ(d.Text(CPlaneRulesPage::kTwoLegId), "1");
        EXPECT_EQ(sheet.planePage.fourLegCombo.GetWindowText(), "3");
        d.Pick(CPlaneRulesPage::kTwoLegId, "2");
        d.Leave();
        EXPECT_EQ(legs.twoLegText, "2");
        d.Click(IDOK);
    });
    EXPECT_EQ(legs.twoLegCommitted, "2");
    EXPECT_EQ(legs.fourLegCommitted, "3");

    Open([&](CDialogDriver& d) {
        ShowTab(d, kPagePlane);
        EXPECT_EQ(d.Text(CPlaneRulesPage::kTwoLegId), "2");
        d.Pick(CPlaneRulesPage::kTwoLegId, "1");
        d.Leave();
        EXPECT_EQ(legs.twoLegText, "1");
        d.Click(IDCANCEL);
    });
    // The choice and the text the scheme is written from both come back.
    EXPECT_EQ(legs.twoLegChoice, "2");
    EXPECT_EQ(legs.twoLegText, "2");
    EXPECT_EQ(legs.fourLegText, "3");
}

TEST_F(RulesSheetTest, MinimumHoleSize) {
    sheet.drillPage.SetHoleValue(eHoleValue::Severe, 8, kDesUnitTh, kBaseUnitNanometer);
    DrillPageOptions& holes = sheet.Options().drill;
    Open([&](CDialogDriver& d) {
        ShowTab(d, kPageDrill);
        // 1039 is also a tie-leg list on the Plane page: look on the Drill page only.
        CDialogDriver page(sheet.drillPage);
        EXPECT_EQ(page.Text(CDrillRulesPage::kHoleSevereId), "8");
        EXPECT_EQ(page.Text(CDrillRulesPage::kHoleSevereUnitsId), "th");

        page.TypeAndLeave(CDrillRulesPage::kHoleModerateId, "10.50");
        EXPECT_EQ(page.Text(CDrillRulesPage::kHoleModerateId), "10.5");
        EXPECT_EQ(holes.holeModerate, 10.5);

        // An unreadable text empties the box, and the stored number follows it.
        page.TypeAndLeave(CDrillRulesPage::kHoleModerateId, "big");
        EXPECT_EQ(Messages(eMsgKind::Error),
                  std::vector<std::string>{"The entered value in \"Drill\" tab is invalid\n"});
        EXPECT_EQ(page.Text(CDrillRulesPage::kHoleModerateId), "");
        EXPECT_EQ(holes.holeModerate, kRuleEmpty);

        // Severe 8 and Warning 6 with an empty Moderate between: out of order.
        page.TypeAndLeave(CDrillRulesPage::kHoleWarningId, "6");
        d.Click(IDOK);
        EXPECT_TRUE(sheet.CommitFailed(kPageDrill));
        page.TypeAndLeave(CDrillRulesPage::kHoleModerateId, "7");
        d.Click(IDOK);
        EXPECT_FALSE(sheet.HasEnded());  // 8, 7, 6 still decreasing
        page.TypeAndLeave(CDrillRulesPage::kHoleWarningId, "");
        page.TypeAndLeave(CDrillRulesPage::kHoleSevereId, "6");
        d.Click(IDOK);
        EXPECT_TRUE(sheet.HasEnded());
    });
    EXPECT_EQ(holes.holeSevere, 6.0);
    EXPECT_EQ(holes.holeModerate, 7.0);
    EXPECT_EQ(holes.holeWarning, kRuleEmpty);
}

class MillimetreRulesSheetTest : public RulesSheetTest {
protected:
    MillimetreRulesSheetTest() : RulesSheetTest("-GRISTOVAN", kDesUnitMM) {}
};

TEST_F(MillimetreRulesSheetTest, StrokeWidthOffersAreConverted) {
    Open([&](CDialogDriver& d) {
        EXPECT_EQ(sheet.signalPage.strokeMinList, (std::vector<std::string>{"0.381", "0.508"}));
        EXPECT_EQ(sheet.signalPage.strokeMaxList, (std::vector<std::string>{"1.143", "1.524"}));
        EXPECT_EQ(d.Text(CSignalRulesPage::kStrokeMaxUnitsId), "mm");
        d.Click(IDCANCEL);
    });
}

}  // namespace
}  // namespace qm::test
