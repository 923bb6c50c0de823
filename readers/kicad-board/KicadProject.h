// The KiCad project file (".kicad_pro", JSON) beside a board: read once, as
// a regular file of bounded size, and parsed only when it nests no deeper
// than kMostProjectNesting, so that neither a named pipe in its place nor a
// hostile file can stop or exhaust a reader. The KiCad engine reads it to
// give KiCad's check a project of its own; the job import reads the board's
// design rules from it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "jobfolder/BoardScheme.h"

namespace qm::kicad {

// A board project is a few kilobytes; a larger file is left out unread.
inline constexpr long long kMostProjectBytes = 16 * 1024 * 1024;
inline constexpr int kMostProjectNesting = 64;

// The project text as a JSON object; nothing when it is not one, or when it
// nests deeper than kMostProjectNesting (checked before it is parsed).
std::optional<nlohmann::ordered_json> ParseKicadProject(std::string_view text);

struct KicadProject {
    bool found = false;  // something is there under the project's name
    std::optional<nlohmann::ordered_json> json;
    std::string why;  // why a file that is there was left out; empty otherwise
};

// The project file of board `boardPath`: the board's name with ".kicad_pro".
std::string ProjectPathOf(const std::string& boardPath);

KicadProject ReadKicadProject(const std::string& path);

// The analyses KiCad's checker measures (the KiCad engine's checks): the
// ones a scheme made from a board's rules ticks.
inline constexpr int kKicadCheckedAnalyses[] = {1, 2, 10, 13, 14, 15, 22};

// The board's own design rules, from the project's board setup
// (board.design_settings.rules) and its net classes (net_settings.classes):
//   clearance     the largest of the board's minimum clearance and the
//                 smallest net class clearance (KiCad holds every pair of
//                 items to both): trace, pad and zone spacing
//   track width   the board's minimum track width; when the board sets none,
//                 the smallest net class track width
//   holes         minimum through hole, hole to hole, hole clearance
//   rings         minimum annular width (vias and plated pads)
//   silkscreen    minimum silkscreen clearance to pads
//   soldermask    minimum web width, mask to copper clearance
// A rule of 0 (or missing, or not a number) is a rule the board does not
// set. `file` names the project in each rule's source.
BoardRules ProjectDesignRules(const nlohmann::ordered_json& project, const std::string& file);

}  // namespace qm::kicad
