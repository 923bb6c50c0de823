// A host as a layout program is one: it knows only the component's public
// header and links libQuillmarkDialog.so. It opens the dialog modeless and
// modal on a job, keeps it in step, and checks which of its callbacks the
// component calls. Exit status 0 when everything behaved.
//
//   quillmark-test-host JOBPATH SCRATCHDIR
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "QuillmarkDialog.h"

namespace {

int g_failures = 0;
int g_close = 0;
int g_ok = 0;
int g_preOk = 0;

void Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++g_failures;
}

void OnClose() {
    ++g_close;
}
void OnOk() {
    ++g_ok;
}
int OnPreOk() {
    ++g_preOk;
    return 1;
}

void MakeDirs(const std::string& path) {
    for (std::string::size_type at = 1; at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s JOBPATH SCRATCHDIR\n", argv[0]);
        return 2;
    }
    const std::string jobPath = argv[1];
    // An installation with a Korlan system scheme directory and no engine.
    const std::string home = std::string(argv[2]) + "/kvr";
    MakeDirs(home + "/etc/config/korlan");
    setenv("KVR_HOME", home.c_str(), 1);
    QuillmarkRunHeadless(false);

    CQuillmarkApp::syncData sync;
    sync.nDrcWindows = 1;

    {
        // Nothing open yet: the members that need a dialog do nothing.
        CQuillmarkApp app(nullptr);
        app.PopToFront();
        app.Sync(sync);
        Check(app.SetDisplayText("x") == 0, "SetDisplayText without a dialog returns 0");
    }
    {
        CQuillmarkApp app(nullptr);
        app.SetCloseFunc(&OnClose);
        app.SetOKFunc(&OnOk);
        app.SetPreOKFunc(&OnPreOk);
        HVXDialog* dialog = app.Create(jobPath.c_str(), "-KORLAN", kBaseUnitNanometer, sync);
        Check(dialog != nullptr, "Create opens the modeless dialog");
        Check(g_close == 0, "opening calls no callback");
        app.PopToFront();
        app.Sync(sync);
        Check(app.SetDisplayText("2 same net hazards") == 0, "no same-net analysis ticked: SetDisplayText 0");
        // Process with nothing selected stops at the validation, before the host is asked.
        Check(QuillmarkPressButton(dialog, 1), "Process can be pressed");
        Check(g_preOk == 0 && g_ok == 0, "a run that fails validation calls neither pre-OK nor OK");
        Check(QuillmarkPressButton(dialog, 2), "Close can be pressed");
        Check(g_close == 1, "Close calls the close callback once");
        Check(app.SetDisplayText("x") == 0, "after the close the dialog is left alone");
        Check(!QuillmarkPressButton(dialog, 2), "a closed dialog takes no more clicks");
    }
    {
        // Callbacks registered after Create do not reach the open dialog.
        g_close = 0;
        CQuillmarkApp app(nullptr);
        HVXDialog* dialog = app.Create(jobPath.c_str(), "-KORLAN", kBaseUnitNanometer, sync);
        app.SetCloseFunc(&OnClose);
        Check(QuillmarkPressButton(dialog, 2), "Close can be pressed");
        Check(g_close == 0, "a callback registered after Create is not called");
    }
    {
        g_close = 0;
        CQuillmarkApp app(nullptr);
        app.SetCloseFunc(&OnClose);
        const int code = app.DoModal(jobPath.c_str(), "-KORLAN", kBaseUnitNanometer, sync);
        Check(code == 2, "DoModal closed at once ends with code 2");
        Check(g_close == 1, "the modal dialog's close calls the close callback");

        g_close = 0;
        const int failed =
            app.DoModal((jobPath + ".missing/none.pcb").c_str(), "-KORLAN", kBaseUnitNanometer, sync);
        Check(failed == 0, "DoModal on a job without a database ends with code 0");
        Check(g_close == 1, "a failed modal initialisation calls the close callback");
    }
    std::printf("%d failure(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
