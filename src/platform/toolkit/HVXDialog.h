// The dialog base of every dialog of the component. A dialog is made from a
// dialog template by resource id, either modal (DoModal runs until
// EndDialog and returns the end code) or modeless (Create; the window lives
// until DestroyWindow, after which PostNcDestroy runs and may delete the
// object). Its controls are created from the template with the window;
// data exchange binds them to members and moves values in and out.
//
// On top of the framework's dialog it offers what the maker's toolkit adds:
// a help application id, tool tips whose text is the string with the
// control's id, resize anchors, a window placement stored per dialog id,
// icons on buttons and message boxes.
#pragma once

#include <string>
#include <vector>

#include "platform/toolkit/CDataExchange.h"
#include "platform/toolkit/CWnd.h"
#include "res/DialogTemplate.h"

// Message box types of HVXDialog::MessageBox.
enum eMessageBoxType : UINT {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_YESNO = 0x0004,
    MB_ICONSTOP = 0x0010,
    MB_ICONERROR = MB_ICONSTOP,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONINFORMATION = 0x0040,
};

class HVXDialog : public CWnd {
public:
    // `templateId` names the template DoModal and Create() use; `parent` is
    // the owner window (nullptr: none).
    explicit HVXDialog(UINT templateId = 0, CWnd* parent = nullptr);
    ~HVXDialog() override;

    // Runs the dialog modally from its template and returns the end code:
    // the value given to EndDialog, or -1 when the dialog could not be made
    // (unknown template, the component's resources not current, no backend).
    virtual int DoModal();
    int DoModal(UINT templateId);
    // Creates the modeless window from a template, with `parent` as owner.
    // OnInitDialog runs inside. False when the window could not be made.
    virtual bool Create(UINT templateId, CWnd* parent = nullptr);
    bool Create() { return Create(templateId_, parentWnd_); }

    // Ends the dialog: a modal loop returns `result`; a modeless dialog is
    // hidden and keeps the code. The window itself is destroyed by DoModal
    // (modal) or by DestroyWindow (modeless).
    void EndDialog(int result);
    bool IsModal() const { return modal_; }
    bool HasEnded() const { return ended_; }
    // True while OnInitDialog runs (a message box it shows may run events).
    bool IsInitialising() const { return initialising_; }
    int GetEndCode() const { return endCode_; }
    UINT GetTemplateId() const { return templateId_; }
    const qm::DialogTemplate* GetTemplate() const { return template_; }

    // Data exchange: UpdateData(true) reads the controls into the members,
    // UpdateData(false) shows the members in the controls. False when a
    // value was refused (the user was told).
    bool UpdateData(bool saveAndValidate = true);

    // Help: the application id that the help system is opened with.
    void SetApplicationId(int appId) { appId_ = appId; }
    int GetApplicationId() const { return appId_; }

    // Tool tips: while enabled, a control's tip is GetToolTipText(id).
    void EnableToolTips(bool enable = true) { toolTips_ = enable; }
    bool ToolTipsEnabled() const { return toolTips_; }
    // The text of the string with the control's id; empty when there is none.
    virtual std::string GetToolTipText(int ctrlId) const;
    // What the user sees when resting the mouse on control `ctrlId`: the tip
    // text while tips are on, else nothing.
    std::string ToolTipFor(int ctrlId) const;

    // Resize anchors of a control (see qm::Anchors). A template control's
    // anchors are registered when the dialog is made; AddAnchor replaces them.
    void AddAnchor(int ctrlId, double left, double top, double right, double bottom);
    // Resizes the dialog and moves its anchored controls.
    void ResizeTo(int width, int height);
    // Sizes and places the window before the user has seen it (a backend
    // fitting it to its contents), through the anchors. The rectangle is the
    // one the window opened with, not a placement the user chose: a window
    // the user only moves keeps its place, not this size.
    void SetOpeningRect(const CRect& rect);

    // Stored window placement, per dialog id and application id, in a small
    // file under the user's configuration directory. GetStoredPlacement is
    // false when none is stored. A dialog stores its own placement when its
    // window is destroyed.
    bool GetStoredPlacement(UINT dialogId, CRect* rect) const;
    bool StorePlacement(UINT dialogId, const CRect& rect) const;
    // Moves and sizes the dialog to the stored placement of `dialogId`, held
    // to the screens there are now (FitToScreens); false when none is stored.
    bool RestorePlacement(UINT dialogId);

    // Puts icon resource `iconId` at `cx` x `cy` pixels on button `ctrlId`.
    bool SetButtonIcon(int ctrlId, UINT iconId, int cx, int cy);

    // A message box owned by the dialog: MB_ICONSTOP is an error box,
    // MB_ICONEXCLAMATION a warning, MB_YESNO a question, anything else a
    // plain box. Returns IDOK, IDYES or IDNO.
    int MessageBox(const std::string& text, const std::string& caption = "", UINT type = MB_OK);

    // Shorthands on the controls of the dialog, by id (nothing happens for
    // an id the dialog does not have).
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void CheckDlgButton(int id, int state);
    int IsDlgButtonChecked(int id) const;
    // Checks `checkId` and unchecks the other buttons with ids first..last.
    void CheckRadioButton(int firstId, int lastId, int checkId);
    // The checked button of first..last, 0 for none.
    int GetCheckedRadioButton(int firstId, int lastId) const;

    // Closes the window and its controls, stores the placement; PostNcDestroy
    // runs last.
    bool DestroyWindow() override;

    // Whether the window was made modeless (Create) rather than modal.
    bool IsModeless() const { return IsWindowCreated() && !modal_; }

protected:
    // Called when the window and its controls exist; the base shows the
    // members in the controls (UpdateData(false)). Returns 1 to leave the
    // focus to the framework.
    virtual int OnInitDialog();
    // The default button (IDOK): reads the controls and ends with IDOK.
    virtual void OnOK();
    // The cancel button (IDCANCEL), Escape and the close box: ends with IDCANCEL.
    virtual void OnCancel();
    // The window's close box: runs the IDCANCEL command.
    void OnClose() override;
    // The help button (ID_HELP) or F1.
    virtual void OnHelp();
    virtual void DoDataExchange(CDataExchange* /*pDX*/) {}

    void OnUnmappedCommand(int id) override;
    bool OnChildNotify(qm::CtrlEvent& event) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Makes the window and its controls from template `templateId` as a
    // child (`child` true) or top-level window of `parent`, then runs
    // OnInitDialog. Pages use it too.
    bool CreateFromTemplate(UINT templateId, CWnd* parent, bool child);

private:
    bool initialising_ = false;
    struct Anchor {
        int ctrlId;
        HWND handle;  // a template control without an id of its own
        qm::Anchors anchors;
    };
    friend class CDataExchange;

    UINT templateId_;
    CWnd* parentWnd_;
    const qm::DialogTemplate* template_ = nullptr;
    bool modal_ = false;
    bool ended_ = false;
    int endCode_ = 0;
    int appId_ = 0;
    bool toolTips_ = false;
    std::vector<Anchor> anchors_;
    CRect createdRect_;  // the rectangle the window was made with
    CRect openedRect_;   // the one it opened with (SetOpeningRect)
};
