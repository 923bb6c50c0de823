#include "platform/headless/HeadlessBackend.h"

#include <cstdio>

namespace qm {

namespace {
CHeadlessBackend* g_current = nullptr;
}

const char* MsgKindName(eMsgKind kind) {
    switch (kind) {
        case eMsgKind::Error:
            return "error";
        case eMsgKind::Warning:
            return "warning";
        case eMsgKind::Question:
            return "question";
        case eMsgKind::Plain:
            return "plain";
    }
    return "?";
}

CHeadlessBackend::CHeadlessBackend() : previous_(g_current) {
    g_current = this;
}

CHeadlessBackend::~CHeadlessBackend() {
    if (g_current == this) g_current = previous_;
}

CHeadlessBackend* CHeadlessBackend::Current() {
    return g_current;
}

void CHeadlessBackend::Fail(const std::string& what) {
    failures_.push_back(what);
    if (onFailure_)
        onFailure_(what);
    else
        std::fprintf(stderr, "headless: %s\n", what.c_str());
}

void CHeadlessBackend::OnModal(UINT templateId, ModalHandler handler) {
    modal_[templateId] = std::move(handler);
}

void CHeadlessBackend::OnModalOnce(UINT templateId, ModalHandler handler) {
    modalOnce_[templateId].push_back(std::move(handler));
}

int CHeadlessBackend::ModalCount(UINT templateId) const {
    auto it = modalCount_.find(templateId);
    return it == modalCount_.end() ? 0 : it->second;
}

void CHeadlessBackend::RunModalLoop(HVXDialog& dialog) {
    const UINT id = dialog.GetTemplateId();
    ++modalCount_[id];
    ModalHandler handler;
    auto once = modalOnce_.find(id);
    if (once != modalOnce_.end() && !once->second.empty()) {
        handler = std::move(once->second.front());
        once->second.pop_front();
    } else if (auto lasting = modal_.find(id); lasting != modal_.end()) {
        handler = lasting->second;  // a copy: the handler may register others
    }
    if (!handler) {
        Fail("modal dialog " + std::to_string(id) + " (\"" + dialog.GetWindowText() +
             "\") was opened, but the test has no handler for it");
        dialog.EndDialog(IDCANCEL);
        return;
    }
    handler(dialog);
    if (!dialog.HasEnded()) PumpMessages();
    if (!dialog.HasEnded()) {
        Fail("modal dialog " + std::to_string(id) + " (\"" + dialog.GetWindowText() +
             "\") is still open after its handler returned; cancelled");
        dialog.EndDialog(IDCANCEL);
    }
}

void CHeadlessBackend::AnswerQuestion(bool yes, const std::string& expectedText) {
    answers_.push_back({yes, expectedText});
}

std::vector<std::string> CHeadlessBackend::Texts(eMsgKind kind) const {
    std::vector<std::string> texts;
    for (const MessageRecord& r : transcript_)
        if (r.kind == kind) texts.push_back(r.text);
    return texts;
}

int CHeadlessBackend::Show(eMsgKind kind, const std::string& text, const std::string& caption) {
    int answer = kMsgOk;
    if (kind == eMsgKind::Question) {
        if (answers_.empty()) {
            Fail("unexpected question: \"" + text + "\" (answered No)");
            answer = kMsgNo;
        } else {
            Answer a = answers_.front();
            answers_.pop_front();
            if (!a.expected.empty() && a.expected != text)
                Fail("question \"" + text + "\" was asked where the script expects \"" + a.expected + "\"");
            answer = a.yes ? kMsgYes : kMsgNo;
        }
    }
    transcript_.push_back({kind, text, caption, answer});
    return answer;
}

void CHeadlessBackend::AnswerFileDialog(const std::string& path) {
    fileAnswers_.push_back({true, path});
}

void CHeadlessBackend::CancelFileDialog() {
    fileAnswers_.push_back({false, ""});
}

int CHeadlessBackend::RunFileDialog(HVXFileDialog& dialog) {
    FileDialogRecord record{dialog.IsOpenDialog(),
                            dialog.GetTitle(),
                            dialog.GetFilterText(),
                            dialog.GetInitialDir(),
                            dialog.GetProposedName(),
                            dialog.GetFlags(),
                            false,
                            ""};
    int result = IDCANCEL;
    if (fileAnswers_.empty()) {
        Fail(std::string("unexpected ") + (record.open ? "open" : "save") + "-file dialog \"" + record.title +
             "\" (cancelled)");
    } else {
        FileAnswer a = fileAnswers_.front();
        fileAnswers_.pop_front();
        if (a.chosen) {
            dialog.SetChosenPath(a.path);
            record.chosen = true;
            record.path = dialog.GetPathName();
            result = IDOK;
        }
    }
    fileDialogs_.push_back(record);
    return result;
}

void CHeadlessBackend::ShowHelp(int appId, unsigned dialogId) {
    help_.emplace_back(appId, dialogId);
}

std::vector<std::string> CHeadlessBackend::UnusedScript() const {
    std::vector<std::string> unused;
    for (const Answer& a : answers_)
        unused.push_back(std::string("answer ") + (a.yes ? "Yes" : "No") +
                         (a.expected.empty() ? "" : " to \"" + a.expected + "\"") + " was never asked for");
    for (const FileAnswer& f : fileAnswers_)
        unused.push_back(f.chosen ? "file dialog answer \"" + f.path + "\" was never used"
                                  : "file dialog cancel was never used");
    for (const auto& [id, queue] : modalOnce_)
        if (!queue.empty())
            unused.push_back("one-time handler of modal dialog " + std::to_string(id) + " was never used");
    return unused;
}

}  // namespace qm
