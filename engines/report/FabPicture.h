// The board behind the hazards of a job made from fabrication data: each
// layer (copper, mask, silk, paste, outline, holes) drawn from the job's own
// files as SVG, for the hazard window and the HTML report. Other layers of
// the data (assembly drawings, courtyards, glue, notes) are not drawn.
//
// The engines give a fab-data job's places in the files' own plane (Y up);
// the pictures, as a KiCad board's, have Y going down. A drawing is made in
// the plane turned over (x, -y), and every place marked on it is turned with
// PictureFrame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/HazardReport.h"

namespace qm::report {

// Whether `jobPath` names a job made from fabrication data (its .fabjob file).
bool IsFabJobPath(const std::string& jobPath);

// A place of the files' plane in the pictures' frame.
inline PointMm PictureFrame(const PointMm& p) {
    return PointMm{p.x, -p.y};
}
inline BoxMm PictureFrame(const BoxMm& b) {
    return BoxMm{b.minX, -b.maxY, b.maxX, -b.minY};
}

struct FabPictureLayer {
    std::string name;        // as the job names the layer, "Holes" for the drill files together
    std::string function;    // "Copper", "Soldermask", "Legend", "Paste", "Profile", "Holes", ...
    std::string side;        // "Top", "Bot", "Inr" or ""
    int copperIndex = 0;     // 1-based from the top; 0 for other layers
    bool shownFirst = true;  // mask and paste start hidden
    std::string content;     // SVG content (paths in the pictures' frame)
};

struct FabPicture {
    std::vector<FabPictureLayer> layers;  // drawn in this order, bottom first
    std::optional<BoxMm> extent;          // of every layer, in the pictures' frame
    std::optional<BoxMm> outline;         // of the Profile layer, in the pictures' frame
};

// Draws the layers of the job at `jobPath`, bottom side first, then the
// outline and the holes on top. `clearFill` is the colour of clear
// (erasing) objects: the view's background. False with `error` when the job
// cannot be read; a layer that cannot be read is left out and named in
// `notes`.
bool DrawFabJob(const std::string& jobPath, const std::string& clearFill, FabPicture& picture,
                std::string& error, std::vector<std::string>& notes);

// A whole SVG document of `content` (the pictures' frame) over `view`.
std::string FabSvgDocument(const std::string& content, const BoxMm& view);

}  // namespace qm::report
