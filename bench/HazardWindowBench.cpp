// The hazard window on large reports, offscreen: opening 10,000 hazards,
// filtering them as a search is typed, scrolling the opened list, and
// redrawing the board view of a four-layer board (KiCad's video demo, drawn
// by kicad-cli) as it is panned and as it is zoomed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "HazardWindow.h"
#include "env/TempTree.h"
#include "hazard-window/ReportFixture.h"
#include "report/BoardPicture.h"

namespace {

const std::string& ReportOf(int n) {
    static qm::test::TempTree tree;
    static std::map<int, std::string> paths;
    std::string name = std::to_string(n);
    name.insert(name.begin(), 'r');
    auto [it, added] = paths.try_emplace(n, tree.Path(name + ".json"));
    if (added) std::ofstream(it->second) << qm::test::FixtureReport(n);
    return it->second;
}

void Settle() {
    QApplication::processEvents();
}

void BM_OpenReport(benchmark::State& state) {
    const std::string& path = ReportOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HazardWindow w;
        std::string error;
        if (!w.Open(path, "", error)) state.SkipWithError(error.c_str());
        w.show();
        Settle();
    }
}
BENCHMARK(BM_OpenReport)->Arg(10000)->Unit(benchmark::kMillisecond);

// One key of a search typed and then the search cleared: two filterings.
void BM_FilterBySearch(benchmark::State& state) {
    HazardWindow w;
    std::string error;
    w.Open(ReportOf(10000), "", error);
    w.show();
    w.List()->expandAll();
    Settle();
    for (auto _ : state) {
        w.Search()->setText("n7");
        Settle();
        w.Search()->setText("");
        Settle();
    }
}
BENCHMARK(BM_FilterBySearch)->Unit(benchmark::kMillisecond);

// A page down in the opened list, painted.
void BM_ScrollPage(benchmark::State& state) {
    HazardWindow w;
    std::string error;
    w.Open(ReportOf(10000), "", error);
    w.resize(1400, 800);
    w.show();
    w.List()->expandAll();
    Settle();
    QScrollBar* bar = w.List()->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        w.List()->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond);

// The video demo's four copper layers, its silkscreens and outline, with the
// 10,000 markers; `zoom` changes the scale on every redraw (the layers'
// image is shown scaled until the zooming pauses; with `drawLayers` they are
// drawn anew at once, as when it has), otherwise the view pans.
void RedrawBoard(benchmark::State& state, bool zoom, bool drawLayers = false, double closer = 2.0) {
    const std::string board = "/usr/share/kicad/demos/video/video.kicad_pcb";
    if (qm::report::FindKicadCli().empty() || access(board.c_str(), R_OK) != 0) {
        state.SkipWithError("KiCad or its demo boards are not installed");
        return;
    }
    HazardWindow w;
    std::string error;
    w.Open(ReportOf(10000), board, error);
    w.resize(1400, 800);
    w.show();
    if (!w.WaitForBoard()) {
        state.SkipWithError("the board was not drawn");
        return;
    }
    BoardView* view = w.Board();
    view->FitAll();
    view->ZoomBy(closer);
    Settle();
    view->viewport()->repaint();
    if (std::getenv("QM_BENCH_NO_LAYERS"))
        for (int i = 0; i < view->LayerCount(); ++i) view->ShowLayer(i, false);
    if (std::getenv("QM_BENCH_NO_MARKERS")) view->SetShown([](int) { return false; });
    int step = 0;
    for (auto _ : state) {
        if (zoom)
            view->ZoomBy(step++ % 2 ? 0.8 : 1.25);
        else
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() +
                                                  (step++ % 2 ? -40 : 40));
        view->viewport()->repaint();
        if (drawLayers) view->RenderLayers();
    }
    state.counters["layers"] = view->LayerCount();
}
void BM_RedrawBoardPanned(benchmark::State& state) {
    RedrawBoard(state, false);
}
void BM_RedrawBoardZoomed(benchmark::State& state) {
    RedrawBoard(state, true);
}
// The layers drawn anew at a new scale, as once a zoom has paused, the view
// `range(0)` times closer than the whole board: from the whole board's
// image up to 3 times, the layers themselves deeper in.
void BM_DrawLayersAfterZoom(benchmark::State& state) {
    RedrawBoard(state, true, true, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_RedrawBoardPanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawBoardZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawLayersAfterZoom)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
