// The KiCad board reader on KiCad's demo boards: the whole read of the job
// import against the read of the stack alone, which the engine needs before
// it hands the board to KiCad. Skipped where the demos are not installed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "kicad-board/KicadBoard.h"

namespace {

void ReadBoard(benchmark::State& state, const std::string& path, qm::kicad::eBoardRead scope) {
    if (!std::filesystem::exists(path)) {
        state.SkipWithError((path + " is missing (Debian package kicad-demos)").c_str());
        return;
    }
    for (auto _ : state) {
        qm::kicad::KicadBoard board;
        qm::kicad::BoardError error;
        if (!qm::kicad::ReadKicadBoardFile(path, board, error, scope)) {
            state.SkipWithError(error.Text().c_str());
            return;
        }
        benchmark::DoNotOptimize(board.copper.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}

const char* const kVideo = "/usr/share/kicad/demos/video/video.kicad_pcb";
const char* const kVmeWren = "/usr/share/kicad/demos/vme-wren/vme-wren.kicad_pcb";

BENCHMARK_CAPTURE(ReadBoard, video_whole, kVideo, qm::kicad::eBoardRead::Whole)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadBoard, video_stack, kVideo, qm::kicad::eBoardRead::Stack)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadBoard, vme_wren_whole, kVmeWren, qm::kicad::eBoardRead::Whole)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadBoard, vme_wren_stack, kVmeWren, qm::kicad::eBoardRead::Stack)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
