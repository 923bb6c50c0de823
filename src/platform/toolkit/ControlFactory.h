// Makes the control of a template entry: the kind's own class (CButton,
// CEdit, CStatic, CComboBox, HVXListCtrl, HVXNVTabCtrlSheet), or for a
// custom control the class registered for its window class name, else a
// plain placeholder CWnd that a control of that class binds to later
// (SubclassDlgItem), as grids do.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/CWnd.h"
#include "res/DialogTemplate.h"

namespace qm {

// The control for `entry`, with its state set from the entry but not yet in
// any window tree.
std::unique_ptr<CWnd> CreateTemplateControl(const DialogControl& entry);

// Makes custom controls of window class `className` with `make` from now on.
using ControlMaker = std::function<std::unique_ptr<CWnd>(const DialogControl&)>;
void RegisterControlClass(const std::string& className, ControlMaker make);

// The window style a template entry's style flags give.
unsigned WindowStyleOf(const DialogControl& entry);

}  // namespace qm
