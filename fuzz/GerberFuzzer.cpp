// Fuzzes the Gerber reader on whole files, then turns every object of an
// image it accepts into polygons and draws it small. Beyond the sanitizers:
// a refusal names a line and says what is wrong, and an accepted image only
// refers to apertures, attributes, transformations and points it has.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fabdata/Draw.h"
#include "fabdata/GerberReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qm::fab::GerberImage image;
    std::vector<qm::fab::FabError> errors;
    // Small bounds keep each input quick; the bounds themselves are what is tested.
    qm::fab::GerberLimits limits;
    limits.maxObjects = 20000;
    limits.maxRegionPoints = 200000;
    limits.maxVertices = 2000000;
    if (!qm::fab::ReadGerberText(text, "fuzz.gbr", image, errors, limits)) {
        if (errors.empty()) std::abort();
        for (const qm::fab::FabError& e : errors)
            if (e.message.empty() || e.where.line < 1 || e.where.file != "fuzz.gbr") std::abort();
        return 0;
    }
    if (!errors.empty()) std::abort();
    for (const qm::fab::GerberObject& o : image.objects) {
        if (o.kind == qm::fab::eGerberObjectKind::kRegion) {
            if (static_cast<size_t>(o.first) + o.count > image.points.size() || o.count < 3) std::abort();
        } else if (o.aperture < 0 || static_cast<size_t>(o.aperture) >= image.apertures.size()) {
            std::abort();
        }
        if (o.attributes < 0 || static_cast<size_t>(o.attributes) >= image.attributes.size()) std::abort();
        if (o.transform < 0 || static_cast<size_t>(o.transform) >= image.transforms.size()) std::abort();
    }
    qm::fab::DrawWindow window;
    if (qm::fab::DrawImageWindow(image, window)) {
        // About 64 pixels across whatever the image's size.
        const double side = std::max(window.high.x - window.low.x, window.high.y - window.low.y);
        const double dpi = side > 0 ? 64 * qm::fab::kMmPerInch / side : 1000;
        qm::fab::DrawRaster raster;
        if (dpi > 0 && dpi < 1e12) (void)qm::fab::DrawGerberRaster(image, window, dpi, raster);
    }
    return 0;
}
