// The Solderpaste rule page (dialog 149, grid 1035): rows "Top" and "Bottom", no
// option controls.
#pragma once

#include "rules/CRuleGridPage.h"

class CSolderpasteRulesPage : public qm::CRuleGridPage {
public:
    explicit CSolderpasteRulesPage(CRulesSheetDlg& sheet) : CRuleGridPage(sheet, qm::kPageSolderpaste) {}
};
