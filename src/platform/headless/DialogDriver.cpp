#include "platform/headless/DialogDriver.h"

#include <cstdio>

#include "platform/toolkit/HVXDialog.h"

namespace qm {

void CDialogDriver::Fail(const std::string& what) {
    if (CHeadlessBackend* backend = CHeadlessBackend::Current())
        backend->Fail("driver: " + what);
    else
        std::fprintf(stderr, "driver: %s\n", what.c_str());
}

CWnd* CDialogDriver::Search(CWnd& from, int id) {
    if (CWnd* direct = from.GetDlgItem(id)) return direct;
    for (CWnd* child : from.GetChildren())
        if (CWnd* found = Search(*child, id)) return found;
    return nullptr;
}

bool CDialogDriver::Reachable(const CWnd& wnd) {
    if (!wnd.IsWindowCreated() || !wnd.IsWindowVisible()) return false;
    for (const CWnd* w = &wnd; w; w = w->GetParent()) {
        if (!w->IsWindowEnabled()) return false;
        if (w->GetStyle() & WS_POPUP) break;
    }
    return true;
}

bool CDialogDriver::Click(int id) {
    CWnd* wnd = Find(id);
    if (!wnd || !Reachable(*wnd)) return false;
    if (auto* button = dynamic_cast<CButton*>(wnd)) return button->UserClick();
    if (auto* text = dynamic_cast<CStatic*>(wnd)) return text->UserClick();
    Fail("control " + std::to_string(id) + " (" + wnd->GetWindowClassName() + ") cannot be clicked");
    return false;
}

bool CDialogDriver::Type(int id, const std::string& text) {
    CWnd* wnd = Find(id);
    if (!wnd || !Reachable(*wnd)) return false;
    if (auto* edit = dynamic_cast<CEdit*>(wnd)) return edit->UserType(text);
    if (auto* combo = dynamic_cast<CComboBox*>(wnd)) return combo->UserType(text);
    Fail("control " + std::to_string(id) + " (" + wnd->GetWindowClassName() + ") takes no typing");
    return false;
}

void CDialogDriver::Leave() {
    CWnd::ReleaseFocus();
}

bool CDialogDriver::TypeAndLeave(int id, const std::string& text) {
    const bool typed = Type(id, text);
    if (typed) Leave();
    return typed;
}

bool CDialogDriver::Focus(int id) {
    CWnd* wnd = Find(id);
    if (!wnd || !Reachable(*wnd)) return false;
    wnd->SetFocus();
    return true;
}

bool CDialogDriver::Pick(int id, const std::string& entry) {
    auto* combo = Find<CComboBox>(id);
    if (!combo || !Reachable(*combo)) return false;
    const int index = combo->FindStringExact(-1, entry);
    if (index == CB_ERR) {
        Fail("combo box " + std::to_string(id) + " has no entry \"" + entry + "\"");
        return false;
    }
    return combo->UserPick(index);
}

bool CDialogDriver::PickIndex(int id, int index) {
    auto* combo = Find<CComboBox>(id);
    if (!combo || !Reachable(*combo)) return false;
    return combo->UserPick(index);
}

bool CDialogDriver::ClickItem(int id, int item, unsigned keyFlags) {
    auto* list = Find<HVXListCtrl>(id);
    if (!list || !Reachable(*list)) return false;
    return list->UserClickItem(item, keyFlags);
}

bool CDialogDriver::SelectItems(int id, const std::vector<int>& items) {
    auto* list = Find<HVXListCtrl>(id);
    if (!list || !Reachable(*list)) return false;
    return list->UserSelectItems(items);
}

bool CDialogDriver::SelectTab(int id, int index) {
    auto* sheet = Find<HVXNVTabCtrlSheet>(id);
    if (!sheet || !Reachable(*sheet)) return false;
    return sheet->UserSelectTab(index);
}

bool CDialogDriver::PressKeys(int id, std::initializer_list<unsigned> keys) {
    CWnd* target = id == 0 ? root_ : Find(id);
    if (!target || !Reachable(*target)) return false;
    const HWND handle = target->GetSafeHwnd();
    for (unsigned key : keys) {
        if (!FromHandle(handle)) return true;
        RouteInputMessage(*target, WM_KEYDOWN, key);
    }
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
        if (!FromHandle(handle)) return true;
        RouteInputMessage(*target, WM_KEYUP, *it);
    }
    return true;
}

void CDialogDriver::Close() {
    root_->SendMessage(WM_CLOSE);
}

int CDialogDriver::Pump() {
    return PumpMessages();
}

std::string CDialogDriver::Text(int id) const {
    CWnd* wnd = Find(id);
    return wnd ? wnd->GetWindowText() : std::string();
}

bool CDialogDriver::IsEnabled(int id) const {
    CWnd* wnd = Find(id);
    return wnd && wnd->IsWindowEnabled();
}

bool CDialogDriver::IsVisible(int id) const {
    CWnd* wnd = Find(id);
    return wnd && wnd->IsWindowVisible();
}

int CDialogDriver::Check(int id) const {
    auto* button = Find<CButton>(id);
    return button ? button->GetCheck() : BST_UNCHECKED;
}

std::string CDialogDriver::ToolTip(int id) const {
    if (!Find(id)) return {};
    for (CWnd* w = root_; w; w = w->GetParent())
        if (auto* dialog = dynamic_cast<HVXDialog*>(w)) return dialog->ToolTipFor(id);
    return {};
}

}  // namespace qm
