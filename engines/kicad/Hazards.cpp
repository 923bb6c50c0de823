#include "Hazards.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "model/Catalogue.h"
#include "model/RuleTable.h"
#include "res/Strings.h"
#include "scheme/SchemeRules.h"
#include "units/NumberText.h"

namespace qm::kicad {

namespace {

std::string AnalysisName(int analysis) {
    for (const AnalysisDef& a : kAnalyses)
        if (a.row == analysis) return LoadString(a.stringId);
    return std::string();
}

std::string Keyword(const PlannedRule& r) {
    std::string k = r.def->keyword;
    if (r.def->scope == eScope::Side) k += r.layer == 1 ? "_TOP" : "_BTM";
    return k;
}

std::string LayerText(const RunFacts& f, const PlannedRule& r) {
    switch (r.def->scope) {
        case eScope::Layer:
            return FormatString(
                kStrKicadEngineTextLayer,
                {r.layer, r.layer <= static_cast<int>(f.layerNames.size()) ? f.layerNames[r.layer - 1]
                                                                           : r.kicadLayer});
        case eScope::Side:
            return LoadString(r.layer == 1 ? kStrKicadEngineTextTop : kStrKicadEngineTextBottom);
        default:
            return LoadString(kStrKicadEngineTextAllLayers);
    }
}

}  // namespace

std::vector<AnalysisCount> CountHazards(const RulePlan* plan, const std::vector<Hazard>& hazards) {
    std::vector<AnalysisCount> counts;
    if (!plan) return counts;
    for (int a : plan->checked) {
        AnalysisCount c{a, {0, 0, 0}};
        for (const Hazard& h : hazards)
            if (h.rule->def->analysis == a) ++c.bySeverity[static_cast<int>(h.severity)];
        counts.push_back(c);
    }
    return counts;
}

const char* SeverityWord(eSeverity s) {
    switch (s) {
        case eSeverity::Severe:
            return "severe";
        case eSeverity::Moderate:
            return "moderate";
        default:
            return "warning";
    }
}

namespace {

// Whether a rule of one item covers `item`: a rule on one copper layer
// covers that layer's items, an annular ring rule its kind of item.
bool Covers(const PlannedRule& r, const DrcItem& item, const std::map<std::string, std::string>& layers) {
    if (r.def->scope == eScope::Layer) {
        const auto shown = layers.find(item.layer);
        return (shown == layers.end() ? item.layer : shown->second) == r.kicadLayer;
    }
    const std::string_view condition = r.def->condition ? r.def->condition : "";
    if (condition == "A.Type == 'Via'") return item.kind == "via";
    if (condition == "A.Type == 'Pad'") return item.kind == "pad";
    return true;
}

}  // namespace

const PlannedRule* RuleOf(const RulePlan& plan, const DrcViolation& v,
                          const std::map<std::string, std::string>& layers) {
    for (const PlannedRule& r : plan.rules)
        if (r.name == v.rule) return RaisesCode(*r.def, v.code) ? &r : nullptr;
    // KiCad names a minimum it took from the engine's rule after the board
    // ("board setup constraints") for track widths and via holes: of one
    // item, it is the engine's rule of that code that covers the item.
    if (v.items.size() != 1 || !v.rule.empty()) return nullptr;
    const PlannedRule* found = nullptr;
    for (const PlannedRule& r : plan.rules) {
        if (!RaisesCode(*r.def, v.code) || !Covers(r, v.items[0], layers)) continue;
        if (found) return nullptr;  // more than one: not known which
        found = &r;
    }
    return found;
}

namespace {

// One violation's identity across the checks: its rule, code and items.
std::string Identity(const PlannedRule& rule, const DrcViolation& v) {
    std::vector<std::string> ids;
    for (const DrcItem& i : v.items) ids.push_back(i.uuid.empty() ? i.description : i.uuid);
    std::sort(ids.begin(), ids.end());
    std::string key = rule.name + '\n' + v.code;
    for (const std::string& id : ids) key += '\n' + id;
    return key;
}

// `v` as a hazard of `rule` at `level`; nothing when its value is within
// the rule's limit there (KiCad reports only values beyond its limit, so
// that one came from a stricter limit of the board's own).
std::optional<Hazard> Graded(const PlannedRule& rule, const DrcViolation& v, int level, eDesignUnits units) {
    Hazard h{&rule, static_cast<eSeverity>(level),
             ConvertDesignUnits(v.actual, kDesUnitMM, units, kBaseUnitNanometer), 0.0, v};
    bool beyond = false;
    if (rule.def->limits == eLimitKind::Pair) {
        const bool overMaximum = IsFilledValue(rule.limits.maximum) && h.measured > rule.limits.maximum;
        h.limit = overMaximum ? rule.limits.maximum : rule.limits.minimum;
        beyond = overMaximum || (IsFilledValue(rule.limits.minimum) && h.measured < rule.limits.minimum);
    } else {
        h.limit = LevelMinimum(rule, level);
        beyond = h.measured < h.limit;
    }
    if (!beyond) return std::nullopt;
    return h;
}

struct Found {
    const PlannedRule* rule;
    const DrcViolation* violation;
};

}  // namespace

std::vector<Hazard> CollectHazards(const RulePlan& plan, const std::vector<CheckResult>& results,
                                   eDesignUnits units, const std::map<std::string, std::string>& layers) {
    // The levels at which a check took each rule.
    std::map<const PlannedRule*, std::array<bool, kLevels>> checkedAt;
    for (const CheckResult& r : results) {
        if (r.level < 0 || r.level >= kLevels) continue;
        if (r.rules.empty())
            for (const PlannedRule& p : plan.rules) checkedAt[&p][r.level] = true;
        for (const PlannedRule* p : r.rules) checkedAt[p][r.level] = true;
    }
    std::vector<Hazard> hazards;
    std::map<std::string, size_t> graded;  // identity: how many are graded at a stricter level
    for (int level = 0; level < kLevels; ++level) {
        // Per identity, the violations of the check of this level that found the most.
        std::map<std::string, std::vector<Found>> best;
        for (size_t c = 0; c < results.size(); ++c) {
            const bool atLevel = results[c].level == level;
            std::map<std::string, std::vector<Found>> here;
            for (const DrcViolation& v : results[c].violations) {
                const PlannedRule* rule = RuleOf(plan, v, layers);
                if (!rule || !InLevel(*rule, level) || !v.hasActual) continue;
                // A check of another level tells this one of an exact rule
                // that no check took here.
                if (!atLevel &&
                    (!ValueIsExact(*rule->def) || checkedAt[rule][level] ||
                     !InLevel(*rule, results[c].level) || !BeyondAtLevel(*rule, level, v.actual, units)))
                    continue;
                here[Identity(*rule, v)].push_back({rule, &v});
            }
            for (auto& [key, list] : here)
                if (list.size() > best[key].size()) best[key] = std::move(list);
        }
        for (const auto& [key, list] : best) {
            std::vector<Hazard> beyond;
            for (const Found& f : list)
                if (std::optional<Hazard> h = Graded(*f.rule, *f.violation, level, units))
                    beyond.push_back(*h);
            size_t& done = graded[key];
            for (size_t i = done; i < beyond.size(); ++i) hazards.push_back(std::move(beyond[i]));
            done = std::max(done, beyond.size());
        }
    }
    // In the order of the plan: by analysis, rule and layer; then by severity.
    std::stable_sort(hazards.begin(), hazards.end(), [](const Hazard& a, const Hazard& b) {
        return a.rule != b.rule ? a.rule < b.rule : a.severity < b.severity;
    });
    return hazards;
}

std::string FormatJsonReport(const RunFacts& f, const RulePlan* plan, const std::vector<Hazard>& hazards,
                             const std::string& failure) {
    using nlohmann::ordered_json;
    ordered_json j;
    j["engine"] = "DrcDff.exe (KiCad)";
    j["reportVersion"] = 1;
    j["status"] = !failure.empty() ? "failed" : hazards.empty() ? "no-hazards" : "hazards";
    j["reason"] = failure.empty() ? ordered_json(nullptr) : ordered_json(failure);
    j["job"] = f.job;
    j["board"] = f.board;
    j["settingsFile"] = f.settingsFile.empty() ? ordered_json(nullptr) : ordered_json(f.settingsFile);
    j["units"] = SchemeUnitsWord(f.units);
    j["kicadVersion"] = f.kicadVersion.empty() ? ordered_json(nullptr) : ordered_json(f.kicadVersion);
    j["zones"] = f.zonesRefilled ? "refilled" : "as-saved";
    j["hazardCount"] = static_cast<long long>(hazards.size());
    ordered_json checked = ordered_json::array(), notChecked = ordered_json::array();
    if (plan) {
        for (int a : plan->checked)
            checked.push_back(
                {{"analysis", a}, {"name", AnalysisName(a)}, {"inPart", plan->Partly(a) != nullptr}});
        for (const NotChecked& n : plan->notChecked)
            notChecked.push_back({{"analysis", n.analysis},
                                  {"name", AnalysisName(n.analysis)},
                                  {"reason", LoadString(n.reasonId)},
                                  {"rules", n.rules}});
    }
    ordered_json counts = ordered_json::array();
    for (const AnalysisCount& c : CountHazards(plan, hazards))
        counts.push_back({{"analysis", c.analysis},
                          {"name", AnalysisName(c.analysis)},
                          {"severe", c.bySeverity[0]},
                          {"moderate", c.bySeverity[1]},
                          {"warning", c.bySeverity[2]}});
    j["notes"] = f.notes;
    j["checked"] = checked;
    j["notChecked"] = notChecked;
    j["counts"] = counts;
    ordered_json list = ordered_json::array();
    for (const Hazard& h : hazards) {
        const PlannedRule& r = *h.rule;
        ordered_json e;
        e["analysis"] = r.def->analysis;
        e["analysisName"] = AnalysisName(r.def->analysis);
        e["keyword"] = Keyword(r);
        e["severity"] = SeverityWord(h.severity);
        e["layer"] = r.def->scope == eScope::Layer ? ordered_json(r.layer) : ordered_json(nullptr);
        e["layerName"] = r.def->scope == eScope::Layer && r.layer <= static_cast<int>(f.layerNames.size())
                             ? ordered_json(f.layerNames[r.layer - 1])
                             : ordered_json(nullptr);
        e["side"] = r.def->scope == eScope::Side ? ordered_json(r.layer == 1 ? "top" : "bottom")
                                                 : ordered_json(nullptr);
        e["measured"] = h.measured;
        e["limit"] = h.limit;
        ordered_json pos = nullptr;
        if (h.placed)
            pos = {{"x", h.x}, {"y", h.y}};
        else if (!h.violation.items.empty())
            pos = {{"x", h.violation.items[0].x}, {"y", h.violation.items[0].y}};
        e["positionMm"] = pos;
        e["kicadCode"] = h.violation.code;
        e["kicadRule"] = r.name;
        e["kicadText"] = h.violation.text;
        ordered_json items = ordered_json::array();
        // A field the description does not give is null.
        auto field = [](const std::string& v) { return v.empty() ? ordered_json(nullptr) : ordered_json(v); };
        for (const DrcItem& i : h.violation.items)
            items.push_back({{"description", i.description},
                             {"xMm", i.x},
                             {"yMm", i.y},
                             {"kind", i.kind},
                             {"net", field(i.net)},
                             {"footprint", field(i.footprint)},
                             {"pad", field(i.pad)},
                             {"layer", field(i.layer)},
                             {"uuid", field(i.uuid)}});
        e["items"] = items;
        list.push_back(std::move(e));
    }
    j["hazards"] = list;
    j["timing"] = {{"engineSeconds", f.engineSeconds},
                   {"kicadSeconds", f.kicadSeconds},
                   {"kicadCheckSeconds", f.kicadCheckSeconds},
                   {"kicadChecks", f.checks}};
    return j.dump(2) + "\n";
}

std::string FormatTextReport(const RunFacts& f, const RulePlan* plan, const std::vector<Hazard>& hazards,
                             const std::string& failure) {
    const std::string units = DesignUnitSuffix(f.units);
    std::string t;
    // One line of the report, appended piece by piece.
    auto line = [&t](const std::string& text, const char* indent = "") {
        t += indent;
        t += text;
        t += '\n';
    };
    line(LoadString(kStrKicadEngineTextTitle));
    line(FormatString(kStrKicadEngineTextBoard, {f.board}));
    if (!f.settingsFile.empty()) line(FormatString(kStrKicadEngineTextSettings, {f.settingsFile}));
    if (!f.kicadVersion.empty()) line(FormatString(kStrKicadEngineTextKicad, {f.kicadVersion}));
    line(LoadString(f.zonesRefilled ? kStrKicadEngineTextZonesRefilled : kStrKicadEngineTextZonesAsSaved));
    if (!f.notes.empty()) {
        line(LoadString(kStrKicadEngineTextNotes));
        for (const std::string& note : f.notes) line(note, "  ");
    }
    if (!failure.empty()) {
        line(std::string());
        line(FormatString(kStrKicadEngineTextFailed, {failure}));
        return t;
    }
    if (plan) {
        line(std::string());
        line(LoadString(kStrKicadEngineTextChecked));
        for (int a : plan->checked)
            line(FormatString(plan->Partly(a) ? kStrKicadEngineTextPartly : kStrKicadEngineTextAnalysis,
                              {a, AnalysisName(a)}));
        // Whole analyses not checked, then the rest of those checked in part.
        for (const bool inPart : {false, true}) {
            bool heading = false;
            for (const NotChecked& n : plan->notChecked) {
                if (n.rules.empty() == inPart) continue;
                if (!heading)
                    line(LoadString(inPart ? kStrKicadEngineTextRulesNotChecked
                                           : kStrKicadEngineTextNotChecked));
                heading = true;
                std::string rules;
                for (const std::string& r : n.rules) rules += (rules.empty() ? "" : ", ") + r;
                line(inPart
                         ? FormatString(kStrKicadEngineTextRulesLine,
                                        {n.analysis, AnalysisName(n.analysis), rules, LoadString(n.reasonId)})
                         : FormatString(kStrKicadEngineTextNotCheckedLine,
                                        {n.analysis, AnalysisName(n.analysis), LoadString(n.reasonId)}));
            }
        }
    }
    line(std::string());
    line(FormatString(kStrKicadEngineTextCount, {static_cast<int>(hazards.size())}));
    for (const AnalysisCount& c : CountHazards(plan, hazards))
        line(FormatString(kStrKicadEngineTextCountLine, {c.analysis, AnalysisName(c.analysis),
                                                         c.bySeverity[0], c.bySeverity[1], c.bySeverity[2]}));
    int n = 0;
    for (const Hazard& h : hazards) {
        const PlannedRule& r = *h.rule;
        line(std::string());
        line(FormatString(
            kStrKicadEngineTextHazard,
            {++n, SeverityWord(h.severity), AnalysisName(r.def->analysis), Keyword(r), LayerText(f, r)}));
        line(FormatString(kStrKicadEngineTextMeasured, {FormatG(h.measured), FormatG(h.limit), units}),
             "    ");
        if (h.placed) line(FormatString(kStrKicadEngineTextFault, {FormatF(h.x), FormatF(h.y)}), "    ");
        for (const DrcItem& i : h.violation.items)
            line(FormatString(kStrKicadEngineTextItem, {FormatF(i.x), FormatF(i.y), i.description}), "    ");
    }
    return t;
}

}  // namespace qm::kicad
