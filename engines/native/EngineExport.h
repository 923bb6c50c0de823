// The fabrication data of a KiCad board as the native engine checks it:
// kicad-cli (KiCad 8 or later) writes the board's Gerber X2 files (with the
// netlist attributes) and its Excellon drill files (plated and non-plated
// holes apart, in mm) into a private folder; the board is only read.
#pragma once

#include <string>
#include <vector>

#include "fabdata/FabJob.h"

namespace qm::native {

struct ExportRequest {
    std::string board;                   // the .kicad_pcb
    std::vector<std::string> copper;     // the board's copper layers by canonical name, top to bottom
    std::vector<std::string> names;      // the job's names of those layers
    std::string folder;                  // the private folder the files go to
    std::string kicadCli = "kicad-cli";  // looked up on PATH without a '/'
    double timeoutSeconds = 1800;
};

struct ExportResult {
    fab::FabJob job;  // the files written, copper top to bottom, named as the job names its layers
    std::string kicadVersion;
    double seconds = 0.0;
    std::string failure;  // empty when the export worked
};

ExportResult ExportKicadBoard(const ExportRequest& request);

}  // namespace qm::native
