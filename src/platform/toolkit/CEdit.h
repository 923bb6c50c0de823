// Edit boxes. The user types into a box (Change) and leaves it (KillFocus,
// which the dialogs use to validate what was typed).
#pragma once

#include "platform/toolkit/CWnd.h"

class CEdit : public CWnd {
public:
    void SetReadOnly(bool readOnly = true);
    bool IsReadOnly() const { return readOnly_; }
    // Most characters the box takes; 0 for no limit.
    void SetLimitText(int limit) { limit_ = limit; }
    int GetLimitText() const { return limit_; }
    void SetSel(int start, int end);
    void GetSel(int& start, int& end) const {
        start = selStart_;
        end = selEnd_;
    }

    // The user replaces the box's text by typing: the box takes the focus
    // and the text (cut to the limit), and the parent hears Change. False
    // when a disabled, hidden or read-only box ignores the typing.
    bool UserType(const std::string& text);

protected:
    void TakeOverState(CWnd& placeholder) override;

private:
    bool readOnly_ = false;
    int limit_ = 0;
    int selStart_ = 0;
    int selEnd_ = 0;
};
