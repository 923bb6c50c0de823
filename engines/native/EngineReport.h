// The native engine's run as the kit's hazard report (kit/HazardReport.h):
// each hazard with the box of its fault and its items with their net,
// component and pin where the data names them, and the file and line of the
// fabrication object; measured values and limits of lengths in the job's
// units.
#pragma once

#include <string>
#include <vector>

#include "Board.h"
#include "Rules.h"
#include "kit/HazardReport.h"
#include "units/UConvert.h"

namespace qm::native {

struct RunFacts {
    std::string job;
    std::string dataFolder;    // a job of fabrication data: where its files are
    std::string kicadVersion;  // a KiCad board: the KiCad that exported its data
    // A KiCad board's places are given in the board's own frame (Y down):
    // kicad-cli writes the Gerber and drill files from the absolute origin
    // with Y negated, and the report turns that back. The places of a job of
    // fabrication data stay in the files' own frame (Y up).
    bool boardFrame = false;
    std::string settingsFile;
    eDesignUnits units = kDesUnitMM;
    std::vector<std::string> layerNames;  // the job's conductive layers, top to bottom
    std::vector<std::string> notes;       // the loader's and the run's remarks
    // Of a completed check: the element-to-element hazards (the run's count)
    // and the same-net ones, which the host reports apart; -1 before.
    long long elementHazards = -1;
    long long sameNetHazards = 0;
    double engineSeconds = 0.0;
    double exportSeconds = 0.0;  // KiCad's export of a board's fabrication data
    double loadSeconds = 0.0;
    double checkSeconds = 0.0;
    int threads = 1;
};

// `board` and `findings` null for a run that failed before it checked;
// `failure` empty for a completed check.
report::HazardReport MakeReport(const RunFacts& facts, const Board* board, const Findings* findings,
                                const std::string& failure);

// The hazards' counts of a completed check: element-to-element and same-net.
void CountHazards(const Findings& findings, RunFacts& facts);

// The text report's title and the engine's own lines after the settings file.
std::string ReportTitle();
std::vector<std::string> ReportFacts(const RunFacts& facts, const Board* board);

}  // namespace qm::native
