#include "platform/toolkit/ControlFactory.h"

#include <map>

#include "platform/toolkit/CButton.h"
#include "platform/toolkit/CComboBox.h"
#include "platform/toolkit/CEdit.h"
#include "platform/toolkit/CProgressCtrl.h"
#include "platform/toolkit/CStatic.h"
#include "platform/toolkit/HVXListCtrl.h"
#include "platform/toolkit/HVXNVTabCtrlSheet.h"

// A window that exists only to be set up from a template entry: MarkCreated
// is protected, and a control made here has no parent yet.
class CWndAccess {
public:
    static void Init(CWnd& wnd, const qm::DialogControl& e, const std::string& className) {
        wnd.MarkCreated(
            nullptr, e.id, className, e.text,
            CRect(e.rect.left, e.rect.top, e.rect.left + e.rect.width, e.rect.top + e.rect.height),
            qm::WindowStyleOf(e));
    }
};

namespace qm {

namespace {

std::map<std::string, ControlMaker>& Makers() {
    static std::map<std::string, ControlMaker> makers;
    return makers;
}

std::unique_ptr<CWnd> MakeOfKind(const DialogControl& e) {
    switch (e.kind) {
        case eCtrlKind::PushButton: {
            auto b = std::make_unique<CButton>(CButton::eKind::Push);
            b->SetDefault((e.style & kTplDefault) != 0);
            return b;
        }
        case eCtrlKind::CheckBox:
            return std::make_unique<CButton>(CButton::eKind::CheckBox);
        case eCtrlKind::RadioButton:
            return std::make_unique<CButton>(CButton::eKind::Radio);
        case eCtrlKind::GroupBox:
            return std::make_unique<CButton>(CButton::eKind::GroupBox);
        case eCtrlKind::Static:
        case eCtrlKind::Picture:
            return std::make_unique<CStatic>();
        case eCtrlKind::Edit: {
            auto edit = std::make_unique<CEdit>();
            edit->SetReadOnly((e.style & kTplReadOnly) != 0);
            return edit;
        }
        case eCtrlKind::ComboBox: {
            auto combo = std::make_unique<CComboBox>();
            combo->SetSorted((e.style & kTplSort) != 0);
            combo->SetEditable((e.style & kTplDropDown) != 0);
            for (const std::string& item : e.items) combo->AddString(item);
            return combo;
        }
        case eCtrlKind::ListControl: {
            auto list = std::make_unique<HVXListCtrl>();
            list->SetSingleSelection((e.style & kTplSingleSel) != 0);
            if (e.style & kTplGridLines) list->SetExtendedStyle(LVS_EX_GRIDLINES);
            return list;
        }
        case eCtrlKind::TabControl:
            return std::make_unique<HVXNVTabCtrlSheet>();
        case eCtrlKind::Progress:
            return std::make_unique<CProgressCtrl>();
        case eCtrlKind::Custom: {
            auto maker = Makers().find(e.className);
            if (maker != Makers().end()) return maker->second(e);
            return std::make_unique<CWnd>();
        }
    }
    return std::make_unique<CWnd>();
}

}  // namespace

unsigned WindowStyleOf(const DialogControl& entry) {
    return entry.style;
}

std::unique_ptr<CWnd> CreateTemplateControl(const DialogControl& entry) {
    std::unique_ptr<CWnd> wnd = MakeOfKind(entry);
    const std::string className = entry.className.empty() ? DefaultClassName(entry.kind) : entry.className;
    // A read-only edit box keeps its flag through the style set below.
    CWndAccess::Init(*wnd, entry, className);
    if (entry.kind == eCtrlKind::Picture) {
        // A picture's text names nothing shown; its bitmap is set by code.
        wnd->SetWindowText("");
    }
    return wnd;
}

void RegisterControlClass(const std::string& className, ControlMaker make) {
    Makers()[className] = std::move(make);
}

}  // namespace qm
