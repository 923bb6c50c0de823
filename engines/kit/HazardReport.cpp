#include "kit/HazardReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "env/PathUtil.h"
#include "env/RegularFile.h"
#include "units/NumberText.h"

namespace qm::report {

namespace {

using nlohmann::json;

std::string Text(const json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<double> Number(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

bool Flag(const json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

int Int(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer()) return 0;
    const long long v = it->get<long long>();
    return v > 0 && v < 1000000 ? static_cast<int>(v) : 0;
}

// A whole number of `o`; a number or text that is not one is none.
std::optional<long long> Count(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer()) return std::nullopt;
    const long long v = it->get<long long>();
    if (v < 0) return std::nullopt;
    return v;
}

std::optional<PointMm> Point(const json& o, const char* xKey, const char* yKey) {
    const std::optional<double> x = Number(o, xKey), y = Number(o, yKey);
    if (!x || !y) return std::nullopt;
    return PointMm{*x, *y};
}

std::optional<PointMm> PointField(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_object()) return std::nullopt;
    return Point(*it, "x", "y");
}

std::optional<BoxMm> BoxField(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_object()) return std::nullopt;
    const auto x0 = Number(*it, "minX"), y0 = Number(*it, "minY"), x1 = Number(*it, "maxX"),
               y1 = Number(*it, "maxY");
    if (!x0 || !y0 || !x1 || !y1 || *x1 < *x0 || *y1 < *y0) return std::nullopt;
    return BoxMm{*x0, *y0, *x1, *y1};
}

eSeverity SeverityOf(const std::string& word) {
    for (int s = 0; s < kSeverityCount - 1; ++s)
        if (word == SeverityWord(static_cast<eSeverity>(s))) return static_cast<eSeverity>(s);
    return eSeverity::Other;
}

// The objects of the list `key`; `skipped` counts the entries that are none.
template <typename F>
void EachObject(const json& o, const char* key, int& skipped, F&& f) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_array()) return;
    for (const json& e : *it) {
        if (e.is_object())
            f(e);
        else
            ++skipped;
    }
}

HazardItem ReadItem(const json& o) {
    HazardItem i;
    i.description = Text(o, "description");
    i.position = Point(o, "xMm", "yMm");
    i.net = Text(o, "net");
    i.footprint = Text(o, "footprint");
    i.pad = Text(o, "pad");
    i.kind = Text(o, "kind");
    i.layer = Text(o, "layer");
    i.uuid = Text(o, "uuid");
    i.file = Text(o, "file");
    i.line = Int(o, "line");
    return i;
}

Hazard ReadHazard(const json& o, int& skipped) {
    Hazard h;
    h.analysis = Int(o, "analysis");
    h.analysisName = Text(o, "analysisName");
    h.keyword = Text(o, "keyword");
    h.severity = SeverityOf(Text(o, "severity"));
    h.layer = Int(o, "layer");
    h.layerName = Text(o, "layerName");
    h.side = Text(o, "side");
    if (h.side != "top" && h.side != "bottom") h.side.clear();
    h.measured = Number(o, "measured");
    h.limit = Number(o, "limit");
    h.unitless = Flag(o, "unitless");
    h.position = PointField(o, "positionMm");
    h.box = BoxField(o, "boxMm");
    h.code = Text(o, "kicadCode");
    h.rule = Text(o, "kicadRule");
    h.text = Text(o, "kicadText");
    EachObject(o, "items", skipped, [&](const json& i) { h.items.push_back(ReadItem(i)); });
    return h;
}

AnalysisNote ReadNote(const json& o) {
    AnalysisNote n;
    n.analysis = Int(o, "analysis");
    n.name = Text(o, "name");
    n.inPart = Flag(o, "inPart");
    n.reason = Text(o, "reason");
    if (auto r = o.find("rules"); r != o.end() && r->is_array())
        for (const json& k : *r)
            if (k.is_string()) n.rules.push_back(k.get<std::string>());
    return n;
}

}  // namespace

const char* SeverityWord(eSeverity s) {
    static const char* const kWords[] = {"severe", "moderate", "warning", "other"};
    return kWords[static_cast<int>(s)];
}

const char* SeverityTitle(eSeverity s) {
    static const char* const kTitles[] = {"Severe", "Moderate", "Warning", "Other"};
    return kTitles[static_cast<int>(s)];
}

void BoxMm::Add(const PointMm& p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
}

void BoxMm::Add(const BoxMm& b) {
    Add(PointMm{b.minX, b.minY});
    Add(PointMm{b.maxX, b.maxY});
}

std::optional<PointMm> Hazard::Place() const {
    if (position) return position;
    if (box) return PointMm{(box->minX + box->maxX) / 2, (box->minY + box->maxY) / 2};
    for (const HazardItem& i : items)
        if (i.position) return i.position;
    return std::nullopt;
}

std::string Hazard::Where() const {
    if (layer > 0) return layerName.empty() ? std::to_string(layer) : std::to_string(layer) + " " + layerName;
    if (!side.empty()) return side;
    return "all layers";
}

std::string Hazard::ItemsText() const {
    std::string out;
    auto add = [&out](const std::string& piece) {
        if (piece.empty()) return;
        if (!out.empty()) out += "; ";
        out += piece;
    };
    for (const HazardItem& i : items) {
        std::string piece;
        if (!i.net.empty()) piece = "net " + i.net;
        if (!i.footprint.empty()) {
            if (!piece.empty()) piece += ", ";
            piece += i.footprint;
            if (!i.pad.empty()) piece += " pad " + i.pad;
        }
        if (!i.file.empty()) {
            if (!piece.empty()) piece += ", ";
            piece += i.file;
            if (i.line > 0) piece += ":" + std::to_string(i.line);
        }
        add(piece.empty() ? i.description : piece);
    }
    return out;
}

std::string HazardReport::UnitSuffix() const {
    if (units == "MM") return "mm";
    if (units == "TH") return "th";
    if (units == "IN") return "in";
    if (units == "UM") return "um";
    return std::string();
}

long long HazardReport::TotalHazards() const {
    return hazardCount ? *hazardCount : static_cast<long long>(hazards.size());
}

bool HazardReport::Incomplete() const {
    return skippedEntries > 0 || (hazardCount && *hazardCount > static_cast<long long>(hazards.size()));
}

std::string HazardReport::IncompleteText() const {
    if (!Incomplete()) return std::string();
    std::string t = "The report lists " + std::to_string(hazards.size());
    if (hazardCount && *hazardCount > static_cast<long long>(hazards.size()))
        t += " of " + std::to_string(*hazardCount);
    t += " hazards";
    if (skippedEntries) t += "; " + std::to_string(skippedEntries) + " entries of it could not be read";
    return t + ".";
}

bool ParseHazardReport(std::string_view text, HazardReport& report, std::string& error) {
    report = HazardReport();
    const json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        error = "the report is not JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "the report is not a JSON object";
        return false;
    }
    report.engine = Text(j, "engine");
    report.status = Text(j, "status");
    report.reason = Text(j, "reason");
    report.job = Text(j, "job");
    report.board = Text(j, "board");
    report.settingsFile = Text(j, "settingsFile");
    report.units = Text(j, "units");
    report.reportVersion = Int(j, "reportVersion");
    report.finished = Text(j, "finished");
    report.hazardCount = Count(j, "hazardCount");
    const json* timing = nullptr;
    if (auto t = j.find("timing"); t != j.end() && t->is_object()) {
        timing = &*t;
        report.engineSeconds = Number(*t, "engineSeconds");
    }
    if (j.contains("kicadVersion") || j.contains("zones")) {
        KicadFacts& k = report.kicad.emplace();
        k.version = Text(j, "kicadVersion");
        k.zones = Text(j, "zones");
        if (timing) {
            k.seconds = Number(*timing, "kicadSeconds").value_or(0.0);
            k.checkSeconds = Number(*timing, "kicadCheckSeconds").value_or(0.0);
            k.checks = Int(*timing, "kicadChecks");
        }
    }
    if (auto f = j.find("fabData"); f != j.end() && f->is_object()) {
        NativeFacts& n = report.native.emplace();
        n.source = Text(*f, "source");
        n.kicadVersion = Text(*f, "kicadVersion");
        n.frame = Text(*f, "frame");
    }
    int& skipped = report.skippedEntries;
    EachObject(j, "checked", skipped, [&](const json& o) { report.checked.push_back(ReadNote(o)); });
    EachObject(j, "notChecked", skipped, [&](const json& o) { report.notChecked.push_back(ReadNote(o)); });
    if (auto n = j.find("notes"); n != j.end() && n->is_array())
        for (const json& e : *n)
            if (e.is_string()) report.notes.push_back(e.get<std::string>());
    EachObject(j, "counts", skipped, [&](const json& o) {
        AnalysisCount c;
        c.analysis = Int(o, "analysis");
        c.name = Text(o, "name");
        for (int s = 0; s < 3; ++s) c.n[s] = Count(o, SeverityWord(static_cast<eSeverity>(s))).value_or(0);
        report.counts.push_back(c);
    });
    EachObject(j, "hazards", skipped,
               [&](const json& o) { report.hazards.push_back(ReadHazard(o, skipped)); });
    return true;
}

bool ReadHazardReportFile(const std::string& path, HazardReport& report, std::string& error) {
    // A report is text an engine wrote; a named pipe or a device in its
    // place must not hang the window or the command that reads it.
    constexpr long long kMaxReportBytes = 1LL << 30;
    std::string text;
    const RegularFileStatus read = ReadRegularFile(path, kMaxReportBytes, text);
    if (!read.Ok()) {
        error = path + ": cannot be read" +
                (read.fault == eRegularFileFault::NotRegular ? std::string(": not a regular file")
                 : read.fault == eRegularFileFault::TooLarge ? std::string(": larger than 1 GB")
                                                             : ": " + std::string(std::strerror(read.error)));
        return false;
    }
    if (!ParseHazardReport(text, report, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::string JobReportPath(const std::string& jobPath) {
    // The job folder: the design file's folder, the working folder for a bare name.
    const std::filesystem::path job(NativePath(jobPath));
    std::filesystem::path folder = job.parent_path();
    std::error_code ec;
    if (folder.empty()) folder = std::filesystem::current_path(ec);
    return (folder / "LogFiles" / "DrcDffReport.json").string();
}

std::string ValueText(const std::optional<double>& v) {
    return v ? FormatG(*v) : std::string();
}

SeverityCounts CountBySeverity(const std::vector<Hazard>& hazards) {
    SeverityCounts c;
    for (const Hazard& h : hazards) ++c.n[static_cast<int>(h.severity)];
    return c;
}

std::optional<BoxMm> HazardExtent(const std::vector<Hazard>& hazards) {
    std::optional<BoxMm> out;
    for (const Hazard& h : hazards) {
        std::optional<PointMm> p = h.Place();
        if (!p) continue;
        if (!out) out = BoxMm{p->x, p->y, p->x, p->y};
        out->Add(*p);
        if (h.box) out->Add(*h.box);
    }
    return out;
}

std::vector<RuleGroup> GroupByRule(const std::vector<Hazard>& hazards) {
    std::vector<RuleGroup> groups;
    std::map<std::pair<int, std::string>, size_t> index;
    for (size_t i = 0; i < hazards.size(); ++i) {
        const Hazard& h = hazards[i];
        auto [it, added] = index.try_emplace({h.analysis, h.keyword}, groups.size());
        if (added) groups.push_back({h.analysis, h.analysisName, h.keyword, {}});
        groups[it->second].hazards.push_back(static_cast<int>(i));
    }
    return groups;
}

}  // namespace qm::report
