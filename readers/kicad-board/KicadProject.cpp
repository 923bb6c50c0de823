#include "kicad-board/KicadProject.h"

#include <cstring>
#include <filesystem>

#include "env/RegularFile.h"
#include "res/Strings.h"

namespace fs = std::filesystem;

namespace qm::kicad {

namespace {

// Whether JSON text nests arrays and objects at most `most` deep: a project
// nested deeper is none that KiCad writes, and is not parsed at all.
bool NestsWithin(std::string_view text, int most) {
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[' || c == '{') {
            if (++depth > most) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// A rule the board sets: a number above 0 (KiCad writes 0 for none).
std::optional<double> SetRule(const nlohmann::ordered_json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!(v > 0.0) || v > 1000.0) return std::nullopt;  // no board rule is a metre
    return v;
}

}  // namespace

std::optional<nlohmann::ordered_json> ParseKicadProject(std::string_view text) {
    if (!NestsWithin(text, kMostProjectNesting)) return std::nullopt;
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

std::string ProjectPathOf(const std::string& boardPath) {
    fs::path project = boardPath;
    project.replace_extension(".kicad_pro");
    return project.string();
}

KicadProject ReadKicadProject(const std::string& path) {
    KicadProject p;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return p;
    p.found = true;
    std::string text;
    // Read once, as a regular file only: a named pipe in the project's place
    // must not stop the reader.
    const RegularFileStatus read = ReadRegularFile(path, kMostProjectBytes, text);
    if (read.fault == eRegularFileFault::NotRegular)
        p.why = LoadString(kStrKicadEngineProjectNotFile);
    else if (read.fault == eRegularFileFault::TooLarge)
        p.why = LoadString(kStrKicadEngineProjectTooLarge);
    else if (!read.Ok())
        p.why = std::strerror(read.error);
    else if (!(p.json = ParseKicadProject(text)))
        p.why = LoadString(kStrKicadEngineProjectNotJson);
    return p;
}

BoardRules ProjectDesignRules(const nlohmann::ordered_json& project, const std::string& file) {
    BoardRules out;
    const std::string name = fs::path(file).filename().string();
    const auto from = [&](const std::string& what) {
        return FormatString(kStrBoardSchemeFrom, {what, name});
    };
    const auto add = [&](const char* keyword, double mm, const std::string& what) {
        out.minimums.push_back({keyword, mm, eBoardLayers::All, from(what)});
    };

    nlohmann::ordered_json rules;
    if (const auto board = project.find("board"); board != project.end() && board->is_object())
        if (const auto design = board->find("design_settings"); design != board->end() && design->is_object())
            if (const auto r = design->find("rules"); r != design->end() && r->is_object()) rules = *r;

    // The net classes' smallest clearance and track width, with the class
    // that has it.
    std::optional<double> classClearance, classTrack;
    std::string clearanceClass, trackClass;
    if (const auto net = project.find("net_settings"); net != project.end() && net->is_object())
        if (const auto classes = net->find("classes"); classes != net->end() && classes->is_array())
            for (const nlohmann::ordered_json& c : *classes) {
                const auto named = c.is_object() ? c.find("name") : c.end();
                const std::string className =
                    c.is_object() && named != c.end() && named->is_string() ? named->get<std::string>() : "?";
                if (const std::optional<double> v = SetRule(c, "clearance");
                    v && (!classClearance || *v < *classClearance)) {
                    classClearance = v;
                    clearanceClass = className;
                }
                if (const std::optional<double> v = SetRule(c, "track_width");
                    v && (!classTrack || *v < *classTrack)) {
                    classTrack = v;
                    trackClass = className;
                }
            }

    // KiCad holds two items to the larger of the board's minimum clearance
    // and their net classes' clearances, so a board is made to at least the
    // larger of the board minimum and the smallest class clearance.
    std::optional<double> clearance = SetRule(rules, "min_clearance");
    std::string clearanceWhat = "min_clearance";
    if (classClearance && (!clearance || *classClearance > *clearance)) {
        clearance = classClearance;
        clearanceWhat = FormatString(kStrBoardSchemeNetClass, {clearanceClass, "clearance"});
    }
    if (clearance)
        for (const char* keyword : {"TRACE_TO_TRACE", "TRACE_TO_PAD", "PAD_TO_PAD", "PLANE_TO_PLANE"})
            add(keyword, *clearance, clearanceWhat);

    // KiCad checks track widths against the board's minimum only: a class
    // width is what new tracks start with, and a track may neck down below it.
    if (const std::optional<double> track = SetRule(rules, "min_track_width"))
        add("TRACE_WIDTHS", *track, "min_track_width");
    else if (classTrack)
        add("TRACE_WIDTHS", *classTrack, FormatString(kStrBoardSchemeNetClass, {trackClass, "track_width"}));

    if (const std::optional<double> v = SetRule(rules, "min_through_hole_diameter"))
        add(kMinimumHoleSize, *v, "min_through_hole_diameter");
    if (const std::optional<double> v = SetRule(rules, "min_hole_to_hole"))
        add("HOLE_TO_HOLE", *v, "min_hole_to_hole");
    if (const std::optional<double> v = SetRule(rules, "min_hole_clearance"))
        for (const char* keyword : {"PTH_TO_CONDUCTIVE", "NPTH_TO_CONDUCTIVE"})
            add(keyword, *v, "min_hole_clearance");
    if (const std::optional<double> v = SetRule(rules, "min_via_annular_width"))
        for (const char* keyword : {"VIA_TO_PAD_ANNULAR", "PTH_TO_PAD_ANNULAR"})
            add(keyword, *v, "min_via_annular_width");
    if (const std::optional<double> v = SetRule(rules, "min_silk_clearance"))
        for (const char* keyword :
             {"SILKSCREEN_TO_NPTH_PAD", "SILKSCREEN_TO_PTH_PAD", "SILKSCREEN_TO_SMD_PAD",
              "SILKSCREEN_TO_VIA_PAD", "SILKSCREEN_TO_MISC_PAD"})
            add(keyword, *v, "min_silk_clearance");
    if (const std::optional<double> v = SetRule(rules, "solder_mask_min_width"))
        add("SOLDERMASK_TO_SOLDERMASK", *v, "solder_mask_min_width");
    if (const std::optional<double> v = SetRule(rules, "solder_mask_to_copper_clearance"))
        add("SOLDERMASK_TO_CONDUCTIVE", *v, "solder_mask_to_copper_clearance");
    return out;
}

}  // namespace qm::kicad
