// One page of a tab sheet: a child dialog made from its own template, shown
// while its tab is the active one.
#pragma once

#include "platform/toolkit/HVXDialog.h"

class HVXNVTabCtrlSheet;

class HVXNVTabCtrlPage : public HVXDialog {
public:
    explicit HVXNVTabCtrlPage(UINT templateId) : HVXDialog(templateId) {}
    // A page that goes away first leaves its sheet.
    ~HVXNVTabCtrlPage() override;

    // The sheet the page is on, or nullptr.
    HVXNVTabCtrlSheet* GetSheet() const { return sheet_; }

    // The page becomes the active one; false keeps it from showing.
    virtual bool OnSetActive() { return true; }
    // The page is about to stop being active; false keeps it active.
    virtual bool OnKillActive() { return true; }

private:
    friend class HVXNVTabCtrlSheet;
    bool CreatePage(HVXNVTabCtrlSheet* sheet);
    HVXNVTabCtrlSheet* sheet_ = nullptr;
};
