// The checks of the native engine, one entry per group of analyses. Each
// checks the ticked analyses of its group on the selected layers (or the
// outer sides), adds its hazards to `out`, marks each analysis it measured as
// checked, and lists what it could not measure (no data, no nets, no
// thresholds) with the reason, so that nothing ticked passes unsaid.
//
// `geometry` is the GEOS context of the calling thread; the board's shapes
// are only read.
#pragma once

#include "Board.h"
#include "Rules.h"

namespace qm::native {

void CheckSignal(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry,
                 Findings& out);  // analyses 1 to 9
void CheckPlane(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry,
                Findings& out);  // 10 to 12
void CheckDrill(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry,
                Findings& out);  // 13 to 16
void CheckSoldermask(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry,
                     Findings& out);  // 17 to 21
void CheckSilkscreen(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry,
                     Findings& out);  // 22 and 23
void CheckSolderpaste(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry,
                      Findings& out);  // 24

}  // namespace qm::native
