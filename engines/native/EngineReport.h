// The reports of a native engine run, left in the job's LogFiles folder:
// DrcDffReport.json (the hazard report every engine writes: the same fields
// as the KiCad engine's where they apply, with the box of each fault and the
// file and line of each item) and the readable DrcDffReport.txt.
#pragma once

#include <string>
#include <vector>

#include "Board.h"
#include "Rules.h"
#include "units/UConvert.h"

namespace qm::native {

struct RunFacts {
    std::string job;
    std::string dataFolder;    // a job of fabrication data: where its files are
    std::string kicadVersion;  // a KiCad board: the KiCad that exported its data
    std::string settingsFile;
    eDesignUnits units = kDesUnitMM;
    std::vector<std::string> layerNames;  // the job's conductive layers, top to bottom
    std::vector<std::string> notes;       // the loader's and the run's remarks
    int files = 0;
    long long features = 0;
    double engineSeconds = 0.0;
    double exportSeconds = 0.0;  // KiCad's export of a board's fabrication data
    double loadSeconds = 0.0;
    double checkSeconds = 0.0;
    int threads = 1;
};

// `board` and `findings` null for a run that failed before it checked;
// `failure` empty for a completed check. Measured values and limits of
// lengths are given in the job's units (`facts.units`).
std::string FormatJsonReport(const RunFacts& facts, const Board* board, const Findings* findings,
                             const std::string& failure);
std::string FormatTextReport(const RunFacts& facts, const Board* board, const Findings* findings,
                             const std::string& failure);

// The analysis's name as the dialog shows it.
std::string AnalysisName(int analysis);

}  // namespace qm::native
