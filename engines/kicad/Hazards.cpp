#include "Hazards.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "model/Catalogue.h"
#include "model/RuleTable.h"
#include "res/Strings.h"
#include "scheme/SchemeRules.h"
#include "units/NumberText.h"

namespace qm::kicad {

namespace {

// A side rule carries its side in `layer`: 1 is the top, and any other value is taken as the
// bottom.
std::string Keyword(const PlannedRule& r) {
    std::string k = r.def->keyword;
    if (r.def->scope == eScope::Side) k += r.layer == 1 ? "_TOP" : "_BTM";
    return k;
}

}  // namespace

// The kit's severities are this engine's, in the same order.
static_assert(static_cast<int>(eSeverity::Severe) == static_cast<int>(report::eSeverity::Severe) &&
              static_cast<int>(eSeverity::Moderate) == static_cast<int>(report::eSeverity::Moderate) &&
              static_cast<int>(eSeverity::Warning) == static_cast<int>(report::eSeverity::Warning));

const char* SeverityWord(eSeverity s) {
    return report::SeverityWord(static_cast<report::eSeverity>(s));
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
    std::vector<Hazard> hazards;
    std::map<std::string, size_t> graded;  // identity: how many are graded at a stricter level
    for (int level = 0; level < kLevels; ++level) {
        // Per identity, the violations of the check of this level that found the most.
        std::map<std::string, std::vector<Found>> best;
        for (size_t c = 0; c < results.size(); ++c) {
            if (results[c].level != level) continue;
            std::map<std::string, std::vector<Found>> here;
            for (const DrcViolation& v : results[c].violations) {
                const PlannedRule* rule = RuleOf(plan, v, layers);
                if (!rule || !InLevel(*rule, level) || !v.hasActual) continue;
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

namespace {

report::Hazard ReportedHazard(const RunFacts& f, const Hazard& h) {
    const PlannedRule& r = *h.rule;
    report::Hazard e;
    e.analysis = r.def->analysis;
    e.analysisName = report::AnalysisName(r.def->analysis);
    e.keyword = Keyword(r);
    e.severity = static_cast<report::eSeverity>(h.severity);
    if (r.def->scope == eScope::Layer) {
        e.layer = r.layer;
        if (r.layer <= static_cast<int>(f.layerNames.size())) e.layerName = f.layerNames[r.layer - 1];
    }
    if (r.def->scope == eScope::Side) e.side = r.layer == 1 ? "top" : "bottom";
    e.measured = h.measured;
    e.limit = h.limit;
    if (h.placed) e.position = report::PointMm{h.x, h.y};
    e.code = h.violation.code;
    e.rule = r.name;
    e.text = h.violation.text;
    for (const DrcItem& i : h.violation.items) {
        report::HazardItem item;
        item.description = i.description;
        item.position = report::PointMm{i.x, i.y};
        item.kind = i.kind;
        item.net = i.net;
        item.footprint = i.footprint;
        item.pad = i.pad;
        item.layer = i.layer;
        item.uuid = i.uuid;
        e.items.push_back(std::move(item));
    }
    return e;
}

}  // namespace

report::HazardReport MakeReport(const RunFacts& f, const RulePlan* plan, const std::vector<Hazard>& hazards,
                                const std::string& failure) {
    report::HazardReport r;
    r.engine = "DrcDff.exe (KiCad)";
    r.job = f.job;
    r.board = f.board;
    r.settingsFile = f.settingsFile;
    r.units = SchemeUnitsWord(f.units);
    r.kicad = report::KicadFacts{f.kicadVersion, f.zonesRefilled ? "refilled" : "as-saved", f.kicadSeconds,
                                 f.kicadCheckSeconds, f.checks};
    r.engineSeconds = f.engineSeconds;
    r.notes = f.notes;
    if (plan) {
        for (int a : plan->checked) {
            report::AnalysisNote n;
            n.analysis = a;
            n.name = report::AnalysisName(a);
            n.inPart = plan->Partly(a) != nullptr;
            r.checked.push_back(std::move(n));
        }
        for (const NotChecked& nc : plan->notChecked) {
            report::AnalysisNote n;
            n.analysis = nc.analysis;
            n.name = report::AnalysisName(nc.analysis);
            n.reason = LoadString(nc.reasonId);
            n.rules = nc.rules;
            r.notChecked.push_back(std::move(n));
        }
    }
    for (const Hazard& h : hazards) r.hazards.push_back(ReportedHazard(f, h));
    report::CompleteReport(r, failure);
    return r;
}

std::vector<std::string> KicadFactLines(const RunFacts& f) {
    std::vector<std::string> lines;
    if (!f.kicadVersion.empty()) lines.push_back(FormatString(kStrKicadEngineTextKicad, {f.kicadVersion}));
    lines.push_back(
        LoadString(f.zonesRefilled ? kStrKicadEngineTextZonesRefilled : kStrKicadEngineTextZonesAsSaved));
    return lines;
}

}  // namespace qm::kicad
