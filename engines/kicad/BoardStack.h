// The copper stack of a KiCad board as the engine needs it before KiCad's
// check: the "(layers ...)" list at the head of the file, read without
// reading the rest, for every board version KiCad 9 opens (KiCad 4's bare
// names as well as the quoted names of KiCad 6 to 9, and KiCad 9's new
// layer numbers: the order of the list is the stack order).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm::kicad {

struct StackLayer {
    std::string canonical;  // "F.Cu", "In1.Cu", ..., "B.Cu": the name in rules
    std::string kind;       // signal, power, mixed, jumper
    std::string userName;   // the board's own name; empty when none
    // The name KiCad shows (in its reports, too): the user name, else the canonical one.
    const std::string& Shown() const { return userName.empty() ? canonical : userName; }
};

// The copper layers of board text, top to bottom. False with
// "FILE:LINE: reason" in `error` when the list is missing or broken.
bool ReadBoardStackText(std::string_view text, const std::string& file, std::vector<StackLayer>& copper,
                        std::string& error);

// The same for the board file `path`, of which only the head up to the
// end of the layer list is read.
bool ReadBoardStack(const std::string& path, std::vector<StackLayer>& copper, std::string& error);

}  // namespace qm::kicad
