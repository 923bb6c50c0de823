#include "platform/qt/QtPeers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/grid/HVXGridCtrl.h"
#include "platform/toolkit/CButton.h"
#include "platform/toolkit/CComboBox.h"
#include "platform/toolkit/CEdit.h"
#include "platform/toolkit/CProgressCtrl.h"
#include "platform/toolkit/CStatic.h"
#include "platform/toolkit/HVXDialog.h"
#include "platform/toolkit/HVXListCtrl.h"
#include "platform/toolkit/HVXNVTabCtrlPage.h"
#include "platform/toolkit/HVXNVTabCtrlSheet.h"
#include "res/DialogTemplate.h"

namespace qm::qt {

namespace {

// Dynamic property that carries the window handle on a peer's widget. WndOfWidget reads it, and
// the peer's destructor removes it by storing an invalid QVariant.
constexpr const char* kHandleProperty = "qmHwnd";

// Whether the window's own visible flag is set (not its parents').
bool OwnVisible(const CWnd& wnd) {
    return (wnd.GetStyle() & WS_VISIBLE) != 0;
}

// Passes a width and height because QRect's corner form counts the bottom right pixel as inside,
// unlike CRect. An inverted rectangle becomes an empty one.
QRect ToQRect(const CRect& r) {
    return QRect(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
}

// Finds the widget of the nearest ancestor that has a Qt peer, passing over ancestors without one.
// Null means that no ancestor can host a child widget.
QWidget* ParentWidget(const CWnd& wnd) {
    for (CWnd* p = wnd.GetParent(); p; p = p->GetParent())
        if (auto* peer = dynamic_cast<QtPeer*>(p->GetPeer())) return peer->Widget();
    return nullptr;
}

// Runs `fn` on the window only while it still exists: a handler the user's
// action started may have closed the dialog.
template <class T, class F>
void IfAlive(HWND handle, F fn) {
    // The cast gives null both for a window that is gone and for a window of another type, so fn
    // is skipped in either case.
    if (auto* wnd = dynamic_cast<T*>(FromHandle(handle))) fn(*wnd);
}

// ---------------------------------------------------------------------------
// Widgets with the hooks the peers need.

class DialogWidget : public QWidget, public PeerBound {
public:
    using QWidget::QWidget;
    std::function<void()> onClose;
    std::function<void()> onGeometry;
    // Run by the peer's destructor. The widget lives on until deleteLater takes effect and may
    // still get events; with empty hooks these no longer reach the peer.
    void Unhook() override {
        onClose = nullptr;
        onGeometry = nullptr;
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        // The dialog decides: it may ask, refuse, hide or destroy itself.
        e->ignore();
        if (onClose) onClose();
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (onGeometry) onGeometry();
    }
    void moveEvent(QMoveEvent* e) override {
        QWidget::moveEvent(e);
        // Only a top-level window is moved by the user. An embedded dialog moves when its parent's
        // layout changes, and that is not reported.
        if (onGeometry && isWindow()) onGeometry();
    }
};

class ClickLabel : public QLabel, public PeerBound {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;
    void Unhook() override { onClick = nullptr; }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Reports on the press, not on the release, so moving off the label afterwards does not
        // cancel the click.
        if (e->button() == Qt::LeftButton && onClick) onClick();
        QLabel::mousePressEvent(e);
    }
};

class Combo : public QComboBox, public PeerBound {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    std::function<void()> onCloseUp;
    void Unhook() override {
        onDropDown = nullptr;
        onCloseUp = nullptr;
    }

    void showPopup() override {
        // The window hears of the drop-down before Qt opens the list, so items it fills in at this
        // point can still appear in the popup.
        if (onDropDown) onDropDown();
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        // After the pick the list reports (activated comes after the list
        // closes), so the close is told last, as the framework tells it.
        if (onCloseUp)
            QTimer::singleShot(0, this, [this] {
                // Tested again because the hooks may have been cleared between the closing of the
                // list and this timer. The combo is the timer's context, so the call is dropped if
                // the combo itself is deleted first.
                if (onCloseUp) onCloseUp();
            });
    }
};

class SheetWidget : public QWidget, public PeerBound {
public:
    using QWidget::QWidget;
    std::function<void()> onResize;
    void Unhook() override { onResize = nullptr; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (onResize) onResize();
    }
};

class ListWidget : public QTreeWidget, public PeerBound {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void(int item, unsigned flags)> onClick;
    std::function<void(int item)> onDoubleClick;
    std::function<void(int delta, unsigned flags)> onStep;
    std::function<void()> onToggle;
    void Unhook() override {
        onClick = nullptr;
        onDoubleClick = nullptr;
        onStep = nullptr;
        onToggle = nullptr;
    }

protected:
    static unsigned Flags(Qt::KeyboardModifiers m) {
        return (m & Qt::ShiftModifier ? MK_SHIFT : 0u) | (m & Qt::ControlModifier ? MK_CONTROL : 0u);
    }
    // The selection is the control's: the widget only shows it.
    void mousePressEvent(QMouseEvent* e) override {
        setFocus(Qt::MouseFocusReason);
        QTreeWidgetItem* item = itemAt(e->position().toPoint());
        if (item && e->button() == Qt::LeftButton && onClick)
            onClick(indexOfTopLevelItem(item), Flags(e->modifiers()));
    }
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QTreeWidgetItem* item = itemAt(e->position().toPoint());
        if (item && e->button() == Qt::LeftButton && onDoubleClick) onDoubleClick(indexOfTopLevelItem(item));
    }
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && onStep) {
            onStep(e->key() == Qt::Key_Up ? -1 : 1, Flags(e->modifiers()));
            return;
        }
        // Space ticks or unticks the current item, as Ctrl+click does.
        if (e->key() == Qt::Key_Space && !(e->modifiers() & Qt::AltModifier)) {
            if (onToggle) onToggle();
            return;
        }
        if (e->key() == Qt::Key_A) return;  // no selection by the widget
        QTreeWidget::keyPressEvent(e);
    }
};

// ---------------------------------------------------------------------------
// Peers of the control kinds.

class ButtonPeer : public QtPeer {
public:
    ButtonPeer(CButton& b, QWidget* parent) : QtPeer(b, Make(b, parent)), button_(b) {
        auto* ab = qobject_cast<QAbstractButton*>(widget_.data());
        if (!ab) {
            widget_->lower();  // a frame lies behind the controls it frames
            return;
        }
        // The handler keeps the handle, since the click may destroy the window and this peer with
        // it. FromHandle must therefore be asked again before a member is touched.
        const HWND h = b.GetSafeHwnd();
        // Listens to clicked and not toggled: setChecked and setCheckState, which SyncContent
        // uses, do not emit clicked.
        QObject::connect(ab, &QAbstractButton::clicked, Life(), [this, h] {
            if (Syncing()) return;
            IfAlive<CButton>(h, [](CButton& w) { w.UserClick(); });
            // A refused or vetoed click leaves the box as the control has it.
            if (FromHandle(h)) SyncContent();
        });
    }

protected:
    // Static because it runs while the base class is still being constructed, before button_ is
    // bound. Push buttons, and values outside the listed kinds, reach the end, so a widget comes
    // back in every case.
    static QWidget* Make(CButton& b, QWidget* parent) {
        switch (b.GetKind()) {
            case CButton::eKind::CheckBox:
                return new QCheckBox(parent);
            case CButton::eKind::Radio: {
                auto* r = new QRadioButton(parent);
                r->setAutoExclusive(false);  // the control keeps its group
                return r;
            }
            case CButton::eKind::GroupBox:
                return new QGroupBox(parent);
            case CButton::eKind::Push:
                break;
        }
        auto* p = new QPushButton(parent);
        p->setAutoDefault(false);
        return p;
    }
    // The text keeps its ampersands, since Qt's buttons and group boxes read them as mnemonics
    // themselves. Labels do not, which is why StaticPeer goes through PlainText.
    void SyncText() override {
        if (auto* g = qobject_cast<QGroupBox*>(widget_.data()))
            g->setTitle(ToQString(wnd_.GetWindowText()));
        else if (auto* ab = qobject_cast<QAbstractButton*>(widget_.data()))
            ab->setText(ToQString(wnd_.GetWindowText()));
    }
    void SyncContent() override {
        SyncScope scope(*this);
        auto* ab = qobject_cast<QAbstractButton*>(widget_.data());
        if (!ab) return;
        if (auto* c = qobject_cast<QCheckBox*>(ab)) {
            // The third state is enabled only while it is being shown. With it left on, the user's
            // clicks would step an ordinary box through the indeterminate state as well.
            c->setTristate(button_.GetCheck() == BST_INDETERMINATE);
            c->setCheckState(button_.GetCheck() == BST_CHECKED         ? Qt::Checked
                             : button_.GetCheck() == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                       : Qt::Unchecked);
        } else if (ab->isCheckable()) {
            // Reached by radio buttons. A plain push button is not checkable and keeps no check
            // state.
            ab->setChecked(button_.GetCheck() == BST_CHECKED);
        }
        if (button_.GetIconId() != 0) {
            const CSize s = button_.GetIconSize();
            // Both extents must be positive for the control's icon size to count; otherwise the
            // icon is drawn at 16 by 16.
            const QSize size = s.cx > 0 && s.cy > 0 ? QSize(s.cx, s.cy) : QSize(16, 16);
            ab->setIcon(QIcon(ImagePixmap(button_.GetIconId(), true, size)));
            ab->setIconSize(size);
        } else {
            ab->setIcon(QIcon());
        }
    }

private:
    CButton& button_;
};

// Shows a bitmap, else an icon, else the text. A QLabel holds one kind of content at a time, so
// setting one of them drops the other.
class StaticPeer : public QtPeer {
public:
    StaticPeer(CStatic& s, QWidget* parent) : QtPeer(s, new ClickLabel(parent)), static_(s) {
        auto* label = static_cast<ClickLabel*>(widget_.data());
        label->setTextFormat(Qt::PlainText);
        const unsigned style = s.GetStyle();
        Qt::Alignment align = Qt::AlignTop;
        // Centring wins if both style bits are set. The alignment is taken from the style at
        // construction only; a later Style notice runs SyncContent, which does not touch it.
        align |= (style & kTplCenter)  ? Qt::AlignHCenter
                 : (style & kTplRight) ? Qt::AlignRight
                                       : Qt::AlignLeft;
        label->setAlignment(align);
        if (style & kTplEtchedVert) label->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        const HWND h = s.GetSafeHwnd();
        label->onClick = [h] { IfAlive<CStatic>(h, [](CStatic& w) { w.UserClick(); }); };
    }

protected:
    void SyncText() override {
        auto* label = static_cast<QLabel*>(widget_.data());
        // With a bitmap or an icon present the new text is not shown, because setText would
        // replace the picture.
        if (!static_.GetBitmap().IsLoaded() && static_.GetIconId() == 0)
            label->setText(PlainText(wnd_.GetWindowText()));
    }
    void SyncContent() override {
        auto* label = static_cast<QLabel*>(widget_.data());
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, ToQColor(static_.GetTextColor()));
        pal.setColor(QPalette::Window, ToQColor(static_.GetBkColor()));
        label->setPalette(pal);
        // The label paints its own background only when it differs from the dialog face colour;
        // otherwise the parent's background shows through.
        label->setAutoFillBackground(static_.GetBkColor() != GetSysColor(COLOR_3DFACE));
        const CBitmap& bmp = static_.GetBitmap();
        if (bmp.IsLoaded()) {
            QPixmap pix =
                ImagePixmap(bmp.GetResourceId(), false, {}, bmp.IsMapped(), bmp.GetMapFrom(), bmp.GetMapTo());
            // A picture larger than the label is shrunk with its proportions kept, and a smaller
            // one stays as it is. A 200 by 100 bitmap in a 100 by 100 label becomes 100 by 50. A
            // label without an area leaves the picture unscaled.
            const QSize room = label->size();
            if (!pix.isNull() && room.width() > 0 && room.height() > 0 &&
                (pix.width() > room.width() || pix.height() > room.height()))
                pix = pix.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            label->setPixmap(pix);
        } else if (static_.GetIconId() != 0) {
            label->setPixmap(ImagePixmap(static_.GetIconId(), true));
        } else {
            label->setText(PlainText(wnd_.GetWindowText()));
        }
    }
    void SyncGeometry() override {
        QtPeer::SyncGeometry();
        // The bitmap was fitted to the former size, so it is loaded and fitted again from the
        // resource. Text and icons do not depend on the label's size here.
        if (static_.GetBitmap().IsLoaded()) SyncContent();
    }

private:
    CStatic& static_;
};

class EditPeer : public QtPeer {
public:
    EditPeer(CEdit& e, QWidget* parent) : QtPeer(e, new QLineEdit(parent)), edit_(e) {
        auto* line = static_cast<QLineEdit*>(widget_.data());
        // The validator holds back typed characters other than digits and accepts an empty field.
        // It belongs to the line edit and is deleted with it.
        if (e.GetStyle() & kTplNumber)
            line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), line));
        line->setFrame((e.GetStyle() & kTplBorder) != 0 || true);
        const HWND h = e.GetSafeHwnd();
        // textEdited is emitted for the user's edits, not for setText. The window may alter or
        // refuse what was typed, so its text is copied back afterwards.
        QObject::connect(line, &QLineEdit::textEdited, Life(), [this, h](const QString& text) {
            if (Syncing()) return;
            IfAlive<CEdit>(h, [&](CEdit& w) { w.UserType(FromQString(text)); });
            if (FromHandle(h)) SyncText();
        });
    }

protected:
    void SyncText() override {
        auto* line = static_cast<QLineEdit*>(widget_.data());
        const QString text = ToQString(wnd_.GetWindowText());
        // Equal text is left alone because setText moves the cursor to the end. Without this test,
        // each key typed in the middle of a text would throw the caret to its end.
        if (line->text() != text) {
            SyncScope scope(*this);
            line->setText(text);
        }
    }
    void SyncContent() override {
        auto* line = static_cast<QLineEdit*>(widget_.data());
        line->setReadOnly(edit_.IsReadOnly());
        // A limit of zero or less stands for no limit of its own and gives 32767, QLineEdit's
        // default. The limit is set before the text because setText cuts off whatever exceeds the
        // current one.
        line->setMaxLength(edit_.GetLimitText() > 0 ? edit_.GetLimitText() : 32767);
        SyncText();
    }
    // The text the dialog selected (a proposed name, so typing replaces it).
    void SyncSelection() override {
        auto* line = static_cast<QLineEdit*>(widget_.data());
        int start = 0, end = 0;
        edit_.GetSel(start, end);
        SyncScope scope(*this);
        // setSelection takes a length, not an end: a selection from 2 to 6 becomes setSelection(2,
        // 4). An empty range only places the caret.
        if (end > start)
            line->setSelection(start, end - start);
        else
            line->setCursorPosition(start);
    }

private:
    CEdit& edit_;
};

class ComboPeer : public QtPeer {
public:
    ComboPeer(CComboBox& c, QWidget* parent) : QtPeer(c, new Combo(parent)), combo_(c) {
        auto* box = static_cast<Combo*>(widget_.data());
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMaxVisibleItems(12);
        const HWND h = c.GetSafeHwnd();
        box->onDropDown = [h] { IfAlive<CComboBox>(h, [](CComboBox& w) { w.UserDropDown(); }); };
        box->onCloseUp = [h] { IfAlive<CComboBox>(h, [](CComboBox& w) { w.UserCloseUp(); }); };
        QObject::connect(box, &QComboBox::activated, Life(), [this, h](int index) {
            if (Syncing()) return;
            IfAlive<CComboBox>(h, [&](CComboBox& w) { w.UserPick(index); });
            if (FromHandle(h)) SyncSelection();
        });
    }

protected:
    Combo* Box() const { return static_cast<Combo*>(widget_.data()); }
    void SyncText() override {
        SyncScope scope(*this);
        // Only an editable box has a line edit; in the others the current index decides the text
        // shown.
        if (QLineEdit* line = Box()->lineEdit()) {
            const QString text = ToQString(combo_.GetWindowText());
            if (line->text() != text) line->setText(text);
        }
    }
    void SyncContent() override {
        SyncScope scope(*this);
        Combo* box = Box();
        // setEditable(true) creates a new line edit and setEditable(false) deletes it, so the
        // signal is connected only when the mode changes. Connecting on each sync would report one
        // keystroke several times.
        if (box->isEditable() != combo_.IsEditable()) {
            box->setEditable(combo_.IsEditable());
            if (QLineEdit* line = box->lineEdit()) {
                const HWND h = combo_.GetSafeHwnd();
                QObject::connect(line, &QLineEdit::textEdited, Life(), [this, h](const QString& text) {
                    if (Syncing()) return;
                    IfAlive<CComboBox>(h, [&](CComboBox& w) { w.UserType(FromQString(text)); });
                });
            }
        }
        QStringList items;
        for (int i = 0; i < combo_.GetCount(); ++i) items << ToQString(combo_.GetLBText(i));
        QStringList shown;
        for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
        // Refilled only when the items differ, since clear also loses the current index and the
        // edited text. SyncSelection below puts both back from the control.
        if (items != shown) {
            box->clear();
            box->addItems(items);
        }
        SyncSelection();
    }
    void SyncSelection() override {
        SyncScope scope(*this);
        Combo* box = Box();
        // Differing counts mean the list itself is out of date. SyncContent refills it and calls
        // back here, where the counts now agree, so this goes round once.
        if (box->count() != combo_.GetCount()) return SyncContent();
        // An index of -1 leaves nothing selected. In an editable box this call overwrites the line
        // with the item's text, so SyncText has to follow to bring back the window's own.
        box->setCurrentIndex(combo_.GetCurSel());
        SyncText();
    }
    void SyncGeometry() override {
        // The template's height includes the dropped list; the box itself is one line.
        const CRect& r = wnd_.GetWindowRect();
        // A template height of 120 with a size hint of 26 gives a box 26 pixels high; a height
        // below the hint is kept.
        const int h = std::min(r.Height(), widget_->sizeHint().height());
        widget_->setGeometry(r.left, r.top, std::max(r.Width(), 0), std::max(h, 0));
    }

private:
    CComboBox& combo_;
};

class ListPeer : public QtPeer {
public:
    ListPeer(HVXListCtrl& l, QWidget* parent) : QtPeer(l, new ListWidget(parent)), list_(l) {
        auto* tree = static_cast<ListWidget*>(widget_.data());
        tree->setRootIsDecorated(false);
        tree->setUniformRowHeights(true);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->header()->setSectionsClickable(false);
        tree->header()->setStretchLastSection(true);
        const HWND h = l.GetSafeHwnd();
        tree->onClick = [this, h](int item, unsigned flags) {
            IfAlive<HVXListCtrl>(h, [&](HVXListCtrl& w) { w.UserClickItem(item, flags); });
            if (FromHandle(h)) SyncSelection();
        };
        tree->onDoubleClick = [this, h](int item) {
            IfAlive<HVXListCtrl>(h, [&](HVXListCtrl& w) { w.UserDoubleClickItem(item); });
            if (FromHandle(h)) SyncSelection();
        };
        tree->onToggle = [this, h] {
            IfAlive<HVXListCtrl>(h, [&](HVXListCtrl& w) {
                auto* t = static_cast<ListWidget*>(widget_.data());
                const int at = t->currentIndex().isValid() ? t->currentIndex().row() : 0;
                if (at < w.GetItemCount() && w.UserClickItem(at, MK_CONTROL) && FromHandle(h))
                    t->setCurrentItem(t->topLevelItem(at), 0, QItemSelectionModel::NoUpdate);
            });
            if (FromHandle(h)) SyncSelection();
        };
        tree->onStep = [this, h](int delta, unsigned flags) {
            IfAlive<HVXListCtrl>(h, [&](HVXListCtrl& w) {
                auto* t = static_cast<ListWidget*>(widget_.data());
                const int from = t->currentIndex().isValid() ? t->currentIndex().row() : -1;
                const int to = std::clamp(from + delta, 0, w.GetItemCount() - 1);
                if (w.GetItemCount() > 0 && w.UserClickItem(to, flags & MK_SHIFT) && FromHandle(h))
                    t->setCurrentItem(t->topLevelItem(to), 0, QItemSelectionModel::NoUpdate);
            });
            if (FromHandle(h)) SyncSelection();
        };
    }

protected:
    void SyncContent() override {
        SyncScope scope(*this);
        auto* tree = static_cast<ListWidget*>(widget_.data());
        // A list without columns is still shown with one, so the heading and texts of column 0 are
        // then asked of the control as well.
        const int cols = std::max(list_.GetColumnCount(), 1);
        tree->setColumnCount(cols);
        QStringList headings;
        for (int c = 0; c < cols; ++c) headings << ToQString(list_.GetColumnHeading(c));
        tree->setHeaderLabels(headings);
        const int avg = tree->fontMetrics().averageCharWidth();
        // The last column gets no width here because the header stretches it over the remaining
        // space.
        for (int c = 0; c + 1 < cols; ++c) {
            // Automatic widths count characters; widths the program gives are pixels.
            const int w = list_.GetColumnWidth(c);
            // With an average width of 6 pixels, a width of 20 becomes 120 pixels, while 40 and
            // above are taken as they are.
            tree->setColumnWidth(c, w < 40 ? w * avg : w);
        }
        // Rows are added or removed at the end only and then all texts are rewritten, so surviving
        // items stay in place. takeTopLevelItem hands over ownership, hence the delete.
        while (tree->topLevelItemCount() > list_.GetItemCount())
            delete tree->takeTopLevelItem(tree->topLevelItemCount() - 1);
        while (tree->topLevelItemCount() < list_.GetItemCount()) tree->addTopLevelItem(new QTreeWidgetItem());
        for (int i = 0; i < list_.GetItemCount(); ++i)
            for (int c = 0; c < cols; ++c)
                tree->topLevelItem(i)->setText(c, ToQString(list_.GetItemText(i, c)));
        SyncSelectionOnly();
    }
    void SyncSelection() override {
        auto* tree = static_cast<ListWidget*>(widget_.data());
        if (tree->topLevelItemCount() != list_.GetItemCount()) return SyncContent();
        SyncScope scope(*this);
        SyncSelectionOnly();
    }

public:
    int HeightShortfall() const override {
        auto* tree = static_cast<ListWidget*>(widget_.data());
        if (!tree || tree->topLevelItemCount() == 0) return 0;
        int needed = 2 * tree->frameWidth() + tree->sizeHintForRow(0) * tree->topLevelItemCount();
        if (!tree->isHeaderHidden()) needed += tree->header()->sizeHint().height();
        int wide = 2 * tree->frameWidth();
        for (int c = 0; c < tree->columnCount(); ++c) wide += tree->header()->sectionSize(c);
        if (tree->columnCount() > 1 && wide > tree->width())
            needed += tree->horizontalScrollBar()->sizeHint().height();
        return std::max(needed - wnd_.GetWindowRect().Height(), 0);
    }

private:
    // Callers must hold a SyncScope and have made the row counts equal, because widget rows are
    // used as indexes into the control.
    void SyncSelectionOnly() {
        auto* tree = static_cast<ListWidget*>(widget_.data());
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->setSelected(list_.GetItemState(i, LVIS_SELECTED) != 0);
    }
    HVXListCtrl& list_;
};

// A tab title with a mnemonic (Alt+letter picks the tab): its first letter
// that no tab before it took.
QString WithMnemonic(QString title, QString& taken) {
    title.replace('&', "&&");
    for (int i = 0; i < title.size(); ++i) {
        const QChar c = title[i].toLower();
        if (!c.isLetter() || taken.contains(c) || (i > 0 && title[i - 1] == '&')) continue;
        taken += c;
        title.insert(i, '&');
        break;
    }
    return title;
}

class SheetPeer : public QtPeer {
public:
    SheetPeer(HVXNVTabCtrlSheet& s, QWidget* parent) : QtPeer(s, new SheetWidget(parent)), sheet_(s) {
        auto* w = static_cast<SheetWidget*>(widget_.data());
        bar_ = new QTabBar(w);
        bar_->setExpanding(false);
        bar_->setDrawBase(false);
        panel_ = new QFrame(w);
        panel_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        // Keeps the frame at the bottom of the stacking order, beneath the sheet's other child
        // widgets.
        panel_->lower();
        const HWND h = s.GetSafeHwnd();
        // Unlike a click signal, currentChanged is also emitted when code changes, adds or removes
        // tabs. The Syncing test is what keeps those changes from reaching the sheet as a user's
        // choice.
        QObject::connect(bar_, &QTabBar::currentChanged, Life(), [this, h](int index) {
            if (Syncing()) return;
            IfAlive<HVXNVTabCtrlSheet>(h, [&](HVXNVTabCtrlSheet& sheet) { sheet.UserSelectTab(index); });
            // A vetoed change puts the tab back.
            if (FromHandle(h)) SyncSelection();
        });
        w->onResize = [this, h] {
            if (FromHandle(h)) LayOut();
        };
    }

    // Where the pages go, in the sheet's coordinates.
    QRect PanelRect() const {
        // The bar takes its preferred height and the panel gets the rest: a sheet 300 high with a
        // bar of 28 leaves 272. A sheet lower than the bar leaves an empty panel, not a negative
        // one.
        const int barH = bar_->sizeHint().height();
        return QRect(0, barH, widget_->width(), std::max(widget_->height() - barH, 0));
    }

protected:
    void SyncContent() override {
        {
            SyncScope scope(*this);
            while (bar_->count() > sheet_.GetPageCount()) bar_->removeTab(bar_->count() - 1);
            QString taken;
            for (int i = 0; i < sheet_.GetPageCount(); ++i) {
                const QString title = WithMnemonic(PlainText(sheet_.GetPageTitle(i)), taken);
                if (i < bar_->count())
                    bar_->setTabText(i, title);
                else
                    bar_->addTab(title);
            }
        }
        SyncSelection();
        LayOut();
    }
    void SyncSelection() override {
        SyncScope scope(*this);
        if (bar_->count() != sheet_.GetPageCount()) return SyncContent();
        bar_->setCurrentIndex(sheet_.GetActiveIndex());
    }
    void SyncGeometry() override {
        QtPeer::SyncGeometry();
        LayOut();
    }

private:
    void LayOut() {
        const int barH = bar_->sizeHint().height();
        bar_->setGeometry(2, 0, std::max(widget_->width() - 4, 0), barH);
        const QRect panel = PanelRect();
        panel_->setGeometry(panel);
        // Leaves two pixels on each side for the panel's frame: a panel of 400 by 272 gives pages
        // of 396 by 268.
        const QRect inner = panel.adjusted(2, 2, -2, -2);
        // Hidden pages are laid out along with the active one, so changing tabs needs no new
        // layout. GetPage must return a page for every index below the count.
        for (int i = 0; i < sheet_.GetPageCount(); ++i) {
            HVXNVTabCtrlPage* page = sheet_.GetPage(i);
            page->ResizeTo(inner.width(), inner.height());
            // The far edges are computed as position plus size because QRect's right() and
            // bottom() are one pixel less than CRect's edges.
            page->MoveWindow(
                CRect(inner.left(), inner.top(), inner.left() + inner.width(), inner.top() + inner.height()));
        }
    }

    HVXNVTabCtrlSheet& sheet_;
    QTabBar* bar_;
    QFrame* panel_;
};

// A progress bar with its text in it, then how far it has come.
class ProgressPeer : public QtPeer {
public:
    ProgressPeer(CProgressCtrl& p, QWidget* parent) : QtPeer(p, new QProgressBar(parent)), progress_(p) {
        static_cast<QProgressBar*>(widget_.data())->setTextVisible(true);
    }

protected:
    void SyncText() override { SyncContent(); }
    void SyncContent() override {
        auto* bar = static_cast<QProgressBar*>(widget_.data());
        int lower = 0, upper = 0;
        progress_.GetRange(lower, upper);
        if (progress_.IsMarquee()) {
            bar->setRange(0, 0);  // Qt's busy bar
        } else {
            bar->setRange(lower, upper);
            bar->setValue(progress_.GetPos());
        }
        QString text = PlainText(wnd_.GetWindowText());
        text.replace('%', "%%");  // the bar's own placeholders stay out of the engine's words
        bar->setFormat(progress_.IsMarquee() || text.isEmpty() ? text : text + "  %p%");
    }

private:
    CProgressCtrl& progress_;
};

// A window of a class the backend does not draw (a grid's placeholder
// before the grid binds to it): an empty area.
class PlainPeer : public QtPeer {
public:
    PlainPeer(CWnd& w, QWidget* parent) : QtPeer(w, new QWidget(parent)) {}
};

}  // namespace

// ---------------------------------------------------------------------------
// QtPeer

QtPeer::QtPeer(CWnd& wnd, QWidget* widget) : wnd_(wnd), widget_(widget) {
    widget_->setProperty(kHandleProperty, QVariant::fromValue(reinterpret_cast<quintptr>(wnd.GetSafeHwnd())));
    // Findable by control id (screenshots, a host's own scripting).
    if (wnd.GetDlgCtrlID() > 0) widget_->setObjectName(QString("qm%1").arg(wnd.GetDlgCtrlID()));
}

QtPeer::~QtPeer() {
    // An empty widget_ leaves nothing to detach. Qt deletes child widgets together with their
    // parent, so a control's widget can go before its peer does.
    if (!widget_) return;
    // The widget outlives the peer for a while: it takes no input and calls
    // nothing of the peer or of its window from now on.
    widget_->setProperty(kHandleProperty, QVariant());
    if (auto* bound = dynamic_cast<PeerBound*>(widget_.data())) bound->Unhook();
    // The search covers all levels below, because nested controls also carry handles and hooks and
    // will be deleted together with this widget.
    for (QWidget* child : widget_->findChildren<QWidget*>()) {
        child->setProperty(kHandleProperty, QVariant());
        if (auto* bound = dynamic_cast<PeerBound*>(child)) bound->Unhook();
    }
    widget_->setEnabled(false);
    widget_->hide();
    // Later: the widget may be inside its own signal (a button whose click
    // closed the dialog).
    widget_->deleteLater();
}

void QtPeer::SyncGeometry() {
    const QRect r = ToQRect(wnd_.GetWindowRect());
    // Setting an unchanged geometry is avoided. When the user has resized a dialog, the window
    // takes over the widget's rectangle, and the resulting notice finds nothing left to do here.
    if (widget_->geometry() != r) widget_->setGeometry(r);
}

// Called after construction, not from the constructor, where the virtual calls would not reach the
// derived class. Geometry goes first because StaticPeer fits its bitmap to the label's size in
// SyncContent.
void QtPeer::SyncAll() {
    SyncGeometry();
    SyncText();
    SyncContent();
    widget_->setEnabled(wnd_.IsWindowEnabled());
    // Only child widgets are shown here. A top-level dialog waits for ShowWhenMade or for a
    // Visible notice.
    if (!widget_->isWindow()) widget_->setVisible(OwnVisible(wnd_));
}

void QtPeer::Changed(CWnd& /*wnd*/, eWndChange what) {
    if (!widget_) return;
    switch (what) {
        case eWndChange::Created:
            SyncAll();
            break;
        case eWndChange::Text:
            SyncText();
            break;
        case eWndChange::Enabled:
            widget_->setEnabled(wnd_.IsWindowEnabled());
            break;
        case eWndChange::Visible:
        case eWndChange::Style:
            widget_->setEnabled(wnd_.IsWindowEnabled());
            if (widget_->isWindow()) {
                if (!OwnVisible(wnd_)) {
                    widget_->hide();
                } else if (widget_->isVisible()) {
                    widget_->raise();  // BringWindowToTop
                    widget_->activateWindow();
                } else {
                    if (auto* dp = dynamic_cast<DialogPeer*>(this)) dp->FitOpening();
                    widget_->show();
                }
            } else {
                widget_->setVisible(OwnVisible(wnd_));
            }
            if (what == eWndChange::Style) SyncContent();
            break;
        case eWndChange::Rect:
            SyncGeometry();
            break;
        case eWndChange::Content:
            SyncContent();
            break;
        case eWndChange::Selection:
            SyncSelection();
            break;
        case eWndChange::Focus:
            if (wnd_.HasFocus() && !widget_->hasFocus() && widget_->isVisible())
                widget_->setFocus(Qt::OtherFocusReason);
            break;
        case eWndChange::Destroyed:
            widget_->hide();
            break;
    }
}

// ---------------------------------------------------------------------------
// DialogPeer

DialogPeer::DialogPeer(HVXDialog& dialog, QWidget* widget) : QtPeer(dialog, widget) {
    auto* w = static_cast<DialogWidget*>(widget);
    // Child widgets inherit this font, and the dialog units are measured with the same one, so the
    // texts match the sizes computed for their controls.
    w->setFont(DialogFont(dialog));
    const HWND h = dialog.GetSafeHwnd();
    w->onClose = [h] { IfAlive<HVXDialog>(h, [](HVXDialog& d) { d.SendMessage(WM_CLOSE); }); };
    // Resize and move events also follow from the peer's own setGeometry calls. Those run under a
    // SyncScope and are dropped by the Syncing test.
    w->onGeometry = [this, h] {
        if (Syncing() || !FromHandle(h) || !widget_) return;
        UserGeometry(widget_->geometry());
    };
}

HVXDialog& DialogPeer::Dialog() const {
    return static_cast<HVXDialog&>(wnd_);
}

// Writes the user's new size and position into the dialog. The scope covers both calls, so widget
// changes they cause do not come back in here. An embedded dialog is skipped because its place is
// set by its parent.
void DialogPeer::UserGeometry(const QRect& g) {
    SyncScope scope(*this);
    HVXDialog& d = Dialog();
    if (widget_->isWindow()) {
        d.ResizeTo(g.width(), g.height());
        d.MoveWindow(CRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height()));
    }
}

namespace {

// The grids and lists in a window and in the pages it holds, with the room
// each lacks.
struct Shortfall {
    CWnd* wnd;
    int pixels;
};

void CollectShortfalls(CWnd& wnd, std::vector<Shortfall>& out) {
    for (CWnd* child : wnd.GetChildren()) {
        if (auto* peer = dynamic_cast<QtPeer*>(child->GetPeer()))
            if (const int s = peer->HeightShortfall(); s > 0) out.push_back({child, s});
        CollectShortfalls(*child, out);
    }
}

// The widgets Tab stops at, in the order of the controls in their
// templates (a tab sheet's tabs, then its pages' controls): the order the
// controls stand in on the screen, whatever order their widgets were made in.
void CollectTabStops(CWnd& wnd, std::vector<QWidget*>& out) {
    for (CWnd* child : wnd.GetChildren()) {
        auto* peer = dynamic_cast<QtPeer*>(child->GetPeer());
        if (QWidget* w = peer ? peer->Widget() : nullptr) {
            if (w->focusPolicy() & Qt::TabFocus) out.push_back(w);
            for (QWidget* part : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if ((part->focusPolicy() & Qt::TabFocus) && !part->property(kHandleProperty).isValid())
                    out.push_back(part);
        }
        CollectTabStops(*child, out);
    }
}

int ShortfallOf(CWnd& wnd) {
    auto* peer = dynamic_cast<QtPeer*>(wnd.GetPeer());
    return peer ? peer->HeightShortfall() : 0;
}

}  // namespace

void DialogPeer::FitOpening() {
    if (fitted_ || !widget_ || !widget_->isWindow()) return;
    fitted_ = true;
    HVXDialog& d = Dialog();
    std::vector<QWidget*> stops;
    CollectTabStops(d, stops);
    for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
    // A stored placement sized the window: the user's size wins.
    const bool placed = QSize(d.GetWindowRect().Width(), d.GetWindowRect().Height()) != madeSize_;
    QScreen* screen = widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect avail = screen->availableGeometry();
    // The title bar is the window manager's; before the first showing its
    // height is the style's guess.
    const int frame = widget_->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, widget_);
    const int tallest = std::max(avail.height() - frame, 0);
    FitScreen(avail, frame);
    if (placed) return;
    const CRect start = d.GetWindowRect();
    std::vector<Shortfall> wanting;
    CollectShortfalls(d, wanting);
    if (wanting.empty()) return;
    if (start.Height() >= tallest) return;

    SyncScope scope(*this);
    auto openAt = [&](int height) {
        // Still centred where it was, and on the screen.
        int top = start.top - (height - start.Height()) / 2;
        top = std::max(std::min(top, avail.bottom() + 1 - height), avail.top() + frame);
        d.SetOpeningRect(CRect(start.left, top, start.right, top + height));
    };
    // Only controls that take the room a taller window gives count: try the
    // largest need and keep those that grew with it.
    int height =
        std::min(start.Height() + std::max_element(wanting.begin(), wanting.end(),
                                                   [](auto& a, auto& b) { return a.pixels < b.pixels; })
                                      ->pixels,
                 tallest);
    std::vector<int> before;
    for (const Shortfall& s : wanting) before.push_back(s.wnd->GetWindowRect().Height());
    openAt(height);
    std::vector<CWnd*> growing;
    int need = 0;
    for (size_t i = 0; i < wanting.size(); ++i)
        if (wanting[i].wnd->GetWindowRect().Height() > before[i]) {
            growing.push_back(wanting[i].wnd);
            need = std::max(need, wanting[i].pixels);
        }
    if (growing.empty()) {
        openAt(start.Height());
        return;
    }
    // Just enough for the one that needs most; anchors that give a control
    // only a part of the room take a few rounds.
    height = std::min(start.Height() + need, tallest);
    for (int round = 0; round < 4; ++round) {
        openAt(height);
        int left = 0;
        for (CWnd* g : growing) left = std::max(left, ShortfallOf(*g));
        if (left <= 0 || height >= tallest) break;
        height = std::min(height + left, tallest);
    }
}

void DialogPeer::FitScreen(const QRect& avail, int frame) {
    // A window larger than the screen (a high scale factor, a small screen)
    // is held to it, frame included: its anchored controls give up the room,
    // grids and lists scroll, and the buttons at its edges stay in reach.
    HVXDialog& d = Dialog();
    const CRect now = d.GetWindowRect();
    // The window manager's borders are not known before the first showing:
    // a few pixels each side are kept for them.
    constexpr int kBorder = 4;
    const int most = std::max(avail.width() - 2 * kBorder, 1),
              tallest = std::max(avail.height() - frame - kBorder, 1);
    if (now.Width() <= most && now.Height() <= tallest && avail.contains(QRect(now.left, now.top, 1, 1)))
        return;
    const int w = std::min(now.Width(), most), h = std::min(now.Height(), tallest);
    // A window without anchors cannot give up room: it keeps its size.
    if (widget_->minimumSize() == widget_->maximumSize() && (w != now.Width() || h != now.Height())) return;
    SyncScope scope(*this);
    widget_->setMinimumSize(std::min(widget_->minimumWidth(), w), std::min(widget_->minimumHeight(), h));
    const int left = std::clamp(now.left, avail.left() + kBorder, avail.left() + avail.width() - kBorder - w);
    const int top = std::clamp(now.top, avail.top() + frame,
                               std::max(avail.top() + avail.height() - h, avail.top() + frame));
    d.SetOpeningRect(CRect(left, top, left + w, top + h));
}

void DialogPeer::SyncText() {
    if (widget_->isWindow()) widget_->setWindowTitle(PlainText(wnd_.GetWindowText()));
}

// Adds the scope that the base version lacks: setGeometry can send resize and move events at once,
// and without it onGeometry would report them as the user's.
void DialogPeer::SyncGeometry() {
    SyncScope scope(*this);
    QtPeer::SyncGeometry();
}

// ---------------------------------------------------------------------------

CWnd* WndOfWidget(const QWidget* widget) {
    // Inner parts such as a combo's line edit carry no handle, so the search climbs to the nearest
    // widget that does. It stops at the window's border and does not go on from a popup or dialog
    // to its owner.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kHandleProperty);
        if (v.isValid()) return FromHandle(reinterpret_cast<HWND>(v.value<quintptr>()));
        if (w->isWindow()) break;
    }
    return nullptr;
}

namespace {

void ShowWhenMade(HWND h, QWidget* w) {
    QTimer::singleShot(0, w, [h, w] {
        auto* d = dynamic_cast<HVXDialog*>(FromHandle(h));
        // Still initialising: the dialog reports when it is made.
        if (!d || d->IsModal() || d->HasEnded() || d->IsInitialising()) return;
        if (!(d->GetStyle() & WS_VISIBLE) || w->isVisible()) return;
        if (auto* dp = dynamic_cast<DialogPeer*>(d->GetPeer())) dp->FitOpening();
        w->show();
    });
}

}  // namespace

std::unique_ptr<IWindowPeer> MakePeer(CWnd& wnd) {
    QWidget* parent = ParentWidget(wnd);
    auto* parentDialog = dynamic_cast<HVXDialog*>(wnd.GetParent());

    // A template control arrives in dialog units; it is laid out in pixels
    // once, so a control that binds to it later takes over pixels.
    if (parentDialog && parentDialog->GetTemplate()) {
        auto* dp = dynamic_cast<DialogPeer*>(parentDialog->GetPeer());
        const int id = wnd.GetDlgCtrlID();
        bool inTemplate = false;
        for (const DialogControl& c : parentDialog->GetTemplate()->controls) inTemplate |= c.id == id;
        if (dp && inTemplate && (id == -1 || dp->TakeLayout(id)))
            wnd.MoveWindow(DialogUnitsToPixels(wnd.GetWindowRect(), *parentDialog));
    }

    std::unique_ptr<QtPeer> peer;
    if (auto* grid = dynamic_cast<HVXGridCtrl*>(&wnd)) {
        if (!parent) return nullptr;
        peer = MakeGridPeer(*grid, parent);
        peer->SyncAll();
        return peer;
    }
    if (auto* dialog = dynamic_cast<HVXDialog*>(&wnd)) {
        const bool topLevel = (wnd.GetStyle() & WS_POPUP) != 0;
        auto* w = new DialogWidget(parent);
        if (topLevel) {
            w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
            w->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        auto dp = std::make_unique<DialogPeer>(*dialog, w);
        // Dialog units to pixels; a top-level dialog opens centred over its
        // owner or the screen.
        CRect px = DialogUnitsToPixels(wnd.GetWindowRect(), *dialog);
        if (topLevel) {
            QRect over;
            if (parent && parent->isVisible())
                over = parent->window()->geometry();
            else if (QScreen* screen = QGuiApplication::primaryScreen())
                over = screen->availableGeometry();
            const int x = over.x() + std::max((over.width() - px.Width()) / 2, 0);
            const int y = over.y() + std::max((over.height() - px.Height()) / 2, 0);
            px = CRect(x, y, x + px.Width(), y + px.Height());
            bool anchored = false;
            if (const DialogTemplate* tpl = dialog->GetTemplate())
                for (const DialogControl& c : tpl->controls)
                    anchored |= c.anchors.left != 0 || c.anchors.top != 0 || c.anchors.right != 0 ||
                                c.anchors.bottom != 0;
            if (anchored)
                w->setMinimumSize(px.Width(), px.Height());
            else
                w->setFixedSize(px.Width(), px.Height());
            // Shown once it is made, unless it was hidden or ended meanwhile;
            // a modal loop shows its dialog itself. A message box of
            // OnInitDialog runs events before the dialog is made: not yet then.
            ShowWhenMade(wnd.GetSafeHwnd(), w);
        }
        wnd.MoveWindow(px);
        dp->SetMadeSize(QSize(px.Width(), px.Height()));
        dp->SyncAll();
        return dp;
    }
    if (!parent) return nullptr;  // a window outside any dialog has nothing to show in
    if (auto* b = dynamic_cast<CButton*>(&wnd))
        peer = std::make_unique<ButtonPeer>(*b, parent);
    else if (auto* s = dynamic_cast<CStatic*>(&wnd))
        peer = std::make_unique<StaticPeer>(*s, parent);
    else if (auto* e = dynamic_cast<CEdit*>(&wnd))
        peer = std::make_unique<EditPeer>(*e, parent);
    else if (auto* c = dynamic_cast<CComboBox*>(&wnd))
        peer = std::make_unique<ComboPeer>(*c, parent);
    else if (auto* l = dynamic_cast<HVXListCtrl*>(&wnd))
        peer = std::make_unique<ListPeer>(*l, parent);
    else if (auto* t = dynamic_cast<HVXNVTabCtrlSheet*>(&wnd))
        peer = std::make_unique<SheetPeer>(*t, parent);
    else if (auto* p = dynamic_cast<CProgressCtrl*>(&wnd))
        peer = std::make_unique<ProgressPeer>(*p, parent);
    else
        peer = std::make_unique<PlainPeer>(wnd, parent);
    peer->SyncAll();
    return peer;
}

}  // namespace qm::qt
