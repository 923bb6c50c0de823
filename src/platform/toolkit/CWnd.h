// The window base of our toolkit layer. Every control and dialog of the
// component is a CWnd: it keeps its state (id, text, enabled, visible, style,
// rectangle) in memory, knows its parent and its children by id, routes
// control events to handlers of its parent's message map, and receives
// sent and posted messages.
//
// A backend may attach a peer to each window (a real widget that mirrors the
// state); the headless backend attaches none, so the in-memory state is the
// whole truth.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/WinDefs.h"

class CWnd;

namespace qm {

// Events a control reports to its parent (the notifications of the dialog
// framework: BN_CLICKED, EN_KILLFOCUS, CBN_SELCHANGE, LVN_ITEMCHANGED, ...).
enum class eCtrlEvent {
    Clicked,        // button, check box, radio button, picture, static text
    DoubleClicked,  // button, list control
    SetFocus,       // a control gained the focus
    KillFocus,      // a control lost the focus (an edit box is left)
    Change,         // the text of an edit box or of an editable combo box changed
    SelChange,      // the selection of a combo box or a tab control changed
    SelChanging,    // a tab control is about to change; a handler may veto (CtrlEvent::result = 1)
    DropDown,       // the list of a combo box opens
    CloseUp,        // the list of a combo box closes
    ItemChanged,    // an item of a list control changed state
    Custom,         // a control kind's own notification; `code` says which
};

// One event: who sent it and, for item events, which item and how it changed.
struct CtrlEvent {
    int id = 0;  // control id of the sender
    eCtrlEvent kind = eCtrlEvent::Clicked;
    CWnd* from = nullptr;   // the sender
    int code = 0;           // eCtrlEvent::Custom: the control kind's own code
    int item = -1;          // list control: the item
    int subItem = 0;        // list control: the column
    unsigned oldState = 0;  // list control: the item's state flags before
    unsigned newState = 0;  // list control: and after
    unsigned changed = 0;   // list control: which attributes changed (LVIF_STATE)
    LRESULT result = 0;     // a handler's answer where the event asks for one
};

// What changed on a window, for a backend's peer to mirror.
enum class eWndChange { Created, Text, Enabled, Visible, Style, Rect, Content, Selection, Focus, Destroyed };

// A backend's real widget for one window. The window calls Changed after each
// change of its state; the peer reads the new state from the window.
class IWindowPeer {
public:
    virtual ~IWindowPeer() = default;
    virtual void Changed(CWnd& wnd, eWndChange what) = 0;
};

}  // namespace qm

// Window styles the layer knows (a template control's style flags).
enum eWndStyle : unsigned {
    WS_VISIBLE = 0x10000000u,
    WS_DISABLED = 0x08000000u,
    WS_TABSTOP = 0x00010000u,
    WS_GROUP = 0x00020000u,  // first control of a radio group
    WS_POPUP = 0x80000000u,  // a top-level window (a dialog)
};

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Identity. The class name is the window class of a template control
    // ("Button", "Edit", "ComboBox", "HVXGRIDWND", ...).
    int GetDlgCtrlID() const { return id_; }
    void SetDlgCtrlID(int id) { id_ = id; }
    const std::string& GetWindowClassName() const { return className_; }

    // Existence: a window exists from its creation until DestroyWindow.
    // GetSafeHwnd gives a non-null handle while it exists.
    HWND GetSafeHwnd() const;
    bool IsWindowCreated() const { return created_; }

    // Text.
    virtual void SetWindowText(const std::string& text);
    virtual std::string GetWindowText() const;
    void GetWindowText(std::string& text) const { text = GetWindowText(); }
    int GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }

    // State. EnableWindow returns true when the window was disabled before;
    // ShowWindow returns true when it was visible before (as the framework does).
    bool EnableWindow(bool enable = true);
    bool IsWindowEnabled() const { return enabled_; }
    bool ShowWindow(int showCommand);
    // Visible itself and all its parents.
    bool IsWindowVisible() const;
    unsigned GetStyle() const { return style_; }
    void ModifyStyle(unsigned remove, unsigned add);

    // Placement, in the parent's client coordinates (dialog units for
    // template controls until a backend lays them out).
    void GetWindowRect(CRect* rect) const { *rect = rect_; }
    const CRect& GetWindowRect() const { return rect_; }
    void GetClientRect(CRect* rect) const { *rect = CRect(0, 0, rect_.Width(), rect_.Height()); }
    void MoveWindow(const CRect& rect, bool repaint = true);
    void MoveWindow(int x, int y, int width, int height, bool repaint = true) {
        MoveWindow(CRect(x, y, x + width, y + height), repaint);
    }
    void BringWindowToTop();
    // How often the window was raised to the top (tests read it).
    int GetRaiseCount() const { return raiseCount_; }
    void Invalidate(bool erase = true);
    void UpdateWindow() {}

    // Focus: one window of the process has it. Moving the focus reports
    // KillFocus to the parent of the window that loses it, then SetFocus for
    // the one that gains it.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    bool HasFocus() const { return GetFocus() == this; }
    // The window holding the focus loses it (KillFocus) and no window has it
    // afterwards: the user clicked outside the component's windows.
    static void ReleaseFocus();

    // Tree. Children keep their creation order (the tab order).
    CWnd* GetParent() const { return parent_; }
    CWnd* GetDlgItem(int id) const;
    const std::vector<CWnd*>& GetChildren() const { return children_; }
    // The nearest ancestor (or this) that is a top-level window (WS_POPUP),
    // else the root of the tree.
    CWnd* GetTopLevelParent();

    // Makes this object the child `id` of `parent`: it takes over the
    // existing child's id, text, style, rectangle, state and class name and
    // its place in the tab order; a template-created placeholder is then
    // deleted. The dialog framework's subclassing of a template control; data
    // exchange's control binding uses it. False when `parent` has no such child.
    bool SubclassDlgItem(int id, CWnd* parent);

    // Creates this window as a child of `parent` (a control made in code, not
    // from a template).
    bool CreateChild(CWnd* parent, int id, const std::string& className, const std::string& text,
                     const CRect& rect, unsigned style);

    // Destroys the window and its children: children that the window made
    // from its template are deleted, bound ones only lose their window. Then
    // PostNcDestroy runs, which may delete the object; touch nothing after it.
    virtual bool DestroyWindow();

    // Messages. SendMessage handles the message at once; PostMessage queues
    // it for qm::PumpMessages. A posted message whose window is gone by then
    // is dropped.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Message map. A handler is found by (control id, event kind) among the
    // children's events, or by message number for messages.
    template <class T>
    void MapEvent(int id, qm::eCtrlEvent kind, void (T::*handler)()) {
        T* self = static_cast<T*>(this);
        eventMap_[{id, kind}] = [self, handler](qm::CtrlEvent&) { (self->*handler)(); };
    }
    template <class T>
    void MapEvent(int id, qm::eCtrlEvent kind, void (T::*handler)(qm::CtrlEvent&)) {
        T* self = static_cast<T*>(this);
        eventMap_[{id, kind}] = [self, handler](qm::CtrlEvent& e) { (self->*handler)(e); };
    }
    void MapEvent(int id, qm::eCtrlEvent kind, std::function<void(qm::CtrlEvent&)> handler) {
        eventMap_[{id, kind}] = std::move(handler);
    }
    template <class T>
    void MapMessage(UINT message, LRESULT (T::*handler)(WPARAM, LPARAM)) {
        T* self = static_cast<T*>(this);
        messageMap_[message] = [self, handler](WPARAM w, LPARAM l) { return (self->*handler)(w, l); };
    }
    void MapMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler) {
        messageMap_[message] = std::move(handler);
    }

    // Input filter: called for a keyboard message aimed at this window or one
    // of its descendants before the target handles it; true consumes it.
    virtual bool PreTranslateMessage(MSG* /*msg*/) { return false; }

    // A control reports an event to its parent's message map. True when a
    // handler took it.
    bool NotifyParent(qm::CtrlEvent& event);
    bool NotifyParent(qm::eCtrlEvent kind);

    // The backend's peer, if any.
    qm::IWindowPeer* GetPeer() const { return peer_.get(); }
    void SetPeer(std::unique_ptr<qm::IWindowPeer> peer) { peer_ = std::move(peer); }

protected:
    // Handles one message; the default runs the message map, turns WM_COMMAND
    // into the command's Clicked event and WM_CLOSE into OnClose.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A child's event arrives here; the default runs the message map.
    virtual bool OnChildNotify(qm::CtrlEvent& event);
    // A command (a button's click or a posted WM_COMMAND) with no handler.
    virtual void OnUnmappedCommand(int /*id*/) {}
    virtual void OnClose() { DestroyWindow(); }
    // Called last by DestroyWindow, after the window is gone.
    virtual void PostNcDestroy() {}
    // Lets a control kind copy its own state from the placeholder it
    // replaces in SubclassDlgItem (e.g. the entries a template gave a combo box).
    virtual void TakeOverState(CWnd& /*placeholder*/) {}

    // Marks the window as existing (for windows made by the layer, e.g. a
    // dialog from its template) and sets its base state.
    void MarkCreated(CWnd* parent, int id, const std::string& className, const std::string& text,
                     const CRect& rect, unsigned style);
    // Adds a child the window owns (a control made from a template).
    CWnd* AdoptChild(std::unique_ptr<CWnd> child);
    void Changed(qm::eWndChange what);

private:
    void AttachTo(CWnd* parent, CWnd* replacing);
    void DetachFromParent();
    void DestroyChildren();
    void Unregister();

    int id_ = 0;
    std::string className_;
    std::string text_;
    bool enabled_ = true;
    bool visible_ = false;
    bool created_ = false;
    unsigned style_ = 0;
    CRect rect_;
    int raiseCount_ = 0;
    unsigned long serial_ = 0;  // handle while the window exists

    CWnd* parent_ = nullptr;
    std::vector<CWnd*> children_;
    std::vector<std::unique_ptr<CWnd>> owned_;

    std::map<std::pair<int, qm::eCtrlEvent>, std::function<void(qm::CtrlEvent&)>> eventMap_;
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> messageMap_;
    std::unique_ptr<qm::IWindowPeer> peer_;

    friend class CWndAccess;
};

namespace qm {

// Delivers the posted messages in the order they were posted, including
// those posted while delivering; returns how many were delivered.
int PumpMessages();
// Posted messages still waiting.
int PendingMessages();
// Drops every waiting message (a test's clean slate).
void DiscardMessages();

// Delivers one keyboard message to `target` the way a message loop does: the
// PreTranslateMessage filters of the target and of each parent up to its
// top-level window run first, from the target outwards; when none consumes
// the message the target handles it. True when it was consumed by a filter.
bool RouteInputMessage(CWnd& target, UINT message, WPARAM wParam, LPARAM lParam = 0);

// The window of a handle, or nullptr when that window no longer exists.
CWnd* FromHandle(HWND hwnd);

}  // namespace qm
