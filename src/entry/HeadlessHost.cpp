// The user interface of a host that has none: see QuillmarkRunHeadless in
// QuillmarkDialog.h.
#include <cstdio>

#include "dialog/CQuillmarkDlg.h"
#include "entry/QuillmarkDialog.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/toolkit/CButton.h"
#include "platform/toolkit/HVXFileDialog.h"
#include "platform/toolkit/ToolkitBackend.h"
#include "res/ResourceSwitch.h"

namespace {

const char* KindName(qm::eMsgKind kind) {
    switch (kind) {
        case qm::eMsgKind::Error:
            return "error";
        case qm::eMsgKind::Warning:
            return "warning";
        case qm::eMsgKind::Question:
            return "question";
        default:
            return "message";
    }
}

class HeadlessHost : public qm::IToolkitBackend, public qm::IMessageService {
public:
    bool answerYes = false;

    void RunModalLoop(HVXDialog& dialog) override {
        dialog.SendMessage(WM_COMMAND, IDCANCEL);
        qm::PumpMessages();
        if (!dialog.HasEnded()) dialog.EndDialog(IDCANCEL);
    }
    int RunFileDialog(HVXFileDialog& /*dialog*/) override { return IDCANCEL; }
    void ShowHelp(int /*appId*/, unsigned /*dialogId*/) override {}
    int Show(qm::eMsgKind kind, const std::string& text, const std::string& /*caption*/) override {
        std::fprintf(stderr, "%s: %s\n", KindName(kind), text.c_str());
        if (kind != qm::eMsgKind::Question) return qm::kMsgOk;
        return answerYes ? qm::kMsgYes : qm::kMsgNo;
    }
};

HeadlessHost& Host() {
    static HeadlessHost host;
    return host;
}

}  // namespace

void QuillmarkRunHeadless(bool answerYes) {
    Host().answerYes = answerYes;
    qm::SetToolkitBackend(&Host());
    qm::SetMessageService(&Host());
}

bool QuillmarkPressButton(HVXDialog* dialog, int controlId) {
    try {
        if (!CQuillmarkDlg::IsLive(dialog) || !dialog->IsWindowCreated()) return false;
        qm::CResourceGuard guard;
        auto* button = dynamic_cast<CButton*>(dialog->GetDlgItem(controlId));
        if (!button || !button->UserClick()) return false;
        qm::PumpMessages();
        return true;
    } catch (...) {
        return false;
    }
}
