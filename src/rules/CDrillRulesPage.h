// The Drill rule page (dialog 145, grid 1031) with the Minimum Hole Size
// triple. Under "-TELMO" the registration columns 26 to 31 are hidden. The
// hole sizes live in the sheet's PageOptions::drill.
#pragma once

#include "model/PageOptions.h"
#include "platform/toolkit/CEdit.h"
#include "rules/CRuleGridPage.h"

class CDrillRulesPage : public qm::CRuleGridPage {
public:
    static constexpr int kHoleSevereId = 1038;
    static constexpr int kHoleModerateId = 1039;
    static constexpr int kHoleWarningId = 1040;
    static constexpr int kHoleGroupId = 1046;
    static constexpr int kHoleSevereUnitsId = 1047;
    static constexpr int kHoleModerateUnitsId = 1048;
    static constexpr int kHoleWarningUnitsId = 1049;

    explicit CDrillRulesPage(CRulesSheetDlg& sheet);

    DrillPageOptions& Values();

    // An edit box of the triple loses the focus.
    void OnHoleKillFocus(eHoleValue which);
    // A value read from a scheme file, in the file's converted units.
    void SetHoleValue(eHoleValue which, double value, eDesignUnits designUnits, eBaseUnits baseUnits);

    CEdit holeSevereEdit;
    CEdit holeModerateEdit;
    CEdit holeWarningEdit;

protected:
    void BindOptions(CDataExchange* pDX) override;
    void InitOptions() override;
    bool TestOptionOrder() override;

private:
    CEdit& HoleEdit(eHoleValue which);
    void ShowHoleValues();
};
