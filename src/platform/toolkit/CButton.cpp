/*
 * Keeps the check state and icon of a button and plays out a user's click. UserClick is the entry
 * point: it takes the focus, updates the check state through SetCheck and RadioGroup, and only
 * then tells the parent, so a Clicked handler reads the new state. RadioGroup works out the group
 * from sibling order and WS_GROUP at each call; nothing about membership is stored.
 */
#include "platform/toolkit/CButton.h"

#include <algorithm>

#include "res/Bitmaps.h"

void CButton::SetCheck(int state) {
    if (check_ == state) return;
    check_ = state;
    Changed(qm::eWndChange::Content);
}

bool CButton::SetIcon(UINT iconId, int cx, int cy) {
    if (iconId != 0 && !qm::FindImage(iconId, qm::eImageKind::Icon)) return false;
    iconId_ = iconId;
    iconSize_ = {cx, cy};
    Changed(qm::eWndChange::Content);
    return true;
}

std::vector<CButton*> CButton::RadioGroup() {
    std::vector<CButton*> group;
    CWnd* parent = GetParent();
    if (kind_ != eKind::Radio || !parent) return group;
    const auto& siblings = parent->GetChildren();
    auto self = std::find(siblings.begin(), siblings.end(), this);
    // Back to the first button of the group, then forward to its end.
    auto first = self;
    // With siblings radio+WS_GROUP, radio, radio, radio+WS_GROUP and `this` at index 2, this loop
    // stops at 0 and the next one at 3, so the group is 0 to 2.
    while (first != siblings.begin() && !((*first)->GetStyle() & WS_GROUP)) {
        auto* prev = dynamic_cast<CButton*>(*(first - 1));
        if (!prev || prev->kind_ != eKind::Radio) break;
        --first;
    }
    for (auto it = first; it != siblings.end(); ++it) {
        auto* b = dynamic_cast<CButton*>(*it);
        if (!b || b->kind_ != eKind::Radio) break;
        if (it != first && (b->GetStyle() & WS_GROUP)) break;
        group.push_back(b);
    }
    return group;
}

bool CButton::UserClick() {
    if (!IsWindowEnabled() || !IsWindowVisible() || kind_ == eKind::GroupBox) return false;
    // The handle is taken first because `this` may no longer exist after SetFocus.
    const HWND self = GetSafeHwnd();
    SetFocus();
    // The handler of a field the focus left may have closed the dialog.
    if (!qm::FromHandle(self)) return true;
    if (kind_ == eKind::CheckBox) {
        // An indeterminate box also becomes checked.
        SetCheck(check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    } else if (kind_ == eKind::Radio) {
        for (CButton* b : RadioGroup()) b->SetCheck(b == this ? BST_CHECKED : BST_UNCHECKED);
    }
    NotifyParent(qm::eCtrlEvent::Clicked);
    return true;
}

void CButton::TakeOverState(CWnd& placeholder) {
    if (auto* b = dynamic_cast<CButton*>(&placeholder)) {
        kind_ = b->kind_;
        default_ = b->default_;
        check_ = b->check_;
        iconId_ = b->iconId_;
        iconSize_ = b->iconSize_;
    }
}
