// The main dialog's controls, found by id as a user's input finds them.
#pragma once

#include "dialog/CQuillmarkDlg.h"
#include "dialog/CStatusLine.h"
#include "platform/headless/DialogDriver.h"

namespace qm::test {

// Gives tests typed references to the main dialog's controls: the named helpers fix the control
// type, and some also the id, then pass both to this template.
template <class T>
T& MainControl(CQuillmarkDlg& dlg, int id) {
    // The id must belong to an existing control of type T, because the pointer is dereferenced at
    // once; the dialog has to outlive the reference.
    return *CDialogDriver(dlg).Find<T>(id);
}
inline CComboBox& SchemeCombo(CQuillmarkDlg& dlg) {
    return MainControl<CComboBox>(dlg, CQuillmarkDlg::kIdSchemeCombo);
}
inline HVXListCtrl& LayerList(CQuillmarkDlg& dlg) {
    return MainControl<HVXListCtrl>(dlg, CQuillmarkDlg::kIdLayerList);
}
inline HVXGridCtrl& AnalysisGrid(CQuillmarkDlg& dlg) {
    return MainControl<HVXGridCtrl>(dlg, CQuillmarkDlg::kIdAnalysisGrid);
}
inline HVXGridCtrl& GroupGrid(CQuillmarkDlg& dlg) {
    return MainControl<HVXGridCtrl>(dlg, CQuillmarkDlg::kIdGroupGrid);
}
inline CButton& Button(CQuillmarkDlg& dlg, int id) {
    return MainControl<CButton>(dlg, id);
}
inline CStatusLine& StatusLine(CQuillmarkDlg& dlg, int id) {
    return MainControl<CStatusLine>(dlg, id);
}

}  // namespace qm::test
