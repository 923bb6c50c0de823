/*
 * Turns KiCad's violations into graded hazards and writes them out as JSON or plain text.
 * CollectHazards matches each violation to the planned rule that raised it, converts the measured
 * value to the job's units and lets Classify grade it against that rule's limits. Both report
 * writers take the resulting list together with the plan and the facts of the run, and a non-empty
 * failure text marks the run as failed whatever the list holds. Hazards point into the plan's
 * rules, so the plan must stay alive and unchanged while they are in use.
 */
#include "Hazards.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "model/Catalogue.h"
#include "res/Strings.h"
#include "scheme/SchemeRules.h"
#include "units/NumberText.h"

namespace qm::kicad {

namespace {

// -1 marks a limit that is not set, so zero counts as a real limit.
bool Set(double v) {
    return v != -1.0;
}

// Whole steps of `resolution`, so that equal report values compare equal.
long long Steps(double v, double resolution) {
    // Dividing and rounding removes floating-point noise: 0.15 at a step of 0.0001 becomes 1500
    // even if the quotient comes out a hair below.
    return std::llround(v / resolution);
}

std::string AnalysisName(int analysis) {
    for (const AnalysisDef& a : kAnalyses)
        if (a.row == analysis) return LoadString(a.stringId);
    return std::string();
}

// A side rule carries its side in `layer`: 1 is the top, and any other value is taken as the
// bottom.
std::string Keyword(const PlannedRule& r) {
    std::string k = r.def->keyword;
    if (r.def->scope == eScope::Side) k += r.layer == 1 ? "_TOP" : "_BTM";
    return k;
}

std::string LayerText(const RunFacts& f, const PlannedRule& r) {
    switch (r.def->scope) {
        case eScope::Layer:
            // Layers count from 1, names from 0. With two names known, layer 3 falls back to the
            // KiCad layer name.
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

// Compares in whole steps, so a value equal to its limit is no hazard. A Pair has a lower and an
// upper bound, and breaking either is Severe; other kinds have up to three lower bounds. With
// severe 0.10, moderate 0.15, warning 0.20 and a step of 0.0001, a value of 0.12 is 1200 steps:
// not below 1000, but below 1500, so it is Moderate with limit 0.15.
Verdict Classify(const Thresholds& t, eLimitKind kind, double value, double resolution) {
    const long long v = Steps(value, resolution);
    auto below = [&](double limit) { return Set(limit) && v < Steps(limit, resolution); };
    Verdict out;
    if (kind == eLimitKind::Pair) {
        if (below(t.minimum)) return {true, eSeverity::Severe, t.minimum};
        if (Set(t.maximum) && v > Steps(t.maximum, resolution)) return {true, eSeverity::Severe, t.maximum};
        return out;
    }
    // The order matters: a value below the severe limit is usually below the other two as well,
    // and the first match decides. Limits that are not set are passed over.
    if (below(t.severe)) return {true, eSeverity::Severe, t.severe};
    if (below(t.moderate)) return {true, eSeverity::Moderate, t.moderate};
    if (below(t.warning)) return {true, eSeverity::Warning, t.warning};
    return out;
}

std::vector<Hazard> CollectHazards(const RulePlan& plan, const std::vector<DrcViolation>& violations,
                                   eDesignUnits units) {
    // Rule names must be unique in the plan, since a repeated name would replace the earlier
    // entry.
    std::map<std::string, const PlannedRule*> byName;
    for (const PlannedRule& r : plan.rules) byName[r.name] = &r;
    // One step of the report (0.0001 mm) in the job's units.
    const double step = ConvertDesignUnits(0.0001, kDesUnitMM, units, kBaseUnitNanometer);
    std::vector<Hazard> hazards;
    for (const DrcViolation& v : violations) {
        auto it = byName.find(v.rule);
        // Leaves out violations from rules that are not in the plan, those of a different kind
        // than the rule checks for, and those without a measured value to grade.
        if (it == byName.end() || v.code != it->second->def->code || !v.hasActual) continue;
        const PlannedRule& rule = *it->second;
        const double measured = ConvertDesignUnits(v.actual, kDesUnitMM, units, kBaseUnitNanometer);
        const Verdict verdict = Classify(rule.limits, rule.def->limits, measured, step);
        if (!verdict.hazard) continue;
        hazards.push_back({&rule, verdict.severity, measured, verdict.limit, v});
    }
    // In the order of the plan: by analysis, rule and layer.
    std::stable_sort(hazards.begin(), hazards.end(),
                     [](const Hazard& a, const Hazard& b) { return a.rule < b.rule; });
    return hazards;
}

// The ordered JSON type keeps keys in the order they are added here. Facts that are absent are
// written as null instead of being left out, so the same keys are present in each report. `plan`
// may be null, which gives empty lists of analyses.
std::string FormatJsonReport(const RunFacts& f, const RulePlan* plan, const std::vector<Hazard>& hazards,
                             const std::string& failure) {
    using nlohmann::ordered_json;
    ordered_json j;
    j["engine"] = "DrcDff.exe (KiCad)";
    j["reportVersion"] = 1;
    // A failure outranks the hazards: with a reason given, the status is "failed" even if some
    // were collected.
    j["status"] = !failure.empty() ? "failed" : hazards.empty() ? "no-hazards" : "hazards";
    j["reason"] = failure.empty() ? ordered_json(nullptr) : ordered_json(failure);
    j["job"] = f.job;
    j["board"] = f.board;
    j["settingsFile"] = f.settingsFile.empty() ? ordered_json(nullptr) : ordered_json(f.settingsFile);
    j["units"] = SchemeUnitsWord(f.units);
    j["kicadVersion"] = f.kicadVersion.empty() ? ordered_json(nullptr) : ordered_json(f.kicadVersion);
    j["hazardCount"] = static_cast<long long>(hazards.size());
    ordered_json checked = ordered_json::array(), notChecked = ordered_json::array();
    if (plan) {
        for (int a : plan->checked) checked.push_back({{"analysis", a}, {"name", AnalysisName(a)}});
        for (const NotChecked& n : plan->notChecked)
            notChecked.push_back({{"analysis", n.analysis},
                                  {"name", AnalysisName(n.analysis)},
                                  {"reason", LoadString(n.reasonId)}});
    }
    j["checked"] = checked;
    j["notChecked"] = notChecked;
    ordered_json list = ordered_json::array();
    for (const Hazard& h : hazards) {
        const PlannedRule& r = *h.rule;
        ordered_json e;
        e["analysis"] = r.def->analysis;
        e["analysisName"] = AnalysisName(r.def->analysis);
        e["keyword"] = Keyword(r);
        e["severity"] = SeverityWord(h.severity);
        // `layer` and `side` exclude each other by scope, and a rule for all layers has null in
        // both. `layerName` is also null when the layer lies beyond the known names.
        e["layer"] = r.def->scope == eScope::Layer ? ordered_json(r.layer) : ordered_json(nullptr);
        e["layerName"] = r.def->scope == eScope::Layer && r.layer <= static_cast<int>(f.layerNames.size())
                             ? ordered_json(f.layerNames[r.layer - 1])
                             : ordered_json(nullptr);
        e["side"] = r.def->scope == eScope::Side ? ordered_json(r.layer == 1 ? "top" : "bottom")
                                                 : ordered_json(nullptr);
        e["measured"] = h.measured;
        e["limit"] = h.limit;
        ordered_json pos = nullptr;
        // The first item stands for the position of the whole hazard; with no items it stays null.
        // It remains in millimetres, unlike `measured` and `limit`, which are in the job's units.
        if (!h.violation.items.empty()) pos = {{"x", h.violation.items[0].x}, {"y", h.violation.items[0].y}};
        e["positionMm"] = pos;
        e["kicadCode"] = h.violation.code;
        e["kicadRule"] = r.name;
        e["kicadText"] = h.violation.text;
        ordered_json items = ordered_json::array();
        for (const DrcItem& i : h.violation.items)
            items.push_back({{"description", i.description}, {"xMm", i.x}, {"yMm", i.y}});
        e["items"] = items;
        list.push_back(std::move(e));
    }
    j["hazards"] = list;
    j["timing"] = {{"engineSeconds", f.engineSeconds},
                   {"kicadSeconds", f.kicadSeconds},
                   {"kicadLoadSeconds", f.kicadLoadSeconds},
                   {"kicadCheckSeconds", f.kicadCheckSeconds}};
    return j.dump(2) + "\n";
}

// Unlike the JSON form, a failed run ends right after the reason, with no analyses, count or
// hazards. Lines for an unknown settings file or KiCad version are left out.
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
    if (!failure.empty()) {
        line(std::string());
        line(FormatString(kStrKicadEngineTextFailed, {failure}));
        return t;
    }
    if (plan) {
        line(std::string());
        line(LoadString(kStrKicadEngineTextChecked));
        for (int a : plan->checked) line(FormatString(kStrKicadEngineTextAnalysis, {a, AnalysisName(a)}));
        if (!plan->notChecked.empty()) {
            line(LoadString(kStrKicadEngineTextNotChecked));
            for (const NotChecked& n : plan->notChecked)
                line(FormatString(kStrKicadEngineTextNotCheckedLine,
                                  {n.analysis, AnalysisName(n.analysis), LoadString(n.reasonId)}));
        }
    }
    line(std::string());
    line(FormatString(kStrKicadEngineTextCount, {static_cast<int>(hazards.size())}));
    int n = 0;
    for (const Hazard& h : hazards) {
        const PlannedRule& r = *h.rule;
        line(std::string());
        // The number is raised before use, so hazards are listed from 1.
        line(FormatString(
            kStrKicadEngineTextHazard,
            {++n, SeverityWord(h.severity), AnalysisName(r.def->analysis), Keyword(r), LayerText(f, r)}));
        line(FormatString(kStrKicadEngineTextMeasured, {FormatG(h.measured), FormatG(h.limit), units}),
             "    ");
        // Item positions are KiCad's own millimetres and are not converted to `units`.
        for (const DrcItem& i : h.violation.items)
            line(FormatString(kStrKicadEngineTextItem, {FormatF(i.x), FormatF(i.y), i.description}), "    ");
    }
    return t;
}

}  // namespace qm::kicad
