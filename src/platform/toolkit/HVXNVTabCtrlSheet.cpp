/*
 * Manages the pages of a tab sheet, each a child dialog, and switches which one is shown. The
 * sheet keeps plain pointers and never deletes a page: a page's sheet_ and its entry in pages_
 * refer to each other, and whichever side goes first must undo the link. AddPage needs the sheet's
 * window to exist, and it creates the page's window hidden. Activate then performs the switch for
 * program calls, tab clicks and removals alike.
 */
#include "platform/toolkit/HVXNVTabCtrlSheet.h"

#include "platform/toolkit/HVXNVTabCtrlPage.h"

// Pages may outlive the sheet; with the link cleared, their destructors do not call Forget on a
// sheet that is gone.
HVXNVTabCtrlSheet::~HVXNVTabCtrlSheet() {
    for (const Page& p : pages_) p.page->sheet_ = nullptr;
}

HVXNVTabCtrlPage::~HVXNVTabCtrlPage() {
    if (sheet_) sheet_->Forget(this);
}

// Runs from the page's destructor, so it only drops the entry and calls nothing on the page. If
// that page was active, no neighbour takes its place.
void HVXNVTabCtrlSheet::Forget(HVXNVTabCtrlPage* page) {
    const int index = GetPageIndex(page);
    if (index < 0) return;
    pages_.erase(pages_.begin() + index);
    if (active_ == index)
        active_ = -1;
    else if (active_ > index)
        --active_;
}

bool HVXNVTabCtrlPage::CreatePage(HVXNVTabCtrlSheet* sheet) {
    if (IsWindowCreated() || sheet_) return false;
    // Set before the window is made so that the page's OnInitDialog can already reach its sheet; a
    // failed creation takes it back, leaving the page free to be added again.
    sheet_ = sheet;
    if (!CreateFromTemplate(GetTemplateId(), sheet, true)) {
        sheet_ = nullptr;
        return false;
    }
    return true;
}

bool HVXNVTabCtrlSheet::AddPage(HVXNVTabCtrlPage* page, const std::string& title) {
    if (!page || page->sheet_ || !IsWindowCreated()) return false;
    if (!page->CreatePage(this)) return false;
    page->ShowWindow(SW_HIDE);
    std::string shown = title;
    if (shown.empty() && page->GetTemplate()) shown = page->GetTemplate()->caption;
    pages_.push_back({page, shown});
    Changed(qm::eWndChange::Content);
    // The first page becomes active by itself. If it refuses in OnSetActive, active_ stays -1 and
    // the next AddPage tries page 0 again.
    if (active_ < 0) Activate(0);
    return true;
}

bool HVXNVTabCtrlSheet::RemovePage(HVXNVTabCtrlPage* page) {
    return RemovePage(GetPageIndex(page));
}

bool HVXNVTabCtrlSheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) return false;
    HVXNVTabCtrlPage* page = pages_[index].page;
    pages_.erase(pages_.begin() + index);
    // The link is cut before the window is destroyed, so a page deleted during that call has no
    // sheet to leave.
    page->sheet_ = nullptr;
    page->DestroyWindow();
    if (active_ == index) {
        // Reset first so that Activate neither asks the removed page for leave nor takes the index
        // as already active. Removing active page 2 of three then activates page 1, the new last
        // one.
        active_ = -1;
        if (!pages_.empty()) Activate(std::min(index, GetPageCount() - 1));
    } else if (active_ > index) {
        --active_;
    }
    Changed(qm::eWndChange::Content);
    return true;
}

void HVXNVTabCtrlSheet::RemoveAllPages() {
    while (!pages_.empty()) RemovePage(GetPageCount() - 1);
}

HVXNVTabCtrlPage* HVXNVTabCtrlSheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[index].page : nullptr;
}

int HVXNVTabCtrlSheet::GetPageIndex(const HVXNVTabCtrlPage* page) const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (pages_[i].page == page) return i;
    return -1;
}

std::string HVXNVTabCtrlSheet::GetPageTitle(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[index].title : std::string();
}

bool HVXNVTabCtrlSheet::Activate(int index) {
    if (index < 0 || index >= GetPageCount()) return false;
    if (index == active_) return true;
    // The old page is asked before the new one, and nothing is hidden until both agree, so a
    // refusal leaves the old page showing.
    if (HVXNVTabCtrlPage* old = GetActivePage()) {
        if (!old->OnKillActive()) return false;
    }
    HVXNVTabCtrlPage* next = pages_[index].page;
    if (!next->OnSetActive()) return false;
    if (HVXNVTabCtrlPage* old = GetActivePage()) old->ShowWindow(SW_HIDE);
    active_ = index;
    next->ShowWindow(SW_SHOW);
    Changed(qm::eWndChange::Selection);
    return true;
}

bool HVXNVTabCtrlSheet::SetActivePage(int index) {
    return Activate(index);
}

bool HVXNVTabCtrlSheet::UserSelectTab(int index) {
    if (!IsWindowEnabled() || !IsWindowVisible() || index < 0 || index >= GetPageCount()) return false;
    if (index == active_) return true;
    // The parent can veto with a nonzero result, before any page is asked. SelChange follows only
    // a completed switch; SetActivePage sends neither event.
    qm::CtrlEvent changing;
    changing.kind = qm::eCtrlEvent::SelChanging;
    changing.item = index;
    NotifyParent(changing);
    if (changing.result != 0) return false;
    if (!Activate(index)) return false;
    qm::CtrlEvent changed;
    changed.kind = qm::eCtrlEvent::SelChange;
    changed.item = index;
    NotifyParent(changed);
    return true;
}

bool HVXNVTabCtrlSheet::DestroyWindow() {
    // Pages are unlinked, not deleted, before the window goes, so they can later be destroyed or
    // added to another sheet without reaching back here.
    for (const Page& p : pages_) p.page->sheet_ = nullptr;
    pages_.clear();
    active_ = -1;
    return CWnd::DestroyWindow();
}
