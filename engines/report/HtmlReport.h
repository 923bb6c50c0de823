// The hazard report as one self-contained HTML page: the summary, the table
// of hazards (grouped by rule, sortable, filtered by severity, analysis,
// layer and text) and a picture of each layer with its hazards marked. The
// page loads nothing: its style, script and pictures are inside it.
#pragma once

#include <string>
#include <vector>

#include "kit/HazardReport.h"

namespace qm::report {

// One picture of the page: the hazards of one place (a layer, a side or the
// whole board) marked on the board's drawing of it, or on a plain frame.
struct ReportPicture {
    std::string title;       // "Layer 1 F.Cu", "Top side", "All layers"
    std::string drawing;     // safe SVG content in board millimetres; empty for a plain frame
    std::vector<int> marks;  // indexes into the report's hazards
    BoxMm view;              // the part of the board shown, in the drawing's frame
    // The hazards' places are in a fabrication-data plane (Y up) and are
    // turned over to the drawing's frame (Y down) where they are marked.
    bool yUp = false;
};

// The pictures of `report`: one per place that has hazards with a position,
// drawn from the KiCad board `board` (empty for none) with kicad-cli when it
// can be, or, when `board` is a job made from fabrication data (its .fabjob
// file), from the job's own files; `scratch` is a folder for the drawings. `notes` gets what could not
// be drawn and why.
std::vector<ReportPicture> MakeReportPictures(const HazardReport& report, const std::string& board,
                                              const std::string& scratch, std::vector<std::string>& notes);

struct HtmlFacts {
    std::string reportFile;          // where the report was read
    std::string scheme;              // the scheme the run used, as the setup names it; empty when unknown
    std::string ended;               // when the run ended, for the summary
    std::vector<std::string> notes;  // shown under the summary
};

std::string FormatHtmlReport(const HazardReport& report, const HtmlFacts& facts,
                             const std::vector<ReportPicture>& pictures);

}  // namespace qm::report
