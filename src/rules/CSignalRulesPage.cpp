/*
 * Fills the stroke width combos and the teardrop box from the sheet's option values and writes
 * clicks and finished edits back to them. BindOptions attaches the controls, which FillOptions and
 * InitOptions then rely on. The SignalPageOptions hold each width twice, as a number and as its
 * text, and the two are updated together. Both drop-down lists survive an opening, so widths typed
 * earlier are offered again at the next one.
 */
#include "rules/CSignalRulesPage.h"

#include <algorithm>

#include "platform/toolkit/CDataExchange.h"
#include "rules/CRulesSheetDlg.h"
#include "rules/RuleOrder.h"
#include "rules/RuleText.h"

namespace {

// The offered Text Stroke Widths, in thousandths of an inch.
constexpr double kStrokeMinOffers[] = {15.0, 20.0};
constexpr double kStrokeMaxOffers[] = {45.0, 60.0};
// Each default has to be among the offers above, because FillOptions does not add it to the list
// when it falls back to it.
constexpr double kStrokeMinDefault = 20.0;
constexpr double kStrokeMaxDefault = 60.0;

// Keeps a list free of duplicates when FillOptions offers the same widths at every opening.
void AddOnce(std::vector<std::string>& list, const std::string& text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// The list newest first, with `text` selected and shown.
void ShowList(CComboBox& combo, const std::vector<std::string>& list, const std::string& text) {
    combo.ResetContent();
    for (auto it = list.rbegin(); it != list.rend(); ++it) combo.AddString(*it);
    // A text missing from the list selects nothing, which clears the edit field, so the text is
    // set afterwards.
    combo.SetCurSel(combo.FindStringExact(-1, text));
    combo.SetWindowText(text);
}

}  // namespace

CSignalRulesPage::CSignalRulesPage(CRulesSheetDlg& sheet) : CRuleGridPage(sheet, qm::kPageSignal) {}

// Fetched from the sheet at every call, since SetOptions can switch it to another PageOptions; a
// kept reference could point at the old one.
SignalPageOptions& CSignalRulesPage::Values() {
    return sheet_.Options().signal;
}

void CSignalRulesPage::BindOptions(CDataExchange* pDX) {
    DDX_Control(pDX, kIgnoreTeardropsId, ignoreTeardropsBox);
    DDX_Control(pDX, kStrokeMinId, strokeMinCombo);
    DDX_Control(pDX, kStrokeMaxId, strokeMaxCombo);
    DDX_Control(pDX, kStrokeMinUnitsId, strokeMinUnits);
    DDX_Control(pDX, kStrokeMaxUnitsId, strokeMaxUnits);
}

void CSignalRulesPage::FillOptions() {
    const eDesignUnits units = sheet_.designUnits;
    const eBaseUnits base = sheet_.baseUnits;
    SignalPageOptions& v = Values();
    strokeMinUnits.SetWindowText(sheet_.unitsName);
    strokeMaxUnits.SetWindowText(sheet_.unitsName);

    // Offers and defaults are in th and must be converted before they are mixed with stored
    // widths, which are in design units: 20 th becomes 0.508 in a millimetre job.
    auto inUnits = [&](double thou) { return ConvertDesignUnits(thou, kDesUnitTh, units, base); };
    auto offer = [&](std::vector<std::string>& list, double value) {
        std::string text;
        if (qm::OptionValueText(value, units, base, text)) AddOnce(list, text);
    };
    for (double thou : kStrokeMinOffers) offer(strokeMinList, inUnits(thou));
    for (double thou : kStrokeMaxOffers) offer(strokeMaxList, inUnits(thou));
    // Both widths must be usable or both are replaced: 0 and 45 are kept and offered, while 0 and
    // 0 become 20 and 60 th.
    if (v.strokeMin >= 0 && v.strokeMax > 0) {
        offer(strokeMinList, v.strokeMin);
        offer(strokeMaxList, v.strokeMax);
    } else {
        v.strokeMin = inUnits(kStrokeMinDefault);
        v.strokeMax = inUnits(kStrokeMaxDefault);
    }

    std::string minText, maxText;
    qm::OptionValueText(v.strokeMin, units, base, minText);
    qm::OptionValueText(v.strokeMax, units, base, maxText);
    ShowList(strokeMinCombo, strokeMinList, minText);
    ShowList(strokeMaxCombo, strokeMaxList, maxText);
    v.strokeMinText = minText;
    v.strokeMaxText = maxText;
    // The lists stay beside their labels when the sheet grows (moving
    // only their top edge would fold them to nothing).
    AddAnchor(kStrokeMinId, 0, 0, 0, 0);
    AddAnchor(kStrokeMaxId, 0, 0, 0, 0);
}

void CSignalRulesPage::InitOptions() {
    ignoreTeardropsBox.SetCheck(Values().ignoreTeardrops ? BST_CHECKED : BST_UNCHECKED);
    MapEvent(kIgnoreTeardropsId, qm::eCtrlEvent::Clicked, &CSignalRulesPage::OnIgnoreTeardrops);
    MapEvent(kStrokeMinId, qm::eCtrlEvent::KillFocus, &CSignalRulesPage::OnStrokeMinKillFocus);
    MapEvent(kStrokeMaxId, qm::eCtrlEvent::KillFocus, &CSignalRulesPage::OnStrokeMaxKillFocus);

    // The Text Stroke Width analysis does not exist under "-TELMO".
    const bool enable = !sheet_.IsTelmo();
    for (int id : {kStrokeGroupId, kStrokeMinLabelId, kStrokeMaxLabelId, kStrokeMinId, kStrokeMaxId,
                   kStrokeMinUnitsId, kStrokeMaxUnitsId})
        if (CWnd* ctrl = GetDlgItem(id)) ctrl->EnableWindow(enable);
}

void CSignalRulesPage::OnIgnoreTeardrops() {
    Values().ignoreTeardrops = ignoreTeardropsBox.GetCheck() == BST_CHECKED ? 1 : 0;
}

void CSignalRulesPage::OnStrokeMinKillFocus() {
    SignalPageOptions& v = Values();
    StrokeKillFocus(strokeMinCombo, v.strokeMinText, v.strokeMin, strokeMinList);
}

void CSignalRulesPage::OnStrokeMaxKillFocus() {
    SignalPageOptions& v = Values();
    StrokeKillFocus(strokeMaxCombo, v.strokeMaxText, v.strokeMax, strokeMaxList);
}

// Leaves combo, text, number and list in agreement whether or not the entry could be read. With 15
// and 20 in the list, typing 25 stores 25 and shows 25, 20, 15; an unreadable entry brings the
// former width back.
void CSignalRulesPage::StrokeKillFocus(CComboBox& combo, CVarnex& text, double& value,
                                       std::vector<std::string>& list) {
    text = combo.GetWindowText();
    const double old = value;
    std::string normalised;
    double number = 0.0;
    if (qm::ReadRuleMeasure(text, sheet_.designUnits, sheet_.baseUnits, Traits().invalidValueId, normalised,
                            number)) {
        // The number of the text as stored, so a unit typed with the value
        // ("0.4mm" in a job in th) is not taken as a number of th.
        text = normalised;
        value = number;
    } else {
        // The old value as the list shows it, not its raw number.
        std::string oldText;
        qm::OptionValueText(old, sheet_.designUnits, sheet_.baseUnits, oldText);
        text = oldText;
        value = old;
    }
    AddOnce(list, text);
    ShowList(combo, list, text);
}

// Tests the texts in the combos, not the numbers in the options.
bool CSignalRulesPage::TestOptionOrder() {
    return qm::StrokeWidthsInOrder(strokeMinCombo.GetWindowText(), strokeMaxCombo.GetWindowText());
}
