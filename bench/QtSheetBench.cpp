// The desktop window's speed, on Qt's offscreen platform: opening the rules
// sheet and switching through its six pages (each painted) for 2 to 512
// layers, and CQuillmarkApp::Create to a painted main dialog. Run from a
// Release build; figures in docs/performance.md.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchJob.h"
#include "dialog/CQuillmarkDlg.h"
#include "entry/QuillmarkDialog.h"
#include "model/RuleTable.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtTesting.h"
#include "rules/CRulesSheetDlg.h"

namespace {

namespace fs = std::filesystem;

// The sheet needs an owner to report to. This one drops the notification, so the run times the
// sheet alone.
class NoOwner : public IRulesSheetOwner {
public:
    void SetSchemeChanged(bool) override {}
};

// One application and one Qt session for the whole run, ended by main
// before the program's static objects go.
std::unique_ptr<qm::CQtSession> g_session;

// The session is made on the first call and shared by later ones. The argument variables are
// static because Qt keeps using argc and argv for as long as the application lives.
qm::CQtSession& Session() {
    static int argc = 1;
    static char name[] = "bench_qt_sheet";
    static char* argv[] = {name, nullptr};
    if (!g_session) {
        // The last argument 0 leaves a platform already set in the environment in force. It must
        // be set before the session is built, as Qt picks its platform when the application
        // starts.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        g_session = std::make_unique<qm::CQtSession>(argc, argv);
    }
    return *g_session;
}

// repaint() draws before it returns, where update() would only queue the work, so the painting
// falls inside the timed loop. A window without a widget is skipped.
void Paint(CWnd& wnd) {
    if (QWidget* w = qm::qt::WidgetOf(wnd)) w->repaint();
}

void BM_RulesSheetOpenAndAllPages(benchmark::State& state) {
    Session();
    const int layers = static_cast<int>(state.range(0));
    qm::RuleTables tables(layers, kDesUnitTh, kBaseUnitNanometer, false);
    LoadDefaults(tables.Set(), false);
    NoOwner owner;
    CRulesSheetDlg sheet(&owner, "-KORLAN");
    sheet.SetTables(tables.Set());
    sheet.BuildHeadingMaps();
    sheet.layerCount = layers;
    for (int n = 1; n <= layers; ++n)
        sheet.layerNames.push_back("Layer " + std::to_string(n) + (n % 4 == 0 ? " Plane" : ""));
    sheet.unitsName = "th";
    sheet.designUnits = kDesUnitTh;
    sheet.baseUnits = kBaseUnitNanometer;
    int pages = 0;
    for (auto _ : state) {
        // DoModal blocks, so the page walk is queued first and runs from the event loop that
        // DoModal starts. EndDialog at its end is what lets DoModal return; the locals captured by
        // reference are still alive then.
        QTimer::singleShot(0, [&] {
            qm::CQtSession::ProcessEvents();
            for (int i = 0; i < sheet.tabSheet.GetPageCount(); ++i) {
                sheet.tabSheet.SetActivePage(i);
                Paint(sheet);
                ++pages;
            }
            sheet.EndDialog(IDCANCEL);
        });
        sheet.DoModal();
    }
    // Guards against timing an empty sheet: 10 iterations must have counted 60 pages.
    if (pages != 6 * static_cast<int>(state.iterations()))
        state.SkipWithError("the sheet did not show its pages");
    state.counters["layers"] = layers;
}

BENCHMARK(BM_RulesSheetOpenAndAllPages)->Arg(2)->Arg(16)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_CreateToPaintedMainDialog(benchmark::State& state) {
    Session();
    const int layers = static_cast<int>(state.range(0));
    const qm::bench::BenchStage stage = qm::bench::MakeStage("qm-qt-bench", layers);
    const fs::path& root = stage.root;
    const std::string& job = stage.job;
    if (job.empty()) {
        state.SkipWithError("job database not written");
        return;
    }
    CQuillmarkApp::syncData sync;
    sync.nDrcWindows = 1;
    for (auto _ : state) {
        CQuillmarkApp app(nullptr);
        auto* dlg = static_cast<CQuillmarkDlg*>(app.Create(job.c_str(), "-KORLAN", kBaseUnitNanometer, sync));
        // Breaking out, rather than returning, still reaches the removal of the job folder below.
        if (!dlg || dlg->HasEnded()) {
            state.SkipWithError("the dialog did not open");
            break;
        }
        qm::CQtSession::ProcessEvents();
        Paint(*dlg);
        // Closing is kept off the clock. Events are run again while `app` still exists, so that
        // the dialog's deferred clean-up is done before `app` is destroyed at the end of the
        // iteration.
        state.PauseTiming();
        dlg->DestroyWindow();  // a modeless dialog deletes itself
        qm::CQtSession::ProcessEvents();
        state.ResumeTiming();
    }
    fs::remove_all(root);
    state.counters["layers"] = layers;
}

BENCHMARK(BM_CreateToPaintedMainDialog)->Arg(2)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Must come before main returns: left to static destruction, the Qt application could outlive
    // other static objects it uses.
    g_session.reset();
    return 0;
}
