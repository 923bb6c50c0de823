// The toolkit's tab sheet: a tab control whose tabs each show one page.
// Adding a page makes the page's window from its template (its
// OnInitDialog runs then); removing it destroys that window, so a page
// added again is initialised anew. The sheet tells its parent SelChanging
// (a handler may veto by setting the event's result to 1) and SelChange
// around a change of the active tab.
#pragma once

#include <string>
#include <vector>

#include "platform/toolkit/CWnd.h"

class HVXNVTabCtrlPage;

class HVXNVTabCtrlSheet : public CWnd {
public:
    ~HVXNVTabCtrlSheet() override;

    // Adds `page` as the last tab, titled `title` (empty: the caption of the
    // page's template). The first page added becomes active. False when the
    // page could not be made or is on a sheet already.
    bool AddPage(HVXNVTabCtrlPage* page, const std::string& title = "");
    // Removes a page: its window is destroyed. Removing the active page
    // activates the one now at its place (or the last).
    bool RemovePage(HVXNVTabCtrlPage* page);
    bool RemovePage(int index);
    void RemoveAllPages();

    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    HVXNVTabCtrlPage* GetPage(int index) const;
    int GetPageIndex(const HVXNVTabCtrlPage* page) const;
    std::string GetPageTitle(int index) const;

    int GetActiveIndex() const { return active_; }
    HVXNVTabCtrlPage* GetActivePage() const { return GetPage(active_); }
    // Makes a page active (no SelChanging/SelChange: the program's own
    // change); false when it does not exist or a page refuses.
    bool SetActivePage(int index);
    bool SetActivePage(HVXNVTabCtrlPage* page) { return SetActivePage(GetPageIndex(page)); }

    // The user clicks tab `index`. False when the sheet ignores the click or
    // the change was vetoed.
    bool UserSelectTab(int index);

    bool DestroyWindow() override;

private:
    friend class HVXNVTabCtrlPage;
    void Forget(HVXNVTabCtrlPage* page);
    struct Page {
        HVXNVTabCtrlPage* page;
        std::string title;
    };
    bool Activate(int index);

    std::vector<Page> pages_;
    int active_ = -1;
};
