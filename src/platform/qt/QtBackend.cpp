#include "platform/qt/QtBackend.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "platform/exec/ExecRunner.h"
#include "platform/exec/PosixExecRunner.h"
#include "platform/grid/HVXGridCtrl.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtTesting.h"
#include "platform/toolkit/HVXDialog.h"
#include "platform/toolkit/HVXFileDialog.h"
#include "platform/toolkit/HVXNVTabCtrlSheet.h"
#include "platform/toolkit/ToolkitBackend.h"
#include "res/DialogTemplate.h"
#include "res/HelpTopics.h"
#include "res/Strings.h"

namespace qm {

namespace {

bool g_busy = false;
qt::UrlOpener g_urlOpener = nullptr;

// The virtual key of a Qt key, 0 for keys the component never looks at.
unsigned VirtualKey(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<unsigned>(key);  // the same codes
    switch (key) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as a key of its own; here both are the Tab key.
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_F1:
            return kHelpKeyCode;
        default:
            return 0;
    }
}

// Looks for the qmOwnKeys property on the widget and its parents, up to and including its window,
// so setting it on a container covers everything inside.
bool OwnsKeys(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (w->property("qmOwnKeys").toBool()) return true;
        if (w->isWindow()) break;
    }
    return false;
}

bool IsUserInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        // Qt sends this ahead of a key press that might be a shortcut, so it has to be refused
        // along with the press.
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

// Sees every event of the process: refuses input while the engine runs,
// hands keys to the layer's input filters and dialog keys first, and
// answers tool-tip requests from the dialogs.
class InputFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override {
        // Comes before the widget test because Qt delivers input to the native window object
        // first, which is not a widget.
        if (g_busy && IsUserInput(e->type())) return true;
        if (!obj->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(obj);
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                return RouteKey(w, static_cast<QKeyEvent*>(e));
            case QEvent::ToolTip:
                return ToolTip(w, static_cast<QHelpEvent*>(e));
            default:
                return false;
        }
    }

private:
    bool RouteKey(QWidget* w, QKeyEvent* e) {
        // A key travels up the widget tree when ignored: route it once, at
        // the first widget that gets it.
        if (e == lastKey_ && lastReceiver_ && lastReceiver_ != w && w->isAncestorOf(lastReceiver_))
            return false;
        lastKey_ = e;
        lastReceiver_ = w;
        if ((w->window()->windowFlags() & Qt::Popup) == Qt::Popup) return false;
        // Before a widget that keeps its keys (a cell's editor) sees them.
        if (e->type() == QEvent::KeyPress && SwitchPage(w, e)) return true;
        if (OwnsKeys(w)) return false;
        CWnd* wnd = qt::WndOfWidget(w);
        const unsigned vk = VirtualKey(e->key());
        if (!wnd || vk == 0) return false;
        const bool down = e->type() == QEvent::KeyPress;
        // Enter on a grid's value cell moves down, as in a spreadsheet: the
        // grid's widget takes it, not the dialog.
        if (vk == VK_RETURN && TakesReturn(*wnd)) return false;
        const bool dialogKey =
            down && (vk == VK_ESCAPE || (vk == VK_RETURN && !(wnd->GetStyle() & kTplMultiline)));
        const bool inDialog = wnd->GetTopLevelParent() != wnd;
        const HWND handle = wnd->GetSafeHwnd();
        if (RouteInputMessage(*wnd, down ? WM_KEYDOWN : WM_KEYUP, vk)) return true;
        // The key may have closed the window it was meant for (Enter pressed
        // OK, Escape cancelled): its widget is on its way out and must not
        // see the key.
        if (FromHandle(handle) != wnd) return true;
        // Enter and Escape ran the dialog's default or cancel command.
        return dialogKey && inDialog;
    }
    // Ctrl+Tab and Ctrl+PgDn go to the next page of the tab sheet the key was
    // pressed in, Ctrl+Shift+Tab and Ctrl+PgUp to the one before, from any
    // control of a page (a grid's cell included), round the ends.
    static bool SwitchPage(QWidget* w, QKeyEvent* e) {
        if (!(e->modifiers() & Qt::ControlModifier) || (e->modifiers() & Qt::AltModifier)) return false;
        int step = 0;
        if (e->key() == Qt::Key_PageDown ||
            (e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier)))
            step = 1;
        else if (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Tab)
            step = -1;
        if (step == 0) return false;
        CWnd* wnd = nullptr;
        for (QWidget* p = w; p && !wnd; p = p->parentWidget()) wnd = qt::WndOfWidget(p);
        for (; wnd; wnd = wnd->GetParent()) {
            auto* sheet = dynamic_cast<HVXNVTabCtrlSheet*>(wnd);
            if (!sheet || sheet->GetPageCount() < 2) continue;
            const int n = sheet->GetPageCount();
            // An open edit goes in first, as when the user clicks the tab.
            for (QWidget* p = w; p; p = p->parentWidget())
                if (auto* grid = dynamic_cast<HVXGridCtrl*>(qt::WndOfWidget(p))) {
                    qt::CommitGridEdit(*grid);
                    break;
                }
            if (!FromHandle(sheet->GetSafeHwnd())) return true;
            sheet->UserSelectTab((sheet->GetActiveIndex() + step + n) % n);
            return true;
        }
        return false;
    }
    static bool TakesReturn(CWnd& wnd) {
        auto* grid = dynamic_cast<HVXGridCtrl*>(&wnd);
        if (!grid) return false;
        const int row = grid->GetCurrentRow(), col = grid->GetCurrentCol();
        if (row < 1 || col < 1) return false;
        const HVXGridCtrl::eCellKind kind = grid->GetItemKind(row, col);
        return kind == HVXGridCtrl::kTextCell || kind == HVXGridCtrl::kComboBoxCell;
    }
    bool ToolTip(QWidget* w, QHelpEvent* e) {
        CWnd* wnd = qt::WndOfWidget(w);
        if (!wnd) return false;
        // A grid's headings and cells give their own tips.
        if (dynamic_cast<HVXGridCtrl*>(wnd)) return false;
        auto* dialog = dynamic_cast<HVXDialog*>(wnd->GetParent());
        const std::string tip = dialog ? dialog->ToolTipFor(wnd->GetDlgCtrlID()) : std::string();
        if (tip.empty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(e->globalPos(), qt::ToQString(tip), w);
        }
        return true;
    }
    const QEvent* lastKey_ = nullptr;
    QPointer<QWidget> lastReceiver_;
};

// An engine run: a busy cursor, no input, but windows that keep painting.
class BusyRunner : public IExecRunner {
public:
    ExecResult Run(const ExecRequest& request) override {
        // Set before the events below are processed, so that clicks and keys already waiting are
        // dropped and cannot act during the run.
        g_busy = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The status lines set just before the run are painted now.
        QCoreApplication::processEvents();
        ExecResult result = real_.Run(request);
        QApplication::restoreOverrideCursor();
        g_busy = false;
        return result;
    }

private:
    PosixExecRunner real_;
};

QString NameFilter(const std::string& label, const std::string& pattern) {
    QString l = qt::ToQString(label).trimmed();
    // A label that shows its pattern already would show it twice.
    if (l.endsWith(')') && l.contains('(')) l = l.left(l.lastIndexOf('(')).trimmed();
    QString p = qt::ToQString(pattern);
    p.replace(';', ' ');
    // In Qt "*.*" matches only names with a dot and would hide files without an extension.
    if (p == "*.*") p = "*";
    return l + " (" + p + ")";
}

}  // namespace

class QtBackend : public IToolkitBackend, public IMessageService {
public:
    void RunModalLoop(HVXDialog& dialog) override {
        QWidget* w = qt::WidgetOf(dialog);
        if (!w) {
            dialog.EndDialog(IDCANCEL);
            return;
        }
        const HWND h = dialog.GetSafeHwnd();
        w->setWindowModality(Qt::ApplicationModal);
        if (auto* peer = dynamic_cast<qt::DialogPeer*>(dialog.GetPeer())) peer->FitOpening();
        w->show();
        w->raise();
        w->activateWindow();
        while (FromHandle(h) == &dialog && !dialog.HasEnded()) {
            PumpMessages();
            if (dialog.HasEnded()) break;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        if (FromHandle(h) == &dialog) w->hide();
    }

    int RunFileDialog(HVXFileDialog& dialog) override {
        QWidget* parent = dialog.GetParentWnd() ? qt::WidgetOf(*dialog.GetParentWnd()) : nullptr;
        if (!parent) parent = QApplication::activeWindow();
        QFileDialog fd(parent, qt::ToQString(dialog.GetTitle()), qt::ToQString(dialog.GetInitialDir()));
        // Qt's own dialog is the default; the variable switches to the desktop's dialog as soon as
        // it is set, even to an empty value.
        fd.setOption(QFileDialog::DontUseNativeDialog, !std::getenv("QM_NATIVE_FILE_DIALOG"));
        fd.setAcceptMode(dialog.IsOpenDialog() ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        fd.setFileMode(dialog.IsOpenDialog() && (dialog.GetFlags() & OFN_FILEMUSTEXIST)
                           ? QFileDialog::ExistingFile
                           : QFileDialog::AnyFile);
        // Qt asks before overwriting unless told not to, so the question is turned off when the
        // flag is missing.
        if (!dialog.IsOpenDialog() && !(dialog.GetFlags() & OFN_OVERWRITEPROMPT))
            fd.setOption(QFileDialog::DontConfirmOverwrite);
        QStringList filters;
        for (const auto& [label, pattern] : dialog.GetFilters()) filters << NameFilter(label, pattern);
        if (!filters.isEmpty()) fd.setNameFilters(filters);
        if (!dialog.GetDefaultExt().empty()) fd.setDefaultSuffix(qt::ToQString(dialog.GetDefaultExt()));
        if (!dialog.GetProposedName().empty()) fd.selectFile(qt::ToQString(dialog.GetProposedName()));
        // Accepting with nothing selected counts as a cancel, so SetChosenPath is called only with
        // a file at hand.
        if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return IDCANCEL;
        dialog.SetChosenPath(qt::FromQString(fd.selectedFiles().front()));
        return IDOK;
    }

    std::vector<CRect> ScreenAreas() const override {
        std::vector<CRect> areas;
        QScreen* primary = QGuiApplication::primaryScreen();
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRect a = screen->availableGeometry();
            const CRect r(a.x(), a.y(), a.x() + a.width(), a.y() + a.height());
            if (screen == primary)
                areas.insert(areas.begin(), r);
            else
                areas.push_back(r);
        }
        return areas;
    }
    void SetClipboardText(const std::string& text) override {
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(qt::ToQString(text));
    }
    std::optional<std::string> ClipboardText() const override {
        QClipboard* c = QGuiApplication::clipboard();
        if (!c) return std::nullopt;
        return qt::FromQString(c->text());
    }
    void ShowHelp(int appId, unsigned dialogId) override {
        // The user guide is HTML; the desktop's browser shows it at the
        // section of the dialog or rule page.
        (void)appId;
        const std::string url = HelpUrlFor(static_cast<int>(dialogId));
        const QUrl where(qt::ToQString(url));
        if (g_urlOpener ? g_urlOpener(where) : QDesktopServices::openUrl(where)) return;
        // Said where the user looks, not only on a terminal nobody reads.
        std::fprintf(stderr, "Quillmark: could not open the user guide at %s\n", url.c_str());
        const std::string file = HelpGuideFile();
        ShowMessage(eMsgKind::Warning, QFileInfo::exists(qt::ToQString(file))
                                           ? FormatString(kStrQtHelpNoBrowser, {file})
                                           : FormatString(kStrQtHelpNoGuide, {file}));
    }

    std::unique_ptr<IWindowPeer> CreatePeer(CWnd& wnd) override { return qt::MakePeer(wnd); }

    int Show(eMsgKind kind, const std::string& text, const std::string& caption) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(qt::ToQString(caption));
        box.setText(qt::ToQString(text));
        switch (kind) {
            case eMsgKind::Error:
                box.setIcon(QMessageBox::Critical);
                break;
            case eMsgKind::Warning:
                box.setIcon(QMessageBox::Warning);
                break;
            case eMsgKind::Question:
                box.setIcon(QMessageBox::Question);
                break;
            case eMsgKind::Plain:
                box.setIcon(QMessageBox::NoIcon);
                break;
        }
        if (kind == eMsgKind::Question) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
        } else {
            box.setStandardButtons(QMessageBox::Ok);
        }
        const int answer = box.exec();
        // Anything but Yes counts as No, including a box closed without a choice. The other kinds
        // report kMsgOk however they were closed.
        if (kind == eMsgKind::Question) return answer == QMessageBox::Yes ? kMsgYes : kMsgNo;
        return kMsgOk;
    }
};

// app is declared first and so destroyed last: the filter, a QObject, goes while the application
// still exists. app stays null when the process already had a QApplication, which the session then
// does not own.
struct CQtSession::Impl {
    std::unique_ptr<QApplication> app;
    QtBackend backend;
    InputFilter filter;
    BusyRunner runner;
    IToolkitBackend* oldBackend = nullptr;
    IMessageService* oldService = nullptr;
    IExecRunner* oldRunner = nullptr;
    ExecPump oldPump;
    QMetaObject::Connection focus;
    QMetaObject::Connection idle;
    bool inFocus = false;
};

// QApplication keeps references to argc and argv, so both must outlive the session.
CQtSession::CQtSession(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
    if (!QApplication::instance()) impl_->app = std::make_unique<QApplication>(argc, argv);
    qApp->installEventFilter(&impl_->filter);

    // The component's colours are the desktop's.
    const QPalette pal = QApplication::palette();
    // The palette is read once, here; a later change of the desktop's colours is not followed.
    auto ref = [](const QColor& c) { return RGB(c.red(), c.green(), c.blue()); };
    SetSysColor(COLOR_BTNFACE, ref(pal.color(QPalette::Window)));
    SetSysColor(COLOR_WINDOW, ref(pal.color(QPalette::Base)));
    SetSysColor(COLOR_WINDOWTEXT, ref(pal.color(QPalette::WindowText)));
    SetSysColor(COLOR_BTNTEXT, ref(pal.color(QPalette::ButtonText)));
    SetSysColor(COLOR_GRAYTEXT, ref(pal.color(QPalette::Disabled, QPalette::WindowText)));

    // The user moving the focus moves the layer's focus (and a field that is
    // left hears it). Widgets that are not the layer's (a message box) do not.
    Impl* impl = impl_.get();
    // The lambda holds a bare pointer to Impl, so the connection must be cut before Impl goes; an
    // application the session does not own would keep calling it.
    impl_->focus = QObject::connect(qApp, &QApplication::focusChanged, qApp, [impl](QWidget*, QWidget* now) {
        // SetFocus can move Qt's focus and raise this signal again; inFocus stops that recursion.
        // A null widget means the focus left the application, and the layer keeps its own.
        if (impl->inFocus || !now) return;
        CWnd* wnd = qt::WndOfWidget(now);
        if (!wnd || wnd->HasFocus()) return;
        impl->inFocus = true;
        wnd->SetFocus();
        impl->inFocus = false;
    });
    // Posted messages are delivered whenever the event loop has nothing else to do.
    impl_->idle = QObject::connect(QAbstractEventDispatcher::instance(),
                                   &QAbstractEventDispatcher::aboutToBlock, qApp, [] {
                                       // The zero timer gives the loop something to wake for, so
                                       // it does not sleep on a waiting message. During an engine
                                       // run messages stay queued.
                                       if (!g_busy && PendingMessages() > 0)
                                           QTimer::singleShot(0, qApp, [] { PumpMessages(); });
                                   });

    impl_->oldBackend = SetToolkitBackend(&impl_->backend);
    impl_->oldService = SetMessageService(&impl_->backend);
    impl_->oldRunner = SetExecRunner(&impl_->runner);
    // The 5 is a limit in milliseconds on each call, so that a flood of events cannot hold up the
    // caller for long.
    impl_->oldPump = SetExecPump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
}

// Undoes the constructor in reverse order, so nested sessions restore correctly when the inner one
// ends first. The hooks are put back before Impl is freed because they point into it.
CQtSession::~CQtSession() {
    SetExecPump(std::move(impl_->oldPump));
    SetExecRunner(impl_->oldRunner);
    SetMessageService(impl_->oldService);
    SetToolkitBackend(impl_->oldBackend);
    QObject::disconnect(impl_->focus);
    QObject::disconnect(impl_->idle);
    if (qApp) {
        qApp->removeEventFilter(&impl_->filter);
        // Widgets waiting in deleteLater are destroyed now, while there is still an application
        // for them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

int CQtSession::Exec() {
    return QApplication::exec();
}

void CQtSession::Quit(int code) {
    QCoreApplication::exit(code);
}

// Pumps twice because handling Qt events can post new layer messages. Deferred deletes are sent
// explicitly, as processEvents alone does not carry them out.
void CQtSession::ProcessEvents() {
    PumpMessages();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PumpMessages();
}

// To be asked before a session is created, since QApplication aborts the process when it finds no
// display. An empty variable counts as unset, and one non-empty variable is enough; whether the
// display answers is not tested.
std::string CQtSession::DisplayProblem() {
    for (const char* var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(var); v && *v) return {};
    return "no display: neither DISPLAY, WAYLAND_DISPLAY nor QT_QPA_PLATFORM is set";
}

bool CQtSession::Busy() {
    return g_busy;
}

namespace qt {

void SetUrlOpener(UrlOpener opener) {
    g_urlOpener = opener;
}

// Null when the window has no peer or its peer belongs to another backend; callers must check.
QWidget* WidgetOf(const CWnd& wnd) {
    auto* peer = dynamic_cast<QtPeer*>(wnd.GetPeer());
    return peer ? peer->Widget() : nullptr;
}

}  // namespace qt

}  // namespace qm
