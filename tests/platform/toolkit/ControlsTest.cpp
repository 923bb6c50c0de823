/*
 * Drives a combo box and a list control both through program calls and through the User calls that
 * act as the user, and compares entries, selection and text. Where notifications matter, a
 * Recorder is the parent window: it keeps a copy of the events its children send, and the tests
 * read kinds, items and state bits from that log. The log grows until it is emptied, so a test
 * clears it, or calls Changes, before the step it wants to look at.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/CComboBox.h"
#include "platform/toolkit/HVXListCtrl.h"

namespace {

// A parent that records the events of its children.
class Recorder : public CWnd {
public:
    // Marks the window as created directly, with no dialog template, so that controls can be
    // created as its children.
    Recorder() { MarkCreated(nullptr, 0, "#32770", "", CRect(0, 0, 100, 100), WS_VISIBLE | WS_POPUP); }
    std::vector<qm::CtrlEvent> events;

protected:
    bool OnChildNotify(qm::CtrlEvent& e) override {
        events.push_back(e);
        return true;
    }
};

// Reads by index from 0 to GetCount() - 1, so the result shows the order in the box and not the
// order of adding.
std::vector<std::string> Entries(const CComboBox& c) {
    std::vector<std::string> out;
    for (int i = 0; i < c.GetCount(); ++i) out.push_back(c.GetLBText(i));
    return out;
}

TEST(ComboBox, SortedBoxKeepsEntriesInOrderIgnoringCase) {
    CComboBox c;
    c.SetSorted(true);
    for (const char* s : {"User: /x/b.dfm", "Local: beta", "System: Alpha", "local: alpha", "Local: Gamma"})
        c.AddString(s);
    // "local: alpha" is first only because case is ignored: by character code 'l' (108) comes
    // after 'U' (85), which would put it last.
    EXPECT_EQ(Entries(c), (std::vector<std::string>{"local: alpha", "Local: beta", "Local: Gamma",
                                                    "System: Alpha", "User: /x/b.dfm"}));
    // An unsorted box keeps the order of adding; InsertString ignores the sort.
    CComboBox u;
    u.AddString("b");
    u.AddString("a");
    u.InsertString(0, "z");
    EXPECT_EQ(Entries(u), (std::vector<std::string>{"z", "b", "a"}));
}

TEST(ComboBox, SelectStringFindsFirstEntryBeginningWithTextIgnoringCase) {
    CComboBox c;
    c.SetSorted(true);
    // These are listed in their sorted order already, '(' coming before 'F', so the indexes
    // expected below are 0 to 3 as written.
    for (const char* s :
         {"Local: (Final DFF)", "Local: Fine", "System: (Final DFF)", "User: /a/(final dff).dfm"})
        c.AddString(s);
    // startAfter is the entry before the first one tried, with -1 to begin at entry 0. Starting
    // after 1, the search tries 2, 3 and then 0, where "Local: " fits.
    struct Case {
        int startAfter;
        const char* prefix;
        int expected;
    } cases[] = {
        {-1, "local: (final", 0},        // case ignored, prefix only
        {-1, "System: (Final DFF)", 2},  // the whole text is a prefix too
        {0, "Local: ", 1},               // searching starts after the given entry
        {1, "Local: ", 0},               // and wraps round
        {-1, "Local: (Final DFF)x", CB_ERR},
        {-1, "Final", CB_ERR},  // a prefix, not a substring
    };
    for (const Case& k : cases) {
        // No case expects entry 3, so a failed search that moved the selection would show, and so
        // would a successful one that did not.
        c.SetCurSel(3);
        EXPECT_EQ(c.SelectString(k.startAfter, k.prefix), k.expected) << k.prefix;
        // With nothing found the selection stays.
        EXPECT_EQ(c.GetCurSel(), k.expected == CB_ERR ? 3 : k.expected) << k.prefix;
    }
    // Exact search counts case: two files differing in case are two schemes.
    EXPECT_EQ(c.FindStringExact(-1, "local: fine"), CB_ERR);
    EXPECT_EQ(c.FindStringExact(-1, "Local: Fine"), 1);
}

TEST(ComboBox, SelectionFollowsInsertsAndDeletes) {
    CComboBox c;
    c.SetSorted(true);
    c.AddString("b");
    c.AddString("d");
    c.SetCurSel(1);  // "d"
    // "a" goes in at index 0 and pushes "d" from 1 to 2; the selection has to stay with the entry,
    // not with the number.
    c.AddString("a");
    EXPECT_EQ(c.GetLBText(c.GetCurSel()), "d");
    // DeleteString returns how many entries are left, 2 of 3 here, and the selected index drops
    // from 2 to 1.
    EXPECT_EQ(c.DeleteString(0), 2);
    EXPECT_EQ(c.GetLBText(c.GetCurSel()), "d");
    EXPECT_EQ(c.GetWindowText(), "d");  // a pick-only box shows its selection
    // Deleting the selected entry leaves nothing selected and an empty text; the selection does
    // not pass to a neighbour.
    c.DeleteString(c.GetCurSel());
    EXPECT_EQ(c.GetCurSel(), CB_ERR);
    EXPECT_EQ(c.GetWindowText(), "");
    // One entry is left, so both indexes lie past the end and are refused with CB_ERR.
    EXPECT_EQ(c.DeleteString(5), CB_ERR);
    EXPECT_EQ(c.SetCurSel(7), CB_ERR);
}

TEST(ComboBox, UserPickReportsDropDownSelChangeCloseUpAndTypingClearsSelection) {
    Recorder parent;
    CComboBox c;
    c.SetEditable(true);
    c.CreateChild(&parent, 7, "ComboBox", "", CRect(0, 0, 10, 10), WS_VISIBLE);
    c.AddString("10");
    c.AddString("20");
    ASSERT_TRUE(c.UserPick(1));
    std::vector<qm::eCtrlEvent> kinds;
    // Focus events are left out, so the comparison covers just the order of the drop-down
    // notifications.
    for (const auto& e : parent.events)
        if (e.kind != qm::eCtrlEvent::SetFocus) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<qm::eCtrlEvent>{qm::eCtrlEvent::DropDown, qm::eCtrlEvent::SelChange,
                                                  qm::eCtrlEvent::CloseUp}));
    EXPECT_EQ(c.GetWindowText(), "20");
    parent.events.clear();
    // "25" matches no entry: the text is taken as typed, the pick of "20" is dropped, and the last
    // event the parent gets is Change.
    ASSERT_TRUE(c.UserType("25"));
    EXPECT_EQ(c.GetCurSel(), CB_ERR);
    EXPECT_EQ(c.GetWindowText(), "25");
    EXPECT_EQ(parent.events.back().kind, qm::eCtrlEvent::Change);
    // A disabled box ignores the user.
    c.EnableWindow(false);
    EXPECT_FALSE(c.UserPick(0));
    EXPECT_EQ(c.GetWindowText(), "25");
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.CreateChild(&parent, 1022, "SysListView32", "", CRect(0, 0, 50, 50), WS_VISIBLE);
        list.InsertColumn(0, "Layers");
        for (int i = 0; i < 5; ++i) list.InsertItem(i, "Layer " + std::to_string(i + 1));
        // Building the list may send events too; clearing the log here lets every test start from
        // an empty one. The rows "Layer 1" to "Layer 5" have the indexes 0 to 4.
        parent.events.clear();
    }
    // (item, was selected, is selected) of each ItemChanged event.
    std::vector<std::tuple<int, bool, bool>> Changes() {
        std::vector<std::tuple<int, bool, bool>> out;
        for (const auto& e : parent.events)
            if (e.kind == qm::eCtrlEvent::ItemChanged)
                out.emplace_back(e.item, (e.oldState & LVIS_SELECTED) != 0,
                                 (e.newState & LVIS_SELECTED) != 0);
        // Emptying the log makes each call report only what happened since the call before.
        parent.events.clear();
        return out;
    }
    // Declared before the list, so the parent is built first and destroyed last.
    Recorder parent;
    HVXListCtrl list;
};

TEST_F(ListTest, ClicksWithShiftAndControlBuildMultipleSelection) {
    list.UserClickItem(1);
    EXPECT_EQ(Changes(), (std::vector<std::tuple<int, bool, bool>>{{1, false, true}}));
    list.UserClickItem(3, MK_SHIFT);  // range from the last plain click
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int>{1, 2, 3}));
    // The range is 1 to 3, but item 1 was selected already and sends no event.
    EXPECT_EQ(Changes(), (std::vector<std::tuple<int, bool, bool>>{{2, false, true}, {3, false, true}}));
    list.UserClickItem(2, MK_CONTROL);  // toggles one item only
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int>{1, 3}));
    EXPECT_EQ(Changes(), (std::vector<std::tuple<int, bool, bool>>{{2, true, false}}));
    list.UserClickItem(4);  // a plain click keeps only the clicked item
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int>{4}));
    EXPECT_EQ(list.GetSelectedCount(), 1);
    // Items 1 and 3 lose their selection and item 4 gains it, which makes three events.
    EXPECT_EQ(Changes().size(), 3u);
}

TEST_F(ListTest, ProgramChangesReportTooAndSingleSelectionKeepsOne) {
    // Index -1 addresses all items. The last argument is the mask of bits to change and the one
    // before it their new values, so (0, LVIS_SELECTED) further down clears the selection.
    list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 5);
    EXPECT_EQ(Changes().size(), 5u);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);  // no change, no event
    EXPECT_TRUE(Changes().empty());
    EXPECT_FALSE(list.SetItemState(9, LVIS_SELECTED, LVIS_SELECTED));

    list.SetItemState(-1, 0, LVIS_SELECTED);
    list.SetSingleSelection(true);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // In single-selection mode choosing item 2 takes the selection away from item 0, and the
    // user's attempt at two items is refused as a whole.
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int>{2}));
    EXPECT_FALSE(list.UserSelectItems({1, 3}));
}

TEST_F(ListTest, SelectionMovesWithItemsAndDisabledListIgnoresUser) {
    list.UserSelectItems({0, 4});
    // The selected row 0 goes and takes its selection with it; the selected row 4 moves up to
    // index 3 and is still "Layer 5".
    list.DeleteItem(0);
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int>{3}));
    EXPECT_EQ(list.GetItemText(3, 0), "Layer 5");
    list.EnableWindow(false);
    EXPECT_FALSE(list.UserClickItem(0));
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int>{3}));
}

}  // namespace
