/*
 * Fills the Plane page's two tie-leg lists from the sheet's plane options and writes the user's
 * picks back when a list loses the focus. The base page binds the controls in BindOptions and
 * calls InitOptions once the grid is filled; after that the kill-focus handlers do the work. The
 * two setters change the options only and leave the lists alone.
 */
#include "rules/CPlaneRulesPage.h"

#include "platform/toolkit/CDataExchange.h"
#include "rules/CRulesSheetDlg.h"

namespace {

void FillTieLegs(CComboBox& combo, std::initializer_list<const char*> counts, const std::string& choice) {
    combo.ResetContent();
    for (const char* count : counts) combo.AddString(count);
    // An empty choice selects "1". A choice the list does not hold, such as "3" among the two-leg
    // counts, finds no exact match and leaves the list without a selection.
    combo.SetCurSel(combo.FindStringExact(-1, choice.empty() ? "1" : choice));
}

}  // namespace

CPlaneRulesPage::CPlaneRulesPage(CRulesSheetDlg& sheet) : CRuleGridPage(sheet, qm::kPagePlane) {}

PlanePageOptions& CPlaneRulesPage::Values() {
    return sheet_.Options().plane;
}

void CPlaneRulesPage::BindOptions(CDataExchange* pDX) {
    DDX_Control(pDX, kTwoLegId, twoLegCombo);
    DDX_Control(pDX, kFourLegId, fourLegCombo);
}

void CPlaneRulesPage::InitOptions() {
    PlanePageOptions& v = Values();
    FillTieLegs(twoLegCombo, {"1", "2"}, v.twoLegChoice);
    FillTieLegs(fourLegCombo, {"1", "2", "3", "4"}, v.fourLegChoice);
    v.TakeChoicesAsTexts();
    v.CommitShownIfNone();
    // The lists stay beside their labels when the sheet grows (moving
    // only their top edge would fold them to nothing).
    AddAnchor(kTwoLegId, 0, 0, 0, 0);
    AddAnchor(kFourLegId, 0, 0, 0, 0);
    MapEvent(kTwoLegId, qm::eCtrlEvent::KillFocus, &CPlaneRulesPage::OnTwoLegKillFocus);
    MapEvent(kFourLegId, qm::eCtrlEvent::KillFocus, &CPlaneRulesPage::OnFourLegKillFocus);
}

void CPlaneRulesPage::ReadTieLegs() {
    // A list without a selection keeps the count it had: the file never
    // gets an empty one.
    PlanePageOptions& v = Values();
    if (!twoLegCombo.GetWindowText().empty()) v.twoLegText = twoLegCombo.GetWindowText();
    if (!fourLegCombo.GetWindowText().empty()) v.fourLegText = fourLegCombo.GetWindowText();
}

void CPlaneRulesPage::OnTwoLegKillFocus() {
    ReadTieLegs();
    // GetLBText needs a valid index, so the stored choice changes only while an entry is selected.
    // ReadTieLegs tests the window text instead.
    if (twoLegCombo.GetCurSel() != CB_ERR)
        Values().twoLegChoice = twoLegCombo.GetLBText(twoLegCombo.GetCurSel());
}

void CPlaneRulesPage::OnFourLegKillFocus() {
    ReadTieLegs();
    if (fourLegCombo.GetCurSel() != CB_ERR)
        Values().fourLegChoice = fourLegCombo.GetLBText(fourLegCombo.GetCurSel());
}

void CPlaneRulesPage::SetTwoLegCount(int count) {
    Values().SetTwoLegCount(count);
}

void CPlaneRulesPage::SetFourLegCount(int count) {
    Values().SetFourLegCount(count);
}
