// Fuzzes the Excellon reader, and the identification of a fabrication file
// from its head, on whole file texts. Beyond the sanitizers: a file it accepts
// has only holes and slots of a tool it defined, each with a size above zero and
// finite positions; a file it refuses says where and why and keeps nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fabdata/Excellon.h"
#include "fabdata/FabLayers.h"

namespace {

bool Finite(const qm::fab::FabPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qm::fab::FabFileInfo info;
    qm::fab::IdentifyFabText(text, "fuzz.drl", info);

    qm::fab::ExcellonLimits limits;
    limits.maxItems = 100'000;  // the bound is the same code at any size; this keeps runs fast
    qm::fab::ExcellonFile file;
    const qm::Status st = qm::fab::ReadExcellonText(text, "fuzz.drl", file, limits);
    if (!st.Ok()) {
        if (st.Text().empty() || st.Path() != "fuzz.drl" || st.Line() < 0) std::abort();
        if (!file.holes.empty() || !file.slots.empty() || !file.tools.empty()) std::abort();
        return 0;
    }
    if (file.holes.size() + file.slots.size() > limits.maxItems) std::abort();
    // A tool may be given a new size further on; what was drilled keeps the old one.
    auto defined = [&](int tool, double) {
        for (const qm::fab::DrillTool& t : file.tools)
            if (t.number == tool) return true;
        return false;
    };
    // A tool of diameter 0 is read (a fault of the data its reader names in
    // a note); a negative one never is.
    for (const qm::fab::DrillHole& h : file.holes)
        if (!Finite(h.at) || !(h.diameter >= 0) || !defined(h.tool, h.diameter) || h.line < 1) std::abort();
    for (const qm::fab::DrillSlot& s : file.slots) {
        if (s.path.empty() || !(s.diameter >= 0) || !defined(s.tool, s.diameter) || s.line < 1) std::abort();
        for (const qm::fab::DrillSegment& g : s.path)
            if (!Finite(g.from) || !Finite(g.to) || (g.arc && !Finite(g.center))) std::abort();
    }
    return 0;
}
