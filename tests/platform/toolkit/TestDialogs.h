// A small dialog and page template for the toolkit's own tests, with one
// control of each kind.
#pragma once

#include "res/DialogTemplate.h"

namespace qm::test {

// These ids are also part of stored window placements: the placement test writes 43102 out as a
// number in a line of the file, so a change of kTestInner has to be made there too.
constexpr unsigned kTestDialog = 43100;
constexpr unsigned kTestPage = 43101;
constexpr unsigned kTestInner = 43102;

// The page controls have numbers apart from those of the dialog, because a driver on the dialog
// also finds controls on its tab pages by id.
enum : int {
    kEdit = 1001,
    kSortedCombo = 1002,
    kEditCombo = 1003,
    kRadio1 = 1004,
    kRadio2 = 1005,
    kRadio3 = 1006,
    kCheck = 1007,
    kList = 1008,
    kTabs = 1009,
    kNotifyText = 1010,
    kPicture = 1011,
    kGrid = 1012,
    kOther = 1013,  // a plain button
    kPageCheck = 2001,
    kPageEdit = 2002,
};

// Called from the SetUp of the fixtures, so the same ids are registered again before each of their
// tests.
inline void RegisterTestTemplates() {
    // Rectangles are x, y, width and height: OK at {190, 180, 50, 14} ends at 240, 194. The tests
    // rely on these figures, on the anchors of OK and the tabs, and on the number of controls, 16.
    // The group flags on kRadio1 and kCheck mark where the radio group begins and ends. Ids 1, 2
    // and 57670 are IDOK, IDCANCEL and ID_HELP.
    RegisterDialogTemplate(
        {kTestDialog,
         "Test Dialog",
         300,
         200,
         {
             {1,
              eCtrlKind::PushButton,
              "OK",
              {190, 180, 50, 14},
              kTplDefaultStyle | kTplDefault,
              "",
              {1, 1, 1, 1}},
             {2, eCtrlKind::PushButton, "Cancel", {245, 180, 50, 14}},
             {57670, eCtrlKind::PushButton, "Help", {5, 180, 50, 14}},
             {kEdit, eCtrlKind::Edit, "", {5, 5, 80, 12}},
             {kSortedCombo,
              eCtrlKind::ComboBox,
              "",
              {5, 20, 80, 60},
              kTplDefaultStyle | kTplSort | kTplDropDownList},
             {kEditCombo,
              eCtrlKind::ComboBox,
              "",
              {90, 20, 80, 60},
              kTplDefaultStyle | kTplDropDown,
              "",
              {},
              {"1", "2"}},
             {kRadio1, eCtrlKind::RadioButton, "One", {5, 40, 50, 10}, kTplDefaultStyle | kTplGroup},
             {kRadio2, eCtrlKind::RadioButton, "Two", {5, 50, 50, 10}},
             {kRadio3, eCtrlKind::RadioButton, "Three", {5, 60, 50, 10}},
             {kCheck, eCtrlKind::CheckBox, "Check", {5, 75, 50, 10}, kTplDefaultStyle | kTplGroup},
             {kList, eCtrlKind::ListControl, "", {90, 40, 80, 60}, kTplDefaultStyle | kTplGridLines},
             {kTabs, eCtrlKind::TabControl, "", {175, 5, 120, 120}, kTplDefaultStyle, "", {0, 0, 1, 1}},
             {kNotifyText, eCtrlKind::Static, "status", {5, 90, 80, 10}, kTplVisible | kTplNotify},
             {kPicture, eCtrlKind::Picture, "", {5, 105, 60, 40}, kTplVisible | kTplBitmap},
             {kGrid, eCtrlKind::Custom, "", {5, 150, 160, 25}, kTplDefaultStyle, "HVXGRIDWND"},
             {kOther, eCtrlKind::PushButton, "Other", {90, 105, 50, 14}},
         }});
    // Two pages of one sheet can be made from this template, and the caption "Page" becomes the
    // tab title when AddPage is given none.
    RegisterDialogTemplate({kTestPage,
                            "Page",
                            110,
                            100,
                            {
                                {kPageCheck, eCtrlKind::CheckBox, "Page check", {5, 5, 60, 10}},
                                {kPageEdit, eCtrlKind::Edit, "", {5, 20, 60, 12}},
                            },
                            true});
    // Its one button has the id IDOK, which is the code the nested modal test gets back.
    RegisterDialogTemplate(
        {kTestInner, "Inner", 100, 50, {{1, eCtrlKind::PushButton, "OK", {5, 30, 40, 14}}}});
}

}  // namespace qm::test
