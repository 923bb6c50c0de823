// Dialog data exchange: DoDataExchange lists, per control, how a member of
// the dialog and the control trade values; UpdateData runs the list in one
// direction. Reading (m_bSaveAndValidate) takes the controls into the
// members, showing puts the members into the controls. A value the user must
// correct fails the exchange: the user is told, the control gets the focus
// and the remaining exchanges of that pass are skipped.
#pragma once

#include <string>

#include "platform/toolkit/CWnd.h"

class HVXDialog;

class CDataExchange {
public:
    CDataExchange(HVXDialog* dialog, bool saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    // The control `id` of the dialog, or nullptr (reported as a fault of the
    // dialog's exchange list).
    CWnd* PrepareCtrl(int id);
    // Marks the pass failed; later exchanges do nothing.
    void Fail() { failed_ = true; }
    bool Failed() const { return failed_; }

    HVXDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;

private:
    bool failed_ = false;
};

// Binds `control` to the dialog's control `id` (once; later passes leave it bound).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// The radio group whose first button is `firstId` (up to the next control
// with the group style or a control that is not a radio button) and the
// index of its checked button, -1 for none.
void DDX_Radio(CDataExchange* pDX, int firstId, int& index);
// The text of a control.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// A whole number in an edit box; reading refuses a text that is not one.
void DDX_Text(CDataExchange* pDX, int id, int& value);
// A real in an edit box; reading refuses a text that is not one.
void DDX_Text(CDataExchange* pDX, int id, double& value);
// A check box's state: BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE.
void DDX_Check(CDataExchange* pDX, int id, int& value);
// A combo box's selected index (-1 for none).
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
// A combo box's text; showing selects the first entry beginning with the
// text (or, for an editable combo box with no such entry, puts the text in
// its edit field).
void DDX_CBString(CDataExchange* pDX, int id, std::string& value);
