// The public interface of the Quillmark component (libQuillmarkDialog.so).
//
// A layout host loads the library and drives the design-for-fabrication
// setup dialog through one class, CQuillmarkApp: it registers up to three
// callbacks, then opens the dialog modeless (Create) or modal (DoModal).
// While a modeless dialog is open the host keeps it in step with the design
// (Sync), raises it (PopToFront) and hands it the same-net result text
// (SetDisplayText).
//
// This header is all a host compiles against: it needs nothing but the
// standard library. The host also installs the toolkit backend and the
// message service the dialogs are shown through; the library never chooses
// one. Every member runs on the host's user-interface thread and throws
// nothing.
#pragma once

#include <cstdint>
#include <string>

// The library is built with hidden visibility; only this class is exported.
#define QUILLMARK_API __attribute__((visibility("default")))

class CWnd;
class HVXDialog;

// The host's base-unit resolution. The full enumeration belongs to the unit
// module inside the library; a host passes one of the two values below.
enum eBaseUnits : std::int32_t;
#if !defined(QUILLMARK_INTERNAL)
inline constexpr eBaseUnits kBaseUnitNanometer = static_cast<eBaseUnits>(0);      // 1 nm per base unit
inline constexpr eBaseUnits kBaseUnitTenNanometers = static_cast<eBaseUnits>(1);  // 10 nm per base unit
#endif

class QUILLMARK_API CQuillmarkApp {
public:
    // What the host tells the dialog about the design.
    struct syncData {
        int nDrcWindows = 0;    // non-zero when the design has at least one DRC window
        std::string strUnused;  // carried along; the component never reads it
    };

    using PreOKFunc = int (*)();
    using OKFunc = void (*)();
    using CloseFunc = void (*)();

    // `parent` is the parent window of a modeless dialog (may be null).
    explicit CQuillmarkApp(CWnd* parent = nullptr);
    // Does nothing: an open modeless dialog stays open.
    ~CQuillmarkApp();
    CQuillmarkApp(const CQuillmarkApp&) = default;
    CQuillmarkApp& operator=(const CQuillmarkApp&) = default;

    // Callbacks are copied into a dialog when it opens; register them first.
    // The pre-OK callback may veto a run by returning 0; the OK callback
    // follows every completed run; the close callback runs when the dialog
    // closes or a modal dialog fails to initialise.
    void SetPreOKFunc(PreOKFunc func);
    void SetOKFunc(OKFunc func);
    void SetCloseFunc(CloseFunc func);

    // Opens the modeless dialog on the design `jobPath` for the product
    // `productSwitch` ("-KORLAN", "-TELMO", "-GRISTOVAN"). Returns the dialog,
    // or null when it could not be made at all. A dialog whose
    // initialisation failed is returned hidden and calls no callback.
    HVXDialog* Create(const char* jobPath, const char* productSwitch, eBaseUnits baseUnits, syncData data);
    // Runs the dialog modally. Returns 1 after a completed run, 2 after
    // Close, 0 when the initialisation failed, -1 when no dialog could be
    // shown (the library did not start, or the host installed no backend).
    int DoModal(const char* jobPath, const char* productSwitch, eBaseUnits baseUnits, syncData data);

    // For an open modeless dialog: passes the design's DRC window state on.
    void Sync(syncData& data);
    // For an open modeless dialog: brings it to the top of the window order.
    void PopToFront();
    // Shows `text` in the same-net result line of an open modeless dialog.
    // Returns 1 when a same-net analysis is ticked and the text is shown;
    // 0 when none is ticked ("None selected!" is shown) or no modeless
    // dialog is open.
    int SetDisplayText(std::string text);

private:
    // The host compiles against this layout: order and widths are fixed.
    PreOKFunc preOKFunc_;
    OKFunc okFunc_;
    CloseFunc closeFunc_;
    HVXDialog* dialog_;
    CWnd* parent_;
};

// Hosts without a user interface of their own (batch tools, test hosts) run
// the component headless: nothing is shown; every message box is written to
// the standard error stream as "kind: text" and every question is answered
// Yes when `answerYes` is true, else No; a modal dialog is closed as soon as
// it is open, as if the user pressed Close at once; file dialogs are
// cancelled. A host with its own user interface installs its own backend
// instead. Calling it again changes the answer.
QUILLMARK_API void QuillmarkRunHeadless(bool answerYes);

// Presses button `controlId` of the open dialog `dialog` as a user would
// (1 Process, 2 Close) and delivers the messages that follow. False when
// the dialog is not open or the button does not take the click.
QUILLMARK_API bool QuillmarkPressButton(HVXDialog* dialog, int controlId);
