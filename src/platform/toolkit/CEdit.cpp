/*
 * Adds a read-only state, a length limit and a selection to a window's text, and lets UserType
 * replace that text as a user would.
 */
#include "platform/toolkit/CEdit.h"

#include <algorithm>

#include "res/DialogTemplate.h"

void CEdit::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    const unsigned flag = qm::kTplReadOnly;
    ModifyStyle(readOnly ? 0u : flag, readOnly ? flag : 0u);
}

void CEdit::SetSel(int start, int end) {
    // -1 stands for the end of the text, as in the framework.
    const int length = static_cast<int>(GetWindowText().size());
    // For a text of length 5, (0, -1) selects 0 to 5, (2, 9) is cut to 2 to 5, and (-1, -1) puts
    // both ends at 5.
    selStart_ = start < 0 ? length : std::min(start, length);
    selEnd_ = end < 0 ? length : std::min(end, length);
    Changed(qm::eWndChange::Selection);
}

bool CEdit::UserType(const std::string& text) {
    if (!IsWindowEnabled() || !IsWindowVisible() || readOnly_) return false;
    const HWND self = GetSafeHwnd();
    SetFocus();
    if (!qm::FromHandle(self)) return true;
    const std::string typed =
        limit_ > 0 && static_cast<int>(text.size()) > limit_ ? text.substr(0, limit_) : text;
    // Typing the same text again sends no Change, though the selection still collapses to the end.
    if (typed != GetWindowText()) {
        SetWindowText(typed);
        NotifyParent(qm::eCtrlEvent::Change);
    }
    selStart_ = selEnd_ = static_cast<int>(typed.size());
    return true;
}

void CEdit::TakeOverState(CWnd& placeholder) {
    if (auto* e = dynamic_cast<CEdit*>(&placeholder)) {
        readOnly_ = e->readOnly_;
        limit_ = e->limit_;
    }
}
