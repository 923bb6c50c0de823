/*
 * Keeps the three hole limits of the drill page in step between their edit boxes and the sheet's
 * options. The options hold each limit twice, as text and as a number, and the boxes are filled
 * from the text. Losing focus moves a box's content into both forms; SetHoleValue goes the other
 * way, from a given number to the options and then the boxes. TestOptionOrder runs the focus
 * handling for each box before comparing the limits.
 */
#include "rules/CDrillRulesPage.h"

#include "platform/msgbox/MessageBox.h"
#include "platform/toolkit/CDataExchange.h"
#include "rules/CRulesSheetDlg.h"
#include "rules/RuleOrder.h"
#include "rules/RuleText.h"

namespace {

constexpr eHoleValue kHoleValues[] = {eHoleValue::Severe, eHoleValue::Moderate, eHoleValue::Warning};

}  // namespace

CDrillRulesPage::CDrillRulesPage(CRulesSheetDlg& sheet) : CRuleGridPage(sheet, qm::kPageDrill) {}

DrillPageOptions& CDrillRulesPage::Values() {
    return sheet_.Options().drill;
}

CEdit& CDrillRulesPage::HoleEdit(eHoleValue which) {
    switch (which) {
        case eHoleValue::Moderate:
            return holeModerateEdit;
        case eHoleValue::Warning:
            return holeWarningEdit;
        case eHoleValue::Severe:
            break;
    }
    // Severe breaks out of the switch to get here, so a value outside the enumeration also yields
    // a valid box.
    return holeSevereEdit;
}

void CDrillRulesPage::BindOptions(CDataExchange* pDX) {
    DDX_Control(pDX, kHoleSevereId, holeSevereEdit);
    DDX_Control(pDX, kHoleModerateId, holeModerateEdit);
    DDX_Control(pDX, kHoleWarningId, holeWarningEdit);
}

void CDrillRulesPage::InitOptions() {
    for (int id : {kHoleSevereUnitsId, kHoleModerateUnitsId, kHoleWarningUnitsId})
        if (CWnd* label = GetDlgItem(id)) label->SetWindowText(sheet_.unitsName);
    // The handlers capture this page, so it must outlive their registration.
    MapEvent(kHoleSevereId, qm::eCtrlEvent::KillFocus,
             [this](qm::CtrlEvent&) { OnHoleKillFocus(eHoleValue::Severe); });
    MapEvent(kHoleModerateId, qm::eCtrlEvent::KillFocus,
             [this](qm::CtrlEvent&) { OnHoleKillFocus(eHoleValue::Moderate); });
    MapEvent(kHoleWarningId, qm::eCtrlEvent::KillFocus,
             [this](qm::CtrlEvent&) { OnHoleKillFocus(eHoleValue::Warning); });
    ShowHoleValues();
}

void CDrillRulesPage::ShowHoleValues() {
    DrillPageOptions& v = Values();
    for (eHoleValue which : kHoleValues) HoleEdit(which).SetWindowText(v.HoleText(which));
}

void CDrillRulesPage::OnHoleKillFocus(eHoleValue which) {
    DrillPageOptions& v = Values();
    // This is a reference into the options, so the assignments below change the stored text
    // directly.
    CVarnex& text = v.HoleText(which);
    text = HoleEdit(which).GetWindowText();
    if (text.empty()) {
        v.HoleValue(which) = kRuleEmpty;
    } else {
        std::string normalised;
        double number = 0.0;
        if (qm::ReadRuleMeasure(text, sheet_.designUnits, sheet_.baseUnits, kStrDrillInvalidValue, normalised,
                                number)) {
            text = normalised;
            v.HoleValue(which) = number;
        } else {
            // The stored number follows the emptied box, so the scheme holds
            // what the user sees.
            text.clear();
            v.HoleValue(which) = kRuleEmpty;
        }
    }
    ShowHoleValues();
}

void CDrillRulesPage::SetHoleValue(eHoleValue which, double value, eDesignUnits designUnits,
                                   eBaseUnits baseUnits) {
    const qm::Status status = Values().SetHoleValue(which, value, designUnits, baseUnits);
    if (!status.Ok()) qm::ShowError(status.Text());
    // The options can be set before the page has a window; the boxes are then left alone, and
    // InitOptions fills them later.
    if (HoleEdit(which).IsWindowCreated()) ShowHoleValues();
}

bool CDrillRulesPage::TestOptionOrder() {
    for (eHoleValue which : kHoleValues) OnHoleKillFocus(which);
    double values[3];
    for (eHoleValue which : kHoleValues) {
        const std::string text = HoleEdit(which).GetWindowText();
        double number = kRuleEmpty;
        // A failed conversion may have touched number, so it is reset and unreadable text counts
        // as empty.
        if (!text.empty() && !CVarnex(text).GetDouble(&number)) number = kRuleEmpty;
        // The enumerator serves as the index, so the eHoleValue values must be exactly 0 to 2, in
        // the order TripleInOrder expects.
        values[static_cast<int>(which)] = number;
    }
    return qm::TripleInOrder(values[0], values[1], values[2]);
}
