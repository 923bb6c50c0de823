// The layer stack of a KiCad board (.kicad_pcb of KiCad 4 to 9), read from
// its "(layers ...)" and "(setup (stackup ...))" sections with our own
// strict s-expression reader: no KiCad and no Python needed.
//
// A layer is known by its canonical name ("F.Cu", "In2.Cu", "B.SilkS"), and
// the stack is ordered by those names: KiCad 9 renumbered the layers (F.Cu 0,
// B.Cu 2, In1.Cu 4, ...; technical layers on odd numbers), so a board saved
// by KiCad 8 and the same board saved by KiCad 9 give the same stack. The
// numbers are only checked against the numbering of the board's version.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::kicad {

// The board file versions KiCad writes: 4 (KiCad 4), then dates:
// 20171130 (KiCad 5), 20211014 (KiCad 6), 20221018 (KiCad 7),
// 20240108 (KiCad 8), 20241229 (KiCad 9).
inline constexpr long long kFirstBoardVersion = 4;
inline constexpr long long kLastBoardVersion = 20241229;
// The last version that numbers the layers as KiCad 4 to 8 did (F.Cu 0,
// In1.Cu to In30.Cu 1 to 30, B.Cu 31, the others from 32).
inline constexpr long long kLastOldNumberingVersion = 20240108;

// The largest board file read: ten times the largest demo board KiCad ships.
inline constexpr long long kMaxBoardFileBytes = 1LL << 30;

struct BoardLayer {
    int id = 0;             // the layer's number in the file (its numbering depends on the version)
    std::string canonical;  // the name in the file and in rules: "F.Cu", "B.SilkS", ...
    std::string type;       // signal, power, mixed, jumper for copper; user, front, back for the others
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
    std::string generatorVersion;       // "9.0"; empty before KiCad 8
    std::vector<BoardLayer> copper;     // top (F.Cu) to bottom (B.Cu)
    std::vector<BoardLayer> other;      // the non-copper layers, in the order KiCad 9 lists them
    std::vector<StackupLayer> stackup;  // empty when the board has none (KiCad 5) or was not read
};

struct BoardError {
    std::string file;
    int line = 0;  // 0: the file as a whole
    std::string message;
    // "FILE:LINE: message", or "FILE: message" without a line.
    std::string Text() const;
};

// How much of a board is read.
enum class eBoardRead {
    Whole,  // every list is read and checked, the stackup kept
    Stack,  // the header and (layers ...) only: what a check of the copper stack needs
};

// Where a copper layer stands in the stack (F.Cu 0, In1.Cu 1 ... In30.Cu 30,
// B.Cu 31), or -1 for a name that is no copper layer's.
int CopperPosition(std::string_view canonical);

// The KiCad release that wrote a board of `version` ("5", "9"; "10" for a
// version newer than KiCad 9's) as far as the version alone says.
std::string KicadReleaseOfVersion(long long version);

// Reads the layer stack of board text; `file` names it in errors.
bool ReadKicadBoardText(std::string_view text, const std::string& file, KicadBoard& board, BoardError& error,
                        eBoardRead scope = eBoardRead::Whole);

// Reads the board file `path`: a regular file (a named pipe or a device, or
// a link to one, is refused before anything is read) of at most
// kMaxBoardFileBytes.
bool ReadKicadBoardFile(const std::string& path, KicadBoard& board, BoardError& error,
                        eBoardRead scope = eBoardRead::Whole);


}  // namespace qm::kicad
