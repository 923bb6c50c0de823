// The hazard report as the engines write it: JSON for programs and the
// views, text for reading.
#include <nlohmann/json.hpp>

#include "env/FileReplace.h"
#include "kit/HazardReport.h"
#include "model/Catalogue.h"
#include "res/Strings.h"
#include "units/NumberText.h"

namespace qm::report {

namespace {

using nlohmann::ordered_json;

// A text the engine has no value for is null.
ordered_json TextOrNull(const std::string& v) {
    return v.empty() ? ordered_json(nullptr) : ordered_json(v);
}

ordered_json NumberOrNull(const std::optional<double>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

// The place written for a hazard: its own, else its first item's.
std::optional<PointMm> WrittenPlace(const Hazard& h) {
    if (h.position) return h.position;
    if (!h.items.empty()) return h.items.front().position;
    return std::nullopt;
}

ordered_json ItemJson(const HazardItem& i) {
    ordered_json e;
    e["description"] = i.description;
    if (i.position) {
        e["xMm"] = i.position->x;
        e["yMm"] = i.position->y;
    }
    e["kind"] = TextOrNull(i.kind);
    e["net"] = TextOrNull(i.net);
    e["footprint"] = TextOrNull(i.footprint);
    e["pad"] = TextOrNull(i.pad);
    e["layer"] = TextOrNull(i.layer);
    e["uuid"] = TextOrNull(i.uuid);
    if (!i.file.empty()) e["file"] = i.file;
    if (i.line > 0) e["line"] = i.line;
    return e;
}

ordered_json HazardJson(const Hazard& h) {
    ordered_json e;
    e["analysis"] = h.analysis;
    e["analysisName"] = h.analysisName;
    e["keyword"] = h.keyword;
    e["severity"] = SeverityWord(h.severity);
    e["layer"] = h.layer > 0 ? ordered_json(h.layer) : ordered_json(nullptr);
    e["layerName"] = h.layer > 0 ? TextOrNull(h.layerName) : ordered_json(nullptr);
    e["side"] = TextOrNull(h.side);
    e["measured"] = NumberOrNull(h.measured);
    e["limit"] = NumberOrNull(h.limit);
    if (h.unitless) e["unitless"] = true;
    const std::optional<PointMm> place = WrittenPlace(h);
    e["positionMm"] = place ? ordered_json{{"x", place->x}, {"y", place->y}} : ordered_json(nullptr);
    if (h.box)
        e["boxMm"] = {
            {"minX", h.box->minX}, {"minY", h.box->minY}, {"maxX", h.box->maxX}, {"maxY", h.box->maxY}};
    if (!h.code.empty() || !h.rule.empty() || !h.text.empty()) {
        e["kicadCode"] = h.code;
        e["kicadRule"] = h.rule;
        e["kicadText"] = h.text;
    }
    ordered_json items = ordered_json::array();
    for (const HazardItem& i : h.items) items.push_back(ItemJson(i));
    e["items"] = items;
    return e;
}

// "layer 3 In2.Cu", "top side", "bottom side", "all layers".
std::string WhereText(const Hazard& h) {
    if (h.layer > 0) return FormatString(kStrHazardTextLayer, {h.layer, h.layerName});
    if (h.side == "top") return LoadString(kStrHazardTextTop);
    if (h.side == "bottom") return LoadString(kStrHazardTextBottom);
    return LoadString(kStrHazardTextAllLayers);
}

void AnalysesText(const HazardReport& r, std::string& t) {
    auto line = [&t](const std::string& text) { t += text + '\n'; };
    line(std::string());
    line(LoadString(kStrHazardTextChecked));
    for (const AnalysisNote& a : r.checked)
        line(FormatString(a.inPart ? kStrHazardTextPartly : kStrHazardTextAnalysis, {a.analysis, a.name}));
    // Whole analyses not checked, then the rest of those checked in part.
    for (const bool inPart : {false, true}) {
        bool heading = false;
        for (const AnalysisNote& n : r.notChecked) {
            if (n.rules.empty() == inPart) continue;
            if (!heading) line(LoadString(inPart ? kStrHazardTextRulesNotChecked : kStrHazardTextNotChecked));
            heading = true;
            std::string rules;
            for (const std::string& k : n.rules) rules += (rules.empty() ? "" : ", ") + k;
            line(inPart ? FormatString(kStrHazardTextRulesLine, {n.analysis, n.name, rules, n.reason})
                        : FormatString(kStrHazardTextNotCheckedLine, {n.analysis, n.name, n.reason}));
        }
    }
}

void HazardsText(const HazardReport& r, std::string& t) {
    auto line = [&t](const std::string& text, const char* indent = "") {
        t += indent;
        t += text;
        t += '\n';
    };
    const std::string units = r.UnitSuffix();
    line(std::string());
    line(FormatString(kStrHazardTextCount, {static_cast<int>(r.TotalHazards())}));
    for (const AnalysisCount& c : r.counts)
        line(FormatString(kStrHazardTextCountLine, {c.analysis, c.name, static_cast<int>(c.n[0]),
                                                    static_cast<int>(c.n[1]), static_cast<int>(c.n[2])}));
    int n = 0;
    for (const Hazard& h : r.hazards) {
        line(std::string());
        line(FormatString(kStrHazardTextHazard,
                          {++n, SeverityWord(h.severity), h.analysisName, h.keyword, WhereText(h)}));
        const std::string measured = h.measured ? FormatG(*h.measured) : std::string();
        const std::string limit = h.limit ? FormatG(*h.limit) : std::string();
        line(h.unitless ? FormatString(kStrHazardTextMeasuredPlain, {measured, limit})
                        : FormatString(kStrHazardTextMeasured, {measured, limit, units}),
             "    ");
        if (h.position)
            line(FormatString(kStrHazardTextFault, {FormatF(h.position->x), FormatF(h.position->y)}), "    ");
        for (const HazardItem& i : h.items) {
            const PointMm at = i.position.value_or(PointMm{});
            line(FormatString(kStrHazardTextItem, {FormatF(at.x), FormatF(at.y), i.description}), "    ");
        }
    }
}

}  // namespace

std::string AnalysisName(int analysis) {
    const AnalysisDef* def = FindAnalysis(analysis);
    return def ? LoadString(def->stringId) : std::string();
}

std::vector<AnalysisCount> CountByAnalysis(const std::vector<AnalysisNote>& checked,
                                           const std::vector<Hazard>& hazards) {
    std::vector<AnalysisCount> counts;
    for (const AnalysisNote& a : checked) {
        AnalysisCount c;
        c.analysis = a.analysis;
        c.name = AnalysisName(a.analysis);
        for (const Hazard& h : hazards)
            if (h.analysis == a.analysis && h.severity != eSeverity::Other)
                ++c.n[static_cast<int>(h.severity)];
        counts.push_back(c);
    }
    return counts;
}

void CompleteReport(HazardReport& report, const std::string& failure) {
    report.status = !failure.empty() ? "failed" : report.hazards.empty() ? "no-hazards" : "hazards";
    report.reason = failure;
    report.hazardCount = static_cast<long long>(report.hazards.size());
    report.counts = CountByAnalysis(report.checked, report.hazards);
}

std::string FormatJsonReport(const HazardReport& r) {
    ordered_json j;
    j["engine"] = r.engine;
    j["reportVersion"] = r.reportVersion;
    j["status"] = r.status;
    j["reason"] = TextOrNull(r.reason);
    j["job"] = r.job;
    j["board"] = r.board;
    j["settingsFile"] = TextOrNull(r.settingsFile);
    j["units"] = r.units;
    if (r.kicad) {
        j["kicadVersion"] = TextOrNull(r.kicad->version);
        j["zones"] = r.kicad->zones;
    }
    if (r.native)
        j["fabData"] = {{"source", r.native->source},
                        {"kicadVersion", TextOrNull(r.native->kicadVersion)},
                        {"frame", r.native->frame},
                        {"files", r.native->files},
                        {"features", r.native->features}};
    if (!r.finished.empty()) j["finished"] = r.finished;
    j["hazardCount"] = r.hazardCount ? *r.hazardCount : static_cast<long long>(r.hazards.size());
    j["notes"] = r.notes;
    ordered_json checked = ordered_json::array(), notChecked = ordered_json::array();
    for (const AnalysisNote& a : r.checked)
        checked.push_back({{"analysis", a.analysis}, {"name", a.name}, {"inPart", a.inPart}});
    for (const AnalysisNote& n : r.notChecked)
        notChecked.push_back(
            {{"analysis", n.analysis}, {"name", n.name}, {"reason", n.reason}, {"rules", n.rules}});
    j["checked"] = checked;
    j["notChecked"] = notChecked;
    ordered_json counts = ordered_json::array();
    for (const AnalysisCount& c : r.counts)
        counts.push_back({{"analysis", c.analysis},
                          {"name", c.name},
                          {"severe", c.n[0]},
                          {"moderate", c.n[1]},
                          {"warning", c.n[2]}});
    j["counts"] = counts;
    ordered_json list = ordered_json::array();
    for (const Hazard& h : r.hazards) list.push_back(HazardJson(h));
    j["hazards"] = list;
    ordered_json timing = {{"engineSeconds", r.engineSeconds.value_or(0.0)}};
    if (r.kicad) {
        timing["kicadSeconds"] = r.kicad->seconds;
        timing["kicadCheckSeconds"] = r.kicad->checkSeconds;
        timing["kicadChecks"] = r.kicad->checks;
    }
    if (r.native) {
        timing["exportSeconds"] = r.native->exportSeconds;
        timing["loadSeconds"] = r.native->loadSeconds;
        timing["checkSeconds"] = r.native->checkSeconds;
        timing["threads"] = r.native->threads;
    }
    j["timing"] = timing;
    // A text of the design data (a file name, an attribute) need not be
    // UTF-8: such a byte is written as U+FFFD rather than losing the report.
    return j.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

std::string FormatTextReport(const HazardReport& r, const std::string& title,
                             const std::vector<std::string>& facts) {
    std::string t;
    auto line = [&t](const std::string& text, const char* indent = "") {
        t += indent;
        t += text;
        t += '\n';
    };
    line(title);
    line(FormatString(kStrHazardTextBoard, {r.board}));
    if (!r.settingsFile.empty()) line(FormatString(kStrHazardTextSettings, {r.settingsFile}));
    for (const std::string& f : facts) line(f);
    if (!r.notes.empty()) {
        line(LoadString(kStrHazardTextNotes));
        for (const std::string& note : r.notes) line(note, "  ");
    }
    if (r.status == "failed") {
        line(std::string());
        line(FormatString(kStrHazardTextFailed, {r.reason}));
        return t;
    }
    AnalysesText(r, t);
    HazardsText(r, t);
    return t;
}

bool WriteHazardReports(const std::string& logFiles, const HazardReport& report, const std::string& title,
                        const std::vector<std::string>& facts) {
    const bool json = ReplaceFileContent(logFiles + "/" + kHazardReportJson, FormatJsonReport(report));
    const bool text =
        ReplaceFileContent(logFiles + "/" + kHazardReportText, FormatTextReport(report, title, facts));
    return json && text;
}

}  // namespace qm::report
