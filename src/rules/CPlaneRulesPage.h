// The Plane rule page (dialog 146, grid 1032) with the thermal tie-leg
// counts. Absent under "-TELMO". The counts live in the sheet's
// PageOptions::plane.
#pragma once

#include "model/PageOptions.h"
#include "platform/toolkit/CComboBox.h"
#include "rules/CRuleGridPage.h"

class CPlaneRulesPage : public qm::CRuleGridPage {
public:
    static constexpr int kTwoLegId = 1037;
    static constexpr int kFourLegId = 1039;
    static constexpr int kTieLegGroupId = 1045;

    explicit CPlaneRulesPage(CRulesSheetDlg& sheet);

    PlanePageOptions& Values();

    void OnTwoLegKillFocus();
    void OnFourLegKillFocus();
    // The counts read from a scheme file; the lists show them when the page
    // next opens.
    void SetTwoLegCount(int count);
    void SetFourLegCount(int count);

    CComboBox twoLegCombo;
    CComboBox fourLegCombo;

protected:
    void BindOptions(CDataExchange* pDX) override;
    void InitOptions() override;

private:
    void ReadTieLegs();
};
