// Fuzzes the KiCad board reader on whole board texts. Beyond the sanitizers,
// a board it accepts must have the stack a job can be made of: a version it
// knows, copper layers from F.Cu down to B.Cu in stack order, and a name for
// every layer. The fast read of the stack alone agrees with the whole read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kicad-board/KicadBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qm::kicad::KicadBoard board;
    qm::kicad::BoardError error;
    if (!qm::kicad::ReadKicadBoardText(text, "fuzz.kicad_pcb", board, error)) {
        if (error.message.empty() || error.line < 0) std::abort();
        return 0;
    }
    if (board.version < qm::kicad::kFirstBoardVersion ||
        (board.version > qm::kicad::kLastBoardVersion && board.generatorVersion.rfind("9.", 0) != 0))
        std::abort();
    if (board.copper.empty() || board.copper.front().canonical != "F.Cu" ||
        board.copper.back().canonical != "B.Cu")
        std::abort();
    for (size_t i = 1; i < board.copper.size(); ++i)
        if (qm::kicad::CopperPosition(board.copper[i - 1].canonical) >=
            qm::kicad::CopperPosition(board.copper[i].canonical))
            std::abort();
    for (const auto* list : {&board.copper, &board.other})
        for (const qm::kicad::BoardLayer& l : *list)
            if (l.name.empty() || l.canonical.empty()) std::abort();
    qm::kicad::KicadBoard stack;
    if (!qm::kicad::ReadKicadBoardText(text, "fuzz.kicad_pcb", stack, error, qm::kicad::eBoardRead::Stack))
        std::abort();
    if (stack.copper.size() != board.copper.size() || stack.other.size() != board.other.size()) std::abort();
    return 0;
}
