// Dialog templates: the layout of each dialog of the component as data, by
// resource id. A template gives the caption, the size in dialog units and the
// font, and per control its id, kind, text, rectangle (left, top, width,
// height in dialog units), style flags, window class and resize anchors. The
// toolkit layer creates a dialog's controls from its template.
//
// The templates live one per file in res/templates/*.inc; each file holds one
// brace initializer of a DialogTemplate followed by a comma, and the
// build gathers every file of that folder into the table, so adding a
// template needs no edit elsewhere.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qm {

enum class eCtrlKind {
    PushButton,   // a button; kTplDefault makes it the default button
    CheckBox,     // auto check box
    RadioButton,  // auto radio button; kTplGroup on the first of a group
    GroupBox,     // frame with a caption
    Static,       // static text (left aligned unless kTplCenter/kTplRight)
    Picture,      // static holding a bitmap or icon; text: unused
    Edit,         // edit box
    ComboBox,     // kTplDropDownList (pick only) or kTplDropDown (editable)
    ListControl,  // report-view list control
    TabControl,   // tab strip of a tab sheet
    Custom,       // a window of another class, e.g. "HVXGRIDWND" for grids
    Progress,     // progress bar
};

// Style flags of a template control. The common window styles have the
// values of the toolkit's window styles.
enum eTplStyle : unsigned {
    kTplVisible = 0x10000000u,
    kTplDisabled = 0x08000000u,
    kTplTabStop = 0x00010000u,
    kTplGroup = 0x00020000u,  // first control of a group (radio buttons)
    kTplBorder = 0x00800000u,
    kTplVScroll = 0x00200000u,

    // Control-specific styles (low 16 bits).
    kTplDefault = 0x0001u,       // push button: the default button
    kTplSort = 0x0002u,          // combo box, list: entries kept sorted
    kTplDropDownList = 0x0004u,  // combo box: pick from the list only
    kTplDropDown = 0x0008u,      // combo box: with an edit field
    kTplMultiline = 0x0010u,     // edit
    kTplReadOnly = 0x0020u,      // edit
    kTplNumber = 0x0040u,        // edit: digits only
    kTplCenter = 0x0080u,        // static: centred text
    kTplRight = 0x0100u,         // static: right-aligned text
    kTplSingleSel = 0x0200u,     // list control: one item at a time (else several)
    kTplGridLines = 0x0400u,     // list control: grid lines
    kTplNoSortHeader = 0x0800u,  // list control: header not clickable
    kTplIcon = 0x1000u,          // button or picture: shows an icon
    kTplBitmap = 0x2000u,        // picture: shows a bitmap
    kTplEtchedVert = 0x4000u,    // static: a vertical divider line
    kTplNotify = 0x8000u,        // static: reports clicks

    // What a template control gets unless it says otherwise.
    kTplDefaultStyle = kTplVisible | kTplTabStop,
};

// Resize anchors: how much of a change of the dialog's width (left, right)
// and height (top, bottom) each edge of the control follows, 0 or 1 (or a
// fraction in between). (0, 0, 0, 0) keeps the control where it is; (0, 0,
// 1, 1) stretches it; (1, 1, 1, 1) moves it with the bottom-right corner.
struct Anchors {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct DialogUnitsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct DialogControl {
    DialogControl() = default;
    DialogControl(int id_, eCtrlKind kind_, std::string text_, DialogUnitsRect rect_,
                  unsigned style_ = kTplDefaultStyle, std::string className_ = "", Anchors anchors_ = {},
                  std::vector<std::string> items_ = {})
        : id(id_),
          kind(kind_),
          text(std::move(text_)),
          rect(rect_),
          style(style_),
          className(std::move(className_)),
          anchors(anchors_),
          items(std::move(items_)) {}

    int id = -1;  // -1 for static texts and frames nobody refers to
    eCtrlKind kind = eCtrlKind::Static;
    std::string text;
    DialogUnitsRect rect;
    unsigned style = kTplDefaultStyle;
    std::string className;  // empty: the kind's own class
    Anchors anchors;
    std::vector<std::string> items;  // combo box: initial entries
};

struct DialogTemplate {
    DialogTemplate() = default;
    DialogTemplate(unsigned id_, std::string caption_, int width_, int height_,
                   std::vector<DialogControl> controls_, bool child_ = false,
                   std::string fontName_ = "MS Shell Dlg", int fontSize_ = 8)
        : id(id_),
          caption(std::move(caption_)),
          width(width_),
          height(height_),
          fontName(std::move(fontName_)),
          fontSize(fontSize_),
          child(child_),
          controls(std::move(controls_)) {}

    // Every field, in the order of the members.
    DialogTemplate(unsigned id_, std::string caption_, int width_, int height_, std::string fontName_,
                   int fontSize_, bool child_, std::vector<DialogControl> controls_)
        : DialogTemplate(id_, std::move(caption_), width_, height_, std::move(controls_), child_,
                         std::move(fontName_), fontSize_) {}

    unsigned id = 0;
    std::string caption;
    int width = 0;  // dialog units
    int height = 0;
    std::string fontName = "MS Shell Dlg";
    int fontSize = 8;
    bool child = false;  // a page or other child dialog rather than a top-level one
    std::vector<DialogControl> controls;
};

// The template with resource id `id`, or nullptr.
const DialogTemplate* FindDialogTemplate(unsigned id);

// Adds or replaces a template at run time (tests, and hosts that bring
// their own); the template is copied. Returns false when `tpl.id` is 0.
bool RegisterDialogTemplate(const DialogTemplate& tpl);
// Removes a template registered at run time; built-in ones stay.
void UnregisterDialogTemplate(unsigned id);

// Ids of every known template, ascending.
std::vector<unsigned> DialogTemplateIds();

// Problems with the built-in templates (duplicate template ids, duplicate
// control ids within one template, empty sizes, controls outside their
// dialog), one line each; empty when all are sound.
std::vector<std::string> CheckDialogTemplates();

// The window class a control of `kind` gets when its template names none.
const char* DefaultClassName(eCtrlKind kind);

}  // namespace qm
