#include "EngineReport.h"

#include "model/Catalogue.h"
#include "res/Strings.h"
#include "scheme/SchemeRules.h"

namespace qm::native {

namespace {

static_assert(static_cast<int>(eSeverity::kSevere) == static_cast<int>(report::eSeverity::Severe) &&
              static_cast<int>(eSeverity::kModerate) == static_cast<int>(report::eSeverity::Moderate) &&
              static_cast<int>(eSeverity::kWarning) == static_cast<int>(report::eSeverity::Warning));

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

template <typename T>
const T* At(const std::vector<T>& list, int index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)]
                                                                  : nullptr;
}

// A place of the checked data in the report's frame.
report::PointMm PlaceOf(const RunFacts& facts, const fab::FabPoint& p) {
    return report::PointMm{p.x, facts.boardFrame ? -p.y : p.y};
}

// An item as the report names it: what it is, on which layer, and where it
// was read ("SMD pad on F.Cu, video-F_Cu.gbr:812").
report::HazardItem ItemOf(const RunFacts& facts, const Board& board, const Feature& f) {
    report::HazardItem item;
    const BoardLayer* layer = At(board.layers, f.layer);
    const std::string* file = At(board.files, f.file);
    item.kind = FeatureKindName(f.kind);
    item.layer = layer ? layer->name : std::string();
    item.net = f.net;
    item.footprint = f.component;
    item.pad = f.pin;
    item.file = file ? *file : std::string();
    item.line = f.line;
    item.position = PlaceOf(facts, f.start);
    item.description = FormatString(kStrNativeItemText, {item.kind, item.layer, item.file, f.line});
    return item;
}

report::Hazard HazardOf(const RunFacts& facts, const Board* board, const Finding& h) {
    report::Hazard e;
    e.analysis = h.analysis;
    e.analysisName = report::AnalysisName(h.analysis);
    e.keyword = h.keyword;
    e.severity = static_cast<report::eSeverity>(h.severity);
    if (EndsWith(h.keyword, "_TOP")) e.side = "top";
    if (EndsWith(h.keyword, "_BTM")) e.side = "bottom";
    const BoardLayer* layer = board ? At(board->layers, h.layer) : nullptr;
    if (e.side.empty() && layer && layer->role == eLayerRole::kCopper) {
        e.layer = layer->copperIndex;
        const std::string* name = At(facts.layerNames, layer->copperIndex - 1);
        e.layerName = name ? *name : layer->name;
    }
    const auto inJobUnits = [&](double v) {
        return h.unitless ? v : ConvertDesignUnits(v, kDesUnitMM, facts.units, kBaseUnitNanometer);
    };
    e.measured = inJobUnits(h.measured);
    e.limit = inJobUnits(h.limit);
    e.unitless = h.unitless;
    e.position = PlaceOf(facts, h.at);
    if (facts.boardFrame)
        e.box = report::BoxMm{h.box.minX, -h.box.maxY, h.box.maxX, -h.box.minY};
    else
        e.box = report::BoxMm{h.box.minX, h.box.minY, h.box.maxX, h.box.maxY};
    if (board)
        for (int i : h.items)
            if (const Feature* f = At(board->features, i)) e.items.push_back(ItemOf(facts, *board, *f));
    return e;
}

}  // namespace

report::HazardReport MakeReport(const RunFacts& facts, const Board* board, const Findings* findings,
                                const std::string& failure) {
    report::HazardReport r;
    r.engine = "DrcDff.exe (native)";
    r.job = facts.job;
    r.board = facts.job;
    r.settingsFile = facts.settingsFile;
    r.units = SchemeUnitsWord(facts.units);
    report::NativeFacts& n = r.native.emplace();
    n.source = facts.kicadVersion.empty() ? "fabrication-data" : "kicad-export";
    n.kicadVersion = facts.kicadVersion;
    n.frame = facts.boardFrame ? "board" : "gerber";
    n.files = board ? static_cast<int>(board->files.size()) : 0;
    n.features = board ? static_cast<long long>(board->features.size()) : 0;
    n.exportSeconds = facts.exportSeconds;
    n.loadSeconds = facts.loadSeconds;
    n.checkSeconds = facts.checkSeconds;
    n.threads = facts.threads;
    r.engineSeconds = facts.engineSeconds;
    r.notes = facts.notes;
    if (findings && failure.empty()) {
        for (int a : findings->checked) {
            report::AnalysisNote note;
            note.analysis = a;
            note.name = report::AnalysisName(a);
            for (const Unchecked& u : findings->notChecked)
                note.inPart = note.inPart || (u.analysis == a && !u.rules.empty());
            r.checked.push_back(std::move(note));
        }
        for (const Unchecked& u : findings->notChecked) {
            report::AnalysisNote note;
            note.analysis = u.analysis;
            note.name = report::AnalysisName(u.analysis);
            note.reason = u.reason;
            note.rules = u.rules;
            r.notChecked.push_back(std::move(note));
        }
        for (const Finding& h : findings->hazards) r.hazards.push_back(HazardOf(facts, board, h));
    }
    report::CompleteReport(r, failure);
    return r;
}

void CountHazards(const Findings& findings, RunFacts& facts) {
    facts.elementHazards = facts.sameNetHazards = 0;
    for (const Finding& h : findings.hazards)
        ++(IsSameNetAnalysis(h.analysis) ? facts.sameNetHazards : facts.elementHazards);
}

std::string ReportTitle() {
    return LoadString(kStrNativeTextTitle);
}

std::vector<std::string> ReportFacts(const RunFacts& facts, const Board* board) {
    std::vector<std::string> lines;
    if (!facts.kicadVersion.empty())
        lines.push_back(FormatString(kStrNativeTextDataKicad, {facts.kicadVersion}));
    else if (!facts.dataFolder.empty())
        lines.push_back(FormatString(kStrNativeTextDataFiles, {facts.dataFolder}));
    if (board)
        lines.push_back(FormatString(kStrNativeTextRead, {static_cast<int>(board->files.size()),
                                                          static_cast<int>(board->features.size())}));
    if (facts.elementHazards >= 0)
        lines.push_back(FormatString(kStrNativeTextCounts, {facts.elementHazards, facts.sameNetHazards}));
    return lines;
}

}  // namespace qm::native
