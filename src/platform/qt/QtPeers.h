// The Qt widgets behind the toolkit's windows. Each window of the layer gets
// one peer when it takes its place in a dialog; the peer owns a widget,
// mirrors the window's state into it whenever the window reports a change,
// and turns the user's clicks and typing on the widget into the window's
// User... entry points, so the component sees what the headless tests see.
//
// Internal to the Qt backend; the component never includes it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <set>

#include "platform/toolkit/CWnd.h"

class HVXDialog;
class HVXGridCtrl;

namespace qm::qt {

// A widget that calls back into its peer. The widget may outlive the peer
// (it is deleted later, and Qt may still hand it events meanwhile), so the
// peer cuts every such call when it goes.
class PeerBound {
public:
    virtual ~PeerBound() = default;
    virtual void Unhook() = 0;
};

class QtPeer : public IWindowPeer {
public:
    QtPeer(CWnd& wnd, QWidget* widget);
    ~QtPeer() override;

    void Changed(CWnd& wnd, eWndChange what) override;

    QWidget* Widget() const { return widget_; }
    CWnd& Wnd() const { return wnd_; }

    // Mirrors the whole state (after creation).
    void SyncAll();

    // How many pixels the widget lacks to show all it holds without a
    // vertical scroll bar (a grid's rows, a list's items); 0 when it fits.
    virtual int HeightShortfall() const { return 0; }

protected:
    // What a control kind shows beyond the common state.
    virtual void SyncText() {}
    virtual void SyncContent() {}
    virtual void SyncSelection() { SyncContent(); }
    virtual void SyncGeometry();

    // True while the peer writes into its widget, so the widget's signals
    // are not taken for the user's doing.
    bool Syncing() const { return syncing_ > 0; }
    struct SyncScope {
        explicit SyncScope(QtPeer& p) : peer(p) { ++peer.syncing_; }
        ~SyncScope() { --peer.syncing_; }
        QtPeer& peer;
    };

    // The context of every connection a peer makes: the connections end
    // with the peer, not with its widget.
    QObject* Life() { return &life_; }

    CWnd& wnd_;
    QPointer<QWidget> widget_;

private:
    QObject life_;
    int syncing_ = 0;
};

// The peer of a dialog or of a page: keeps which template controls were
// already laid out in pixels, so a control bound to a template control
// later (a grid) keeps the pixel rectangle it takes over.
class DialogPeer : public QtPeer {
public:
    DialogPeer(HVXDialog& dialog, QWidget* widget);
    bool TakeLayout(int ctrlId) { return laidOut_.insert(ctrlId).second; }
    HVXDialog& Dialog() const;
    // The user resized or moved the window: the dialog follows.
    void UserGeometry(const QRect& geometry);
    // Before a top-level dialog is first shown: a grid or list that grows
    // with the window and cannot show all its rows makes the window taller,
    // just enough, up to the screen's height. A window already sized (a
    // stored placement) keeps its size; once per window.
    void FitOpening();
    // Holds a window larger than the screen area `avail` (less the title
    // bar, `frame`) to it, and one placed off it back onto it.
    void FitScreen(const QRect& avail, int frame);
    // The size the window had when it was made (the template's, in pixels).
    void SetMadeSize(QSize size) { madeSize_ = size; }

protected:
    void SyncText() override;
    void SyncGeometry() override;

private:
    std::set<int> laidOut_;
    QSize madeSize_;
    bool fitted_ = false;
};

// The window of a widget, or nullptr: the widget itself or the nearest
// widget above it that a peer owns. A window that no longer exists is never
// returned.
CWnd* WndOfWidget(const QWidget* widget);

// Makes the peer of `wnd`; called by the backend's CreatePeer.
std::unique_ptr<IWindowPeer> MakePeer(CWnd& wnd);

// The grid's peer (QtGrid.cpp).
std::unique_ptr<QtPeer> MakeGridPeer(HVXGridCtrl& grid, QWidget* parent);
// Ends an open edit in a cell of `grid`, its text going through the
// validation as when the user leaves the cell.
void CommitGridEdit(HVXGridCtrl& grid);

// Converts a template control's rectangle from dialog units to pixels with
// the metrics of the dialog's font (QtLayout.cpp).
CRect DialogUnitsToPixels(const CRect& dlu, const HVXDialog& dialog);
// The font of a dialog's template, as this system has it.
QFont DialogFont(const HVXDialog& dialog);

// Images of the resources: an icon or bitmap by id, rendered at `size`
// (empty: its own size); `from` shown as `to` when `map` (QtLayout.cpp).
QPixmap ImagePixmap(unsigned id, bool icon, QSize size = {}, bool map = false, COLORREF from = 0,
                    COLORREF to = 0);

QColor ToQColor(COLORREF c);

// Strips the dialog framework's mnemonic marks for widgets that do not
// read them ("&&" becomes "&").
QString PlainText(const std::string& text);
QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

}  // namespace qm::qt
