#include "fabdata/Excellon.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "fabdata/FabLayers.h"

namespace qm::fab {

namespace {

// A coordinate or a tool size longer than this is no number a drill file writes.
constexpr size_t kMaxNumberChars = 24;
// No command of a drill file needs a longer line.
constexpr size_t kMaxLineChars = 4096;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

ePlating PlatingOfFunction(std::string_view firstWord) {
    if (firstWord == "Plated") return ePlating::Plated;
    if (firstWord == "NonPlated") return ePlating::NonPlated;
    return ePlating::Unknown;
}

// The reader's state while it walks the file.
class Reader {
public:
    Reader(const std::string& file, ExcellonFile& out, const ExcellonLimits& limits)
        : file_(file), out_(out), limits_(limits) {}

    Status Run(std::string_view text);

private:
    enum class eMode { Drill, RoutUp, RoutDown };

    Status Error(unsigned id, std::initializer_list<StatusArg> args = {}) const {
        return Status(id, args).InFile(file_).AtLine(line_);
    }

    Status HeaderLine(std::string_view s);
    Status BodyLine(std::string_view s);
    Status Comment(std::string_view s);
    Status UnitsWord(std::string_view s);
    Status ToolWord(std::string_view s, bool inHeader);
    Status ParseNumber(std::string_view digits, bool isSize, double& mm) const;
    Status ReadCoordinates(std::string_view& s, std::optional<double>& x, std::optional<double>& y);
    Status Target(std::optional<double> x, std::optional<double> y, FabPoint& p);
    Status AddHole(FabPoint p);
    Status AddSegment(const DrillSegment& seg);
    Status RoutTo(std::string_view rest, int motion);
    void EndPath();
    const DrillTool* CurrentTool() const;
    ePlating PlatingOf(const DrillTool* tool) const;
    void SetUnits(bool metric);

    const std::string& file_;
    ExcellonFile& out_;
    const ExcellonLimits& limits_;
    int line_ = 0;
    bool inHeader_ = false;
    bool ended_ = false;
    bool formatStated_ = false;  // digits stated by the header
    bool unitsStated_ = false;
    bool incremental_ = false;
    eMode mode_ = eMode::Drill;
    int motion_ = 1;  // G01, G02 or G03 while routing
    int tool_ = -1;   // current tool; -1 for none
    FabPoint pos_;
    FabPoint zero_;                // G93 offset
    std::string pendingFunction_;  // a TA.AperFunction comment for the next tool
    std::optional<DrillSlot> path_;
    size_t items_ = 0;
    std::unordered_map<int, size_t> toolIndex_;  // tool number to its place in out_.tools
};

void Reader::SetUnits(bool metric) {
    out_.metric = metric;
    if (!formatStated_) {
        out_.integerDigits = metric ? 3 : 2;
        out_.decimalDigits = metric ? 3 : 4;
    }
}

const DrillTool* Reader::CurrentTool() const {
    auto it = toolIndex_.find(tool_);
    return it == toolIndex_.end() ? nullptr : &out_.tools[it->second];
}

ePlating Reader::PlatingOf(const DrillTool* tool) const {
    if (tool && tool->plating != ePlating::Unknown) return tool->plating;
    return out_.plating;
}

Status Reader::ParseNumber(std::string_view s, bool isSize, double& mm) const {
    if (s.empty()) return Error(kStrExcNoNumber);
    if (s.size() > kMaxNumberChars) return Error(kStrExcNumberTooLong, {static_cast<int>(kMaxNumberChars)});
    bool negative = false;
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    std::string_view body = s.substr(i);
    size_t dot = body.find('.');
    size_t digits = 0;
    for (size_t k = 0; k < body.size(); ++k) {
        if (IsDigit(body[k])) {
            ++digits;
        } else if (k != dot) {
            return Error(kStrExcBadNumber, {std::string(s)});
        }
    }
    if (digits == 0) return Error(kStrExcBadNumber, {std::string(s)});
    double value = 0.0;
    if (dot != std::string_view::npos) {
        double scale = 1.0;
        bool after = false;
        for (char c : body) {
            if (c == '.') {
                after = true;
                continue;
            }
            if (after) {
                scale /= 10.0;
                value += (c - '0') * scale;
            } else {
                value = value * 10.0 + (c - '0');
            }
        }
    } else if (isSize) {
        // A tool size without a point is whole units.
        for (char c : body) value = value * 10.0 + (c - '0');
    } else {
        double whole = 0.0;
        for (char c : body) whole = whole * 10.0 + (c - '0');
        if (out_.leadingZeros) {
            // Leading zeros kept: the first integerDigits digits are the whole part.
            value = whole * std::pow(10.0, out_.integerDigits - static_cast<int>(digits));
        } else {
            value = whole / std::pow(10.0, out_.decimalDigits);
        }
    }
    if (negative) value = -value;
    mm = out_.metric ? value : value * kMmPerInch;
    return {};
}

// Reads the X and Y words at the start of `s` and removes them.
Status Reader::ReadCoordinates(std::string_view& s, std::optional<double>& x, std::optional<double>& y) {
    while (!s.empty() && (Upper(s[0]) == 'X' || Upper(s[0]) == 'Y')) {
        char axis = Upper(s[0]);
        size_t end = 1;
        while (end < s.size() && (IsDigit(s[end]) || s[end] == '.' || s[end] == '+' || s[end] == '-')) ++end;
        double v = 0.0;
        if (Status st = ParseNumber(s.substr(1, end - 1), false, v); !st.Ok()) return st;
        (axis == 'X' ? x : y) = v;
        s.remove_prefix(end);
    }
    return {};
}

Status Reader::Target(std::optional<double> x, std::optional<double> y, FabPoint& p) {
    p = pos_;
    if (incremental_) {
        if (x) p.x += *x;
        if (y) p.y += *y;
    } else {
        if (x) p.x = *x + zero_.x;
        if (y) p.y = *y + zero_.y;
    }
    return {};
}

Status Reader::AddHole(FabPoint p) {
    const DrillTool* tool = CurrentTool();
    if (!tool) return Error(tool_ < 0 ? kStrExcNoTool : kStrExcUndefinedTool, {tool_, tool_});
    if (++items_ > limits_.maxItems)
        return Error(kStrExcTooManyItems, {static_cast<long long>(limits_.maxItems)});
    out_.holes.push_back({p, tool->diameter, tool->number, PlatingOf(tool), line_});
    return {};
}

Status Reader::AddSegment(const DrillSegment& seg) {
    if (!path_) return Error(kStrExcPlungeNotRouting);
    if (++items_ > limits_.maxItems)
        return Error(kStrExcTooManyItems, {static_cast<long long>(limits_.maxItems)});
    path_->path.push_back(seg);
    return {};
}

// Ends the slot being routed, if any; the tool is then up.
void Reader::EndPath() {
    if (path_ && !path_->path.empty()) out_.slots.push_back(std::move(*path_));
    path_.reset();
    if (mode_ == eMode::RoutDown) mode_ = eMode::RoutUp;
}

// A G01/G02/G03 move with the tool down; `rest` holds the coordinates and,
// for an arc, A (radius) or I and J (centre from the start).
Status Reader::RoutTo(std::string_view rest, int motion) {
    std::optional<double> x, y;
    if (Status st = ReadCoordinates(rest, x, y); !st.Ok()) return st;
    std::optional<double> radius, ci, cj;
    while (!rest.empty()) {
        char w = Upper(rest[0]);
        size_t end = 1;
        while (end < rest.size() &&
               (IsDigit(rest[end]) || rest[end] == '.' || rest[end] == '+' || rest[end] == '-'))
            ++end;
        double v = 0.0;
        if (w == 'A' || w == 'I' || w == 'J') {
            if (Status st = ParseNumber(rest.substr(1, end - 1), false, v); !st.Ok()) return st;
            (w == 'A' ? radius : w == 'I' ? ci : cj) = v;
        } else if (w == 'F' || w == 'S') {
            // feed and speed: no effect on the image
        } else {
            return Error(kStrExcUnknownCommand, {std::string(rest)});
        }
        rest.remove_prefix(end);
    }
    FabPoint to;
    Target(x, y, to);
    if (mode_ != eMode::RoutDown) {
        pos_ = to;  // a move with the tool up
        return {};
    }
    DrillSegment seg;
    seg.from = pos_;
    seg.to = to;
    if (motion != 1) {
        seg.arc = true;
        seg.clockwise = motion == 2;
        if (ci || cj) {
            seg.center = {pos_.x + ci.value_or(0.0), pos_.y + cj.value_or(0.0)};
        } else if (radius) {
            double r = std::fabs(*radius);
            double dx = to.x - pos_.x, dy = to.y - pos_.y;
            double chord = std::hypot(dx, dy);
            if (chord == 0.0 || chord > 2.0 * r * (1.0 + 1e-9)) return Error(kStrExcArcRadius);
            double h = std::sqrt(std::max(0.0, r * r - chord * chord / 4.0));
            double mx = (pos_.x + to.x) / 2.0, my = (pos_.y + to.y) / 2.0;
            // The centre on the side that makes the arc the shorter one.
            double sign = seg.clockwise ? -1.0 : 1.0;
            seg.center = {mx - sign * h * dy / chord, my + sign * h * dx / chord};
        } else {
            return Error(kStrExcArcNoCentre);
        }
    }
    pos_ = to;
    return AddSegment(seg);
}

Status Reader::Comment(std::string_view s) {
    s = Trim(s.substr(1));
    // X2 attributes in comments: "; #@! TF.FileFunction,Plated,1,4,PTH".
    if (StartsWith(s, "#@!")) {
        s = Trim(s.substr(3));
        if (StartsWith(s, "TF.FileFunction,")) {
            out_.fileFunction = std::string(s.substr(16));
            std::vector<std::string> f = SplitAttributeFields(out_.fileFunction);
            if (!f.empty() && PlatingOfFunction(f[0]) != ePlating::Unknown)
                out_.plating = PlatingOfFunction(f[0]);
        } else if (StartsWith(s, "TA.AperFunction,")) {
            pendingFunction_ = std::string(s.substr(16));
        } else if (StartsWith(s, "TD")) {
            pendingFunction_.clear();
        }
        return {};
    }
    // The number format in comments of common writers, used when the header
    // states none: "FILE_FORMAT=2:4", "FORMAT={3:3/ absolute / metric / ...}".
    std::string_view spec;
    if (StartsWith(s, "FILE_FORMAT=")) spec = s.substr(12);
    if (StartsWith(s, "FORMAT={")) spec = s.substr(8);
    if (!spec.empty() && spec.size() >= 3 && IsDigit(spec[0]) && spec[1] == ':' && IsDigit(spec[2]) &&
        !formatStated_) {
        out_.integerDigits = spec[0] - '0';
        out_.decimalDigits = spec[2] - '0';
        formatStated_ = true;
    }
    // Plating in comments of other writers: ";TYPE=PLATED", ";TYPE=NON_PLATED".
    if (s == "TYPE=PLATED") out_.plating = ePlating::Plated;
    if (s == "TYPE=NON_PLATED") out_.plating = ePlating::NonPlated;
    return {};
}

// "METRIC", "INCH", optionally with ",LZ" or ",TZ" and a number format "000.000".
Status Reader::UnitsWord(std::string_view s) {
    bool metric = Upper(s[0]) == 'M';
    size_t comma = s.find(',');
    SetUnits(metric);
    unitsStated_ = true;
    while (comma != std::string_view::npos) {
        std::string_view rest = s.substr(comma + 1);
        size_t next = rest.find(',');
        std::string_view word = Trim(rest.substr(0, next));
        if (word == "LZ") {
            out_.leadingZeros = true;
        } else if (word == "TZ") {
            out_.leadingZeros = false;
        } else if (!word.empty() && (IsDigit(word[0]) || word[0] == '.')) {
            size_t dot = word.find('.');
            if (dot == std::string_view::npos || word.find_first_not_of("0.") != std::string_view::npos ||
                word.find('.', dot + 1) != std::string_view::npos || dot > 6 || word.size() - dot - 1 > 6)
                return Error(kStrExcBadFormat, {std::string(word)});
            out_.integerDigits = static_cast<int>(dot);
            out_.decimalDigits = static_cast<int>(word.size() - dot - 1);
            formatStated_ = true;
        } else if (!word.empty()) {
            return Error(kStrExcBadUnits, {std::string(s)});
        }
        comma = next == std::string_view::npos ? next : comma + 1 + next;
    }
    return {};
}

// "T1C0.300" (a definition, in the header or the body) or "T1" (a selection).
Status Reader::ToolWord(std::string_view s, bool inHeader) {
    size_t end = 1;
    while (end < s.size() && IsDigit(s[end])) ++end;
    if (end == 1 || end > 7) return Error(kStrExcBadTool, {std::string(s)});
    int number = 0;
    for (size_t i = 1; i < end; ++i) number = number * 10 + (s[i] - '0');
    std::string_view rest = s.substr(end);
    std::optional<double> diameter;
    while (!rest.empty()) {
        char w = Upper(rest[0]);
        size_t e = 1;
        while (e < rest.size() && (IsDigit(rest[e]) || rest[e] == '.' || rest[e] == '+' || rest[e] == '-'))
            ++e;
        if (w == 'C') {
            double d = 0.0;
            if (Status st = ParseNumber(rest.substr(1, e - 1), true, d); !st.Ok()) return st;
            // A diameter of 0 (KiCad 9 writes "T1C0.000" for some boards'
            // vias) is a fault of the data, not of the file: it is read, and
            // its holes are named in a note.
            if (!(d >= 0.0)) return Error(kStrExcBadDiameter, {std::string(s)});
            diameter = d;
        } else if (w == 'X' || w == 'Y') {
            // "T1X1Y2": a selection followed by a hit, in the body.
            break;
        } else if (w != 'F' && w != 'S' && w != 'B' && w != 'H' && w != 'Z' && w != 'N') {
            return Error(kStrExcBadTool, {std::string(s)});
        }
        rest.remove_prefix(e);
    }
    if (diameter) {
        DrillTool t;
        t.number = number;
        t.diameter = *diameter;
        t.line = line_;
        t.function = pendingFunction_;
        std::vector<std::string> f = SplitAttributeFields(pendingFunction_);
        t.plating = f.empty() ? ePlating::Unknown : PlatingOfFunction(f[0]);
        pendingFunction_.clear();
        if (auto same = toolIndex_.find(number); same != toolIndex_.end()) {
            out_.tools[same->second] = std::move(t);
        } else {
            if (out_.tools.size() >= limits_.maxTools)
                return Error(kStrExcTooManyTools, {static_cast<long long>(limits_.maxTools)});
            toolIndex_[number] = out_.tools.size();
            out_.tools.push_back(std::move(t));
        }
        if (inHeader) return {};
    }
    if (inHeader) return Error(kStrExcToolNoSize, {number});
    EndPath();
    tool_ = number;
    if (number != 0 && !CurrentTool()) {
        // "T0102": tool 01 with offset 02, as older machines write.
        if (end - 1 == 4 && number / 100 != 0) {
            tool_ = number / 100;
            if (!CurrentTool()) return Error(kStrExcUndefinedTool, {number, number});
        } else {
            return Error(kStrExcUndefinedTool, {number, number});
        }
    }
    if (!rest.empty()) return BodyLine(rest);
    return {};
}

Status Reader::HeaderLine(std::string_view s) {
    std::string upper;
    for (char c : s) upper.push_back(Upper(c));
    std::string_view u = upper;
    if (u == "%" || u == "M95") {
        inHeader_ = false;
        return {};
    }
    if (StartsWith(u, "METRIC") || StartsWith(u, "INCH")) return UnitsWord(u);
    if (u == "M71") {
        SetUnits(true);
        unitsStated_ = true;
        return {};
    }
    if (u == "M72") {
        SetUnits(false);
        unitsStated_ = true;
        return {};
    }
    if (StartsWith(u, "FMAT,")) {
        if (u == "FMAT,1") {
            out_.format = 1;
        } else if (u == "FMAT,2") {
            out_.format = 2;
        } else {
            return Error(kStrExcBadFmat, {std::string(s)});
        }
        return {};
    }
    if (StartsWith(u, "ICI")) {
        incremental_ = u == "ICI" || u == "ICI,ON";
        return {};
    }
    if (u[0] == 'T' && u.size() > 1 && IsDigit(u[1])) return ToolWord(u, true);
    if (u == "G90" || u == "G91") {
        incremental_ = u == "G91";
        return {};
    }
    // Machine settings with no effect on the image.
    static constexpr std::string_view kSettings[] = {"VER,", "ATC", "OSTOP",  "DETECT",  "BLKD",
                                                     "SBK",  "R,",  "TCST",   "RUNTIME", "NCSL",
                                                     "CP,",  "AFS", "ICI,OFF"};
    for (std::string_view w : kSettings)
        if (StartsWith(u, w)) return {};
    if (u == "M48" || u == "G05" || u == "G81" || u == "M47" || StartsWith(u, "M47,")) return {};
    return Error(kStrExcUnknownHeader, {std::string(s)});
}

Status Reader::BodyLine(std::string_view s) {
    std::string upper;
    for (char c : s) upper.push_back(Upper(c));
    std::string_view u = upper;
    if (u[0] == 'T' && u.size() > 1 && IsDigit(u[1])) return ToolWord(u, false);
    if (u == "M48") {
        inHeader_ = true;
        return {};
    }
    if (u == "%" || u == "M95") return {};
    if (u == "M30" || u == "M00" || (u == "M02" && out_.format == 1)) {
        EndPath();
        ended_ = true;
        return {};
    }
    if (u == "M71" || u == "M72") {
        SetUnits(u == "M71");
        unitsStated_ = true;
        return {};
    }
    if (StartsWith(u, "METRIC") || StartsWith(u, "INCH")) return UnitsWord(u);
    if (u == "G90" || u == "G91") {
        incremental_ = u == "G91";
        return {};
    }
    if (u == "G05" || u == "G81") {
        EndPath();
        mode_ = eMode::Drill;
        return {};
    }
    if (u == "M15") {
        if (mode_ == eMode::Drill) return Error(kStrExcPlungeNotRouting);
        const DrillTool* tool = CurrentTool();
        if (!tool) return Error(tool_ < 0 ? kStrExcNoTool : kStrExcUndefinedTool, {tool_, tool_});
        EndPath();
        mode_ = eMode::RoutDown;
        DrillSlot slot;
        slot.diameter = tool->diameter;
        slot.tool = tool->number;
        slot.plating = PlatingOf(tool);
        slot.line = line_;
        path_ = std::move(slot);
        return {};
    }
    if (u == "M16" || u == "M17") {
        EndPath();
        if (mode_ == eMode::RoutDown) mode_ = eMode::RoutUp;
        return {};
    }
    if (u == "G40" || u == "M47" || StartsWith(u, "M47,") || StartsWith(u, "M45,") || u == "M06" ||
        u == "M09" || u == "G04")
        return {};
    if (StartsWith(u, "G93")) {
        std::string_view rest = u.substr(3);
        std::optional<double> x, y;
        if (Status st = ReadCoordinates(rest, x, y); !st.Ok()) return st;
        if (!rest.empty()) return Error(kStrExcUnknownCommand, {std::string(s)});
        zero_ = {x.value_or(0.0), y.value_or(0.0)};
        return {};
    }
    if (u[0] == 'G' && u.size() >= 3 && IsDigit(u[1]) && IsDigit(u[2])) {
        int g = (u[1] - '0') * 10 + (u[2] - '0');
        std::string_view rest = u.substr(3);
        if (g == 0) {
            EndPath();
            mode_ = eMode::RoutUp;
            motion_ = 1;
            return RoutTo(rest, 1);
        }
        if (g == 1 || g == 2 || g == 3) {
            if (mode_ == eMode::Drill) return Error(kStrExcRoutNotRouting, {std::string(s)});
            motion_ = g;
            return RoutTo(rest, g);
        }
        return Error(kStrExcUnsupported, {std::string(s)});
    }
    if (u[0] == 'X' || u[0] == 'Y') {
        if (mode_ != eMode::Drill) return RoutTo(u, motion_);
        std::optional<double> x, y;
        if (Status st = ReadCoordinates(u, x, y); !st.Ok()) return st;
        FabPoint p;
        Target(x, y, p);
        if (StartsWith(u, "G85")) {
            // "X1Y1G85X2Y2": a slot from the first point to the second.
            std::string_view rest = u.substr(3);
            std::optional<double> x2, y2;
            pos_ = p;
            if (Status st = ReadCoordinates(rest, x2, y2); !st.Ok()) return st;
            if (!rest.empty()) return Error(kStrExcUnknownCommand, {std::string(s)});
            FabPoint q;
            Target(x2, y2, q);
            const DrillTool* tool = CurrentTool();
            if (!tool) return Error(tool_ < 0 ? kStrExcNoTool : kStrExcUndefinedTool, {tool_, tool_});
            DrillSlot slot;
            slot.diameter = tool->diameter;
            slot.tool = tool->number;
            slot.plating = PlatingOf(tool);
            slot.g85 = true;
            slot.line = line_;
            path_ = std::move(slot);
            if (Status st = AddSegment({p, q, false, {}, false}); !st.Ok()) return st;
            EndPath();
            pos_ = q;
            return {};
        }
        if (!u.empty()) return Error(kStrExcUnknownCommand, {std::string(s)});
        pos_ = p;
        return AddHole(p);
    }
    if (u[0] == 'R' && u.size() > 1 && IsDigit(u[1])) {
        // "R5X0.1Y0": five more hits, each this far from the one before.
        size_t end = 1;
        long long count = 0;
        while (end < u.size() && IsDigit(u[end])) {
            count = count * 10 + (u[end] - '0');
            if (count > limits_.maxRepeat) return Error(kStrExcRepeatTooMany, {limits_.maxRepeat});
            ++end;
        }
        std::string_view rest = u.substr(end);
        std::optional<double> dx, dy;
        if (Status st = ReadCoordinates(rest, dx, dy); !st.Ok()) return st;
        if (!rest.empty()) return Error(kStrExcUnknownCommand, {std::string(s)});
        if (mode_ != eMode::Drill) return Error(kStrExcUnsupported, {std::string(s)});
        for (long long i = 0; i < count; ++i) {
            pos_.x += dx.value_or(0.0);
            pos_.y += dy.value_or(0.0);
            if (Status st = AddHole(pos_); !st.Ok()) return st;
        }
        return {};
    }
    return Error(kStrExcUnsupported, {std::string(s)});
}

Status Reader::Run(std::string_view text) {
    out_.path = file_;
    out_.plating = PlatingFromName(file_);
    SetUnits(false);
    size_t pos = 0;
    while (pos < text.size() && !ended_) {
        size_t nl = text.find('\n', pos);
        std::string_view raw =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++line_;
        if (raw.size() > kMaxLineChars)
            return Error(kStrExcLineTooLong, {static_cast<long long>(kMaxLineChars)});
        if (raw.find('\0') != std::string_view::npos) return Error(kStrExcBinary);
        std::string_view s = Trim(raw);
        if (s.empty()) continue;
        if (s[0] == ';') {
            if (Status st = Comment(s); !st.Ok()) return st;
            continue;
        }
        // A comment after a command: "T1C0.3 ; via".
        if (size_t semi = s.find(';'); semi != std::string_view::npos) s = Trim(s.substr(0, semi));
        if (s == "M48") {
            inHeader_ = true;
            continue;
        }
        Status st = inHeader_ ? HeaderLine(s) : BodyLine(s);
        if (!st.Ok()) return st;
    }
    EndPath();
    if (inHeader_) return Status(kStrExcHeaderNotClosed).InFile(file_);
    if (!unitsStated_) out_.notes.push_back(FormatString(kStrExcNoUnitsNote, {}));
    for (const DrillTool& t : out_.tools) {
        if (t.diameter > 0.0) continue;
        long long used = 0;
        for (const DrillHole& h : out_.holes) used += h.tool == t.number;
        for (const DrillSlot& sl : out_.slots) used += sl.tool == t.number;
        if (used > 0) out_.notes.push_back(FormatString(kStrExcZeroDiameterNote, {t.number, t.line, used}));
    }
    return {};
}

}  // namespace

std::string_view PlatingName(ePlating plating) {
    switch (plating) {
        case ePlating::Plated:
            return "Plated";
        case ePlating::NonPlated:
            return "NonPlated";
        case ePlating::Unknown:
            break;
    }
    return "";
}

ePlating PlatingFromName(std::string_view fileName) {
    size_t slash = fileName.find_last_of("/\\");
    std::string name = LowerAscii(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
    for (std::string_view w : {"npth", "non-plated", "nonplated", "non_plated", "unplated"})
        if (name.find(w) != std::string::npos) return ePlating::NonPlated;
    for (std::string_view w : {"pth", "plated"})
        if (name.find(w) != std::string::npos) return ePlating::Plated;
    return ePlating::Unknown;
}

Status ReadExcellonText(std::string_view text, const std::string& file, ExcellonFile& out,
                        const ExcellonLimits& limits) {
    out = ExcellonFile{};
    Reader reader(file, out, limits);
    Status st = reader.Run(text);
    if (!st.Ok()) out = ExcellonFile{};
    return st;
}

Status ReadExcellonFile(const std::string& path, ExcellonFile& out, const ExcellonLimits& limits) {
    out = ExcellonFile{};
    std::string text;
    if (Status st = ReadFabFile(path, text); !st.Ok()) return st;
    return ReadExcellonText(text, path, out, limits);
}

}  // namespace qm::fab
