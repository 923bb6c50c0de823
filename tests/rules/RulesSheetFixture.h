// A rules sheet on the headless backend, opened the way the main dialog opens
// it: six tables of a job with a few layers in thousandths of an inch, the
// heading maps built, and a script that plays the user at the open sheet.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ProductSwitch.h"
#include "model/RuleTable.h"
#include "platform/grid/GridDriver.h"
#include "platform/headless/HeadlessTest.h"
#include "rules/CRulesSheetDlg.h"

namespace qm::test {

// The main dialog as the sheet sees it.
class FakeOwner : public IRulesSheetOwner {
public:
    void SetSchemeChanged(bool changed) override {
        schemeChanged = changed;
        ++calls;
    }
    bool schemeChanged = false;
    int calls = 0;
};

class RulesSheetTest : public ::testing::Test {
protected:
    static constexpr int kLayers = 3;

    explicit RulesSheetTest(const std::string& productSwitch = "-KORLAN", eDesignUnits units = kDesUnitTh)
        : tables(kLayers, units, kBaseUnitNanometer, ::IsTelmo(productSwitch)), sheet(&owner, productSwitch) {
        sheet.SetTables(tables.Set());
        sheet.BuildHeadingMaps();
        sheet.layerCount = kLayers;
        sheet.layerNames = {"TOP", "INNER", "BOTTOM"};
        sheet.unitsName = units == kDesUnitTh ? "th" : "mm";
        sheet.designUnits = units;
        sheet.baseUnits = kBaseUnitNanometer;
    }

    void LoadDefaultRules() { LoadDefaults(tables.Set(), sheet.IsTelmo()); }

    // Opens the sheet modally; `script` runs while it is open and must close
    // it (OK or Cancel).
    void Open(const std::function<void(CDialogDriver&)>& script) {
        session.Backend().OnModalOnce(CRulesSheetDlg::IDD, [&](HVXDialog& dialog) {
            CDialogDriver driver(dialog);
            script(driver);
        });
        sheet.DoModal();
    }

    // The grid of a page; the page's tab must be the active one for a user
    // to reach it.
    HVXGridCtrl& Grid(eRulePage page) { return sheet.Page(page).grid; }
    GridDriver Driver(eRulePage page) { return GridDriver(Grid(page)); }
    // Makes `page` the active tab, as a click on it does.
    void ShowTab(CDialogDriver& d, eRulePage page) {
        const int index = sheet.tabSheet.GetPageIndex(&sheet.Page(page));
        ASSERT_GE(index, 0);
        ASSERT_TRUE(d.SelectTab(CRulesSheetDlg::kTabControlId, index));
    }

    std::vector<std::string> Messages(eMsgKind kind) { return session.Backend().Texts(kind); }

    CHeadlessTestSession session;
    FakeOwner owner;
    RuleTables tables;
    CRulesSheetDlg sheet;
};

}  // namespace qm::test
