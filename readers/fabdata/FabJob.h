// The job's view of its fabrication data: which file of the data folder is
// which layer. `job import` writes it beside the job database; the engines
// and `quillmark-cli draw` read it back with LoadFabJob.
#pragma once

#include <string>
#include <vector>

#include "res/Status.h"

namespace qm::fab {

struct FabLayerFile {
    std::string path;      // absolute path of the file
    std::string name;      // the layer's name as the job shows it (e.g. "F.Cu", "L2", "Top Soldermask")
    std::string function;  // the file's function: "Copper", "Soldermask", "Legend", "Paste", "Profile",
                           // "Plated", "NonPlated", ... (X2 FileFunction words)
    std::string side;      // "Top", "Bot", "Inr" or ""
    int copperIndex = 0;   // 1-based position in the copper stack, top to bottom; 0 for other layers
    bool drill = false;    // an Excellon or Gerber drill file
};

struct FabJob {
    std::string dataFolder;           // where the files are
    std::string unitsName;            // the job's design units
    std::vector<FabLayerFile> files;  // copper top to bottom, then the others
};

// The job path of a job made from fabrication data is its job file
// "<folder>/<folder name>.fabjob" in the data folder: a small JSON file that
// `job import` writes beside "Layout/Worvel.wvl", naming each layer's file.
inline constexpr const char* kFabJobExtension = ".fabjob";

// Reads the fabrication data of the job at jobPath (what `job import` made).
qm::Status LoadFabJob(const std::string& jobPath, FabJob& out);

// The job file's text for `job` (file paths written relative to its data
// folder); `madeFrom` names what the job was imported from.
std::string FabJobText(const FabJob& job, const std::string& madeFrom);

// The file of a layer named by its 1-based number in `files` or by its name
// (ASCII case-insensitive); nullptr when there is none.
const FabLayerFile* FindFabLayer(const FabJob& job, const std::string& numberOrName);

}  // namespace qm::fab
