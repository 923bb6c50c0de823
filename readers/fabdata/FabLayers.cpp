#include "fabdata/FabLayers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>

#include "env/RegularFile.h"
#include "fabdata/Excellon.h"

namespace qm::fab {

namespace {

// The Gerber header scan reads no further than this.
constexpr size_t kHeaderScanBytes = size_t{1} << 20;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::string_view FileNameOf(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Fills function, side and copper layer from the .FileFunction words.
void ApplyFileFunction(FabFileInfo& info) {
    const std::vector<std::string>& f = info.fileFunction;
    if (f.empty()) return;
    info.function = f[0];
    info.by = eFabIdentifiedBy::FileFunction;
    if (f[0] == "Copper" && f.size() >= 3) {
        if (f[1].size() > 1 && f[1][0] == 'L') {
            int n = 0;
            for (size_t i = 1; i < f[1].size() && n < 1000; ++i) {
                if (!std::isdigit(static_cast<unsigned char>(f[1][i]))) {
                    n = 0;
                    break;
                }
                n = n * 10 + (f[1][i] - '0');
            }
            info.copperLayer = n;
        }
        info.side = f[2];
    } else if (f[0] == "Plated" || f[0] == "NonPlated" || f[0] == "MixedPlating") {
        info.drill = true;
    } else if (f.size() >= 2 && (f[1] == "Top" || f[1] == "Bot")) {
        info.side = f[1];
    }
}

// One %...% block or one *-ended word of a Gerber header.
void ScanGerberHeader(std::string_view text, FabFileInfo& info) {
    text = text.substr(0, kHeaderScanBytes);
    size_t i = 0;
    auto word = [&](std::string_view w) {
        while (!w.empty() && std::isspace(static_cast<unsigned char>(w.front()))) w.remove_prefix(1);
        if (StartsWith(w, "G04")) {
            // KiCad without X2 writes the attributes as comments: "G04 #@! TF.FileFunction,...".
            std::string_view c = w.substr(3);
            while (!c.empty() && c.front() == ' ') c.remove_prefix(1);
            if (!StartsWith(c, "#@!")) return true;
            c.remove_prefix(3);
            while (!c.empty() && c.front() == ' ') c.remove_prefix(1);
            w = c;
        }
        if (StartsWith(w, "TF.FileFunction,")) {
            info.fileFunction = SplitAttributeFields(w.substr(16));
        } else if (StartsWith(w, "TF.FilePolarity,")) {
            info.polarity = std::string(w.substr(16));
        } else if (StartsWith(w, "FS")) {
            info.hasFormat = true;
        } else if (StartsWith(w, "MOMM")) {
            info.units = "mm";
        } else if (StartsWith(w, "MOIN")) {
            info.units = "inch";
        } else if (StartsWith(w, "G70")) {
            info.units = "inch";
        } else if (StartsWith(w, "G71")) {
            info.units = "mm";
        } else if (!w.empty() && (w[0] == 'X' || w[0] == 'Y' || w[0] == 'I' || w[0] == 'J' ||
                                  w.find("D01") != std::string_view::npos ||
                                  w.find("D03") != std::string_view::npos || StartsWith(w, "G36"))) {
            return false;  // the first graphics command: the header is over
        }
        return true;
    };
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        if (text[i] == '%') {
            size_t end = text.find('%', i + 1);
            if (end == std::string_view::npos) return;
            std::string_view block = text.substr(i + 1, end - i - 1);
            size_t start = 0;
            while (start < block.size()) {
                size_t star = block.find('*', start);
                if (star == std::string_view::npos) star = block.size();
                word(block.substr(start, star - start));
                start = star + 1;
            }
            i = end + 1;
        } else {
            size_t star = text.find('*', i);
            if (star == std::string_view::npos) return;
            if (!word(text.substr(i, star - i))) return;
            i = star + 1;
        }
    }
}

bool LooksLikeGerber(std::string_view head) {
    return head.find("%FS") != std::string_view::npos || head.find("%MO") != std::string_view::npos ||
           head.find("%TF.") != std::string_view::npos || head.find("%AD") != std::string_view::npos ||
           StartsWith(head, "G04");
}

bool LooksLikeExcellon(std::string_view head) {
    size_t i = 0;
    while (i < head.size()) {
        size_t nl = head.find('\n', i);
        std::string_view line =
            head.substr(i, nl == std::string_view::npos ? std::string_view::npos : nl - i);
        i = nl == std::string_view::npos ? head.size() : nl + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        return line == "M48" || StartsWith(line, "METRIC") || StartsWith(line, "INCH") || line == "M72" ||
               line == "M71";
    }
    return false;
}

struct NameRule {
    std::string_view suffix;  // lower case
    std::string_view function;
    std::string_view side;
    int copper;  // 1 top, -1 bottom, 0 none
    std::string_view convention;
};

constexpr std::string_view kProtel = "Protel extensions (.gtl, .gbl, .g2, .gts, ...)";
constexpr std::string_view kKicad = "KiCad file names (-F_Cu.gbr, -B_Mask.gbr, ...)";
constexpr std::string_view kEagle = "Eagle extensions (.cmp, .sol, .stc, ...)";

constexpr NameRule kNameRules[] = {
    {".gtl", "Copper", "Top", 1, kProtel},
    {".gbl", "Copper", "Bot", -1, kProtel},
    {".gts", "Soldermask", "Top", 0, kProtel},
    {".gbs", "Soldermask", "Bot", 0, kProtel},
    {".gto", "Legend", "Top", 0, kProtel},
    {".gbo", "Legend", "Bot", 0, kProtel},
    {".gtp", "Paste", "Top", 0, kProtel},
    {".gbp", "Paste", "Bot", 0, kProtel},
    {".gko", "Profile", "", 0, kProtel},
    {".gm1", "Profile", "", 0, kProtel},
    {"-f_cu.gbr", "Copper", "Top", 1, kKicad},
    {"-b_cu.gbr", "Copper", "Bot", -1, kKicad},
    {"-f_mask.gbr", "Soldermask", "Top", 0, kKicad},
    {"-b_mask.gbr", "Soldermask", "Bot", 0, kKicad},
    {"-f_silkscreen.gbr", "Legend", "Top", 0, kKicad},
    {"-b_silkscreen.gbr", "Legend", "Bot", 0, kKicad},
    {"-f_silks.gbr", "Legend", "Top", 0, kKicad},
    {"-b_silks.gbr", "Legend", "Bot", 0, kKicad},
    {"-f_paste.gbr", "Paste", "Top", 0, kKicad},
    {"-b_paste.gbr", "Paste", "Bot", 0, kKicad},
    {"-edge_cuts.gbr", "Profile", "", 0, kKicad},
    {".cmp", "Copper", "Top", 1, kEagle},
    {".sol", "Copper", "Bot", -1, kEagle},
    {".stc", "Soldermask", "Top", 0, kEagle},
    {".sts", "Soldermask", "Bot", 0, kEagle},
    {".plc", "Legend", "Top", 0, kEagle},
    {".pls", "Legend", "Bot", 0, kEagle},
    {".crc", "Paste", "Top", 0, kEagle},
    {".crs", "Paste", "Bot", 0, kEagle},
};

// The number after `prefix` up to `suffix` in `name` ("-in2_cu.gbr" gives 2); 0 for none.
int NumberBetween(std::string_view name, std::string_view prefix, std::string_view suffix) {
    size_t at = name.rfind(prefix);
    if (at == std::string_view::npos || !EndsWith(name, suffix)) return 0;
    std::string_view digits = name.substr(at + prefix.size());
    digits.remove_suffix(suffix.size());
    if (digits.empty() || digits.size() > 3) return 0;
    int n = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

namespace {

// A file larger than `maxBytes` is refused, unless `headOnly`, when its
// first `maxBytes` are read.
Status ReadRegular(const std::string& path, std::string& text, size_t maxBytes, bool headOnly) {
    const long long bound = static_cast<long long>(std::min<size_t>(maxBytes, size_t{1} << 62));
    const RegularFileStatus s = ReadRegularFile(
        path, headOnly ? std::numeric_limits<long long>::max() : bound, text, headOnly ? bound : 0);
    switch (s.fault) {
        case eRegularFileFault::None:
            return {};
        case eRegularFileFault::NotRegular:
            return Status(kStrFabNotRegular).InFile(path);
        case eRegularFileFault::TooLarge:
            return Status(kStrFabTooLarge, {static_cast<long long>(maxBytes >> 20)}).InFile(path);
        case eRegularFileFault::CannotOpen:
        case eRegularFileFault::CannotRead:
            break;
    }
    return Status(kStrFabCannotOpen, {SystemErrorText(s.error)}).InFile(path).WithSystemError(s.error);
}

}  // namespace

Status ReadFabFile(const std::string& path, std::string& text, size_t maxBytes) {
    return ReadRegular(path, text, maxBytes, false);
}

Status ReadFabFileHead(const std::string& path, std::string& text, size_t bytes) {
    return ReadRegular(path, text, bytes, true);
}

std::vector<std::string> SplitAttributeFields(std::string_view value) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = value.find(',', start);
        out.emplace_back(
            value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

bool IdentifyByFileName(FabFileInfo& info) {
    const std::string name = Lower(FileNameOf(info.path));
    for (const NameRule& r : kNameRules) {
        if (!EndsWith(name, r.suffix)) continue;
        info.function = std::string(r.function);
        info.side = std::string(r.side);
        info.copperLayer = r.copper;  // -1 for the bottom: its number is known once the stack is
        info.by = eFabIdentifiedBy::FileName;
        info.convention = std::string(r.convention);
        return true;
    }
    // Inner copper: Protel ".g2" (mid layer 2 is copper layer 3 from the top,
    // as the top is 1 and mid layers count from 1), KiCad "-In2_Cu.gbr"
    // (copper layer 3 likewise).
    int n = 0;
    std::string_view convention;
    if (name.size() > 3 && (n = NumberBetween(name, ".g", "")) > 0) {
        convention = kProtel;
    } else if ((n = NumberBetween(name, "-in", "_cu.gbr")) > 0) {
        convention = kKicad;
    } else if ((n = NumberBetween(name, ".ly", "")) > 0) {
        convention = kEagle;
        --n;  // Eagle counts the top as layer 1: ".ly2" is the first inner layer
    }
    if (n > 0) {
        info.function = "Copper";
        info.side = "Inr";
        info.copperLayer = n + 1;
        info.by = eFabIdentifiedBy::FileName;
        info.convention = std::string(convention);
        return true;
    }
    if (NumberBetween(name, ".gp", "") > 0) {
        // An inner plane: where it lies among the mid layers the name does not say.
        info.function = "Copper";
        info.side = "Inr";
        info.copperLayer = 0;
        info.by = eFabIdentifiedBy::FileName;
        info.convention = std::string(kProtel);
        return true;
    }
    return false;
}

void IdentifyFabText(std::string_view text, const std::string& path, FabFileInfo& out) {
    out = FabFileInfo{};
    out.path = path;
    std::string_view head = text.substr(0, 4096);
    size_t first = head.find_first_not_of(" \t\r\n");
    const std::string lowerName = Lower(FileNameOf(path));
    if ((first != std::string_view::npos && head[first] == '{') || EndsWith(lowerName, ".gbrjob")) {
        out.kind = eFabFileKind::GerberJob;
        return;
    }
    if (LooksLikeExcellon(head)) {
        out.kind = eFabFileKind::Excellon;
        out.drill = true;
        ExcellonFile drill;
        // The attributes and units are in the first lines; a file that cannot
        // be read is reported when the import reads it in full.
        if (ReadExcellonText(text, path, drill).Ok()) {
            out.units = drill.metric ? "mm" : "inch";
            if (!drill.fileFunction.empty()) out.fileFunction = SplitAttributeFields(drill.fileFunction);
            ePlating p = drill.plating;
            out.function = !out.fileFunction.empty()  ? out.fileFunction[0]
                           : p == ePlating::Plated    ? "Plated"
                           : p == ePlating::NonPlated ? "NonPlated"
                                                      : "Drill";
        } else {
            out.function = "Drill";
        }
        out.by = out.fileFunction.empty() ? eFabIdentifiedBy::FileName : eFabIdentifiedBy::FileFunction;
        if (out.by == eFabIdentifiedBy::FileName) out.convention = "drill file";
        return;
    }
    if (LooksLikeGerber(head)) {
        out.kind = eFabFileKind::Gerber;
        ScanGerberHeader(text, out);
        ApplyFileFunction(out);
        if (out.fileFunction.empty()) IdentifyByFileName(out);
        return;
    }
}

Status IdentifyFabFile(const std::string& path, FabFileInfo& out) {
    std::string text;
    out = FabFileInfo{};
    out.path = path;
    if (Status st = ReadFabFile(path, text); !st.Ok()) return st;
    IdentifyFabText(text, path, out);
    return {};
}

}  // namespace qm::fab
