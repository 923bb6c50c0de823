// The loader of the native engine: a job's fabrication data (Gerber X2 or
// plain RS-274X, Excellon or Gerber drill files) read into the Board the
// checks work on.
//
// Feature kinds come from the X2 aperture functions: Conductor lines and
// arcs are traces, Conductor regions planes, SMDPad and BGAPad flashes SMD
// pads, ComponentPad PTH pads (NPTH pads where the hole under them is
// non-plated), ViaPad via pads, every other pad function (TestPad,
// FiducialPad, HeatsinkPad, WasherPad, ConnectorPad, ...) a misc pad, and
// NonConductor copper text. Objects without a function are inferred
// (flashes are pads, their kind from the holes under them; lines and arcs
// traces; regions planes) and the board's notes say so. Holes are plated,
// non-plated or vias (a ViaDrill tool, or a plated hole that lies in a via
// pad).
//
// Clear objects (LPC) take away from the dark objects drawn before them: each
// dark feature's shape is what the image shows of it, so the union of a
// layer's features is the layer's image, and a check of one item sees only
// what is left of it. Clear objects are not features of their own; a dark
// object that nothing is left of is dropped, and the notes count them.
#pragma once

#include <string>
#include <vector>

#include "Board.h"
#include "fabdata/Excellon.h"
#include "fabdata/FabJob.h"
#include "fabdata/GerberReader.h"
#include "res/Status.h"

namespace qm::native {

// The most features one board may make, whatever its files ask for: a bound
// on the memory of a run (a feature with its shape takes about 1 kB).
inline constexpr size_t kMaxBoardFeatures = 10'000'000;

// Reads every file of `job` into `board` (replaced). The files are read on
// up to `threads` threads at once (0: one per core). Fails, naming the file
// and the line, when a file cannot be read whole; `board` is then empty.
qm::Status LoadBoard(const fab::FabJob& job, Board& board, int threads = 0);

// One file's text with the layer it stands for, as a FabLayerFile names it
// (the fuzz target and the tests build boards from texts in memory).
struct FabText {
    std::string name;      // the layer's name ("F.Cu", "Top Soldermask", "PTH")
    std::string function;  // "Copper", "Soldermask", "Legend", "Paste", "Profile", "Plated", "NonPlated", ...
    std::string side;      // "Top", "Bot", "Inr" or ""
    int copperIndex = 0;   // 1-based position in the copper stack; 0 for other layers
    bool drill = false;
    std::string text;
    std::string file;  // the name used in messages; the layer's name when empty
};

// The bounds of what each file may make (the readers' own by default).
struct LoadLimits {
    fab::GerberLimits gerber;
    fab::ExcellonLimits excellon;
};

// The same read on texts in memory, in the order given (copper top to
// bottom first, as a job lists them).
qm::Status LoadBoardFromTexts(const std::vector<FabText>& texts, Board& board, int threads = 1,
                              const LoadLimits& limits = {});

}  // namespace qm::native
