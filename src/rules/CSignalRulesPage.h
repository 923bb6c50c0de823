// The Signal rule page (dialog 144, grid 1028) with its option controls:
// Text Stroke Width minimum and maximum, and Pad Entry Sliver "Ignore
// teardrops". The option values live in the sheet's PageOptions::signal.
#pragma once

#include <string>
#include <vector>

#include "model/PageOptions.h"
#include "platform/toolkit/CComboBox.h"
#include "rules/CRuleGridPage.h"

class CSignalRulesPage : public qm::CRuleGridPage {
public:
    static constexpr int kIgnoreTeardropsId = 1036;
    static constexpr int kPadEntryGroupId = 1043;
    static constexpr int kStrokeMinId = 1050;
    static constexpr int kStrokeMaxId = 1051;
    static constexpr int kStrokeMinUnitsId = 1052;
    static constexpr int kStrokeMaxUnitsId = 1053;
    static constexpr int kStrokeGroupId = 1054;
    static constexpr int kStrokeMinLabelId = 1055;
    static constexpr int kStrokeMaxLabelId = 1056;

    explicit CSignalRulesPage(CRulesSheetDlg& sheet);

    SignalPageOptions& Values();

    void OnIgnoreTeardrops();
    void OnStrokeMinKillFocus();
    void OnStrokeMaxKillFocus();

    CButton ignoreTeardropsBox;
    CComboBox strokeMinCombo;
    CComboBox strokeMaxCombo;
    CStatic strokeMinUnits;
    CStatic strokeMaxUnits;
    // The drop-down lists, in the order the texts were added; shown newest
    // first. They last as long as the sheet.
    std::vector<std::string> strokeMinList;
    std::vector<std::string> strokeMaxList;

protected:
    void BindOptions(CDataExchange* pDX) override;
    void FillOptions() override;
    void InitOptions() override;
    bool TestOptionOrder() override;

private:
    void StrokeKillFocus(CComboBox& combo, CVarnex& text, double& value, std::vector<std::string>& list);
};
