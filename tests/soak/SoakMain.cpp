// Soak run of the setup dialog, headless, as a host drives it all day: each
// cycle opens the dialog on the job through CQuillmarkApp::Create, ticks an
// analysis, changes the layer selection and a hazard limit, opens and closes
// the rules sheet now and then, presses Process (saving the scheme, running
// the engine through a stand-in runner) and closes the dialog.
//
// It prints the resident set size as the cycles go by and fails when memory
// keeps growing after the warm-up or when anything unforeseen happened (a
// message box, an unexpected question). Under the leak sanitizer any leak
// fails the program at exit.
//
//   qm_soak [cycles, default 2000]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RunTime.h"
#include "dialog/CQuillmarkDlg.h"
#include "entry/QuillmarkDialog.h"
#include "env/TempTree.h"
#include "platform/exec/ExecRunner.h"
#include "platform/grid/GridDriver.h"
#include "platform/headless/DialogDriver.h"
#include "platform/headless/HeadlessSession.h"
#include "platform/jobdb/WorvelWriter.h"
#include "platform/toolkit/CWnd.h"
#include "rules/CRulesSheetDlg.h"

namespace {

namespace fs = std::filesystem;

// The engine's stand-in: every run finds three hazards.
class CountingRunner : public qm::IExecRunner {
public:
    qm::ExecResult Run(const qm::ExecRequest&) override {
        ++runs;
        qm::ExecResult r;
        r.started = true;
        r.status = -3;
        return r;
    }
    long runs = 0;
};

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

int g_closed = 0;
void OnClose() {
    ++g_closed;
}

}  // namespace

int main(int argc, char** argv) {
    const long cycles = argc > 1 ? std::atol(argv[1]) : 2000;
    const int layers = 8;

    const qm::test::TempTree tree;
    const fs::path root = tree.Root();
    const fs::path jobDir = root / "board";
    fs::create_directories(jobDir / "Config");
    fs::create_directories(jobDir / "Layout");
    std::ofstream(jobDir / "board.pcb") << "design\n";
    qm::WorvelJobData data;
    data.designUnits = 1;
    for (int n = 1; n <= layers; ++n)
        data.layers.push_back({n, n % 3 == 0 ? kWorvelLayerPlane : kWorvelLayerSignal, ""});
    if (qm::WriteWorvelDatabase((jobDir / "Layout/Worvel.wvl").string(), data) != kWorvelOk) return 2;
    const fs::path engine = root / "kvr/common/linux64/bin/DrcDff.exe";
    fs::create_directories(engine.parent_path());
    fs::create_directories(root / "kvr/etc/config/korlan");
    std::ofstream(engine) << "#!/bin/sh\n";
    chmod(engine.c_str(), 0755);
    setenv("KVR_HOME", (root / "kvr").c_str(), 1);

    int failures = 0;
    long peakGrowthKb = 0;
    long baselineKb = -1;
    {
        qm::CHeadlessSession session;
        qm::CHeadlessBackend& backend = session.Backend();
        backend.SetFailureHandler([&](const std::string& what) {
            if (++failures <= 10) std::fprintf(stderr, "unforeseen: %s\n", what.c_str());
        });
        CountingRunner runner;
        qm::ScopedExecRunner useRunner(runner);
        backend.OnModal(CRulesSheetDlg::IDD, [](HVXDialog& sheet) { qm::CDialogDriver(sheet).Click(IDOK); });

        const std::string jobPath = (jobDir / "board.pcb").string();
        CQuillmarkApp::syncData sync;
        sync.nDrcWindows = 1;
        const long warmUp = cycles / 10 > 0 ? cycles / 10 : 1;
        std::printf("%8s %10s\n", "cycle", "RSS kB");
        for (long i = 1; i <= cycles; ++i) {
            CQuillmarkApp app(nullptr);
            app.SetCloseFunc(&OnClose);
            auto* dlg =
                static_cast<CQuillmarkDlg*>(app.Create(jobPath.c_str(), "-KORLAN", kBaseUnitNanometer, sync));
            if (!dlg || dlg->HasEnded()) {
                std::fprintf(stderr, "cycle %ld: the dialog did not open\n", i);
                ++failures;
                break;
            }
            qm::CDialogDriver user(*dlg);
            auto analyses = qm::GridDriver::In(*dlg, CQuillmarkDlg::kIdAnalysisGrid);
            if (!dlg->IsAnalysisTicked(1)) analyses.Tick(1, 1);
            analyses.Tick(2 + static_cast<int>(i % 23), 1);
            user.SelectItems(CQuillmarkDlg::kIdLayerList, {0, 1 + static_cast<int>(i % (layers - 1))});
            user.TypeAndLeave(CQuillmarkDlg::kIdE2eLimit, std::to_string(1000 + i % 5000));
            if (i % 10 == 0) user.Click(CQuillmarkDlg::kIdRulesSheet);
            if (dlg->Settings().schemeChanged) backend.AnswerQuestion(true);
            user.Click(IDOK);
            if (qm::test::ResultText(user.Text(CQuillmarkDlg::kIdStatusE2eResult)) != "3 hazards found!") {
                std::fprintf(stderr, "cycle %ld: result line '%s'\n", i,
                             user.Text(CQuillmarkDlg::kIdStatusE2eResult).c_str());
                ++failures;
            }
            user.Click(IDCANCEL);
            qm::PumpMessages();
            backend.ClearTranscript();  // the harness's record of the questions, not the dialog's
            if (failures > 0) break;

            if (i == warmUp) baselineKb = StatusKb("VmRSS");
            if (i % (cycles / 10 > 0 ? cycles / 10 : 1) == 0 || i == cycles) {
                const long rss = StatusKb("VmRSS");
                std::printf("%8ld %10ld\n", i, rss);
                if (baselineKb >= 0) peakGrowthKb = std::max(peakGrowthKb, rss - baselineKb);
            }
        }
        std::printf("engine runs %ld, dialogs closed %d, peak RSS %ld kB, growth after cycle %ld: %ld kB\n",
                    runner.runs, g_closed, StatusKb("VmHWM"), warmUp, peakGrowthKb);
        if (runner.runs != cycles || g_closed != cycles) ++failures;
    }

#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's quarantine holds freed memory back, so the resident
    // size says nothing here; the leak check at exit does the judging.
    const long allowedGrowthKb = -1;
#else
    const long allowedGrowthKb = 4096;
#endif
    if (allowedGrowthKb >= 0 && peakGrowthKb > allowedGrowthKb) {
        std::fprintf(stderr, "memory grew by %ld kB after the warm-up\n", peakGrowthKb);
        ++failures;
    }
    if (failures) std::fprintf(stderr, "%d failure(s)\n", failures);
    return failures ? 1 : 0;
}
