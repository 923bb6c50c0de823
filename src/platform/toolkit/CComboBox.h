// Combo boxes: a list of entries with a current selection, either pick-only
// (drop-down list: the text is the selected entry's) or editable (drop-down:
// an edit field the user may type into). A sorted combo box keeps its
// entries in alphabetical order, letter case ignored.
#pragma once

#include <string>
#include <vector>

#include "platform/toolkit/CWnd.h"

class CComboBox : public CWnd {
public:
    CComboBox() = default;

    void SetSorted(bool sorted) { sorted_ = sorted; }
    bool IsSorted() const { return sorted_; }
    void SetEditable(bool editable) { editable_ = editable; }
    bool IsEditable() const { return editable_; }

    // Adds an entry: a sorted box puts it in its place, an unsorted one at
    // the end. Returns its index.
    int AddString(const std::string& text);
    // Inserts at `index` (-1: the end), ignoring the sort order as the
    // framework does. Returns the index, or CB_ERR when `index` is out of range.
    int InsertString(int index, const std::string& text);
    // Deletes entry `index`; returns the number of entries left, or CB_ERR.
    // Deleting the selected entry leaves no selection.
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return static_cast<int>(items_.size()); }
    // The text of entry `index` (empty for an index out of range).
    std::string GetLBText(int index) const;
    void GetLBText(int index, std::string& text) const { text = GetLBText(index); }
    int GetLBTextLen(int index) const { return static_cast<int>(GetLBText(index).size()); }
    void SetItemData(int index, std::uintptr_t data);
    std::uintptr_t GetItemData(int index) const;

    // The first entry after `startAfter` (-1: from the top; the search wraps
    // round) that begins with `prefix`, letter case ignored; CB_ERR if none.
    int FindString(int startAfter, const std::string& prefix) const;
    // The same, for an entry equal to `text`. Letter case counts: entries
    // are file names here, and on this system "A.dfm" and "a.dfm" are two files.
    int FindStringExact(int startAfter, const std::string& text) const;
    // Selects the entry FindString finds and returns its index; with none
    // found the selection stays and the result is CB_ERR.
    int SelectString(int startAfter, const std::string& prefix);

    // The selected entry, CB_ERR for none. SetCurSel(-1) clears the
    // selection; an index out of range also clears it and returns CB_ERR.
    int GetCurSel() const { return cur_; }
    int SetCurSel(int index);

    // The text: the edit field of an editable box, else the selected entry.
    using CWnd::GetWindowText;
    std::string GetWindowText() const override;
    // Sets the edit field of an editable box; a pick-only box selects the
    // entry equal to the text, or none.
    void SetWindowText(const std::string& text) override;

    // Whether the list is dropped down.
    bool GetDroppedState() const { return dropped_; }

    // User actions. Picking opens the list (DropDown), selects the entry
    // (SelChange when it changed) and closes it (CloseUp). Typing replaces
    // the edit field of an editable box, clears the selection (Change).
    // False when a disabled, hidden box (or, for typing, a pick-only box)
    // ignores the user, or there is no such entry.
    bool UserPick(int index);
    bool UserPick(const std::string& entry);
    bool UserType(const std::string& text);
    bool UserDropDown();
    bool UserCloseUp();

protected:
    void TakeOverState(CWnd& placeholder) override;

private:
    struct Item {
        std::string text;
        std::uintptr_t data = 0;
    };
    bool UserCanReach() const { return IsWindowEnabled() && IsWindowVisible(); }

    std::vector<Item> items_;
    int cur_ = CB_ERR;
    bool sorted_ = false;
    bool editable_ = false;
    bool dropped_ = false;
    std::string edit_;
};
