// HVXGridCtrl on a Qt table view. The grid keeps its whole state; the view
// only shows it (a model that reads the grid) and hands every click, drag,
// key, edit and column resize to qm::GridDriver, so the callbacks run in the
// order and with the results the headless tests see.
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <unordered_map>

#include "platform/grid/GridDriver.h"
#include "platform/grid/HVXGridCtrl.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtTesting.h"

namespace qm::qt {

namespace {

// Used alike to draw the button, to test clicks on it, to widen combo-box columns and to keep the
// editor off it, so these four stay in step when it changes.
constexpr int kDropButtonWidth = 16;
constexpr int kCellPad = 5;     // text to cell edge, each side
constexpr int kHeadingPad = 6;  // heading text to section edge, each side
constexpr int kCheckRoom = 24;  // a check box beside a cell's text
constexpr int kTipMilliseconds = 4000;

// Shift and Control together give both bits. Other modifiers are dropped here, so Key looks at Alt
// itself.
unsigned KeyFlags(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? kGridKeyShift : 0u) | (m & Qt::ControlModifier ? kGridKeyControl : 0u);
}

// Declared early because GridView holds a pointer to the peer, while the peer's constructor makes
// the views. The view's handlers that call the peer are therefore defined after GridPeer.
class GridPeer;

// Reads the grid: model row r is data row r + 1, model column c data column c + 1.
class GridModel : public QAbstractTableModel {
public:
    // Holds a reference and copies nothing, so what a view paints is the grid's state at that
    // moment. The model must be told of changes (Reset, CellChanged, CellsChanged) for the views
    // to ask again.
    explicit GridModel(HVXGridCtrl& grid) : grid_(grid) {}

    int rowCount(const QModelIndex& parent) const override {
        // A table has no children, so a valid parent gives 0. A negative count from the grid is
        // raised to 0, which Qt's index checks need.
        return parent.isValid() ? 0 : std::max(grid_.GetRowCount(), 0);
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : std::max(grid_.GetColumnCount(), 0);
    }
    // The editable flag is not given: Qt's own editors stay out, and edits start in
    // GridPeer::OpenEditor.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsSelectable;
        const int row = index.row() + 1, col = index.column() + 1;
        if (grid_.IsItemEnabled(row, col)) f |= Qt::ItemIsEnabled;
        if (grid_.GetItemKind(row, col) == HVXGridCtrl::kCheckBoxCell) f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const int row = index.row() + 1, col = index.column() + 1;
        // The strong highlight is where typing goes: the current cell. The
        // rest of a selection is shown lighter.
        const bool current =
            grid_.HasCurrentCellFrame() && row == grid_.GetCurrentRow() && col == grid_.GetCurrentCol();
        // The selection is read from the grid, not from Qt's selection model, which the views
        // leave unused (NoSelection in Setup). A new current cell thus counts as selected even
        // when the grid does not list it as such.
        const bool selected = current || grid_.IsItemSelected(row, col) != 0;
        switch (role) {
            case Qt::DisplayRole:
                return ToQString(grid_.GetItem(row, col));
            case Qt::CheckStateRole:
                if (grid_.GetItemKind(row, col) != HVXGridCtrl::kCheckBoxCell) return {};
                return grid_.IsItemChecked(row, col) ? Qt::Checked : Qt::Unchecked;
            // The order decides: the current cell's highlight covers the light one, and either
            // covers the cell's own colour.
            case Qt::BackgroundRole:
                if (current) return QApplication::palette().brush(QPalette::Highlight);
                if (selected) return QBrush(LightHighlight());
                return QBrush(ToQColor(grid_.GetItemBGColor(row, col)));
            // A disabled cell is shown in the palette's disabled text colour even when it has a
            // text colour of its own. With no colour set, the empty value leaves the choice to the
            // view's palette.
            case Qt::ForegroundRole:
                if (current) return QApplication::palette().brush(QPalette::HighlightedText);
                if (!grid_.IsItemEnabled(row, col))
                    return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
                if (grid_.HasItemTextColor(row, col))
                    return QBrush(ToQColor(grid_.GetItemTextColor(row, col)));
                return {};
            case Qt::TextAlignmentRole: {
                const int j = grid_.GetColumnJustification(col);
                const int h = j == HVXGridCtrl::kJustifyRight    ? Qt::AlignRight
                              : j == HVXGridCtrl::kJustifyCentre ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft;
                return QVariant::fromValue(h | Qt::AlignVCenter);
            }
            default:
                return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        // An empty tip gives an invalid value, so that Qt shows no tip at all.
        if (role == Qt::ToolTipRole && o == Qt::Horizontal) {
            const std::string tip = grid_.GetColumnToolTip(section + 1);
            return tip.empty() ? QVariant() : QVariant(ToQString(tip));
        }
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Horizontal) return ToQString(grid_.GetColumnHeading(section + 1));
        // Row labels are the grid's column 0: section 0 of the vertical header shows the item at
        // row 1, column 0.
        return ToQString(grid_.GetItem(section + 1, 0));
    }
    // One part highlight to three parts base, per channel: a highlight red of 40 on a base of 255
    // gives (40 + 765) / 4 = 201. It follows the palette, so it suits dark themes as well.
    static QColor LightHighlight() {
        const QColor h = QApplication::palette().color(QPalette::Highlight);
        const QColor b = QApplication::palette().color(QPalette::Base);
        return QColor((h.red() + 3 * b.red()) / 4, (h.green() + 3 * b.green()) / 4,
                      (h.blue() + 3 * b.blue()) / 4);
    }
    // Makes the views read the row and column counts anew. A reset also clears their current
    // index, so Refresh ends by setting it again through SyncCurrent.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // One data cell changed; anything else (a heading, a row label, a whole
    // row or column) refreshes all.
    void CellChanged(int row, int col) {
        // Grid numbers start at 1 and model indexes at 0: cell (3, 2) becomes index (2, 1). Row or
        // column 0 is a heading and has no index, and numbers past the counts have none either;
        // these take the full refresh below.
        if (row >= 1 && col >= 1 && row <= rowCount({}) && col <= columnCount({})) {
            const QModelIndex at = index(row - 1, col - 1);
            emit dataChanged(at, at);
            return;
        }
        CellsChanged();
    }
    // An empty grid has no index (0, 0), so the signal for cells is left out. The headers are
    // still told, with the last section held at 0 or more.
    void CellsChanged() {
        if (rowCount({}) > 0 && columnCount({}) > 0)
            emit dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1));
        emit headerDataChanged(Qt::Horizontal, 0, std::max(columnCount({}) - 1, 0));
        emit headerDataChanged(Qt::Vertical, 0, std::max(rowCount({}) - 1, 0));
    }

private:
    HVXGridCtrl& grid_;
};

// Draws the drop button of combo-box cells.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(HVXGridCtrl& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(&grid) {}
    void Unhook() { grid_ = nullptr; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!grid_) return;
        QStyledItemDelegate::paint(p, option, index);
        const int row = index.row() + 1, col = index.column() + 1;
        // A grid that shows no current cell (a list of ticks) still shows
        // the keyboard where it is while it has the focus: Space ticks there.
        if (!grid_->HasCurrentCellFrame() && row == grid_->GetCurrentRow() && col == grid_->GetCurrentCol() &&
            option.widget && option.widget->hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.rect = option.rect.adjusted(1, 1, -1, -1);
            focus.palette = option.palette;
            focus.state = QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
            focus.backgroundColor = option.palette.color(QPalette::Base);
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, option.widget);
            p->save();
            p->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
            p->restore();
        }
        if (grid_->GetItemKind(row, col) != HVXGridCtrl::kComboBoxCell ||
            !(option.state & QStyle::State_HasFocus))
            return;
        QStyleOption arrow;
        arrow.rect = QRect(option.rect.right() - kDropButtonWidth + 1, option.rect.top(), kDropButtonWidth,
                           option.rect.height());
        arrow.palette = option.palette;
        arrow.state = QStyle::State_Enabled;
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, p);
    }

private:
    HVXGridCtrl* grid_;
};

// One view of the grid: the main one, or the frozen columns laid over its
// left edge. Both hand the user's input to the peer.
class GridView : public QTableView, public PeerBound {
public:
    GridView(GridPeer& peer, QWidget* parent, bool frozen)
        : QTableView(parent), peer_(&peer), frozen_(frozen) {}
    bool IsFrozen() const { return frozen_; }
    // Moves the focus to the dialog's next or previous control.
    // (The view's own handling would move its current cell instead.)
    void LeaveByTab(bool next) { QWidget::focusNextPrevChild(next); }
    void Unhook() override {
        peer_ = nullptr;
        if (auto* d = dynamic_cast<GridDelegate*>(itemDelegate())) d->Unhook();
    }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // Kept empty so that Qt does not select or scroll during a drag. A drag is judged at the
    // release, from the pressed cell and the cell under the mouse.
    void mouseMoveEvent(QMouseEvent*) override {}
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override { QTableView::scrollContentsBy(dx, dy); }

private:
    GridPeer* peer_;
    bool frozen_;
};

class GridPeer : public QtPeer, public IGridPeer {
public:
    GridPeer(HVXGridCtrl& grid, QWidget* parent)
        : QtPeer(grid, new GridView(*this, parent, false)), grid_(grid), model_(grid) {
        view_ = static_cast<GridView*>(widget_.data());
        Setup(view_);
        frozen_ = new GridView(*this, view_, true);
        Setup(frozen_);
        frozen_->setFocusPolicy(Qt::NoFocus);
        frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setFrameShape(QFrame::NoFrame);
        frozen_->hide();
        QObject::connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged,
                         view_->verticalScrollBar(), &QAbstractSlider::setValue);
        QObject::connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged,
                         frozen_->verticalScrollBar(), &QAbstractSlider::setValue);
        view_->setFocusPolicy(Qt::StrongFocus);
        // A scroll bar that comes or goes resizes the viewport: the frozen
        // columns follow, or rows would show through under the bar.
        view_->viewport()->installEventFilter(&viewportWatch_);
        Refresh(true);
    }
    ~GridPeer() override {
        if (tip_) {
            tip_->hide();
            tip_->deleteLater();
        }
        // Later: a pick in the list may be what closed the dialog.
        if (list_) {
            list_->hide();
            list_->deleteLater();
        }
    }

    void GridChanged(HVXGridCtrl&, const GridChange& change) override {
        if (!widget_) return;
        switch (change.what) {
            case eGridChange::Cells:
                model_.CellChanged(change.row, change.col);
                // A longer value widens its column.
                if (change.row >= 1 && change.col >= 1 ? FitCell(change.row, change.col)
                                                       : FitColumns(change.col))
                    ApplyWidths();
                break;
            case eGridChange::Selection:
                model_.CellsChanged();
                break;
            case eGridChange::CurrentCell:
                SyncCurrent();
                // The keyboard's place is drawn by the cells (with or without
                // the current cell's frame): the old and the new one repaint.
                view_->viewport()->update();
                if (frozen_->isVisible()) frozen_->viewport()->update();
                break;
            case eGridChange::Tip:
                ShowTip();
                break;
            case eGridChange::Rows:
            case eGridChange::Columns:
            case eGridChange::Repaint:
                Refresh(change.what != eGridChange::Columns ||
                        model_.columnCount({}) != grid_.GetColumnCount());
                break;
        }
    }

    // ---- input, from the views

    void Press(GridView* v, QMouseEvent* e) {
        CloseEditor(true);
        v->setFocus(Qt::MouseFocusReason);
        view_->setFocus(Qt::MouseFocusReason);
        press_ = CellAt(v, e->position().toPoint());
        pressFlags_ = KeyFlags(e->modifiers());
        pressOnBox_ = press_.valid && OnCheckBox(v, press_, e->position().toPoint());
        pressOnDrop_ = press_.valid && OnDropButton(v, press_, e->position().toPoint());
    }
    void Release(GridView* v, QMouseEvent* e) {
        if (!press_.valid || e->button() != Qt::LeftButton) return;
        const Cell at = CellAt(v, e->position().toPoint());
        const Cell from = press_;
        press_ = {};
        const HWND h = grid_.GetSafeHwnd();
        GridDriver driver(grid_);
        if (at.valid && (at.row != from.row || at.col != from.col)) {
            driver.DragSelect(from.row, from.col, at.row, at.col);
        } else if (pressOnBox_) {
            driver.Tick(from.row, from.col, pressFlags_);
        } else {
            const eGridAction done = driver.Click(from.row, from.col, pressFlags_);
            if (done == eGridAction::Done && pressOnDrop_ && FromHandle(h))
                OpenDropDown(from.row, from.col, nullptr);
        }
    }
    void DoubleClick(GridView* v, QMouseEvent* e) {
        const Cell at = CellAt(v, e->position().toPoint());
        if (!at.valid || e->button() != Qt::LeftButton) return;
        const HWND h = grid_.GetSafeHwnd();
        // The first press came as a click already.
        if (GridDriver(grid_).SecondClick(at.row, at.col, KeyFlags(e->modifiers())) != eGridAction::Done)
            return;
        if (FromHandle(h) && at.row >= 1 && at.col >= 1) OpenEditor(at.row, at.col, nullptr);
    }
    void Key(QKeyEvent* e) {
        int row = grid_.GetCurrentRow(), col = grid_.GetCurrentCol();
        if (row < 1 || col < 1) return;
        const bool alt = e->modifiers() & Qt::AltModifier;
        if (e->key() == Qt::Key_F4 || (alt && e->key() == Qt::Key_Down)) {
            OpenDropDown(row, col, nullptr);
        } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // Enter with no edit open moves down, as after an edit.
            GridDriver(grid_).PressKey(VK_DOWN);
        } else if (e->key() == Qt::Key_F2) {
            OpenEditor(row, col, nullptr);
        } else if (e->key() == Qt::Key_Space && grid_.GetItemKind(row, col) == HVXGridCtrl::kCheckBoxCell) {
            // Space ticks the current row's box, as a click on it does.
            const HWND h = grid_.GetSafeHwnd();
            GridDriver(grid_).Tick(row, col);
            if (FromHandle(h)) Refresh(false);
        } else if (!e->text().isEmpty() && e->text()[0].isPrint() &&
                   !(e->modifiers() & Qt::ControlModifier)) {
            const QString typed = e->text();
            OpenEditor(row, col, &typed);
        }
    }
    void HeaderPressed(Qt::Orientation o, int section, Qt::KeyboardModifiers m) {
        CloseEditor(true);
        view_->setFocus(Qt::MouseFocusReason);
        if (o == Qt::Horizontal)
            GridDriver(grid_).Click(0, section + 1, KeyFlags(m));
        else
            GridDriver(grid_).Click(section + 1, 0, KeyFlags(m));
    }
    void HeaderResized(int section, int width) {
        // Only the user's drag counts, not a section that fills the view.
        if (Syncing() || !(QApplication::mouseButtons() & Qt::LeftButton)) return;
        pendingResize_ = section + 1;
        pendingWidth_ = width;
    }
    void HeaderReleased() {
        if (pendingResize_ <= 0) return;
        const int col = pendingResize_, width = pendingWidth_;
        pendingResize_ = 0;
        const HWND h = grid_.GetSafeHwnd();
        GridDriver(grid_).ResizeColumn(col, width);
        if (FromHandle(h)) Refresh(false);
    }

    // Tab and Shift+Tab: the next or previous cell in view, row by row
    // (after the frozen columns); false past the last or first one.
    bool TabMove(bool forward) {
        const int row = grid_.GetCurrentRow(), col = grid_.GetCurrentCol();
        if (row < 1 || col < 1) return false;
        const int first = std::min(frozenCount_ + 1, grid_.GetColumnCount());
        auto shown = [&](int r, int c) { return grid_.GetRowHeight(r) > 0 && grid_.GetColumnWidth(c) > 0; };
        // A list of one column (the analyses, the groups) is one stop: Tab
        // goes on to the next control, the arrows move in it.
        int columns = 0;
        for (int c = first; c <= grid_.GetColumnCount(); ++c) columns += grid_.GetColumnWidth(c) > 0;
        if (columns <= 1) return false;
        int r = row, c = col;
        for (;;) {
            c += forward ? 1 : -1;
            if (c > grid_.GetColumnCount()) {
                c = first;
                ++r;
            } else if (c < first) {
                c = grid_.GetColumnCount();
                --r;
            }
            if (r < 1 || r > grid_.GetRowCount()) return false;
            if (shown(r, c)) break;
        }
        // Within the row as the arrow keys move (the page hears them);
        // to another row directly.
        if (r == row)
            GridDriver(grid_).PressKey(forward ? VK_RIGHT : VK_LEFT);
        else
            GridDriver(grid_).MoveTo(r, c);
        return true;
    }

    // ---- for tests and screenshots

    GridSpot Spot(int row, int col, eCellPart part) {
        // The spot starts without a widget, and a caller sees from this that the cell cannot be
        // shown.
        GridSpot spot;
        if (row == 0 || col == 0) {
            QHeaderView* header = row == 0 ? view_->horizontalHeader() : view_->verticalHeader();
            const int section = row == 0 ? col - 1 : row - 1;
            if (row == 0 && col <= frozenCount_ && frozen_->isVisible()) header = frozen_->horizontalHeader();
            if (header->isHidden() || header->isSectionHidden(section)) return spot;
            // Gives the middle of the section in viewport coordinates, so scrolling is already
            // counted in.
            const int pos = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
            spot.widget = header->viewport();
            spot.point = row == 0 ? QPoint(pos, header->height() / 2) : QPoint(header->width() / 2, pos);
            return spot;
        }
        // The main view also holds the frozen columns, beneath the overlay. A real click there
        // would land on the overlay, so its viewport is the one reported.
        GridView* v = col <= frozenCount_ && frozen_->isVisible() ? frozen_ : view_;
        const QModelIndex idx = model_.index(row - 1, col - 1);
        QRect r = v->visualRect(idx);
        if (!r.isValid() || r.isEmpty()) return spot;
        spot.widget = v->viewport();
        switch (part) {
            // A point that hits the cell but not its control. A combo cell 120 wide with right
            // edge 119 gives x = 119 - min(40, 20) = 99, left of the button's first pixel at 104.
            // A check-box cell gives a point near the right edge, and a plain cell its centre.
            case eCellPart::Body:
                spot.point =
                    QPoint(r.right() - std::min(r.width() / 3, kDropButtonWidth + 4), r.center().y());
                if (grid_.GetItemKind(row, col) != HVXGridCtrl::kComboBoxCell) spot.point = r.center();
                if (grid_.GetItemKind(row, col) == HVXGridCtrl::kCheckBoxCell)
                    spot.point = QPoint(r.right() - 4, r.center().y());
                break;
            case eCellPart::CheckBox:
                // The same rectangle that OnCheckBox tests, so a click here counts as a tick.
                spot.point = CheckRect(v, idx).center();
                break;
            case eCellPart::DropButton:
                spot.point = QPoint(r.right() - kDropButtonWidth / 2, r.center().y());
                break;
        }
        return spot;
    }
    // The last pixel of the section, where a drag takes hold of its right edge: a section at 200
    // that is 80 wide gives 279.
    GridSpot Edge(int col) {
        GridSpot spot;
        QHeaderView* header = view_->horizontalHeader();
        if (header->isHidden()) return spot;
        spot.widget = header->viewport();
        spot.point = QPoint(header->sectionViewportPosition(col - 1) + header->sectionSize(col - 1) - 1,
                            header->height() / 2);
        return spot;
    }
    QWidget* Editor() const { return editor_; }
    // The list is kept hidden between uses, so it is reported only while it is on screen.
    QWidget* List() const { return list_ && list_->isVisible() ? list_ : nullptr; }
    QWidget* KeyTarget() const { return view_; }

private:
    // A position in the grid's numbering, counted from 1. valid stays false where the mouse was
    // over no cell.
    struct Cell {
        bool valid = false;
        int row = 0;
        int col = 0;
    };

    // Gives both views the same model and settings, so that a cell looks and reacts alike in
    // either.
    void Setup(GridView* v) {
        v->setModel(&model_);
        v->setItemDelegate(new GridDelegate(grid_, v));
        // Qt neither selects nor edits by itself here: selection is painted from the grid in
        // GridModel::data, and editors are opened by OpenEditor.
        v->setSelectionMode(QAbstractItemView::NoSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        v->setWordWrap(false);
        QHeaderView* hh = v->horizontalHeader();
        // Qt's own least section size would otherwise hold narrow columns wider than the grid asks
        // for.
        hh->setMinimumSectionSize(0);
        hh->setDefaultAlignment(Qt::AlignCenter);
        hh->setSectionsClickable(true);
        hh->setHighlightSections(false);
        // Columns can be dragged by the user, while row heights come from the grid alone.
        hh->setSectionResizeMode(QHeaderView::Interactive);
        QHeaderView* vh = v->verticalHeader();
        vh->setMinimumSectionSize(0);
        vh->setSectionResizeMode(QHeaderView::Fixed);
        vh->setSectionsClickable(true);
        // With Life() as context, the connections end when that object does, so the lambdas do not
        // run with a dead peer.
        QObject::connect(hh, &QHeaderView::sectionPressed, Life(), [this](int s) {
            HeaderPressed(Qt::Horizontal, s, QApplication::keyboardModifiers());
        });
        QObject::connect(vh, &QHeaderView::sectionPressed, Life(), [this](int s) {
            HeaderPressed(Qt::Vertical, s, QApplication::keyboardModifiers());
        });
        QObject::connect(hh, &QHeaderView::sectionResized, Life(),
                         [this](int s, int, int w) { HeaderResized(s, w); });
        // The header has no signal for the end of a drag, so the release is watched. Mouse events
        // go to the viewport, not to the header itself.
        hh->viewport()->installEventFilter(&releaseWatch_);
        QObject::connect(v->horizontalScrollBar(), &QAbstractSlider::valueChanged, Life(),
                         [this] { PlaceFrozen(); });
    }

    // Copies the grid's whole layout into both views. The order counts: the model is reset first
    // so that the headers have the right sections, and texts are measured before ShownWidth is
    // asked.
    void Refresh(bool reset) {
        // Marks the changes below as the peer's own, so that HeaderResized does not take them for
        // the user's drag.
        SyncScope scope(*this);
        if (reset) model_.Reset();
        model_.CellsChanged();
        // A grid may ask for more frozen columns than it has; the count is cut to those that
        // exist.
        frozenCount_ = std::min(grid_.GetFrozenColumnCount(), grid_.GetColumnCount());
        FitColumns(-1);
        for (GridView* v : {view_, frozen_}) {
            v->setShowGrid(grid_.HasGridLines() != 0);
            QHeaderView* hh = v->horizontalHeader();
            const int headH = grid_.GetRowHeight(0);
            hh->setVisible(headH > 0);
            if (headH > 0) hh->setFixedHeight(headH);
            for (int c = 1; c <= grid_.GetColumnCount(); ++c) {
                const int w = ShownWidth(c);
                // The overlay hides what is not frozen. The main view keeps all columns, so its
                // scroll range and column positions stay those of the whole grid.
                const bool hiddenHere = v == frozen_ && c > frozenCount_;
                v->setColumnHidden(c - 1, w <= 0 || hiddenHere);
                // Sections that already have their size are left alone, which saves a layout step
                // and a signal for each.
                if (w > 0 && hh->sectionSize(c - 1) != w) hh->resizeSection(c - 1, w);
            }
            QHeaderView* vh = v->verticalHeader();
            const int rowHeadW = grid_.GetColumnWidth(0);
            vh->setVisible(rowHeadW > 0);
            if (rowHeadW > 0) vh->setFixedWidth(rowHeadW);
            for (int r = 1; r <= grid_.GetRowCount(); ++r) {
                const int h = grid_.GetRowHeight(r);
                // A height of 0 or less hides the row; it is not resized, as it would have no size
                // to show.
                v->setRowHidden(r - 1, h <= 0);
                if (h > 0 && vh->sectionSize(r - 1) != h) vh->resizeSection(r - 1, h);
            }
        }
        // A grid of one column is a list: its column fills the view.
        int shownColumns = 0;
        for (int c = 1; c <= grid_.GetColumnCount(); ++c) shownColumns += grid_.GetColumnWidth(c) > 0;
        view_->horizontalHeader()->setStretchLastSection(shownColumns == 1);
        frozen_->setVisible(frozenCount_ > 0);
        PlaceFrozen();
        FitHeight();
        // Needed after a reset, which cleared the current index in both views.
        SyncCurrent();
        view_->viewport()->update();
        frozen_->viewport()->update();
    }

    // A column is never narrower than the widest text it shows (a value
    // beside its drop button, a row label, a heading line): the grid's
    // width, or that. Returns whether a width changed; `col` -1 fits all.
    bool FitColumns(int col) {
        const int count = grid_.GetColumnCount();
        // Indexed by grid column, so there is one entry more than columns and entry 0 stays
        // unused. New entries start at 0, which means no need beyond the grid's width.
        fit_.resize(static_cast<size_t>(count + 1), 0);
        const QFontMetrics cells(view_->font());
        const QFontMetrics heads(view_->horizontalHeader()->font());
        bool changed = false;
        // With `col` below 1 the loop runs from 1 to the last column. Otherwise it takes that one
        // column, or none when it lies past the end.
        for (int c = col < 1 ? 1 : col; c <= (col < 1 ? count : std::min(col, count)); ++c) {
            int widest = 0;
            for (const std::string& line : HVXGridCtrl::HeadingLines(grid_.GetColumnHeading(c)))
                widest = std::max(widest, heads.horizontalAdvance(ToQString(line)) + 2 * kHeadingPad);
            for (int r = 1; r <= grid_.GetRowCount(); ++r) widest = std::max(widest, CellWidth(cells, r, c));
            changed |= fit_[static_cast<size_t>(c)] != widest;
            fit_[static_cast<size_t>(c)] = widest;
        }
        return changed;
    }
    // Rule values repeat a lot: each text is measured once.
    int TextWidth(const QFontMetrics& fm, const std::string& text) {
        // The text alone is the key, so all callers must pass the same font. Headings have a font
        // of their own and are measured without this store.
        auto [at, added] = textWidths_.try_emplace(text, 0);
        if (added) at->second = fm.horizontalAdvance(ToQString(text));
        return at->second;
    }
    // One cell changed: its column may only have to grow (a column that
    // could shrink does so at the next refresh).
    bool FitCell(int row, int col) {
        // The widths were last fitted for fewer columns, so all are measured now.
        if (static_cast<size_t>(col) >= fit_.size()) return FitColumns(-1);
        const int w = CellWidth(QFontMetrics(view_->font()), row, col);
        // If the column needs 80, a text that needs 95 raises it to 95 and returns true, while one
        // that needs 60 leaves it at 80. This saves measuring the whole column at each change.
        if (w <= fit_[static_cast<size_t>(col)]) return false;
        fit_[static_cast<size_t>(col)] = w;
        return true;
    }
    int CellWidth(const QFontMetrics& fm, int row, int col) {
        const std::string text = grid_.GetItem(row, col);
        // An empty cell asks for no padding. A text 40 wide needs 40 + 10 = 50, in a combo cell 66
        // and in a check-box cell 74.
        int w = text.empty() ? 0 : TextWidth(fm, text) + 2 * kCellPad;
        const HVXGridCtrl::eCellKind kind = grid_.GetItemKind(row, col);
        if (kind == HVXGridCtrl::kComboBoxCell) w += kDropButtonWidth;
        if (kind == HVXGridCtrl::kCheckBoxCell) w += kCheckRoom;
        return w;
    }
    // The greater of the grid's width and the text's need: 60 and 75 give 75. A width of 0 hides
    // the column and stays 0 however long its text. The grid's own width is not changed by this.
    int ShownWidth(int c) const {
        const int w = grid_.GetColumnWidth(c);
        if (w <= 0) return 0;
        return static_cast<size_t>(c) < fit_.size() ? std::max(w, fit_[static_cast<size_t>(c)]) : w;
    }
    // The small form of Refresh for when a text outgrew its column: it touches widths only and
    // leaves the model, the rows and the current cell alone. Hidden columns are skipped, not shown
    // again.
    void ApplyWidths() {
        SyncScope scope(*this);
        for (GridView* v : {view_, frozen_})
            for (int c = 1; c <= grid_.GetColumnCount(); ++c) {
                const int w = ShownWidth(c);
                if (w > 0 && v->horizontalHeader()->sectionSize(c - 1) != w)
                    v->horizontalHeader()->resizeSection(c - 1, w);
            }
        PlaceFrozen();
    }

    // Template rectangles become pixels through the font's metrics, so a grid
    // meant to show all its rows may miss a few pixels of the last one: a
    // grid whose rows overflow it by less than a row grows to show them.
    void FitHeight() {
        // Gets the height of the last visible row, which is the limit for growing; 0 means no row
        // is visible and nothing is to be done.
        int lastRow = 0;
        const int needed = NeededHeight(&lastRow);
        const CRect& rect = wnd_.GetWindowRect();
        // With a last row of 18 and a window 198 high, a need of 205 is 7 short and the window
        // grows to 205. A need of 216 is 18 short, a whole row, so the grid keeps its size and
        // scrolls.
        if (lastRow == 0 || needed <= rect.Height() || needed - rect.Height() >= lastRow) return;
        wnd_.MoveWindow(CRect(rect.left, rect.top, rect.right, rect.top + needed));
    }
    // The height that shows the heading and every row (and the horizontal
    // scroll bar when the columns are wider than the grid).
    int NeededHeight(int* lastRow = nullptr) const {
        // Adds the frame at top and bottom, the heading and the visible rows. Hidden rows and
        // headings add nothing.
        const int frame = 2 * view_->frameWidth();
        int needed = frame + std::max(grid_.GetRowHeight(0), 0);
        for (int r = 1; r <= grid_.GetRowCount(); ++r)
            if (const int h = grid_.GetRowHeight(r); h > 0) {
                needed += h;
                if (lastRow) *lastRow = h;
            }
        // The same sum across, with the widths as shown, not as the grid holds them: texts that
        // widened the columns can be what brings in the horizontal scroll bar.
        int wide = frame + std::max(grid_.GetColumnWidth(0), 0);
        for (int c = 1; c <= grid_.GetColumnCount(); ++c) wide += ShownWidth(c);
        if (wide > widget_->width()) needed += view_->horizontalScrollBar()->sizeHint().height();
        return needed;
    }

public:
    // Reports all that is missing, without FitHeight's limit of one row. A grid that is high
    // enough gives 0, not a negative number.
    int HeightShortfall() const override {
        if (!widget_ || grid_.GetRowCount() < 1) return 0;
        return std::max(NeededHeight() - wnd_.GetWindowRect().Height(), 0);
    }

private:
    // The grid's passing note, under its cell, for a few seconds. Not a
    // QToolTip: that one goes at the release of the key that committed.
    void ShowTip() {
        // Nothing is shown for a heading, an empty text or a cell without a visible rectangle,
        // since the note would have no place to go.
        const HVXGridCtrl::CellTip& tip = grid_.GetCellTip();
        if (tip.text.empty() || tip.row < 1 || tip.col < 1 || !view_->isVisible()) return;
        GridView* v = ViewOf(tip.col);
        const QRect r = v->visualRect(model_.index(tip.row - 1, tip.col - 1));
        if (r.isEmpty()) return;
        // Made at the first tip and used again for later ones. It is a window of its own, so the
        // grid's edges do not cut it off.
        if (!tip_) {
            tip_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
            tip_->setForegroundRole(QPalette::ToolTipText);
            tip_->setBackgroundRole(QPalette::ToolTipBase);
            tip_->setAutoFillBackground(true);
            tip_->setMargin(3);
            tip_->setFrameStyle(QFrame::Box | QFrame::Plain);
            tipTimer_.setSingleShot(true);
            QObject::connect(&tipTimer_, &QTimer::timeout, Life(), [this] {
                if (tip_) tip_->hide();
            });
        }
        tip_->setText(ToQString(tip.text));
        tip_->adjustSize();
        // The label is placed after adjustSize, two pixels below the cell, in screen coordinates
        // because it is a top-level window.
        tip_->move(v->viewport()->mapToGlobal(r.bottomLeft() + QPoint(0, 2)));
        tip_->show();
        tip_->raise();
        // Starting a running timer begins its time anew, so a second tip is not cut short by the
        // first one's timeout.
        tipTimer_.start(kTipMilliseconds);
    }

public:
    QWidget* Tip() const { return tip_ && tip_->isVisible() ? tip_.data() : nullptr; }

private:
    // Lays the overlay over the left columns of the main view. It must run again when widths,
    // headings or the scroll position change.
    void PlaceFrozen() {
        if (frozenCount_ <= 0) return;
        int width = 0;
        // Shown widths are used, so the overlay ends exactly where its last column does: 60 and 40
        // give 100.
        for (int c = 1; c <= frozenCount_; ++c) width += ShownWidth(c);
        // The overlay starts to the right of the frame and of the row headings, which remain those
        // of the main view.
        const int x = view_->frameWidth() +
                      (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
        const int headH = view_->horizontalHeader()->isVisible() ? view_->horizontalHeader()->height() : 0;
        frozen_->setGeometry(x, view_->frameWidth(), width + (frozen_->verticalHeader()->isVisible() ? 0 : 0),
                             view_->viewport()->height() + headH);
        // Refresh makes the row headings visible in both views; here they are hidden again in the
        // overlay, where they would push the columns to the right.
        frozen_->verticalHeader()->hide();
        frozen_->raise();
    }

    // Carries the grid's current cell and scroll position to the views. Without a current cell, or
    // with its frame turned off, the views get an invalid index, so no cell has the focus mark or
    // the drop button.
    void SyncCurrent() {
        SyncScope scope(*this);
        const int row = grid_.GetCurrentRow(), col = grid_.GetCurrentCol();
        for (GridView* v : {view_, frozen_}) {
            if (row >= 1 && col >= 1 && grid_.HasCurrentCellFrame())
                v->selectionModel()->setCurrentIndex(model_.index(row - 1, col - 1),
                                                     QItemSelectionModel::NoUpdate);
            else
                v->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
        // The last position taken from the grid is remembered, so the views scroll to it only when
        // the grid moved it. The user's own scrolling is not undone at each change of the current
        // cell.
        if (grid_.GetTopRow() != top_ || grid_.GetLeftCol() != left_) {
            top_ = grid_.GetTopRow();
            left_ = grid_.GetLeftCol();
            const QModelIndex at = model_.index(std::max(top_ - 1, 0), std::max(left_ - 1, 0));
            if (at.isValid()) view_->scrollTo(at, QAbstractItemView::PositionAtTop);
        } else if (row >= 1 && col > frozenCount_) {
            // Scrolls as little as is needed to bring the cell into view, and only for columns
            // past the frozen ones.
            view_->scrollTo(model_.index(row - 1, col - 1));
        }
    }

    Cell CellAt(GridView* v, QPoint pos) const {
        const QModelIndex idx = v->indexAt(pos);
        if (!idx.isValid()) return {};
        return {true, idx.row() + 1, idx.column() + 1};
    }
    // Asks the style for the box as it would be laid out in this cell. The two feature flags must
    // be set, since the style works out its layout from what the cell is said to contain.
    QRect CheckRect(GridView* v, const QModelIndex& idx) const {
        QStyleOptionViewItem opt;
        opt.initFrom(v);
        opt.rect = v->visualRect(idx);
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        opt.features |= QStyleOptionViewItem::HasDisplay;
        opt.text = model_.data(idx, Qt::DisplayRole).toString();
        return v->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, v);
    }
    bool OnCheckBox(GridView* v, const Cell& c, QPoint pos) const {
        if (grid_.GetItemKind(c.row, c.col) != HVXGridCtrl::kCheckBoxCell) return false;
        // Two pixels on each side are added, so a near miss still ticks the box.
        return CheckRect(v, model_.index(c.row - 1, c.col - 1)).adjusted(-2, -2, 2, 2).contains(pos);
    }
    bool OnDropButton(GridView* v, const Cell& c, QPoint pos) const {
        if (grid_.GetItemKind(c.row, c.col) != HVXGridCtrl::kComboBoxCell) return false;
        const QRect r = v->visualRect(model_.index(c.row - 1, c.col - 1));
        // With a right edge of 119 this accepts x from 104 on, which is what the delegate draws.
        return pos.x() > r.right() - kDropButtonWidth;
    }

    // ---- in-place editing and drop-down lists

    GridView* ViewOf(int col) const { return col <= frozenCount_ && frozen_->isVisible() ? frozen_ : view_; }

    // Puts a line edit over the cell. `typed` is the text that started the edit and replaces the
    // value; null keeps the value for editing. Check-box, disabled and read-only cells get none.
    void OpenEditor(int row, int col, const QString* typed) {
        const HVXGridCtrl::eCellKind kind = grid_.GetItemKind(row, col);
        if (kind != HVXGridCtrl::kTextCell && kind != HVXGridCtrl::kComboBoxCell) return;
        if (!grid_.IsItemEnabled(row, col) || grid_.IsItemReadOnly(row, col)) return;
        CloseEditor(true);
        GridView* v = ViewOf(col);
        // Asked after the earlier edit is closed, because its commit may have changed the column
        // widths. A hidden cell has an empty rectangle and gets no editor.
        const QRect r = v->visualRect(model_.index(row - 1, col - 1));
        if (r.isEmpty()) return;
        auto* edit = new QLineEdit(v->viewport());
        edit->setProperty("qmOwnKeys", true);
        edit->setFrame(false);
        // The editor of a combo-box cell leaves the button free, so it can still be seen and
        // clicked.
        edit->setGeometry(kind == HVXGridCtrl::kComboBoxCell ? r.adjusted(0, 0, -kDropButtonWidth, 0) : r);
        edit->setText(typed ? *typed : ToQString(grid_.GetItem(row, col)));
        if (!typed) edit->end(false);
        // Typing over a cell lets the arrows leave it; an edit in place
        // (F2, double click) keeps Left and Right for the text.
        editInPlace_ = typed == nullptr;
        editor_ = edit;
        editRow_ = row;
        editCol_ = col;
        edit->installEventFilter(&editorKeys_);
        // Leaving the editor commits it. The tests keep out a signal from an editor that was
        // already replaced or closed, one sent while it still has the focus, and the loss of focus
        // to the open list.
        QObject::connect(edit, &QLineEdit::editingFinished, Life(), [this, edit] {
            if (editor_ == edit && !edit->hasFocus() && !(list_ && list_->isVisible())) CloseEditor(true);
        });
        edit->show();
        edit->setFocus(Qt::OtherFocusReason);
    }

public:
    // Ends the in-place edit: with `commit` the text goes through the
    // validation callback.
    void CloseEditor(bool commit) {
        if (!editor_) return;
        QLineEdit* edit = editor_;
        // Cleared before the editor is hidden: hiding takes the focus away, which can emit
        // editingFinished and would come back here for a second commit.
        editor_ = nullptr;
        const int row = editRow_, col = editCol_;
        const std::string text = FromQString(edit->text());
        edit->hide();
        // Not deleted at once, because the call may come from the editor's own key event.
        edit->deleteLater();
        if (commit) {
            const HWND h = grid_.GetSafeHwnd();
            GridDriver(grid_).Edit(row, col, text);
            // The validation may have closed the dialog, and this peer with it, so no member is
            // touched after a failed lookup.
            if (!FromHandle(h)) return;
        }
        if (widget_ && widget_->isVisible()) view_->setFocus(Qt::OtherFocusReason);
    }

    // Ends the edit, then moves as the key does with no edit open (unless
    // the commit closed the dialog).
    void CommitAndMove(unsigned key) {
        // The handle is taken before the commit, since the grid may not be there to ask
        // afterwards.
        const HWND h = grid_.GetSafeHwnd();
        CloseEditor(true);
        if (FromHandle(h) == &grid_) GridDriver(grid_).PressKey(key);
    }
    void CommitAndTab(bool forward) {
        const HWND h = grid_.GetSafeHwnd();
        CloseEditor(true);
        // Past the last or first cell the focus leaves the grid. LeaveByTab goes straight to Qt's
        // version, as the view's own would try TabMove again.
        if (FromHandle(h) == &grid_ && !TabMove(forward) && widget_) view_->LeaveByTab(forward);
    }

    void OpenDropDown(int row, int col, const std::string* typed) {
        std::string text;
        if (editor_ && editRow_ == row && editCol_ == col) {
            text = FromQString(editor_->text());
            typed = &text;
        }
        if (editor_) {
            QLineEdit* edit = editor_;
            editor_ = nullptr;
            edit->hide();
            edit->deleteLater();
        }
        const HWND h = grid_.GetSafeHwnd();
        GridDriver driver(grid_);
        const eGridAction opened = typed ? driver.DropDown(row, col, *typed) : driver.DropDown(row, col);
        if (opened != eGridAction::Done || !FromHandle(h) || !driver.IsDroppedDown()) return;
        if (!list_) {
            list_ = new QListWidget();
            list_->setWindowFlags(Qt::Popup);
            list_->setProperty("qmOwnKeys", true);
            list_->installEventFilter(&listWatch_);
            list_->installEventFilter(&listEscape_);
            QObject::connect(list_, &QListWidget::itemClicked, Life(),
                             [this](QListWidgetItem* item) { Pick(list_->row(item)); });
            QObject::connect(list_, &QListWidget::itemActivated, Life(),
                             [this](QListWidgetItem* item) { Pick(list_->row(item)); });
        }
        list_->clear();
        for (const std::string& entry : driver.DropDownEntries()) list_->addItem(ToQString(entry));
        GridView* v = ViewOf(col);
        const QRect r = v->visualRect(model_.index(row - 1, col - 1));
        const int rowH = list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : 18;
        const int shown = std::clamp(list_->count(), 1, 10);
        list_->setGeometry(QRect(v->viewport()->mapToGlobal(r.bottomLeft()),
                                 QSize(std::max(r.width(), 60), rowH * shown + 2 * list_->frameWidth())));
        list_->show();
        // A press anywhere else closes it, whichever window has the mouse.
        qApp->installEventFilter(&pressElsewhere_);
        list_->setFocus(Qt::PopupFocusReason);
        if (list_->count() > 0) list_->setCurrentRow(0);
    }

    void Pick(int index) {
        if (!list_) return;
        list_->hide();
        const HWND h = grid_.GetSafeHwnd();
        GridDriver(grid_).Pick(index);
        if (FromHandle(h) && widget_ && widget_->isVisible()) view_->setFocus(Qt::OtherFocusReason);
    }
    // The list closed without a pick: Escape or a click elsewhere.
    void ListClosed() {
        qApp->removeEventFilter(&pressElsewhere_);
        GridDriver driver(grid_);
        if (driver.IsDroppedDown()) driver.CloseDropDown(false);
    }

private:
    // Watches the in-place editor's keys: Enter commits, Escape drops the
    // edit, F4 or Alt+Down opens the list of a combo-box cell.
    class EditorKeys : public QObject {
    public:
        explicit EditorKeys(GridPeer& p) : peer(p) {}
        // Returning true keeps the key from the line edit; false lets it through as ordinary
        // typing.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::KeyPress) return false;
            auto* k = static_cast<QKeyEvent*>(e);
            const bool shift = k->modifiers() & Qt::ShiftModifier;
            switch (k->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    peer.CommitAndMove(shift ? VK_UP : VK_DOWN);
                    return true;
                case Qt::Key_Tab:
                    peer.CommitAndTab(!shift);
                    return true;
                // Qt sends Shift+Tab as this key, so it goes backwards without a look at the
                // modifiers.
                case Qt::Key_Backtab:
                    peer.CommitAndTab(false);
                    return true;
                case Qt::Key_Up:
                case Qt::Key_Down:
                    // With Alt, both keys leave the switch: Alt+Down opens the list below, and
                    // Alt+Up goes on to the line edit.
                    if (k->modifiers() & Qt::AltModifier) break;
                    peer.CommitAndMove(k->key() == Qt::Key_Up ? VK_UP : VK_DOWN);
                    return true;
                case Qt::Key_Left:
                case Qt::Key_Right:
                    if (peer.editInPlace_) return false;
                    peer.CommitAndMove(k->key() == Qt::Key_Left ? VK_LEFT : VK_RIGHT);
                    return true;
                case Qt::Key_Escape:
                    // Drops the edit only; the dialog does not hear it.
                    peer.CloseEditor(false);
                    return true;
                default:
                    break;
            }
            if (k->key() == Qt::Key_F4 || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))) {
                // OpenDropDown takes the editor's text and closes the editor itself, so nothing is
                // committed here first.
                peer.OpenDropDown(peer.editRow_, peer.editCol_, nullptr);
                return true;
            }
            return false;
        }
        GridPeer& peer;
    };
    // Closes the list of recent values without a pick: Escape in the list,
    // or a mouse press outside it.
    class ListCloser : public QObject {
    public:
        ListCloser(GridPeer& p, bool escape) : peer(p), escape_(escape) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            QListWidget* list = peer.list_;
            if (!list || !list->isVisible()) return false;
            if (escape_ && e->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                list->hide();
                return true;  // the dialog does not hear it
            }
            if (!escape_ && e->type() == QEvent::MouseButtonPress) {
                auto* w = qobject_cast<QWidget*>(o);
                if (w && w != list && !list->isAncestorOf(w)) list->hide();
            }
            return false;
        }
        GridPeer& peer;
        bool escape_;
    };
    // Calls `then` once the events in hand are handled, after each event of
    // one type on the watched object.
    class EventWatch : public QObject {
    public:
        EventWatch(QEvent::Type type, std::function<void()> then) : type_(type), then_(std::move(then)) {}
        // The delay lets the watched object finish with the event first: a click in the list
        // becomes a pick before the hide is acted on, and a header ends its drag before the resize
        // is applied.
        bool eventFilter(QObject*, QEvent* e) override {
            // The context is this watcher: it goes with the peer, and so does the call.
            if (e->type() == type_) QTimer::singleShot(0, this, [this] { then_(); });
            return false;
        }

    private:
        QEvent::Type type_;
        std::function<void()> then_;
    };

    HVXGridCtrl& grid_;
    GridModel model_;
    GridView* view_ = nullptr;
    GridView* frozen_ = nullptr;
    int frozenCount_ = 0;
    std::vector<int> fit_;                             // per column: the width its texts need
    std::unordered_map<std::string, int> textWidths_;  // cell texts measured in the view's font
    int top_ = -1;
    int left_ = -1;
    Cell press_;
    unsigned pressFlags_ = 0;
    bool pressOnBox_ = false;
    bool pressOnDrop_ = false;
    int pendingResize_ = 0;
    int pendingWidth_ = 0;
    QPointer<QLineEdit> editor_;
    QPointer<QLabel> tip_;
    QTimer tipTimer_;
    bool editInPlace_ = false;
    int editRow_ = 0;
    int editCol_ = 0;
    QListWidget* list_ = nullptr;
    EditorKeys editorKeys_{*this};
    EventWatch listWatch_{QEvent::Hide, [this] { ListClosed(); }};
    ListCloser listEscape_{*this, true};
    ListCloser pressElsewhere_{*this, false};
    EventWatch releaseWatch_{QEvent::MouseButtonRelease, [this] { HeaderReleased(); }};
    EventWatch viewportWatch_{QEvent::Resize, [this] { PlaceFrozen(); }};
};

void GridView::mousePressEvent(QMouseEvent* e) {
    if (peer_) peer_->Press(this, e);
}
void GridView::mouseReleaseEvent(QMouseEvent* e) {
    if (peer_) peer_->Release(this, e);
}
void GridView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (peer_) peer_->DoubleClick(this, e);
}
void GridView::keyPressEvent(QKeyEvent* e) {
    // The arrows reached the grid through the dialog's key routing already.
    if (peer_) peer_->Key(e);
}
bool GridView::focusNextPrevChild(bool next) {
    // Tab moves between the cells; past the last one it leaves the grid.
    if (peer_ && !frozen_ && hasFocus() && peer_->TabMove(next)) return true;
    return QWidget::focusNextPrevChild(next);
}

// Null when the grid has no peer or one of another kind. The functions below then return an empty
// result.
GridPeer* PeerOf(HVXGridCtrl& grid) {
    return dynamic_cast<GridPeer*>(grid.GetPeer());
}

}  // namespace

// The caller owns the peer. It is already filled from the grid when it is returned.
std::unique_ptr<QtPeer> MakeGridPeer(HVXGridCtrl& grid, QWidget* parent) {
    return std::make_unique<GridPeer>(grid, parent);
}

void CommitGridEdit(HVXGridCtrl& grid) {
    if (GridPeer* peer = PeerOf(grid)) peer->CloseEditor(true);
}

// Gives a place for a real mouse event, so that a test goes through the same handlers as a user.
GridSpot GridCellSpot(HVXGridCtrl& grid, int row, int col, eCellPart part) {
    GridPeer* peer = PeerOf(grid);
    return peer ? peer->Spot(row, col, part) : GridSpot{};
}

// Press here, move and release to resize the column; the grid gets the new width at the release.
GridSpot GridColumnEdge(HVXGridCtrl& grid, int col) {
    GridPeer* peer = PeerOf(grid);
    return peer ? peer->Edge(col) : GridSpot{};
}

// Null when no edit is open. The pointer goes stale once the edit ends, so ask again after each
// step.
QWidget* GridEditor(HVXGridCtrl& grid) {
    GridPeer* peer = PeerOf(grid);
    return peer ? peer->Editor() : nullptr;
}

QWidget* GridDropDownList(HVXGridCtrl& grid) {
    GridPeer* peer = PeerOf(grid);
    return peer ? peer->List() : nullptr;
}

QWidget* GridCellTip(HVXGridCtrl& grid) {
    GridPeer* peer = PeerOf(grid);
    return peer ? peer->Tip() : nullptr;
}

// The main view, also when the current cell is in a frozen column.
QWidget* GridKeyTarget(HVXGridCtrl& grid) {
    GridPeer* peer = PeerOf(grid);
    return peer ? peer->KeyTarget() : nullptr;
}

}  // namespace qm::qt
