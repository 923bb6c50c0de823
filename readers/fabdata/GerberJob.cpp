#include "fabdata/GerberJob.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "fabdata/FabLayers.h"

namespace qm::fab {

namespace {

using nlohmann::json;

// No job file nests deeper than a few levels; the bound keeps a hostile one
// from costing the parser and the destructor a deep recursion.
constexpr int kMaxDepth = 64;

int LineOfOffset(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// The line where nesting first goes deeper than kMaxDepth; 0 when it never does.
int TooDeepAt(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return LineOfOffset(text, i);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return 0;
}

class Walker {
public:
    Walker(const std::string& file) : file_(file) {}

    Status Bad(const std::string& where, unsigned what) const {
        return Status(kStrJobFileWrongKind, {where, LoadString(what)}).InFile(file_);
    }

    // The string at `key` of `obj`, or empty when there is none.
    Status Text(const json& obj, const char* key, const std::string& where, std::string& out) const {
        auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return {};
        if (!it->is_string()) return Bad(where + "." + key, kStrJobFileKindText);
        out = it->get<std::string>();
        return {};
    }

    Status Number(const json& obj, const char* key, const std::string& where,
                  std::optional<double>& out) const {
        auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return {};
        if (!it->is_number()) return Bad(where + "." + key, kStrJobFileKindNumber);
        out = it->get<double>();
        return {};
    }

    Status Array(const json& obj, const char* key, const json*& out) const {
        auto it = obj.find(key);
        out = nullptr;
        if (it == obj.end() || it->is_null()) return {};
        if (!it->is_array()) return Bad(key, kStrJobFileKindList);
        out = &*it;
        return {};
    }

private:
    const std::string& file_;
};

}  // namespace

Status ReadGerberJobText(std::string_view text, const std::string& file, GerberJob& out) {
    out = GerberJob{};
    out.path = file;
    if (int line = TooDeepAt(text)) return Status(kStrJobFileTooDeep, {kMaxDepth}).InFile(file).AtLine(line);
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        return Status(kStrJobFileNotJson)
            .InFile(file)
            .AtLine(LineOfOffset(text, e.byte > 0 ? e.byte - 1 : 0));
    }
    if (!doc.is_object()) return Status(kStrJobFileNotJobFile).InFile(file);
    Walker w(file);
    Status st;
    if (auto h = doc.find("Header"); h != doc.end() && h->is_object()) {
        if (auto g = h->find("GenerationSoftware"); g != h->end() && g->is_object()) {
            std::string vendor, app, version;
            if (!(st = w.Text(*g, "Vendor", "Header.GenerationSoftware", vendor)).Ok()) return st;
            if (!(st = w.Text(*g, "Application", "Header.GenerationSoftware", app)).Ok()) return st;
            if (!(st = w.Text(*g, "Version", "Header.GenerationSoftware", version)).Ok()) return st;
            for (const std::string* part : {&vendor, &app, &version}) {
                if (part->empty()) continue;
                if (!out.software.empty()) out.software += ' ';
                out.software += *part;
            }
        }
    }
    if (auto g = doc.find("GeneralSpecs"); g != doc.end()) {
        if (!g->is_object()) return w.Bad("GeneralSpecs", kStrJobFileKindObject);
        std::optional<double> layers;
        if (!(st = w.Number(*g, "LayerNumber", "GeneralSpecs", layers)).Ok()) return st;
        if (layers) {
            if (*layers < 1 || *layers > 1000 || *layers != static_cast<int>(*layers))
                return w.Bad("GeneralSpecs.LayerNumber", kStrJobFileKindCount);
            out.layerNumber = static_cast<int>(*layers);
        }
        if (!(st = w.Number(*g, "BoardThickness", "GeneralSpecs", out.boardThickness)).Ok()) return st;
    }
    const json* files = nullptr;
    if (!(st = w.Array(doc, "FilesAttributes", files)).Ok()) return st;
    if (!files) return Status(kStrJobFileNoFiles).InFile(file);
    for (size_t i = 0; i < files->size(); ++i) {
        const json& f = (*files)[i];
        const std::string where = "FilesAttributes[" + std::to_string(i) + "]";
        if (!f.is_object()) return w.Bad(where, kStrJobFileKindObject);
        GerberJobFile entry;
        std::string function;
        if (!(st = w.Text(f, "Path", where, entry.path)).Ok()) return st;
        if (!(st = w.Text(f, "FileFunction", where, function)).Ok()) return st;
        if (!(st = w.Text(f, "FilePolarity", where, entry.polarity)).Ok()) return st;
        if (entry.path.empty()) return Status(kStrJobFileNoPath, {where}).InFile(file);
        if (!function.empty()) entry.fileFunction = SplitAttributeFields(function);
        out.files.push_back(std::move(entry));
    }
    const json* stack = nullptr;
    if (!(st = w.Array(doc, "MaterialStackup", stack)).Ok()) return st;
    for (size_t i = 0; stack && i < stack->size(); ++i) {
        const json& l = (*stack)[i];
        const std::string where = "MaterialStackup[" + std::to_string(i) + "]";
        if (!l.is_object()) return w.Bad(where, kStrJobFileKindObject);
        GerberJobStackLayer layer;
        if (!(st = w.Text(l, "Type", where, layer.type)).Ok()) return st;
        if (!(st = w.Text(l, "Name", where, layer.name)).Ok()) return st;
        if (!(st = w.Text(l, "Material", where, layer.material)).Ok()) return st;
        if (!(st = w.Number(l, "Thickness", where, layer.thickness)).Ok()) return st;
        out.stackup.push_back(std::move(layer));
    }
    const json* rules = nullptr;
    if (!(st = w.Array(doc, "DesignRules", rules)).Ok()) return st;
    for (size_t i = 0; rules && i < rules->size(); ++i) {
        const json& r = (*rules)[i];
        const std::string where = "DesignRules[" + std::to_string(i) + "]";
        if (!r.is_object()) return w.Bad(where, kStrJobFileKindObject);
        GerberJobRule rule;
        if (!(st = w.Text(r, "Layers", where, rule.layers)).Ok()) return st;
        for (auto it = r.begin(); it != r.end(); ++it)
            if (it.value().is_number()) rule.values.emplace_back(it.key(), it.value().get<double>());
        out.rules.push_back(std::move(rule));
    }
    return {};
}

Status ReadGerberJobFile(const std::string& path, GerberJob& out) {
    out = GerberJob{};
    std::string text;
    if (Status st = ReadFabFile(path, text, size_t{16} << 20); !st.Ok()) return st;
    return ReadGerberJobText(text, path, out);
}

}  // namespace qm::fab
