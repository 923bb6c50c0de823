// The Soldermask rule page (dialog 148, grid 1034): rows "Top" and "Bottom", no
// option controls.
#pragma once

#include "rules/CRuleGridPage.h"

class CSoldermaskRulesPage : public qm::CRuleGridPage {
public:
    explicit CSoldermaskRulesPage(CRulesSheetDlg& sheet) : CRuleGridPage(sheet, qm::kPageSoldermask) {}
};
