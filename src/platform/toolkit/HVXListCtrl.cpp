/*
 * Holds a report list as a vector of columns and a vector of items, and tells the window and the
 * parent what changed. An item's texts may be fewer than the columns; a missing one reads as
 * empty. Flag changes on existing items go through ChangeState, which stores them and then
 * notifies the parent, whose handler may alter the list before the call returns. anchor_ is the
 * fixed end of a shift-click range and is shifted as items are inserted or deleted before it.
 */
#include "platform/toolkit/HVXListCtrl.h"

#include <algorithm>

unsigned HVXListCtrl::SetExtendedStyle(unsigned style) {
    const unsigned old = exStyle_;
    exStyle_ = style;
    if (old != style) Changed(qm::eWndChange::Style);
    return old;
}

int HVXListCtrl::InsertColumn(int index, const std::string& heading, int format, int width) {
    if (index < 0) return -1;
    index = std::min(index, GetColumnCount());
    // A negative width is stored as 0 for now and replaced below by a fitted one, so the default
    // of -1 also takes the heading into account.
    columns_.insert(columns_.begin() + index, Column{heading, format, width < 0 ? 0 : width});
    // Texts move along with their columns. An item whose texts end before this column needs no
    // gap, because absent texts already read as empty.
    for (Item& item : items_)
        if (static_cast<int>(item.texts.size()) > index) item.texts.insert(item.texts.begin() + index, "");
    if (width < 0) SetColumnWidth(index, LVSCW_AUTOSIZE_USEHEADER);
    Changed(qm::eWndChange::Content);
    return index;
}

bool HVXListCtrl::DeleteColumn(int index) {
    if (index < 0 || index >= GetColumnCount()) return false;
    columns_.erase(columns_.begin() + index);
    for (Item& item : items_)
        if (static_cast<int>(item.texts.size()) > index) item.texts.erase(item.texts.begin() + index);
    Changed(qm::eWndChange::Content);
    return true;
}

std::string HVXListCtrl::GetColumnHeading(int index) const {
    return index >= 0 && index < GetColumnCount() ? columns_[index].heading : std::string();
}

bool HVXListCtrl::SetColumnWidth(int index, int width) {
    if (index < 0 || index >= GetColumnCount()) return false;
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        // The width counts characters, plus 2 of padding: heading "Name" with a longest text of 7
        // gives 9 when the header is included. Without the header, a column with no texts gets 2.
        size_t widest = width == LVSCW_AUTOSIZE_USEHEADER ? columns_[index].heading.size() : 0;
        for (const Item& item : items_)
            if (static_cast<int>(item.texts.size()) > index)
                widest = std::max(widest, item.texts[index].size());
        width = static_cast<int>(widest) + 2;
    }
    columns_[index].width = std::max(width, 0);
    Changed(qm::eWndChange::Content);
    return true;
}

int HVXListCtrl::GetColumnWidth(int index) const {
    return index >= 0 && index < GetColumnCount() ? columns_[index].width : 0;
}

int HVXListCtrl::InsertItem(int index, const std::string& text) {
    if (index < 0) return -1;
    index = std::min(index, GetItemCount());
    Item item;
    item.texts.push_back(text);
    items_.insert(items_.begin() + index, std::move(item));
    // An item inserted at or above the anchor pushes the anchored item down one place. An unset
    // anchor (-1) stays unset, as index is at least 0 here.
    if (anchor_ >= index) ++anchor_;
    Changed(qm::eWndChange::Content);
    return index;
}

bool HVXListCtrl::SetItemText(int item, int subItem, const std::string& text) {
    // Column 0 is accepted even when no column exists, because every inserted item starts with a
    // first text.
    if (item < 0 || item >= GetItemCount() || subItem < 0 || subItem >= std::max(GetColumnCount(), 1))
        return false;
    auto& texts = items_[item].texts;
    // Columns skipped over are filled with empty texts, so setting column 3 on a fresh item
    // creates 1 and 2 as well.
    if (static_cast<int>(texts.size()) <= subItem) texts.resize(subItem + 1);
    texts[subItem] = text;
    Changed(qm::eWndChange::Content);
    return true;
}

std::string HVXListCtrl::GetItemText(int item, int subItem) const {
    if (item < 0 || item >= GetItemCount() || subItem < 0) return {};
    const auto& texts = items_[item].texts;
    return subItem < static_cast<int>(texts.size()) ? texts[subItem] : std::string();
}

bool HVXListCtrl::DeleteItem(int item) {
    if (item < 0 || item >= GetItemCount()) return false;
    items_.erase(items_.begin() + item);
    // The anchor must keep naming the same item: it is dropped with its own item and moves up when
    // an earlier one goes, so anchor 5 becomes 4 after item 2 is deleted.
    if (anchor_ == item)
        anchor_ = -1;
    else if (anchor_ > item)
        --anchor_;
    Changed(qm::eWndChange::Content);
    return true;
}

bool HVXListCtrl::DeleteAllItems() {
    items_.clear();
    anchor_ = -1;
    Changed(qm::eWndChange::Content);
    return true;
}

bool HVXListCtrl::SetItemData(int item, std::uintptr_t data) {
    if (item < 0 || item >= GetItemCount()) return false;
    items_[item].data = data;
    return true;
}

std::uintptr_t HVXListCtrl::GetItemData(int item) const {
    return item >= 0 && item < GetItemCount() ? items_[item].data : 0;
}

void HVXListCtrl::Report(int item, unsigned oldState, unsigned newState) {
    qm::CtrlEvent event;
    event.kind = qm::eCtrlEvent::ItemChanged;
    event.item = item;
    event.oldState = oldState;
    event.newState = newState;
    event.changed = LVIF_STATE;
    NotifyParent(event);
}

bool HVXListCtrl::ChangeState(int item, unsigned state, unsigned mask) {
    // A handler of an earlier change may have removed items.
    if (item < 0 || item >= GetItemCount()) return false;
    const unsigned old = items_[item].state;
    // Only flags in the mask change: old 3 (focused and selected) with state 0 and mask 2 gives 1,
    // leaving the focus flag set.
    const unsigned next = (old & ~mask) | (state & mask);
    // An unchanged state counts as success but sends no event, so callers can apply a state to
    // whole ranges without flooding the parent.
    if (next == old) return true;
    // Stored before the report so that a handler reads the new state. The item is not touched
    // after Report, since the handler may have removed it.
    items_[item].state = next;
    Changed(qm::eWndChange::Selection);
    Report(item, old, next);
    return true;
}

bool HVXListCtrl::SetItemState(int item, unsigned state, unsigned mask) {
    if (item == -1) {
        if (single_ && (mask & LVIS_SELECTED) && (state & LVIS_SELECTED)) {
            // A single-selection list cannot select every item.
            mask &= ~LVIS_SELECTED;
        }
        // The item count is read again on each pass because a handler run by ChangeState may
        // shorten the list.
        for (int i = 0; i < GetItemCount(); ++i) ChangeState(i, state, mask);
        return true;
    }
    if (item < 0 || item >= GetItemCount()) return false;
    if (single_ && (mask & LVIS_SELECTED) && (state & LVIS_SELECTED)) {
        // The others are cleared first, so the parent receives their deselection events before the
        // event for the new selection.
        for (int i = 0; i < GetItemCount(); ++i)
            if (i != item && (items_[i].state & LVIS_SELECTED)) ChangeState(i, 0, LVIS_SELECTED);
    }
    return ChangeState(item, state, mask);
}

unsigned HVXListCtrl::GetItemState(int item, unsigned mask) const {
    return item >= 0 && item < GetItemCount() ? (items_[item].state & mask) : 0;
}

int HVXListCtrl::GetSelectedCount() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                          [](const Item& i) { return (i.state & LVIS_SELECTED) != 0; }));
}

int HVXListCtrl::GetNextItem(int start, int flags) const {
    // The search starts after the given item, so passing the last result back continues the walk,
    // and -1 starts at item 0. Without LVNI_SELECTED any item matches.
    for (int i = std::max(start + 1, 0); i < GetItemCount(); ++i)
        if (!(flags & LVNI_SELECTED) || (items_[i].state & LVIS_SELECTED)) return i;
    return -1;
}

std::vector<int> HVXListCtrl::GetSelectedItems() const {
    std::vector<int> selected;
    for (int i = GetNextItem(-1, LVNI_SELECTED); i != -1; i = GetNextItem(i, LVNI_SELECTED))
        selected.push_back(i);
    return selected;
}

bool HVXListCtrl::UserClickItem(int item, unsigned keyFlags) {
    if (!UserCanReach() || item < 0 || item >= GetItemCount()) return false;
    // The handle is saved because SetFocus can run handlers that close this list; if the handle no
    // longer resolves afterwards, no member may be used and the click counts as handled.
    const HWND self = GetSafeHwnd();
    SetFocus();
    if (!qm::FromHandle(self)) return true;
    if (single_) keyFlags = 0;
    if (keyFlags & MK_SHIFT) {
        // Without an anchor the range is the clicked item alone. With anchor 5 and a click on 2 it
        // is 2 to 5. The anchor stays put, so a further shift-click spans from the same item.
        const int from = anchor_ < 0 ? item : anchor_;
        const int lo = std::min(from, item), hi = std::max(from, item);
        for (int i = 0; i < GetItemCount(); ++i)
            if (i < lo || i > hi) ChangeState(i, 0, LVIS_SELECTED);
        for (int i = lo; i <= hi; ++i) ChangeState(i, LVIS_SELECTED, LVIS_SELECTED);
    } else if (keyFlags & MK_CONTROL) {
        // Toggles only this item. Unlike a shift-click, this also moves the anchor, so the next
        // range starts here.
        ChangeState(item, items_[item].state & LVIS_SELECTED ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        anchor_ = item;
    } else {
        for (int i = 0; i < GetItemCount(); ++i)
            if (i != item) ChangeState(i, 0, LVIS_SELECTED);
        ChangeState(item, LVIS_SELECTED, LVIS_SELECTED);
        anchor_ = item;
    }
    return true;
}

bool HVXListCtrl::UserSelectItems(const std::vector<int>& items) {
    if (!UserCanReach()) return false;
    // Every index is checked before focus or selection changes, so a refused list leaves both as
    // they were.
    for (int item : items)
        if (item < 0 || item >= GetItemCount()) return false;
    if (single_ && items.size() > 1) return false;
    SetFocus();
    for (int i = 0; i < GetItemCount(); ++i) {
        // Order and duplicates do not affect which items end up selected, but the last entry
        // becomes the anchor. An empty list deselects everything and keeps the old anchor.
        const bool wanted = std::find(items.begin(), items.end(), i) != items.end();
        ChangeState(i, wanted ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    if (!items.empty()) anchor_ = items.back();
    return true;
}

// The click comes first and without key flags, so the parent sees the item selected alone before
// it receives DoubleClicked.
bool HVXListCtrl::UserDoubleClickItem(int item) {
    if (!UserClickItem(item)) return false;
    qm::CtrlEvent event;
    event.kind = qm::eCtrlEvent::DoubleClicked;
    event.item = item;
    NotifyParent(event);
    return true;
}

void HVXListCtrl::TakeOverState(CWnd& placeholder) {
    if (auto* l = dynamic_cast<HVXListCtrl*>(&placeholder)) {
        columns_ = l->columns_;
        items_ = l->items_;
        single_ = l->single_;
        exStyle_ = l->exStyle_;
    }
}
