// The layer stack of a KiCad board (.kicad_pcb, KiCad 5 and 6), read from
// its "(layers ...)" and "(setup (stackup ...))" sections with our own
// strict s-expression reader: no KiCad and no Python needed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::kicad {

// The board file versions this reader knows: KiCad 5.0 (20171130) to
// KiCad 6.0 (20211014).
inline constexpr long long kFirstBoardVersion = 20171130;
inline constexpr long long kLastBoardVersion = 20211014;

struct BoardLayer {
    int id = 0;             // KiCad's layer number: 0 F.Cu, 1..30 In1.Cu..In30.Cu, 31 B.Cu, 32.. the others
    std::string canonical;  // the name in the file and in rules: "F.Cu", "B.SilkS", ...
    std::string type;       // signal, power, mixed, jumper for copper; user for the others
    std::string userName;   // the name the board gives it; empty when none
    std::string name;       // the name KiCad shows: the user name, else KiCad's own default
    bool IsPlane() const { return type == "power"; }
};

struct StackupLayer {
    std::string name;                 // a board layer's canonical name, or "dielectric N"
    std::string type;                 // "copper", "core", "prepreg", "Top Solder Mask", ...
    std::optional<double> thickness;  // mm
    int line = 0;
};

struct KicadBoard {
    long long version = 0;
    std::vector<BoardLayer> copper;     // top (F.Cu) to bottom (B.Cu)
    std::vector<BoardLayer> other;      // the non-copper layers, by layer number
    std::vector<StackupLayer> stackup;  // empty when the board has none (KiCad 5)
};

struct BoardError {
    std::string file;
    int line = 0;  // 0: the file as a whole
    std::string message;
    // "FILE:LINE: message", or "FILE: message" without a line.
    std::string Text() const;
};

// Canonical name of a layer number, or empty for a number KiCad 6 lacks.
std::string_view CanonicalLayerName(int id);

// Reads the layer stack of board text; `file` names it in errors.
bool ReadKicadBoardText(std::string_view text, const std::string& file, KicadBoard& board, BoardError& error);

// Reads the board file `path`.
bool ReadKicadBoardFile(const std::string& path, KicadBoard& board, BoardError& error);

}  // namespace qm::kicad
