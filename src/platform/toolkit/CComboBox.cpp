/*
 * Holds a combo box's entries, selection and edit text, and plays out what a user does to them.
 * Inserting and deleting adjust cur_ so that it stays on the same entry or becomes CB_ERR.
 * SetCurSel copies the chosen entry's text into edit_, which an editable box reports as its text,
 * while a pick-only box looks its text up by cur_. UserPick and UserType check the window's handle
 * again after steps that run handlers, since a handler may destroy the box.
 */
#include "platform/toolkit/CComboBox.h"

#include <algorithm>

#include "units/TextCase.h"

namespace {

using qm::CompareNoCase;
using qm::StartsWithNoCase;

}  // namespace

int CComboBox::AddString(const std::string& text) {
    int index = GetCount();
    // The binary search needs entries already in CompareNoCase order. Adding "b" to "a", "B", "c"
    // passes the equal "B" and stops at "c", so the index is 2.
    if (sorted_) {
        // After the entries that compare equal, so equal texts keep their order.
        auto at = std::upper_bound(
            items_.begin(), items_.end(), text,
            [](const std::string& t, const Item& item) { return CompareNoCase(t, item.text) < 0; });
        index = static_cast<int>(at - items_.begin());
    }
    return InsertString(index, text);
}

int CComboBox::InsertString(int index, const std::string& text) {
    if (index == -1) index = GetCount();
    if (index < 0 || index > GetCount()) return CB_ERR;
    items_.insert(items_.begin() + index, Item{text, 0});
    // With cur_ at 2, inserting at 1 or 2 moves it to 3; inserting at 3 leaves it alone.
    if (cur_ != CB_ERR && index <= cur_) ++cur_;
    Changed(qm::eWndChange::Content);
    return index;
}

int CComboBox::DeleteString(int index) {
    if (index < 0 || index >= GetCount()) return CB_ERR;
    items_.erase(items_.begin() + index);
    if (cur_ == index) {
        cur_ = CB_ERR;
        // An editable box keeps its text, which needs no matching entry.
        if (!editable_) edit_.clear();
    } else if (cur_ > index) {
        --cur_;
    }
    Changed(qm::eWndChange::Content);
    return GetCount();
}

void CComboBox::ResetContent() {
    items_.clear();
    cur_ = CB_ERR;
    edit_.clear();
    Changed(qm::eWndChange::Content);
}

std::string CComboBox::GetLBText(int index) const {
    return index >= 0 && index < GetCount() ? items_[index].text : std::string();
}

void CComboBox::SetItemData(int index, std::uintptr_t data) {
    if (index >= 0 && index < GetCount()) items_[index].data = data;
}

std::uintptr_t CComboBox::GetItemData(int index) const {
    return index >= 0 && index < GetCount() ? items_[index].data : 0;
}

int CComboBox::FindString(int startAfter, const std::string& prefix) const {
    const int n = GetCount();
    if (n == 0) return CB_ERR;
    // Four entries and startAfter 2 give the order 3, 0, 1, 2, so the starting entry is tried
    // last. With startAfter 3, first is 4 and 4 % 4 leads back to 0.
    const int first = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        if (StartsWithNoCase(items_[i].text, prefix)) return i;
    }
    return CB_ERR;
}

int CComboBox::FindStringExact(int startAfter, const std::string& text) const {
    const int n = GetCount();
    if (n == 0) return CB_ERR;
    const int first = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        if (items_[i].text == text) return i;
    }
    return CB_ERR;
}

int CComboBox::SelectString(int startAfter, const std::string& prefix) {
    const int found = FindString(startAfter, prefix);
    if (found == CB_ERR) return CB_ERR;
    SetCurSel(found);
    return found;
}

int CComboBox::SetCurSel(int index) {
    const bool valid = index >= 0 && index < GetCount();
    const int next = valid ? index : CB_ERR;
    // Selecting the current entry again still restores its text if SetWindowText has changed it
    // since. Clearing when nothing is selected does nothing, so typed text stays.
    if (next != cur_ || (valid && edit_ != items_[index].text)) {
        cur_ = next;
        edit_ = valid ? items_[index].text : std::string();
        Changed(qm::eWndChange::Selection);
    }
    return valid ? index : CB_ERR;
}

std::string CComboBox::GetWindowText() const {
    if (editable_) return edit_;
    return GetLBText(cur_);
}

void CComboBox::SetWindowText(const std::string& text) {
    if (editable_) {
        edit_ = text;
        Changed(qm::eWndChange::Text);
        return;
    }
    SetCurSel(FindStringExact(-1, text));
}

bool CComboBox::UserDropDown() {
    if (!UserCanReach()) return false;
    if (!dropped_) {
        SetFocus();
        dropped_ = true;
        NotifyParent(qm::eCtrlEvent::DropDown);
    }
    return true;
}

bool CComboBox::UserCloseUp() {
    if (!dropped_) return false;
    dropped_ = false;
    NotifyParent(qm::eCtrlEvent::CloseUp);
    return true;
}

bool CComboBox::UserPick(int index) {
    if (!UserCanReach() || index < 0 || index >= GetCount()) return false;
    const HWND self = GetSafeHwnd();
    UserDropDown();
    if (!qm::FromHandle(self)) return true;
    // Compared only now, as the DropDown handler may have refilled the list or moved the
    // selection.
    const bool changed = index != cur_;
    SetCurSel(index);
    if (changed) NotifyParent(qm::eCtrlEvent::SelChange);
    if (qm::FromHandle(self)) UserCloseUp();
    return true;
}

bool CComboBox::UserPick(const std::string& entry) {
    // No match gives CB_ERR, which the index overload rejects as out of range.
    return UserPick(FindStringExact(-1, entry));
}

bool CComboBox::UserType(const std::string& text) {
    if (!UserCanReach() || !editable_) return false;
    const HWND self = GetSafeHwnd();
    SetFocus();
    if (!qm::FromHandle(self)) return true;
    edit_ = text;
    // Typed text selects no entry, even when it equals one.
    cur_ = CB_ERR;
    Changed(qm::eWndChange::Text);
    NotifyParent(qm::eCtrlEvent::Change);
    return true;
}

void CComboBox::TakeOverState(CWnd& placeholder) {
    if (auto* c = dynamic_cast<CComboBox*>(&placeholder)) {
        items_ = c->items_;
        cur_ = c->cur_;
        sorted_ = c->sorted_;
        editable_ = c->editable_;
        edit_ = c->edit_;
    }
}
