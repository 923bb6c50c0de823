// Drill files drawn as Gerber images: their holes and slots in the one form
// the drawing and the geometry take.
#include <map>

#include "fabdata/Aperture.h"
#include "fabdata/Draw.h"
#include "fabdata/GerberReader.h"

namespace qm::fab {

GerberImage DrillImage(const ExcellonFile& drill, bool dark) {
    GerberImage image;
    image.file = drill.path;
    std::map<double, int32_t> circles;
    const auto circle = [&](double diameter) {
        auto [it, added] = circles.try_emplace(diameter, static_cast<int32_t>(image.apertures.size()));
        if (added) {
            GerberAperture a;
            a.dcode = 10 + it->second;
            if (!StandardApertureShape('C', {diameter > 0 ? diameter : 0}, a).empty()) a.shape.clear();
            image.apertures.push_back(std::move(a));
        }
        return it->second;
    };
    for (const DrillHole& h : drill.holes) {
        GerberObject o;
        o.kind = eGerberObjectKind::kFlash;
        o.dark = dark;
        o.aperture = circle(h.diameter);
        o.line = h.line;
        o.start = o.end = o.center = h.at;
        image.objects.push_back(o);
    }
    for (const DrillSlot& slot : drill.slots)
        for (const DrillSegment& seg : slot.path) {
            GerberObject o;
            o.kind = seg.arc ? eGerberObjectKind::kArc : eGerberObjectKind::kLine;
            o.dark = dark;
            o.aperture = circle(slot.diameter);
            o.line = slot.line;
            o.start = seg.from;
            o.end = seg.to;
            o.center = seg.center;
            o.ccw = !seg.clockwise;
            image.objects.push_back(o);
        }
    return image;
}

bool ReadFabLayerImage(const FabLayerFile& file, GerberImage& image, std::string& error) {
    image = GerberImage();
    if (file.drill) {
        ExcellonFile drill;
        const Status st = ReadExcellonFile(file.path, drill);
        if (st.Ok()) {
            image = DrillImage(drill, true);
            return true;
        }
        // A Gerber drill file (X2 Plated/NonPlated) is read as Gerber.
        std::vector<FabError> errors;
        if (ReadGerberFile(file.path, image, errors)) return true;
        image = GerberImage();
        error = st.Located();
        return false;
    }
    std::vector<FabError> errors;
    if (ReadGerberFile(file.path, image, errors)) return true;
    image = GerberImage();
    error = errors.empty() ? file.path + ": cannot be read as a Gerber file" : FormatFabError(errors.front());
    return false;
}

}  // namespace qm::fab
