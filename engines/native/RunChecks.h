// The whole check of a board: the six groups of analyses run side by side
// (each thread with a GEOS context of its own), their findings put together
// with one hazard per place.
#pragma once

#include <atomic>
#include <functional>

#include "Board.h"
#include "Rules.h"

namespace qm::native {

// How many threads the engine uses: QM_NATIVE_JOBS when it is a positive
// number, else one per core.
int EngineThreads();

// Runs `work(index, geometry)` for every index below `count` on up to
// `threads` threads, each with its own geometry context; returns when all
// are done. A group that checks layer by layer may run its layers with it.
void ParallelFor(size_t count, int threads, const std::function<void(size_t, const fab::FabGeometry&)>& work);

// Every group's checks of `board`, merged (MergeFindings). `stop`, when set
// by another thread, makes the run skip the groups not yet started.
Findings RunChecks(const Board& board, const RuleSet& rules, int threads,
                   const std::atomic<bool>* stop = nullptr);

// One hazard per place: hazards of one analysis, rule keyword and layer are
// one when their items are the same or touch (the segments of one track,
// two pads of one pour) position by position, and, where the items are the
// very same, when their boxes meet too (two faults on one item far apart
// stay two). The merged hazard keeps the worst of them (the highest
// severity, then the value farthest beyond its limit) with its place and
// items, and the box of them all. The analyses checked come once, in order;
// a reason not checked repeated by several groups or layers comes once.
// Hazards come sorted by analysis, keyword, layer, severity and place.
Findings MergeFindings(const Board& board, std::vector<Findings>& parts, const fab::FabGeometry& geometry);

}  // namespace qm::native
