// The toolkit's list control in report view: columns with headings, items
// with a text per column and a state. Items may be selected several at a
// time unless the control is single-selection. Every change of an item's
// state, by the user or by the program, reports ItemChanged to the parent
// with the item and its old and new state (as the framework's list control
// does).
#pragma once

#include <string>
#include <vector>

#include "platform/toolkit/CWnd.h"

// Item state flags.
constexpr unsigned LVIS_FOCUSED = 0x0001;
constexpr unsigned LVIS_SELECTED = 0x0002;
// What an ItemChanged event's `changed` holds for a state change.
constexpr unsigned LVIF_STATE = 0x0008;
// Search flags of GetNextItem.
constexpr int LVNI_ALL = 0x0000;
constexpr int LVNI_SELECTED = 0x0002;
// Extended styles.
constexpr unsigned LVS_EX_GRIDLINES = 0x0001;
constexpr unsigned LVS_EX_FULLROWSELECT = 0x0020;
// Column formats and automatic widths.
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
// Key flags of a click.
constexpr unsigned MK_SHIFT = 0x0004;
constexpr unsigned MK_CONTROL = 0x0008;

class HVXListCtrl : public CWnd {
public:
    void SetSingleSelection(bool single) { single_ = single; }
    bool IsSingleSelection() const { return single_; }
    unsigned SetExtendedStyle(unsigned style);
    unsigned GetExtendedStyle() const { return exStyle_; }

    // Columns. InsertColumn returns the new column's index or -1. A width of
    // LVSCW_AUTOSIZE fits the longest text, LVSCW_AUTOSIZE_USEHEADER also
    // the heading (widths in average characters here).
    int InsertColumn(int index, const std::string& heading, int format = LVCFMT_LEFT, int width = -1);
    bool DeleteColumn(int index);
    int GetColumnCount() const { return static_cast<int>(columns_.size()); }
    std::string GetColumnHeading(int index) const;
    bool SetColumnWidth(int index, int width);
    int GetColumnWidth(int index) const;

    // Items. InsertItem returns the new item's index or -1; items after it
    // move down.
    int InsertItem(int index, const std::string& text);
    bool SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    bool DeleteItem(int item);
    bool DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(items_.size()); }
    bool SetItemData(int item, std::uintptr_t data);
    std::uintptr_t GetItemData(int item) const;

    // States. SetItemState changes the flags of `mask` to those of `state`;
    // item -1 means every item. Selecting in a single-selection control
    // deselects the others first.
    bool SetItemState(int item, unsigned state, unsigned mask);
    unsigned GetItemState(int item, unsigned mask) const;
    int GetSelectedCount() const;
    // The next item after `start` (-1: from the top) with the flags, -1 if none.
    int GetNextItem(int start, int flags) const;
    std::vector<int> GetSelectedItems() const;

    // User actions. A plain click selects only the item; with MK_CONTROL it
    // toggles the item; with MK_SHIFT it selects the range from the last
    // plain click. SelectItems gives exactly the listed items (a Ctrl-click
    // walk). False when a disabled or hidden list ignores the user or an
    // item does not exist.
    bool UserClickItem(int item, unsigned keyFlags = 0);
    bool UserSelectItems(const std::vector<int>& items);
    bool UserDoubleClickItem(int item);

protected:
    void TakeOverState(CWnd& placeholder) override;

private:
    struct Column {
        std::string heading;
        int format;
        int width;
    };
    struct Item {
        std::vector<std::string> texts;
        unsigned state = 0;
        std::uintptr_t data = 0;
    };
    void Report(int item, unsigned oldState, unsigned newState);
    bool ChangeState(int item, unsigned state, unsigned mask);
    bool UserCanReach() const { return IsWindowEnabled() && IsWindowVisible(); }

    std::vector<Column> columns_;
    std::vector<Item> items_;
    bool single_ = false;
    unsigned exStyle_ = 0;
    int anchor_ = -1;
};
