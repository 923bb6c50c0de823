// The whole component: the main dialog on a job, a value changed on every
// rules page and option, OK, the scheme saved, the job opened again and the
// scheme read back into the sheet.
#include "dialog/CSaveSchemeDlg.h"
#include "dialog/InitFixture.h"
#include "rules/CRulesSheetDlg.h"

namespace qm::test {
namespace {

class RulesRoundTrip : public InitScenario {
protected:
    // Opens the rules sheet from the main dialog and plays `script` in it.
    void InSheet(const std::function<void(CDialogDriver&, CRulesSheetDlg&)>& script) {
        Backend().OnModalOnce(CRulesSheetDlg::IDD, [&](HVXDialog& d) {
            CDialogDriver user(d);
            script(user, static_cast<CRulesSheetDlg&>(d));
        });
        ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdRulesSheet));
        EXPECT_EQ(Backend().ModalCount(CRulesSheetDlg::IDD), ++sheetOpenings);
    }
    static void ShowTab(CDialogDriver& user, CRulesSheetDlg& sheet, eRulePage page) {
        ASSERT_TRUE(
            user.SelectTab(CRulesSheetDlg::kTabControlId, sheet.tabSheet.GetPageIndex(&sheet.Page(page))));
    }
    int sheetOpenings = 0;
};

// One edited cell per page: page, row, column and the text typed.
struct CellEdit {
    eRulePage page;
    int row, col;
    const char* text;
};
constexpr CellEdit kEdits[] = {
    {kPageSignal, 1, 2, "2"},         {kPageSignal, 2, 11, "11"},      {kPagePlane, 1, 4, "6"},
    {kPageDrill, 3, 29, "1"},         {kPageSoldermask, 2, 44, "2.5"}, {kPageSilkscreen, 1, 33, "6"},
    {kPageSolderpaste, 2, 7, "7.25"},
};

TEST_F(RulesRoundTrip, EveryValueOptionAndTickComesBack) {
    WriteJob(Signals(3));
    OpenReady();
    InSheet([&](CDialogDriver& user, CRulesSheetDlg& sheet) {
        for (const CellEdit& e : kEdits) {
            ShowTab(user, sheet, e.page);
            EXPECT_EQ(GridDriver(sheet.Page(e.page).grid).Edit(e.row, e.col, e.text), eGridAction::Done)
                << e.text;
        }
        ShowTab(user, sheet, kPageSignal);
        user.TypeAndLeave(CSignalRulesPage::kStrokeMinId, "18");
        user.Click(CSignalRulesPage::kIgnoreTeardropsId);
        ShowTab(user, sheet, kPagePlane);
        CDialogDriver plane(sheet.planePage);
        plane.Pick(CPlaneRulesPage::kTwoLegId, "2");
        plane.Pick(CPlaneRulesPage::kFourLegId, "4");
        plane.Leave();
        ShowTab(user, sheet, kPageDrill);
        CDialogDriver drill(sheet.drillPage);
        drill.TypeAndLeave(CDrillRulesPage::kHoleSevereId, "7");
        drill.TypeAndLeave(CDrillRulesPage::kHoleModerateId, "8");
        drill.TypeAndLeave(CDrillRulesPage::kHoleWarningId, "9");
        user.Click(IDOK);
        EXPECT_TRUE(sheet.HasEnded());
    });
    EXPECT_TRUE(dlg->Settings().schemeChanged);
    // Ignore teardrops is kept with its analysis, Signal Pad Entry Sliver.
    ASSERT_EQ(Analyses().Tick(6, 1), eGridAction::Done);

    Backend().OnModalOnce(CSaveSchemeDlg::IDD, [](HVXDialog& d) {
        CDialogDriver user(d);
        ASSERT_TRUE(user.Type(395, "Round trip"));
        if (user.Check(1010) != BST_CHECKED) user.Click(1010);
        ASSERT_TRUE(user.Click(IDOK));
    });
    ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdSaveScheme));
    ASSERT_TRUE(std::filesystem::exists(Local("Round trip.dfm")));

    dlg->DestroyWindow();
    if (CQuillmarkDlg::IsLive(dlg)) delete dlg;
    dlg = nullptr;
    OpenReady();
    ASSERT_TRUE(User().Pick(CQuillmarkDlg::kIdSchemeCombo, "Local: Round trip"));
    EXPECT_EQ(Ticked(), std::vector<int>{6});

    InSheet([&](CDialogDriver& user, CRulesSheetDlg& sheet) {
        for (const CellEdit& e : kEdits)
            EXPECT_EQ(sheet.Page(e.page).grid.GetItem(e.row, e.col), e.text) << e.page << " " << e.col;
        // A value next to an edited one kept its default.
        EXPECT_EQ(sheet.Page(kPageSignal).grid.GetItem(1, 3), "4");
        EXPECT_EQ(user.Text(CSignalRulesPage::kStrokeMinId), "18");
        EXPECT_EQ(user.Text(CSignalRulesPage::kStrokeMaxId), "60");
        EXPECT_EQ(user.Check(CSignalRulesPage::kIgnoreTeardropsId), BST_CHECKED);
        EXPECT_EQ(sheet.planePage.twoLegCombo.GetWindowText(), "2");
        EXPECT_EQ(sheet.planePage.fourLegCombo.GetWindowText(), "4");
        EXPECT_EQ(sheet.drillPage.holeSevereEdit.GetWindowText(), "7");
        EXPECT_EQ(sheet.drillPage.holeModerateEdit.GetWindowText(), "8");
        EXPECT_EQ(sheet.drillPage.holeWarningEdit.GetWindowText(), "9");
        user.Click(IDCANCEL);
    });
}

// Ratios and angles are plain numbers in every unit: in an inch job at
// nanometre base units, 179 (the pad entry angle) as a length would not fit
// the base units, and OK would empty the column.
TEST_F(RulesRoundTrip, AnInchJobAtNanometresKeepsItsRatiosAndAngles) {
    WorvelJobData data = Signals(2);
    data.designUnits = 0;
    WriteJob(data);
    OpenReady();
    // The sheet opened, OK pressed, the scheme saved: twice, the same file,
    // with the angles and ratios of the defaults.
    auto okAndSave = [&]() -> std::string {
        InSheet([&](CDialogDriver& user, CRulesSheetDlg& sheet) {
            EXPECT_EQ(sheet.Page(kPageSignal).grid.GetItem(1, 19), "179");
            user.Click(IDOK);
            EXPECT_TRUE(sheet.HasEnded());
        });
        Backend().AnswerQuestion(true, "Local scheme '(Final DFF)' already exists, overwrite?");
        Backend().OnModalOnce(CSaveSchemeDlg::IDD,
                              [](HVXDialog& d) { ASSERT_TRUE(CDialogDriver(d).Click(IDOK)); });
        EXPECT_TRUE(User().Click(CQuillmarkDlg::kIdSaveScheme));
        return ReadFile(Local("(Final DFF).dfm"));
    };
    const std::string first = okAndSave();
    EXPECT_NE(first.find("..LAYER 2\r\n...ANGLE 179\r\n"), std::string::npos);
    EXPECT_NE(first.find("..LAYER 2\r\n...RATIO 3\r\n"), std::string::npos);
    EXPECT_EQ(okAndSave(), first);
}

}  // namespace
}  // namespace qm::test
