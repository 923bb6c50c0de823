/*
 * Implements the window tree that the controls build on: state, handles, focus, ownership and
 * messages. MarkCreated registers a window under a fresh serial number and links it to its parent,
 * while SubclassDlgItem swaps a caller's object in for an existing control. State changes go to
 * the backend's peer through Changed, control events go to the parent through NotifyParent, and
 * posted messages wait until PumpMessages delivers them. The live-window map, serial counter,
 * focus and queue are shared by the process without locks, so windows belong on one thread.
 * Handlers may destroy windows, so callers keep a handle and ask FromHandle whether it is still
 * live.
 */
#include "platform/toolkit/CWnd.h"

#include "platform/toolkit/ToolkitBackend.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace {

// Windows that exist, by handle. A handle is never reused, so a message
// posted to a window that was destroyed and created again is dropped rather
// than delivered to the new incarnation.
std::unordered_map<unsigned long, CWnd*>& LiveWindows() {
    static std::unordered_map<unsigned long, CWnd*> live;
    return live;
}
// Starts at 1, so 0 can mean unregistered in serial_ and null as a handle.
unsigned long g_nextSerial = 1;

// The backend's widget for a window that now exists in its place in the tree.
std::unique_ptr<qm::IWindowPeer> MakePeer(CWnd& wnd) {
    qm::IToolkitBackend* backend = qm::GetToolkitBackend();
    return backend ? backend->CreatePeer(wnd) : nullptr;
}
CWnd* g_focus = nullptr;

// A multi-line edit box keeps Enter for itself (the template style flag).
constexpr unsigned kMultilineStyle = 0x0010u;

struct PostedMessage {
    unsigned long target;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::deque<PostedMessage>& Queue() {
    static std::deque<PostedMessage> queue;
    return queue;
}

bool IsSelfOrDescendant(const CWnd* wnd, const CWnd* root) {
    for (; wnd; wnd = wnd->GetParent())
        if (wnd == root) return true;
    return false;
}

}  // namespace

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // No virtual calls here: the derived parts are gone already.
    if (g_focus && IsSelfOrDescendant(g_focus, this)) g_focus = nullptr;
    // Children lose their parent first, so those deleted by owned_.clear() do not reach back into
    // children_.
    for (CWnd* child : children_) child->parent_ = nullptr;
    children_.clear();
    owned_.clear();
    Unregister();
    DetachFromParent();
}

HWND CWnd::GetSafeHwnd() const {
    // The handle is the serial number in pointer form, not an address to follow.
    return created_ ? reinterpret_cast<HWND>(serial_) : nullptr;
}

void CWnd::SetWindowText(const std::string& text) {
    if (text_ == text) return;
    text_ = text;
    Changed(qm::eWndChange::Text);
}

std::string CWnd::GetWindowText() const {
    return text_;
}

bool CWnd::EnableWindow(bool enable) {
    const bool wasDisabled = !enabled_;
    if (enabled_ != enable) {
        enabled_ = enable;
        // ModifyStyle derives enabled_ from style_ again, so the bit must be kept in step here.
        style_ = enable ? (style_ & ~WS_DISABLED) : (style_ | WS_DISABLED);
        Changed(qm::eWndChange::Enabled);
    }
    return wasDisabled;
}

bool CWnd::ShowWindow(int showCommand) {
    const bool wasVisible = visible_;
    const bool show = showCommand != SW_HIDE;
    if (visible_ != show) {
        visible_ = show;
        style_ = show ? (style_ | WS_VISIBLE) : (style_ & ~WS_VISIBLE);
        Changed(qm::eWndChange::Visible);
    }
    return wasVisible;
}

bool CWnd::IsWindowVisible() const {
    for (const CWnd* w = this; w; w = w->parent_) {
        if (!w->visible_) return false;
        if (w->style_ & WS_POPUP) break;  // a dialog's owner does not hide it
    }
    return true;
}

void CWnd::ModifyStyle(unsigned remove, unsigned add) {
    const unsigned old = style_;
    // A bit in both masks ends up set. Enabled and visible are then derived from the result, and
    // the backend hears a single Style change for all of it.
    style_ = (style_ & ~remove) | add;
    if (style_ == old) return;
    enabled_ = !(style_ & WS_DISABLED);
    visible_ = (style_ & WS_VISIBLE) != 0;
    Changed(qm::eWndChange::Style);
}

void CWnd::MoveWindow(const CRect& rect, bool /*repaint*/) {
    if (rect_ == rect) return;
    rect_ = rect;
    Changed(qm::eWndChange::Rect);
}

void CWnd::BringWindowToTop() {
    ++raiseCount_;
    Changed(qm::eWndChange::Visible);
}

void CWnd::Invalidate(bool /*erase*/) {
    Changed(qm::eWndChange::Content);
}

CWnd* CWnd::SetFocus() {
    CWnd* old = g_focus;
    if (old == this) return old;
    // Moved before any notification, so a KillFocus handler already sees the new focus. If the
    // handler destroys this window, g_focus is cleared and the check below ends the call without
    // touching the object.
    g_focus = this;
    if (old) {
        old->Changed(qm::eWndChange::Focus);
        old->NotifyParent(qm::eCtrlEvent::KillFocus);
        // The handler of the lost focus may have put the focus back.
        if (g_focus != this) return old;
    }
    Changed(qm::eWndChange::Focus);
    NotifyParent(qm::eCtrlEvent::SetFocus);
    return old;
}

CWnd* CWnd::GetFocus() {
    return g_focus;
}

void CWnd::ReleaseFocus() {
    CWnd* old = g_focus;
    if (!old) return;
    g_focus = nullptr;
    old->Changed(qm::eWndChange::Focus);
    old->NotifyParent(qm::eCtrlEvent::KillFocus);
}

CWnd* CWnd::GetDlgItem(int id) const {
    for (CWnd* child : children_)
        if (child->id_ == id) return child;
    return nullptr;
}

// Stops at the nearest popup, the window itself included, or at the root when there is none.
CWnd* CWnd::GetTopLevelParent() {
    CWnd* w = this;
    while (!(w->style_ & WS_POPUP) && w->parent_) w = w->parent_;
    return w;
}

bool CWnd::SubclassDlgItem(int id, CWnd* parent) {
    if (!parent) return false;
    CWnd* old = parent->GetDlgItem(id);
    if (!old) return false;
    if (old == this) return true;

    // `this` may still be bound elsewhere: it leaves that parent and gives up its old handle, so
    // messages posted to the earlier window are dropped.
    DetachFromParent();
    Unregister();
    id_ = old->id_;
    className_ = old->className_;
    text_ = old->text_;
    enabled_ = old->enabled_;
    visible_ = old->visible_;
    style_ = old->style_;
    rect_ = old->rect_;
    // Derived classes copy their own state here, while `old` is still intact.
    TakeOverState(*old);
    created_ = true;
    serial_ = g_nextSerial++;
    LiveWindows()[serial_] = this;
    // Must happen before `old` is deleted, as its destructor would clear the focus.
    if (g_focus == old) g_focus = this;

    AttachTo(parent, old);
    // AttachTo has given the slot in children_ to `this`; with no parent, the destructor of `old`
    // leaves that list alone.
    old->parent_ = nullptr;
    if (!peer_) peer_ = MakePeer(*this);
    auto owned = std::find_if(parent->owned_.begin(), parent->owned_.end(),
                              [old](const std::unique_ptr<CWnd>& p) { return p.get() == old; });
    // Erasing the owning pointer deletes `old`. `this` is not added to owned_, so its lifetime
    // stays with the caller.
    if (owned != parent->owned_.end()) {
        parent->owned_.erase(owned);
    } else {
        // A control bound before loses its window to the new one.
        old->Unregister();
        old->created_ = false;
    }
    Changed(qm::eWndChange::Created);
    return true;
}

bool CWnd::CreateChild(CWnd* parent, int id, const std::string& className, const std::string& text,
                       const CRect& rect, unsigned style) {
    if (created_ || !parent) return false;
    MarkCreated(parent, id, className, text, rect, style);
    return true;
}

void CWnd::MarkCreated(CWnd* parent, int id, const std::string& className, const std::string& text,
                       const CRect& rect, unsigned style) {
    id_ = id;
    className_ = className;
    text_ = text;
    rect_ = rect;
    style_ = style;
    enabled_ = !(style & WS_DISABLED);
    visible_ = (style & WS_VISIBLE) != 0;
    created_ = true;
    serial_ = g_nextSerial++;
    LiveWindows()[serial_] = this;
    if (parent) AttachTo(parent, nullptr);
    // A plain window without a parent gets its peer later, in AdoptChild, once it has a place in
    // the tree.
    if (!peer_ && (parent || (style & WS_POPUP))) peer_ = MakePeer(*this);
    Changed(qm::eWndChange::Created);
}

CWnd* CWnd::AdoptChild(std::unique_ptr<CWnd> child) {
    CWnd* raw = child.get();
    owned_.push_back(std::move(child));
    // A child created with this parent is listed already and keeps its place; `child` must not be
    // null.
    if (raw->parent_ != this) {
        raw->DetachFromParent();
        raw->AttachTo(this, nullptr);
    }
    if (!raw->peer_) raw->peer_ = MakePeer(*raw);
    return raw;
}

bool CWnd::DestroyWindow() {
    if (!created_) return false;
    if (g_focus && IsSelfOrDescendant(g_focus, this)) g_focus = nullptr;
    // Children go first, then the peer hears Destroyed while it still exists. After that the
    // handle is withdrawn, so posted messages no longer find the window.
    DestroyChildren();
    Changed(qm::eWndChange::Destroyed);
    peer_.reset();
    Unregister();
    created_ = false;
    DetachFromParent();
    PostNcDestroy();  // may delete this
    return true;
}

void CWnd::DestroyChildren() {
    // A copy, because DestroyWindow on a child removes it from children_ during the loop. Owned
    // children are skipped there and deleted by owned_.clear() below.
    const std::vector<CWnd*> children = children_;
    for (CWnd* child : children) {
        const bool owned = std::any_of(owned_.begin(), owned_.end(),
                                       [child](const std::unique_ptr<CWnd>& p) { return p.get() == child; });
        if (!owned) child->DestroyWindow();
    }
    for (CWnd* child : children_) child->parent_ = nullptr;
    children_.clear();
    owned_.clear();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!created_) return 0;
    return WindowProc(message, wParam, lParam);
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!created_) return false;
    Queue().push_back({serial_, message, wParam, lParam});
    return true;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A mapped handler replaces the built-in treatment of its message, WM_COMMAND and WM_CLOSE
    // included.
    auto mapped = messageMap_.find(message);
    if (mapped != messageMap_.end()) return mapped->second(wParam, lParam);
    switch (message) {
        case WM_COMMAND: {
            qm::CtrlEvent event;
            event.id = static_cast<int>(wParam);
            event.kind = qm::eCtrlEvent::Clicked;
            // Null when no child has this id, as when Enter sends IDOK to a dialog without such a
            // button.
            event.from = GetDlgItem(event.id);
            OnChildNotify(event);
            return 0;
        }
        case WM_CLOSE:
            OnClose();
            return 0;
        default:
            return 0;
    }
}

bool CWnd::OnChildNotify(qm::CtrlEvent& event) {
    auto handler = eventMap_.find({event.id, event.kind});
    if (handler != eventMap_.end()) {
        // Copy: the handler may replace its own map entry.
        auto fn = handler->second;
        fn(event);
        return true;
    }
    // The result is false even if OnUnmappedCommand acts on the click: true means that a mapped
    // handler ran.
    if (event.kind == qm::eCtrlEvent::Clicked) OnUnmappedCommand(event.id);
    return false;
}

bool CWnd::NotifyParent(qm::CtrlEvent& event) {
    if (!parent_) return false;
    event.id = id_;
    event.from = this;
    return parent_->OnChildNotify(event);
}

bool CWnd::NotifyParent(qm::eCtrlEvent kind) {
    qm::CtrlEvent event;
    event.kind = kind;
    return NotifyParent(event);
}

void CWnd::Changed(qm::eWndChange what) {
    if (peer_) peer_->Changed(*this, what);
}

void CWnd::AttachTo(CWnd* parent, CWnd* replacing) {
    parent_ = parent;
    auto& siblings = parent->children_;
    // A replacement takes the old slot, which keeps the sibling order that radio groups depend on.
    auto at = replacing ? std::find(siblings.begin(), siblings.end(), replacing) : siblings.end();
    if (at != siblings.end())
        *at = this;
    else
        siblings.push_back(this);
}

void CWnd::DetachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

void CWnd::Unregister() {
    if (serial_) LiveWindows().erase(serial_);
    serial_ = 0;
}

namespace qm {

int PumpMessages() {
    int delivered = 0;
    while (!Queue().empty()) {
        // Copied and removed before delivery, since a handler may post more; those are delivered
        // in this same call.
        PostedMessage m = Queue().front();
        Queue().pop_front();
        auto live = LiveWindows().find(m.target);
        // Messages for windows that are gone are dropped and not counted.
        if (live == LiveWindows().end()) continue;
        live->second->SendMessage(m.message, m.wParam, m.lParam);
        ++delivered;
    }
    return delivered;
}

bool RouteInputMessage(CWnd& target, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.hwnd = target.GetSafeHwnd();
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    const HWND handle = msg.hwnd;
    // Filters run from the target outwards, up to and including the nearest popup, so a dialog's
    // owner does not filter its input.
    for (CWnd* w = &target; w; w = w->GetParent()) {
        if (w->PreTranslateMessage(&msg)) return true;
        // A filter may have closed the window the message was meant for.
        if (!FromHandle(handle)) return true;
        if (w->GetStyle() & WS_POPUP) break;
    }
    // The dialog manager's keys: Enter is the default button, Escape cancels.
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE) &&
        !(wParam == VK_RETURN && (target.GetStyle() & kMultilineStyle))) {
        CWnd* top = target.GetTopLevelParent();
        // A control with neither a parent nor the popup style has no dialog to command, so it
        // receives the key itself.
        if (top != &target || (top->GetStyle() & WS_POPUP)) {
            top->SendMessage(WM_COMMAND, wParam == VK_RETURN ? IDOK : IDCANCEL);
            // No filter took the key, so the result is false although the dialog command has been
            // sent.
            return false;
        }
    }
    target.SendMessage(message, wParam, lParam);
    return false;
}

CWnd* FromHandle(HWND hwnd) {
    auto live = LiveWindows().find(reinterpret_cast<unsigned long>(hwnd));
    return live == LiveWindows().end() ? nullptr : live->second;
}

int PendingMessages() {
    return static_cast<int>(Queue().size());
}

void DiscardMessages() {
    Queue().clear();
}

}  // namespace qm
