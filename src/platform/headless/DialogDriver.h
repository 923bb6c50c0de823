// Drives a dialog (or any window) the way a user would, by control id:
// click, type into a field and leave it, pick a combo-box entry, select list
// items, pick a tab, press keys, close the window. Each action behaves as on
// a real screen: a disabled or hidden control ignores the user, and the
// action then returns false. A control that does not exist, or is not of the
// kind the action needs, is a fault of the test and is reported as a
// failure of the headless session.
//
// Drivers of other control kinds (the grid's) build on Find<T>() and
// Reachable().
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/headless/HeadlessBackend.h"
#include "platform/toolkit/CButton.h"
#include "platform/toolkit/CComboBox.h"
#include "platform/toolkit/CEdit.h"
#include "platform/toolkit/CStatic.h"
#include "platform/toolkit/HVXListCtrl.h"
#include "platform/toolkit/HVXNVTabCtrlSheet.h"

namespace qm {

class CDialogDriver {
public:
    explicit CDialogDriver(CWnd& root) : root_(&root) {}

    CWnd& Root() const { return *root_; }

    // The control `id` as a T; nullptr (and a failure) when there is none or
    // it is of another kind. Searches the root's children, then their
    // children (a tab sheet's pages), depth first.
    template <class T = CWnd>
    T* Find(int id) const {
        CWnd* wnd = Search(*root_, id);
        if (!wnd) {
            Fail("there is no control " + std::to_string(id));
            return nullptr;
        }
        T* typed = dynamic_cast<T*>(wnd);
        if (!typed)
            Fail("control " + std::to_string(id) + " (" + wnd->GetWindowClassName() +
                 ") is not of the kind the action needs");
        return typed;
    }
    // Whether a user can reach the window: it and its parents are visible
    // and enabled.
    static bool Reachable(const CWnd& wnd);

    // Buttons, check boxes, radio buttons, notifying statics.
    bool Click(int id);
    // Types `text` into an edit box or an editable combo box (it takes the
    // focus); Leave then takes the focus away, as a click elsewhere does.
    bool Type(int id, const std::string& text);
    void Leave();
    bool TypeAndLeave(int id, const std::string& text);
    // Moves the focus to a control (SetFocus/KillFocus).
    bool Focus(int id);
    // Combo boxes: pick the entry with exactly this text, or by index.
    bool Pick(int id, const std::string& entry);
    bool PickIndex(int id, int index);
    // List controls.
    bool ClickItem(int id, int item, unsigned keyFlags = 0);
    bool SelectItems(int id, const std::vector<int>& items);
    // Tab sheets.
    bool SelectTab(int id, int index);
    // Presses the keys in order and releases them in reverse (VK_CONTROL,
    // 'C' is Ctrl+C), as key-down and key-up messages to control `id` (0:
    // the root) through the input filters.
    bool PressKeys(int id, std::initializer_list<unsigned> keys);
    bool PressKey(int id, unsigned key) { return PressKeys(id, {key}); }
    // The window's close box (WM_CLOSE).
    void Close();
    // Delivers posted messages; returns how many.
    int Pump();

    // Reading what the user sees.
    std::string Text(int id) const;
    bool IsEnabled(int id) const;
    bool IsVisible(int id) const;
    int Check(int id) const;
    std::string ToolTip(int id) const;

    static void Fail(const std::string& what);

private:
    static CWnd* Search(CWnd& from, int id);
    CWnd* root_;
};

}  // namespace qm
