// Small types shared by every reader of fabrication data.
//
// The coordinate space of everything read: double-precision millimetres, in
// the file's own frame (X to the right, Y up, the file's origin), whatever the
// units of the file. Inch files are converted on reading (25.4 mm exactly).
#pragma once

#include <string>
#include <vector>

namespace qm::fab {

// The units a fabrication file states its coordinates in.
enum class eFabUnits { kMillimetre, kInch };

inline constexpr double kMmPerInch = 25.4;

// A point in millimetres.
struct FabPoint {
    double x = 0;
    double y = 0;
};

// A closed ring of points, the last joined to the first (not repeated).
using FabRing = std::vector<FabPoint>;

// Where something came from: the file as the user named it and a 1-based line
// (0 when no line applies, for example a file that cannot be opened).
struct FabOrigin {
    std::string file;
    int line = 0;
};

// One problem met while reading: where, and a message that says what was seen
// and what was expected.
struct FabError {
    FabOrigin where;
    std::string message;
};

// "file:line: message", or "file: message" when no line applies.
inline std::string FormatFabError(const FabError& e) {
    std::string text = e.where.file;
    if (e.where.line > 0) {
        text += ':';
        text += std::to_string(e.where.line);
    }
    return text + ": " + e.message;
}

}  // namespace qm::fab
