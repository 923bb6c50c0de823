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

#include "BenchJob.h"
#include "dialog/CQuillmarkDlg.h"
#include "entry/QuillmarkDialog.h"
#include "platform/headless/DialogDriver.h"
#include "platform/headless/HeadlessSession.h"
#include "platform/toolkit/CWnd.h"

namespace {

namespace fs = std::filesystem;

void CloseDialog(CQuillmarkDlg* dlg) {
    qm::CDialogDriver(*dlg).Click(IDCANCEL);
    qm::PumpMessages();
}

void BM_CreateToInitialisedDialog(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    const qm::bench::BenchStage stage = qm::bench::MakeStage("qm-dialog-bench", layers);
    const fs::path& root = stage.root;
    const std::string& job = stage.job;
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
        dlg->WriteScheme(dlg->SchemeFileName(), dlg->Settings().schemeName, dlg->Settings().schemeLocation);
        dlg->Settings().ClearSchemeChanged();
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
