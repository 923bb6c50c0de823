// A tiny layout host built against an installed Quillmark: the component's
// public header, the toolkit headers, libQuillmarkDialog.so and
// libHVXToolKit.so. It installs a backend and a message service of its own
// through the toolkit and checks that the component's dialogs go through
// them, which holds only when host and component share one toolkit.
//
//   tiny-host NEWJOB RUNJOB   (KVR_HOME names the installation)
//
// NEWJOB has never been run; RUNJOB was run once with a system scheme, so
// the dialog opens on that scheme and its layers and Process runs the engine.
// Exit status 0 when everything behaved.
#include <cstdio>
#include <string>
#include <vector>

#include "QuillmarkDialog.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/toolkit/HVXDialog.h"
#include "platform/toolkit/ToolkitBackend.h"

namespace {

int g_failures = 0;
int g_closed = 0;
int g_preOk = 0;
int g_ok = 0;

void Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++g_failures;
}

void OnClose() {
    ++g_closed;
}
int OnPreOk() {
    ++g_preOk;
    return 1;
}
void OnOk() {
    ++g_ok;
}

// The host's user interface: a modal dialog is looked at and closed at once.
class TinyBackend : public qm::IToolkitBackend {
public:
    int modalLoops = 0;
    std::string title;

    void RunModalLoop(HVXDialog& dialog) override {
        ++modalLoops;
        title = dialog.GetWindowText();
        dialog.SendMessage(WM_COMMAND, IDCANCEL);
        qm::PumpMessages();
        if (!dialog.HasEnded()) dialog.EndDialog(IDCANCEL);
    }
    int RunFileDialog(HVXFileDialog& /*dialog*/) override { return IDCANCEL; }
    void ShowHelp(int /*appId*/, unsigned /*dialogId*/) override {}
};

class TinyMessages : public qm::IMessageService {
public:
    std::vector<std::string> shown;

    int Show(qm::eMsgKind /*kind*/, const std::string& text, const std::string& /*caption*/) override {
        std::printf("message: %s\n", text.c_str());
        shown.push_back(text);
        return qm::kMsgNo;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s NEWJOB RUNJOB\n", argv[0]);
        return 2;
    }
    const std::string newJob = argv[1];
    const std::string runJob = argv[2];
    TinyBackend backend;
    TinyMessages messages;
    qm::SetToolkitBackend(&backend);
    qm::SetMessageService(&messages);

    CQuillmarkApp::syncData sync;
    sync.nDrcWindows = 1;
    CQuillmarkApp app(nullptr);
    app.SetCloseFunc(&OnClose);
    app.SetPreOKFunc(&OnPreOk);
    app.SetOKFunc(&OnOk);

    const int code = app.DoModal(newJob.c_str(), "-KORLAN", kBaseUnitNanometer, sync);
    Check(code == 2, "DoModal closed by the host's modal loop ends with code 2");
    Check(backend.modalLoops == 1, "the component ran its modal dialog in the host's backend");
    Check(!backend.title.empty(), "the modal dialog has its title");
    Check(g_closed == 1, "the close callback ran once");

    const int failed =
        app.DoModal((newJob + ".missing/none.pcb").c_str(), "-KORLAN", kBaseUnitNanometer, sync);
    Check(failed == 0, "DoModal on a job without a database ends with code 0");
    Check(!messages.shown.empty(), "the user is told why, through the host's message service");
    Check(g_closed == 2, "a failed modal initialisation runs the close callback");

    HVXDialog* dialog = app.Create(newJob.c_str(), "-KORLAN", kBaseUnitNanometer, sync);
    Check(dialog != nullptr, "Create opens the modeless dialog on the new job");
    // Nothing is selected on a new job: Process stops at the validation.
    Check(QuillmarkPressButton(dialog, 1), "Process can be pressed");
    Check(g_preOk == 0 && g_ok == 0, "a run that fails validation calls neither pre-OK nor OK");
    Check(QuillmarkPressButton(dialog, 2), "Close can be pressed");
    Check(g_closed == 3, "closing the modeless dialog runs the close callback");

    // The installed engine runs from the installed demo installation.
    messages.shown.clear();
    dialog = app.Create(runJob.c_str(), "-KORLAN", kBaseUnitNanometer, sync);
    Check(dialog != nullptr, "Create opens the modeless dialog on the job run before");
    Check(QuillmarkPressButton(dialog, 1), "Process can be pressed");
    Check(g_preOk == 1 && g_ok == 1, "the run asked the host first and reported its end");
    Check(messages.shown.empty(), "a clean run shows no message");
    Check(QuillmarkPressButton(dialog, 2), "Close can be pressed");

    qm::SetMessageService(nullptr);
    qm::SetToolkitBackend(nullptr);
    std::printf("%d failure(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
