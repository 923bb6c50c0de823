// The board behind the hazards, as pictures: the layers and outline of a
// KiCad board, its layers drawn by kicad-cli as SVG in the board's own
// millimetre coordinates, and the content of such a drawing made safe to be
// put inline in a page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/HazardReport.h"

namespace qm::report {

struct BoardLayout {
    std::vector<std::string> copper;  // the copper layers' names in the file, top to bottom
    std::optional<BoxMm> outline;     // the extent of the board's edge drawings
};

// Reads the copper layers and the outline's extent of the KiCad board `path`
// (any version from KiCad 5 on). False with `error` when it cannot be read.
bool ReadBoardLayout(const std::string& path, BoardLayout& layout, std::string& error);

// The kicad-cli to draw with: $QM_KICAD_CLI when set, else kicad-cli on the
// PATH; empty when there is none.
std::string FindKicadCli();

// One drawing: the board's `layers` (KiCad's names) into the SVG file `output`.
struct SvgExport {
    std::vector<std::string> layers;
    std::string output;
    bool ok = false;    // set by ExportBoardSvgs
    std::string error;  // why it was not drawn
};

// Draws every export with `cli` on `board`, all at once, with no drawing
// sheet, on the board's page so that SVG units are board millimetres. Each
// run that does not end within `timeoutSeconds` is stopped. True when every
// drawing was made; each export says how it went.
bool ExportBoardSvgs(const std::string& cli, const std::string& board, std::vector<SvgExport>& exports,
                     double timeoutSeconds = 120.0);

// The content of an SVG drawing (what lies inside its root element) reduced
// to drawing elements and their presentation attributes, every text and
// attribute escaped afresh: no script, no event handler, no link, no style
// sheet, nothing fetched. Whatever the input, the result is well-formed
// content for an <svg> element of a page.
std::string SafeSvgContent(std::string_view svg);

// Escapes text for HTML and XML: & < > " '.
std::string EscapeXml(std::string_view text);

}  // namespace qm::report
