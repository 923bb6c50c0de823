// The Excellon reader: drill and rout files as layout tools write them.
//
// The M48 header (METRIC/INCH with LZ/TZ and a number format, FMAT, ICI, the
// tool table) and the body: drilled hits, repeated hits (R), G85 slots and
// routed paths (G00 to the start, M15 down, G01/G02/G03 along the path, M16
// or M17 up), the zero offset (G93), absolute and incremental coordinates.
// Commands that would change the image and that the reader does not draw
// (canned cycles and circles, mirroring, cutter compensation, pattern repeat)
// are refused with the line, never skipped.
//
// Coordinates are millimetres as doubles, in the file's own axes; arcs are
// kept as arcs (centre and direction), so no chord error is introduced here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fabdata/FabTypes.h"
#include "res/Status.h"

namespace qm::fab {

enum class ePlating { Unknown, Plated, NonPlated };

// "Plated", "NonPlated" or "" for Unknown.
std::string_view PlatingName(ePlating plating);

struct DrillTool {
    int number = 0;
    double diameter = 0.0;  // mm
    ePlating plating = ePlating::Unknown;
    std::string function;  // the tool's .AperFunction words, e.g. "Plated,PTH,ViaDrill"; empty for none
    int line = 0;          // where the tool was defined
};

struct DrillHole {
    FabPoint at;
    double diameter = 0.0;  // mm
    int tool = 0;
    ePlating plating = ePlating::Unknown;
    int line = 0;
};

// One piece of a slot's path: a straight line, or an arc about `center`.
struct DrillSegment {
    FabPoint from;
    FabPoint to;
    bool arc = false;
    FabPoint center;         // arcs only
    bool clockwise = false;  // arcs only
};

// A slot: the tool swept along `path` (one segment for a G85 slot).
struct DrillSlot {
    std::vector<DrillSegment> path;
    double diameter = 0.0;  // mm
    int tool = 0;
    ePlating plating = ePlating::Unknown;
    bool g85 = false;  // written as a G85 slot rather than routed
    int line = 0;      // the line where the slot begins
};

struct ExcellonFile {
    std::string path;
    bool metric = false;    // the file's units (the coordinates here are mm either way)
    int integerDigits = 0;  // the number format of coordinates without a decimal point
    int decimalDigits = 0;
    bool leadingZeros = true;  // LZ: leading zeros kept (trailing ones omitted); TZ: the reverse
    int format = 2;            // FMAT
    // The file's own .FileFunction ("Plated,1,4,PTH", "NonPlated,1,2,NPTH",
    // "MixedPlating,1,4"); empty when it has none.
    std::string fileFunction;
    ePlating plating = ePlating::Unknown;  // of the file as a whole, from its attributes or its name
    std::vector<DrillTool> tools;
    std::vector<DrillHole> holes;
    std::vector<DrillSlot> slots;
    std::vector<std::string> notes;  // remarks on what was assumed, one text each
};

// Bounds for hostile files; a file beyond one is refused with a message that
// names it.
struct ExcellonLimits {
    size_t maxItems = 10'000'000;  // holes plus slot segments
    int maxRepeat = 1'000'000;     // copies of one R command
    size_t maxTools = 10'000;      // tools defined
};

// Reads Excellon text; `file` names it in errors and decides the plating of a
// file without attributes by its name ("…-NPTH.drl" is non-plated).
Status ReadExcellonText(std::string_view text, const std::string& file, ExcellonFile& out,
                        const ExcellonLimits& limits = {});

// Reads the Excellon file `path` (regular files only).
Status ReadExcellonFile(const std::string& path, ExcellonFile& out, const ExcellonLimits& limits = {});

// The plating that a drill file's name states ("NPTH", "non-plated",
// "unplated" before "PTH", "plated"); Unknown when it states none.
ePlating PlatingFromName(std::string_view fileName);

}  // namespace qm::fab
