// Time from CQuillmarkApp::Create to an initialised dialog, headless, for a
// job of 2, 16, 128 and 1024 conductive layers: reading the job database, building
// the rule tables and the grids, listing the schemes and reading the job's
// default scheme (written by the first opening, with every analysis ticked
// and every layer selected). Closing the dialog is not timed. Run from a
// Release build.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dialog/CQuillmarkDlg.h"
#include "entry/QuillmarkDialog.h"
#include "platform/headless/DialogDriver.h"
#include "platform/headless/HeadlessSession.h"
#include "platform/jobdb/WorvelWriter.h"
#include "platform/toolkit/CWnd.h"

namespace {

namespace fs = std::filesystem;

// A job folder with `layers` conductive layers (every fourth a plane) in an
// installation whose system scheme directory is empty.
std::string MakeJob(const fs::path& root, int layers) {
    const fs::path dir = root / ("job" + std::to_string(layers));
    fs::create_directories(dir / "Config");
    fs::create_directories(dir / "Layout");
    std::ofstream(dir / "board.pcb") << "design\n";
    qm::WorvelJobData data;
    data.designUnits = 3;
    for (int n = 1; n <= layers; ++n)
        data.layers.push_back({n, n % 4 == 0 ? kWorvelLayerPlane : kWorvelLayerSignal, ""});
    if (qm::WriteWorvelDatabase((dir / "Layout/Worvel.wvl").string(), data) != kWorvelOk) return {};
    return (dir / "board.pcb").string();
}

void CloseDialog(CQuillmarkDlg* dlg) {
    qm::CDialogDriver(*dlg).Click(IDCANCEL);
    qm::PumpMessages();
}

void BM_CreateToInitialisedDialog(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    const fs::path root = fs::temp_directory_path() / ("qm-dialog-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "kvr/etc/config/korlan");
    setenv("KVR_HOME", (root / "kvr").c_str(), 1);
    const std::string job = MakeJob(root, layers);
    if (job.empty()) {
        state.SkipWithError("job database not written");
        return;
    }

    qm::CHeadlessSession session;
    CQuillmarkApp::syncData sync;
    sync.nDrcWindows = 1;
    {
        // The first opening writes the default scheme; make it a full one.
        CQuillmarkApp app(nullptr);
        auto* dlg = static_cast<CQuillmarkDlg*>(app.Create(job.c_str(), "-KORLAN", kBaseUnitNanometer, sync));
        if (!dlg || dlg->HasEnded()) {
            state.SkipWithError("the dialog did not open");
            return;
        }
        qm::CDialogDriver user(*dlg);
        user.Click(CQuillmarkDlg::kIdAllAnalyses);
        std::vector<int> all;
        for (int i = 0; i < layers; ++i) all.push_back(i);
        user.SelectItems(CQuillmarkDlg::kIdLayerList, all);
        dlg->WriteScheme(dlg->SchemeFileName(), dlg->settings.schemeName, dlg->settings.schemeLocation);
        dlg->settings.ClearSchemeChanged();
        CloseDialog(dlg);
    }

    for (auto _ : state) {
        CQuillmarkApp app(nullptr);
        auto* dlg = static_cast<CQuillmarkDlg*>(app.Create(job.c_str(), "-KORLAN", kBaseUnitNanometer, sync));
        state.PauseTiming();
        if (!dlg || dlg->HasEnded() || !dlg->IsAnalysisTicked(24)) {
            state.SkipWithError("the dialog did not open on the full scheme");
            state.ResumeTiming();
            break;
        }
        CloseDialog(dlg);
        state.ResumeTiming();
    }
    fs::remove_all(root);
}

BENCHMARK(BM_CreateToInitialisedDialog)->Arg(2)->Arg(16)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
