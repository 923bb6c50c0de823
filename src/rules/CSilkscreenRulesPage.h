// The Silkscreen rule page (dialog 147, grid 1033): rows "Top" and "Bottom", no
// option controls.
#pragma once

#include "rules/CRuleGridPage.h"

class CSilkscreenRulesPage : public qm::CRuleGridPage {
public:
    explicit CSilkscreenRulesPage(CRulesSheetDlg& sheet) : CRuleGridPage(sheet, qm::kPageSilkscreen) {}
};
