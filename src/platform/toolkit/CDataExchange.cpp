/*
 * Moves values between a dialog's controls and its variables. The DDX_ functions do nothing once
 * the pass has failed, and find their control through PrepareCtrl; apart from DDX_Control, which
 * binds in either direction, they then read or write it according to m_bSaveAndValidate. The
 * shared CDataExchange carries the failed flag, so the first failure stops the exchanges after it,
 * while values read before it stay stored. A control of the wrong type for a radio, check or combo
 * exchange is skipped without failing the pass.
 */
#include "platform/toolkit/CDataExchange.h"

#include <cstdio>

#include "platform/msgbox/MessageBox.h"
#include "platform/toolkit/CButton.h"
#include "platform/toolkit/CComboBox.h"
#include "platform/toolkit/HVXDialog.h"
#include "res/Strings.h"
#include "units/NumberText.h"

CWnd* CDataExchange::PrepareCtrl(int id) {
    CWnd* ctrl = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (!ctrl) {
        // A fault of the dialog's exchange list, not of the user's input.
        std::fprintf(stderr, "Quillmark: dialog %u has no control %d to exchange with\n",
                     m_pDlgWnd ? m_pDlgWnd->GetTemplateId() : 0u, id);
        Fail();
    }
    return ctrl;
}

namespace {

// The user typed something the exchange refuses: say so, put the focus on
// the control and fail the pass.
void Refuse(CDataExchange* pDX, CWnd* ctrl, unsigned messageId) {
    qm::ShowWarning(qm::LoadString(messageId));
    ctrl->SetFocus();
    pDX->Fail();
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (pDX->Failed() || control.IsWindowCreated()) return;
    if (!pDX->PrepareCtrl(id)) return;
    // Puts `control` in the placeholder's place among the dialog's children, so later exchanges
    // for this id find it.
    control.SubclassDlgItem(id, pDX->m_pDlgWnd);
}

void DDX_Radio(CDataExchange* pDX, int firstId, int& index) {
    if (pDX->Failed()) return;
    auto* first = dynamic_cast<CButton*>(pDX->PrepareCtrl(firstId));
    if (!first) return;
    // RadioGroup also walks back when `first` lacks WS_GROUP: for A, B, C with B as firstId it
    // returns all three. Trimming leaves B, C, so a checked C is index 1.
    std::vector<CButton*> group = first->RadioGroup();
    // The group starts at `firstId`, whatever lies before it.
    while (!group.empty() && group.front() != first) group.erase(group.begin());
    if (pDX->m_bSaveAndValidate) {
        // Stays -1 when none is checked or the group is empty; with several checked, the last one
        // counts.
        index = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i]->GetCheck() == BST_CHECKED) index = static_cast<int>(i);
    } else {
        // An index of -1 or past the end unchecks the whole group.
        for (size_t i = 0; i < group.size(); ++i)
            group[i]->SetCheck(static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED);
    }
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    if (pDX->Failed()) return;
    CWnd* ctrl = pDX->PrepareCtrl(id);
    if (!ctrl) return;
    if (pDX->m_bSaveAndValidate)
        value = ctrl->GetWindowText();
    else
        ctrl->SetWindowText(value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    if (pDX->Failed()) return;
    CWnd* ctrl = pDX->PrepareCtrl(id);
    if (!ctrl) return;
    if (!pDX->m_bSaveAndValidate) {
        ctrl->SetWindowText(qm::FormatC("%d", value));
        return;
    }
    std::string text = ctrl->GetWindowText();
    // A text of two spaces, "42" and a tab gives b 2 and e 3, hence substr(2, 2), "42". A blank
    // text gives npos and becomes empty.
    const size_t b = text.find_first_not_of(" \t");
    const size_t e = text.find_last_not_of(" \t");
    text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    // Wider than int, so the range is tested before narrowing: 3000000000 is refused, not wrapped,
    // and `value` keeps what it had.
    long long parsed = 0;
    if (!qm::ParseDecimalInt(text, parsed) || parsed < INT32_MIN || parsed > INT32_MAX) {
        Refuse(pDX, ctrl, kStrToolkitEnterInteger);
        return;
    }
    value = static_cast<int>(parsed);
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
    if (pDX->Failed()) return;
    CWnd* ctrl = pDX->PrepareCtrl(id);
    if (!ctrl) return;
    if (!pDX->m_bSaveAndValidate) {
        ctrl->SetWindowText(qm::FormatG(value));
        return;
    }
    std::string text = ctrl->GetWindowText();
    const size_t b = text.find_first_not_of(" \t");
    const size_t e = text.find_last_not_of(" \t");
    text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    double parsed = 0;
    if (!qm::ParseDecimalReal(text, parsed)) {
        Refuse(pDX, ctrl, kStrToolkitEnterNumber);
        return;
    }
    value = parsed;
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    if (pDX->Failed()) return;
    auto* button = dynamic_cast<CButton*>(pDX->PrepareCtrl(id));
    if (!button) return;
    if (pDX->m_bSaveAndValidate)
        value = button->GetCheck();
    else
        button->SetCheck(value);
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    if (pDX->Failed()) return;
    auto* combo = dynamic_cast<CComboBox*>(pDX->PrepareCtrl(id));
    if (!combo) return;
    if (pDX->m_bSaveAndValidate)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

void DDX_CBString(CDataExchange* pDX, int id, std::string& value) {
    if (pDX->Failed()) return;
    auto* combo = dynamic_cast<CComboBox*>(pDX->PrepareCtrl(id));
    if (!combo) return;
    if (pDX->m_bSaveAndValidate) {
        value = combo->GetWindowText();
        return;
    }
    // A pick-only box without a match keeps the selection it had.
    if (combo->SelectString(-1, value) == CB_ERR && combo->IsEditable()) combo->SetWindowText(value);
}
