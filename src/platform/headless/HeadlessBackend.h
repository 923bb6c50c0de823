// The headless backend: the toolkit backend and message-box service that
// every test of the component runs on. Nothing is shown. Modal dialogs are
// driven by a handler registered for their template id; message boxes are
// written to a transcript (kind and text), and questions are answered from a
// script; file dialogs are answered from a script too. Anything the script
// does not foresee (a question, a file dialog, a modal dialog without a
// handler) is reported as a failure through the failure handler, which a
// test framework turns into a failed test.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/msgbox/MessageBox.h"
#include "platform/toolkit/HVXDialog.h"
#include "platform/toolkit/HVXFileDialog.h"
#include "platform/toolkit/ToolkitBackend.h"

namespace qm {

// One message box as the user saw it, and the button that closed it.
struct MessageRecord {
    eMsgKind kind;
    std::string text;
    std::string caption;
    int answer;
};

// One file dialog as the user saw it, and the answer.
struct FileDialogRecord {
    bool open;  // an open-file dialog; false for save
    std::string title;
    std::string filter;
    std::string initialDir;
    std::string proposedName;
    unsigned flags;
    bool chosen;       // OK with a file; false when cancelled
    std::string path;  // the chosen file
};

class CHeadlessBackend : public IToolkitBackend, public IMessageService {
public:
    using FailureHandler = std::function<void(const std::string&)>;
    using ModalHandler = std::function<void(HVXDialog&)>;

    CHeadlessBackend();
    ~CHeadlessBackend() override;

    // The backend of the session in progress, or nullptr.
    static CHeadlessBackend* Current();

    // Where failures go; the default writes them to the standard error
    // stream. Every failure is also kept in Failures().
    void SetFailureHandler(FailureHandler handler) { onFailure_ = std::move(handler); }
    void Fail(const std::string& what);
    const std::vector<std::string>& Failures() const { return failures_; }

    // Modal dialogs. The handler runs as the dialog's modal loop: it drives
    // the dialog and normally ends it; posted messages are pumped after it,
    // and a dialog still open then is a failure (and is cancelled). A
    // one-time handler is used before the lasting one of the same id.
    void OnModal(UINT templateId, ModalHandler handler);
    void OnModalOnce(UINT templateId, ModalHandler handler);
    // How often the dialog with this template ran modally.
    int ModalCount(UINT templateId) const;

    // Message boxes. Errors, warnings and plain boxes are answered OK;
    // each question takes the next scripted answer, and checks the
    // question's text when the script gives one.
    void AnswerQuestion(bool yes, const std::string& expectedText = "");
    const std::vector<MessageRecord>& Transcript() const { return transcript_; }
    // The texts of the boxes of one kind, in order.
    std::vector<std::string> Texts(eMsgKind kind) const;
    void ClearTranscript() { transcript_.clear(); }

    // File dialogs: the next one chooses `path`, or is cancelled.
    void AnswerFileDialog(const std::string& path);
    void CancelFileDialog();
    const std::vector<FileDialogRecord>& FileDialogs() const { return fileDialogs_; }

    // Help requests: (application id, dialog template id).
    const std::vector<std::pair<int, unsigned>>& HelpRequests() const { return help_; }

    // The clipboard, as another program or the user's copy left it.
    void SetClipboardText(const std::string& text) override { clipboard_ = text; }
    std::optional<std::string> ClipboardText() const override { return clipboard_; }

    // The screens a test gives the session; none by default.
    void SetScreenAreas(std::vector<CRect> areas) { screens_ = std::move(areas); }
    std::vector<CRect> ScreenAreas() const override { return screens_; }

    // Scripted answers nobody asked for, one line each.
    std::vector<std::string> UnusedScript() const;

    void RunModalLoop(HVXDialog& dialog) override;
    int RunFileDialog(HVXFileDialog& dialog) override;
    void ShowHelp(int appId, unsigned dialogId) override;
    int Show(eMsgKind kind, const std::string& text, const std::string& caption) override;

private:
    struct Answer {
        bool yes;
        std::string expected;
    };
    struct FileAnswer {
        bool chosen;
        std::string path;
    };

    std::optional<std::string> clipboard_;
    std::vector<CRect> screens_;
    FailureHandler onFailure_;
    std::vector<std::string> failures_;
    std::map<UINT, ModalHandler> modal_;
    std::map<UINT, std::deque<ModalHandler>> modalOnce_;
    std::map<UINT, int> modalCount_;
    std::deque<Answer> answers_;
    std::vector<MessageRecord> transcript_;
    std::deque<FileAnswer> fileAnswers_;
    std::vector<FileDialogRecord> fileDialogs_;
    std::vector<std::pair<int, unsigned>> help_;
    CHeadlessBackend* previous_;
};

// Name of a message-box kind, for failure texts and test output.
const char* MsgKindName(eMsgKind kind);

}  // namespace qm
