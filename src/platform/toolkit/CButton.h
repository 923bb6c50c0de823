// Buttons: push buttons, check boxes, radio buttons and group boxes. Check
// boxes and radio buttons check themselves when the user clicks them; a
// radio button unchecks the other buttons of its group.
#pragma once

#include "platform/toolkit/CWnd.h"

class CButton : public CWnd {
public:
    enum class eKind { Push, CheckBox, Radio, GroupBox };

    explicit CButton(eKind kind = eKind::Push) : kind_(kind) {}

    eKind GetKind() const { return kind_; }
    void SetKind(eKind kind) { kind_ = kind; }
    bool IsDefault() const { return default_; }
    void SetDefault(bool isDefault) { default_ = isDefault; }

    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; does not notify.
    void SetCheck(int state);
    int GetCheck() const { return check_; }

    // The icon shown on the button, 0 for none; false when the icon resource
    // does not exist.
    bool SetIcon(UINT iconId, int cx, int cy);
    UINT GetIconId() const { return iconId_; }
    CSize GetIconSize() const { return iconSize_; }

    // The radio buttons of this button's group, in tab order (this included).
    std::vector<CButton*> RadioGroup();

    // The user clicks the button: it takes the focus, a check box toggles, a
    // radio button checks itself and unchecks its group, then the parent
    // hears Clicked. False when a disabled or hidden button ignores the click.
    bool UserClick();

protected:
    void TakeOverState(CWnd& placeholder) override;

private:
    eKind kind_;
    bool default_ = false;
    int check_ = BST_UNCHECKED;
    UINT iconId_ = 0;
    CSize iconSize_;
};
