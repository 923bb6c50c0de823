// The backend under the toolkit layer: what the in-memory windows need from
// a real (or a pretend) user interface. The headless backend answers from a
// test's script; a widget backend shows real windows and mirrors the state
// of each window through its peer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/CWnd.h"

class HVXDialog;
class HVXFileDialog;

namespace qm {

class IToolkitBackend {
public:
    virtual ~IToolkitBackend() = default;
    // Runs the modal loop of `dialog`, whose window and controls exist and
    // whose OnInitDialog has run; returns once the dialog has ended
    // (EndDialog). A backend that cannot go on ends the dialog itself.
    virtual void RunModalLoop(HVXDialog& dialog) = 0;
    // Shows an open- or save-file dialog; returns IDOK after setting the
    // chosen path on it, or IDCANCEL.
    virtual int RunFileDialog(HVXFileDialog& dialog) = 0;
    // The help of application `appId` for the dialog with template `dialogId`.
    virtual void ShowHelp(int appId, unsigned dialogId) = 0;
    // The desktop's clipboard as plain text, shared with every other
    // program; a backend without one keeps nothing and has nothing.
    virtual void SetClipboardText(const std::string& /*text*/) {}
    virtual std::optional<std::string> ClipboardText() const { return std::nullopt; }
    // The areas of the screens that windows may take (without panels and
    // docks), the primary one first; none when the backend has no screens.
    virtual std::vector<CRect> ScreenAreas() const { return {}; }
    // A real widget for a window that was just created; nullptr for none.
    virtual std::unique_ptr<IWindowPeer> CreatePeer(CWnd& /*wnd*/) { return nullptr; }
};

// The backend in use (nullptr: none, then modal dialogs and file dialogs
// cannot be shown). SetToolkitBackend returns the one it replaces.
IToolkitBackend* GetToolkitBackend();
IToolkitBackend* SetToolkitBackend(IToolkitBackend* backend);

// `rect` moved, and shrunk where it is larger, into the screen area it
// overlaps most (the first area when it overlaps none), so a window placed
// on a screen that is gone, or larger than the screen now, opens in reach.
// Unchanged without areas.
CRect FitToScreens(const CRect& rect, const std::vector<CRect>& areas);

}  // namespace qm
