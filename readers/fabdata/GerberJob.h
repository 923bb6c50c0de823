// The Gerber job file (.gbrjob): the JSON file beside a Gerber set that
// lists its files with their functions, the material stack-up, the board
// thickness and the board's design rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "res/Status.h"

namespace qm::fab {

struct GerberJobFile {
    std::string path;                       // as written: relative to the job file's folder
    std::vector<std::string> fileFunction;  // "Copper,L2,Inr" as {"Copper","L2","Inr"}
    std::string polarity;                   // "Positive", "Negative" or ""
};

struct GerberJobStackLayer {
    std::string type;  // "Copper", "Dielectric", "SolderMask", "Legend", ...
    std::string name;
    std::optional<double> thickness;  // mm
    std::string material;
};

// One entry of DesignRules: the layers it holds for ("Outer", "Inner", "All"
// or a layer) and each numeric rule by its key ("PadToPad", "MinLineWidth", ...), mm.
struct GerberJobRule {
    std::string layers;
    std::vector<std::pair<std::string, double>> values;
};

struct GerberJob {
    std::string path;
    std::string software;                  // "KiCad Pcbnew 9.0.8", from the header; empty when absent
    std::optional<int> layerNumber;        // GeneralSpecs.LayerNumber: copper layers
    std::optional<double> boardThickness;  // mm
    std::vector<GerberJobFile> files;
    std::vector<GerberJobStackLayer> stackup;  // top to bottom
    std::vector<GerberJobRule> rules;
};

// Reads job file text; `file` names it in errors, which give the line of a
// JSON error and the entry of a value of the wrong kind.
Status ReadGerberJobText(std::string_view text, const std::string& file, GerberJob& out);

// Reads the job file `path` (regular files only).
Status ReadGerberJobFile(const std::string& path, GerberJob& out);

}  // namespace qm::fab
