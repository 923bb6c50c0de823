#include "EngineReport.h"

#include <nlohmann/json.hpp>

#include "model/Catalogue.h"
#include "res/Strings.h"
#include "scheme/SchemeRules.h"
#include "units/NumberText.h"

namespace qm::native {

namespace {

using nlohmann::ordered_json;

const char* SeverityWord(eSeverity s) {
    switch (s) {
        case eSeverity::kSevere:
            return "severe";
        case eSeverity::kModerate:
            return "moderate";
        case eSeverity::kWarning:
            break;
    }
    return "warning";
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Where a hazard is: a side (a rule of the top or bottom side), or the
// job's conductive layer 1 to N; neither for a rule of the whole board.
struct Where {
    int copper = 0;    // 1 to N, 0 for none
    const char* side;  // "top", "bottom" or null
    std::string layerName;
};

Where WhereOf(const RunFacts& facts, const Board& board, const Finding& h) {
    Where w{0, nullptr, {}};
    if (EndsWith(h.keyword, "_TOP")) w.side = "top";
    if (EndsWith(h.keyword, "_BTM")) w.side = "bottom";
    if (w.side || h.layer < 0 || static_cast<size_t>(h.layer) >= board.layers.size()) return w;
    const BoardLayer& l = board.layers[static_cast<size_t>(h.layer)];
    if (l.role != eLayerRole::kCopper) return w;
    w.copper = l.copperIndex;
    w.layerName = l.copperIndex >= 1 && l.copperIndex <= static_cast<int>(facts.layerNames.size())
                      ? facts.layerNames[static_cast<size_t>(l.copperIndex - 1)]
                      : l.name;
    return w;
}

double InJobUnits(const RunFacts& facts, const Finding& h, double mm) {
    return h.unitless ? mm : ConvertDesignUnits(mm, kDesUnitMM, facts.units, kBaseUnitNanometer);
}

struct Counts {
    int analysis;
    int by[3];
};

std::vector<Counts> CountsOf(const Findings& f) {
    std::vector<Counts> counts;
    for (int a : f.checked) {
        Counts c{a, {0, 0, 0}};
        for (const Finding& h : f.hazards)
            if (h.analysis == a) ++c.by[static_cast<int>(h.severity)];
        counts.push_back(c);
    }
    return counts;
}

bool InPart(const Findings& f, int analysis) {
    for (const Unchecked& u : f.notChecked)
        if (u.analysis == analysis && !u.rules.empty()) return true;
    return false;
}

bool IsChecked(const Findings& f, int analysis) {
    for (int a : f.checked)
        if (a == analysis) return true;
    return false;
}

ordered_json Nullable(const std::string& v) {
    return v.empty() ? ordered_json(nullptr) : ordered_json(v);
}

const Feature* FeatureOf(const Board& board, int index) {
    return index >= 0 && static_cast<size_t>(index) < board.features.size()
               ? &board.features[static_cast<size_t>(index)]
               : nullptr;
}

std::string FileOf(const Board& board, const Feature& f) {
    return f.file >= 0 && static_cast<size_t>(f.file) < board.files.size()
               ? board.files[static_cast<size_t>(f.file)]
               : std::string();
}

std::string LayerNameOf(const Board& board, const Feature& f) {
    return f.layer >= 0 && static_cast<size_t>(f.layer) < board.layers.size()
               ? board.layers[static_cast<size_t>(f.layer)].name
               : std::string();
}

}  // namespace

std::string AnalysisName(int analysis) {
    for (const AnalysisDef& a : kAnalyses)
        if (a.row == analysis) return LoadString(a.stringId);
    return std::string();
}

std::string FormatJsonReport(const RunFacts& facts, const Board* board, const Findings* findings,
                             const std::string& failure) {
    ordered_json j;
    const size_t count = findings && failure.empty() ? findings->hazards.size() : 0;
    j["engine"] = "DrcDff.exe (native)";
    j["reportVersion"] = 1;
    j["status"] = !failure.empty() ? "failed" : count == 0 ? "no-hazards" : "hazards";
    j["reason"] = Nullable(failure);
    j["job"] = facts.job;
    j["data"] = {{"source", facts.kicadVersion.empty() ? "fabrication-data" : "kicad-export"},
                 {"folder", Nullable(facts.dataFolder)},
                 {"kicadVersion", Nullable(facts.kicadVersion)},
                 {"files", board ? ordered_json(board->files) : ordered_json::array()},
                 {"features", facts.features}};
    j["settingsFile"] = Nullable(facts.settingsFile);
    j["units"] = SchemeUnitsWord(facts.units);
    j["hazardCount"] = static_cast<long long>(count);
    j["notes"] = facts.notes;
    ordered_json checked = ordered_json::array(), notChecked = ordered_json::array(),
                 counts = ordered_json::array(), list = ordered_json::array();
    if (findings && failure.empty()) {
        for (int a : findings->checked)
            checked.push_back({{"analysis", a}, {"name", AnalysisName(a)}, {"inPart", InPart(*findings, a)}});
        for (const Unchecked& u : findings->notChecked)
            notChecked.push_back({{"analysis", u.analysis},
                                  {"name", AnalysisName(u.analysis)},
                                  {"reason", u.reason},
                                  {"rules", u.rules}});
        for (const Counts& c : CountsOf(*findings))
            counts.push_back({{"analysis", c.analysis},
                              {"name", AnalysisName(c.analysis)},
                              {"severe", c.by[0]},
                              {"moderate", c.by[1]},
                              {"warning", c.by[2]}});
        for (const Finding& h : findings->hazards) {
            const Where w = board ? WhereOf(facts, *board, h) : Where{0, nullptr, {}};
            ordered_json e;
            e["analysis"] = h.analysis;
            e["analysisName"] = AnalysisName(h.analysis);
            e["keyword"] = h.keyword;
            e["severity"] = SeverityWord(h.severity);
            e["layer"] = w.copper > 0 ? ordered_json(w.copper) : ordered_json(nullptr);
            e["layerName"] = Nullable(w.layerName);
            e["side"] = w.side ? ordered_json(w.side) : ordered_json(nullptr);
            e["measured"] = InJobUnits(facts, h, h.measured);
            e["limit"] = InJobUnits(facts, h, h.limit);
            e["unitless"] = h.unitless;
            e["positionMm"] = {{"x", h.at.x}, {"y", h.at.y}};
            e["boxMm"] = {
                {"minX", h.box.minX}, {"minY", h.box.minY}, {"maxX", h.box.maxX}, {"maxY", h.box.maxY}};
            ordered_json items = ordered_json::array();
            for (int i : h.items) {
                const Feature* f = board ? FeatureOf(*board, i) : nullptr;
                if (!f) continue;
                items.push_back({{"kind", FeatureKindName(f->kind)},
                                 {"layer", Nullable(LayerNameOf(*board, *f))},
                                 {"net", Nullable(f->net)},
                                 {"component", Nullable(f->component)},
                                 {"pin", Nullable(f->pin)},
                                 {"file", Nullable(FileOf(*board, *f))},
                                 {"line", f->line > 0 ? ordered_json(f->line) : ordered_json(nullptr)}});
            }
            e["items"] = items;
            list.push_back(std::move(e));
        }
    }
    j["checked"] = checked;
    j["notChecked"] = notChecked;
    j["counts"] = counts;
    j["hazards"] = list;
    j["timing"] = {{"engineSeconds", facts.engineSeconds},
                   {"exportSeconds", facts.exportSeconds},
                   {"loadSeconds", facts.loadSeconds},
                   {"checkSeconds", facts.checkSeconds},
                   {"threads", facts.threads}};
    return j.dump(2) + "\n";
}

std::string FormatTextReport(const RunFacts& facts, const Board* board, const Findings* findings,
                             const std::string& failure) {
    std::string t;
    const auto line = [&t](const std::string& text, const char* indent = "") {
        t += indent;
        t += text;
        t += '\n';
    };
    line(LoadString(kStrNativeTextTitle));
    line(FormatString(kStrNativeTextJob, {facts.job}));
    if (!facts.kicadVersion.empty())
        line(FormatString(kStrNativeTextDataKicad, {facts.kicadVersion}));
    else if (!facts.dataFolder.empty())
        line(FormatString(kStrNativeTextDataFiles, {facts.dataFolder}));
    if (board)
        line(FormatString(kStrNativeTextRead,
                          {static_cast<int>(board->files.size()), static_cast<int>(board->features.size())}));
    if (!facts.settingsFile.empty()) line(FormatString(kStrKicadEngineTextSettings, {facts.settingsFile}));
    if (!facts.notes.empty()) {
        line(LoadString(kStrKicadEngineTextNotes));
        for (const std::string& note : facts.notes) line(note, "  ");
    }
    if (!failure.empty() || !findings) {
        line(std::string());
        line(FormatString(kStrKicadEngineTextFailed, {failure}));
        return t;
    }
    line(std::string());
    line(LoadString(kStrKicadEngineTextChecked));
    for (int a : findings->checked)
        line(FormatString(InPart(*findings, a) ? kStrKicadEngineTextPartly : kStrKicadEngineTextAnalysis,
                          {a, AnalysisName(a)}));
    // Whole analyses not checked, then the rules left out of those checked in part.
    for (const bool inPart : {false, true}) {
        bool heading = false;
        for (const Unchecked& u : findings->notChecked) {
            if (IsChecked(*findings, u.analysis) != inPart) continue;
            if (!heading)
                line(LoadString(inPart ? kStrKicadEngineTextRulesNotChecked : kStrKicadEngineTextNotChecked));
            heading = true;
            std::string rules;
            for (const std::string& r : u.rules) rules += (rules.empty() ? "" : ", ") + r;
            line(inPart && !rules.empty()
                     ? FormatString(kStrKicadEngineTextRulesLine,
                                    {u.analysis, AnalysisName(u.analysis), rules, u.reason})
                     : FormatString(kStrKicadEngineTextNotCheckedLine,
                                    {u.analysis, AnalysisName(u.analysis), u.reason}));
        }
    }
    line(std::string());
    line(FormatString(kStrKicadEngineTextCount, {static_cast<int>(findings->hazards.size())}));
    for (const Counts& c : CountsOf(*findings))
        line(FormatString(kStrKicadEngineTextCountLine,
                          {c.analysis, AnalysisName(c.analysis), c.by[0], c.by[1], c.by[2]}));
    const std::string units = DesignUnitSuffix(facts.units);
    int n = 0;
    for (const Finding& h : findings->hazards) {
        const Where w = board ? WhereOf(facts, *board, h) : Where{0, nullptr, {}};
        const std::string where =
            w.side         ? LoadString(std::string(w.side) == "top" ? kStrKicadEngineTextTop
                                                                     : kStrKicadEngineTextBottom)
            : w.copper > 0 ? FormatString(kStrNativeTextLayerOf, {w.copper, w.layerName})
                           : LoadString(kStrNativeTextBoard);
        line(std::string());
        line(FormatString(kStrKicadEngineTextHazard,
                          {++n, SeverityWord(h.severity), AnalysisName(h.analysis), h.keyword, where}));
        const std::string measured = FormatG(InJobUnits(facts, h, h.measured));
        const std::string limit = FormatG(InJobUnits(facts, h, h.limit));
        line(h.unitless ? FormatString(kStrNativeTextUnitless, {measured, limit})
                        : FormatString(kStrKicadEngineTextMeasured, {measured, limit, units}),
             "    ");
        line(FormatString(kStrKicadEngineTextFault, {FormatF(h.at.x), FormatF(h.at.y)}), "    ");
        line(FormatString(kStrNativeTextBox, {FormatF(h.box.minX), FormatF(h.box.minY), FormatF(h.box.maxX),
                                              FormatF(h.box.maxY)}),
             "    ");
        for (int i : h.items) {
            const Feature* f = board ? FeatureOf(*board, i) : nullptr;
            if (!f) continue;
            std::string about;
            if (!f->net.empty()) about += FormatString(kStrNativeTextNet, {f->net});
            if (!f->pin.empty())
                about += FormatString(kStrNativeTextPin, {f->component, f->pin});
            else if (!f->component.empty())
                about += FormatString(kStrNativeTextComponent, {f->component});
            line(FormatString(kStrNativeTextItem, {FeatureKindName(f->kind), LayerNameOf(*board, *f), about,
                                                   FileOf(*board, *f), f->line}),
                 "    ");
        }
    }
    return t;
}

}  // namespace qm::native
