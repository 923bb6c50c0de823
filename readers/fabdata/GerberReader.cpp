#include "fabdata/GerberReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <unordered_map>

#include "env/RegularFile.h"
#include "fabdata/Aperture.h"
#include "fabdata/Macro.h"

namespace qm::fab {

namespace {

// Thrown to end the reading at a bound or at too many errors.
struct StopReading {};

enum class eInterpolation { kLinear, kClockwise, kCounterclockwise };

struct CoordinateFormat {
    bool set = false;
    bool trailing = false;     // trailing zeros omitted (deprecated)
    bool incremental = false;  // incremental coordinates (deprecated)
    int integerDigits = 0;
    int decimalDigits = 6;
};

struct StepRepeat {
    bool open = false;
    long x = 1, y = 1;
    double i = 0, j = 0;
    size_t first = 0;
    int line = 0;
};

struct OpenBlock {
    int dcode = 0;
    size_t first = 0;
    int line = 0;
};

std::string Quote(std::string_view s) {
    constexpr size_t kShown = 60;
    std::string out = "'";
    out += s.substr(0, kShown);
    if (s.size() > kShown) out += "...";
    return out + "'";
}

std::string WholeNumber(double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

bool ParseDouble(std::string_view s, double& v) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (true) {
        const size_t next = s.find(sep, pos);
        parts.push_back(s.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
        if (next == std::string_view::npos) break;
        pos = next + 1;
    }
    return parts;
}

std::string Join(const std::vector<std::string_view>& parts, size_t from) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) {
        if (i > from) out += ',';
        out += parts[i];
    }
    return out;
}

class GerberReader {
public:
    GerberReader(std::string_view text, const std::string& fileName, GerberImage& image,
                 std::vector<FabError>& errors, const GerberLimits& limits)
        : text_(text), file_(fileName), image_(image), errors_(errors), limits_(limits) {}

    void Read() {
        image_.file = file_;
        // About one object for every 40 bytes of a typical layer, to spare the
        // copies of a growing table on large files.
        image_.objects.reserve(std::min(limits_.maxObjects, text_.size() / 40));
        try {
            Scan();
            if (!ended_) Error(line_, "the file ends without M02 (end of file): it may be truncated");
        } catch (const StopReading&) {
        }
    }

private:
    // ---- errors ------------------------------------------------------------
    void Error(int line, std::string message) {
        errors_.push_back({{file_, line}, std::move(message)});
        if (errors_.size() >= kMaxGerberErrors) {
            errors_.push_back({{file_, line},
                               "more than " + std::to_string(kMaxGerberErrors) + " errors: reading stopped"});
            throw StopReading{};
        }
    }
    [[noreturn]] void Bound(int line, std::string message) {
        errors_.push_back({{file_, line}, std::move(message)});
        throw StopReading{};
    }

    // ---- the scan of words -----------------------------------------------
    void Scan() {
        const size_t n = text_.size();
        size_t pos = 0;
        while (pos < n && !ended_) {
            const char c = text_[pos];
            if (c == '\n') {
                ++line_;
                ++pos;
                continue;
            }
            if (c == ' ' || c == '\r' || c == '\t') {
                ++pos;
                continue;
            }
            if (c == '%') {
                const size_t end = FindBounded(pos + 1, '%');
                const int startLine = line_;
                Extended(text_.substr(pos + 1, end - pos - 1), startLine);
                pos = end + 1;
                continue;
            }
            const size_t end = FindBounded(pos, '*');
            const int startLine = line_;
            Word(Clean(text_.substr(pos, end - pos)), startLine);
            pos = end + 1;
        }
    }

    // The position of `stop` from `pos`, counting lines, within the bound on
    // a command's length.
    size_t FindBounded(size_t pos, char stop) {
        const size_t limit = std::min(text_.size(), pos + kMaxGerberCommandLength);
        const int startLine = line_;
        for (size_t i = pos; i < limit; ++i) {
            const char c = text_[i];
            if (c == stop) return i;
            if (c == '\n') ++line_;
        }
        if (limit == text_.size())
            Bound(startLine,
                  std::string("a command without its closing '") + stop + "' before the end of the file");
        Bound(startLine, "a command of more than " + std::to_string(kMaxGerberCommandLength) +
                             " characters (the bound of one command)");
    }

    // A word without the line breaks and spaces a writer may have put in it.
    std::string_view Clean(std::string_view w) {
        if (w.find_first_of("\r\n \t") == std::string_view::npos) return w;
        scratch_.clear();
        for (char c : w)
            if (c != '\r' && c != '\n' && c != ' ' && c != '\t') scratch_ += c;
        return scratch_;
    }

    // ---- extended commands ----------------------------------------------
    void Extended(std::string_view block, int line) {
        size_t lead = 0;
        while (lead < block.size() && (block[lead] == '\r' || block[lead] == '\n' || block[lead] == ' '))
            ++lead;
        if (block.substr(lead, 2) == "AM") {
            MacroDefinition(block.substr(lead + 2),
                            line + static_cast<int>(std::count(block.begin(), block.begin() + lead, '\n')));
            return;
        }
        int wordLine = line;
        size_t pos = 0;
        while (pos < block.size()) {
            size_t end = block.find('*', pos);
            if (end == std::string_view::npos) {
                std::string_view rest = Clean(block.substr(pos));
                if (!rest.empty()) Error(wordLine, Quote(rest) + " without its closing '*' before '%'");
                break;
            }
            const std::string_view raw = block.substr(pos, end - pos);
            const int lines = static_cast<int>(std::count(raw.begin(), raw.end(), '\n'));
            int here = wordLine;
            for (size_t k = 0; k < raw.size() && (raw[k] == '\n' || raw[k] == '\r' || raw[k] == ' '); ++k)
                here += raw[k] == '\n';
            // Attribute values keep their spaces; other commands have none.
            std::string_view word = raw;
            while (!word.empty() && (word.front() == '\n' || word.front() == '\r' || word.front() == ' '))
                word.remove_prefix(1);
            if (word.substr(0, 1) != "T")
                word = Clean(word);
            else
                while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.remove_suffix(1);
            if (!word.empty()) ExtendedWord(word, here);
            wordLine += lines;
            pos = end + 1;
        }
    }

    void ExtendedWord(std::string_view w, int line) {
        const std::string_view code = w.substr(0, 2);
        const std::string_view arg = w.substr(std::min<size_t>(2, w.size()));
        if (code == "FS") return Format(arg, line);
        if (code == "MO") {
            if (arg == "MM") return SetUnits(eFabUnits::kMillimetre);
            if (arg == "IN") return SetUnits(eFabUnits::kInch);
            return Error(line,
                         "MO" + std::string(arg) + ": units " + Quote(arg) + " where MM or IN was expected");
        }
        if (code == "AD") return ApertureDefinition(arg, line);
        if (code == "AB") return ApertureBlock(arg, line);
        if (code == "LP") {
            if (arg == "D" || arg == "C") {
                dark_ = arg == "D";
                return;
            }
            return Error(line,
                         "LP" + std::string(arg) + ": polarity " + Quote(arg) + " where D or C was expected");
        }
        if (code == "LM") {
            if (arg == "N" || arg == "X" || arg == "Y" || arg == "XY") {
                mirrorX_ = arg == "X" || arg == "XY";
                mirrorY_ = arg == "Y" || arg == "XY";
                return UpdateTransform();
            }
            return Error(line, "LM" + std::string(arg) + ": mirroring " + Quote(arg) +
                                   " where N, X, Y or XY was expected");
        }
        if (code == "LR" || code == "LS") {
            double v = 0;
            if (!ParseDouble(arg, v) || (code == "LS" && !(v > 0)))
                return Error(line,
                             std::string(code) + std::string(arg) + ": " + Quote(arg) + " where " +
                                 (code == "LR" ? "a rotation in degrees" : "a scale factor greater than 0") +
                                 " was expected");
            (code == "LR" ? rotation_ : scale_) = v;
            return UpdateTransform();
        }
        if (code == "SR") return StepAndRepeat(arg, line);
        if (code == "TF" || code == "TA" || code == "TO") return Attribute(code[1], arg, line);
        if (code == "TD") return DeleteAttribute(arg);
        // The deprecated image commands: harmless values are accepted, the
        // others refused, since ignoring them would draw a different image.
        if (code == "IP") {
            if (arg == "POS") return;
            return Error(line,
                         "IP" + std::string(arg) +
                             ": a negative image (IPNEG) is not supported; write the image with dark and "
                             "clear polarity (LP) instead");
        }
        if (code == "MI") return RequireIdentity(w, arg, {"", "A0", "B0", "A0B0"}, "mirror image", line);
        if (code == "SF")
            return RequireIdentity(w, arg, {"", "A1", "B1", "A1B1", "A1.0B1.0", "A1.0", "B1.0"},
                                   "scale factor", line);
        if (code == "AS") return RequireIdentity(w, arg, {"AXBY"}, "axis select", line);
        if (code == "IR") return RequireIdentity(w, arg, {"0"}, "image rotation", line);
        if (code == "OF") return Offset(arg, line);
        if (code == "IN" || code == "LN") return;  // names only: no effect on the image
        if (code == "G0" && w.substr(0, 3) == "G04") return;
        Error(line, "unknown extended command " + Quote(w) +
                        " where FS, MO, AD, AM, AB, LP, LM, LR, LS, SR, TF, TA, TO or TD was expected");
    }

    void RequireIdentity(std::string_view w, std::string_view arg, std::initializer_list<std::string_view> ok,
                         const char* what, int line) {
        for (std::string_view s : ok)
            if (arg == s) return;
        Error(line, Quote(w) + ": the deprecated " + what +
                        " command with a value other than the identity is not supported; write the image "
                        "without it");
    }

    void Offset(std::string_view arg, int line) {
        double a = 0, b = 0;
        size_t bpos = arg.find('B');
        bool ok = true;
        if (!arg.empty() && arg[0] == 'A')
            ok = ParseDouble(arg.substr(1, bpos == std::string_view::npos ? bpos : bpos - 1), a);
        else if (bpos != 0 && !arg.empty())
            ok = false;
        if (ok && bpos != std::string_view::npos) ok = ParseDouble(arg.substr(bpos + 1), b);
        if (!ok)
            return Error(
                line, "OF" + std::string(arg) + ": " + Quote(arg) + " where AnB n (an offset) was expected");
        // In the file's units, which a later G70 or G71 may still set.
        offset_ = {a, b};
    }

    void SetUnits(eFabUnits u) {
        unitsSet_ = true;
        image_.units = u;
    }
    double ToMm() const { return image_.units == eFabUnits::kInch ? kMmPerInch : 1.0; }

    void Format(std::string_view arg, int line) {
        // [L|T|D][A|I]XnmYnm, the X and Y formats alike.
        CoordinateFormat f;
        f.set = true;
        size_t p = 0;
        if (p < arg.size() && (arg[p] == 'L' || arg[p] == 'T' || arg[p] == 'D')) f.trailing = arg[p++] == 'T';
        if (p < arg.size() && (arg[p] == 'A' || arg[p] == 'I')) f.incremental = arg[p++] == 'I';
        const std::string_view rest = arg.substr(p);
        const auto bad = [&]() {
            Error(line, "FS" + std::string(arg) + ": " + Quote(arg) +
                            " where a format such as LAX26Y26 (zero omission L or T, A, X and Y each with "
                            "integer and decimal digits) was expected");
        };
        if (rest.size() != 6 || rest[0] != 'X' || rest[3] != 'Y' || rest.substr(1, 2) != rest.substr(4, 2))
            return bad();
        if (rest[1] < '0' || rest[1] > '9' || rest[2] < '0' || rest[2] > '9') return bad();
        f.integerDigits = rest[1] - '0';
        f.decimalDigits = rest[2] - '0';
        if (f.integerDigits + f.decimalDigits == 0) return bad();
        format_ = f;
    }

    // ---- apertures ------------------------------------------------------
    void MacroDefinition(std::string_view block, int line) {
        const size_t star = block.find('*');
        std::string name(Clean(block.substr(0, star)));
        if (star == std::string_view::npos || name.empty())
            return Error(line, "AM without a macro name ended by '*'");
        ApertureMacro macro;
        macro.name = name;
        macro.line = line;
        int offset = 0;
        const std::string_view body = block.substr(star + 1);
        std::string error = ParseApertureMacro(body, macro, offset);
        const int bodyLine = line + static_cast<int>(std::count(block.begin(), block.begin() + star, '\n'));
        if (!error.empty()) return Error(bodyLine + offset, "macro " + Quote(name) + ": " + error);
        macros_[name] = std::move(macro);
    }

    bool ReadDcode(std::string_view& s, int& dcode) {
        if (s.empty() || s[0] != 'D') return false;
        size_t p = 1;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
        const auto r = std::from_chars(s.data() + 1, s.data() + p, dcode);
        if (p == 1 || r.ec != std::errc()) return false;
        s.remove_prefix(p);
        return true;
    }

    int NewAperture(int dcode, int line) {
        if (dcode < 10)
            return Error(line,
                         "aperture D" + std::to_string(dcode) + ": a D code of 10 or more was expected"),
                   -1;
        if (auto it = dcodes_.find(dcode); it != dcodes_.end()) {
            Error(line, "aperture D" + std::to_string(dcode) + " defined a second time (first at line " +
                            std::to_string(image_.apertures[it->second].line) + ")");
            return -1;
        }
        if (image_.apertures.size() >= kMaxGerberApertures)
            Bound(line, "more than " + std::to_string(kMaxGerberApertures) + " apertures (the bound)");
        GerberAperture a;
        a.dcode = dcode;
        a.line = line;
        auto fn = apertureAttrs_.find("AperFunction");
        if (fn != apertureAttrs_.end()) a.aperFunction = fn->second;
        image_.apertures.push_back(std::move(a));
        return static_cast<int>(image_.apertures.size() - 1);
    }

    void ApertureDefinition(std::string_view arg, int line) {
        int dcode = 0;
        if (!ReadDcode(arg, dcode))
            return Error(line, "AD" + std::string(arg) + ": a D code such as D10 was expected");
        const size_t comma = arg.find(',');
        const std::string name(arg.substr(0, comma));
        std::vector<double> params;
        if (comma != std::string_view::npos) {
            for (std::string_view part : Split(arg.substr(comma + 1), 'X')) {
                double v = 0;
                if (!ParseDouble(part, v))
                    return Error(line, "aperture D" + std::to_string(dcode) + ": parameter " + Quote(part) +
                                           " where a decimal number was expected");
                params.push_back(v);
            }
        }
        GerberAperture shape;
        std::string error;
        if (name.size() == 1 && (name == "C" || name == "R" || name == "O" || name == "P")) {
            std::vector<double> mm = params;
            for (size_t i = 0; i < mm.size(); ++i)
                if (name != "P" || i == 0 || i == 3) mm[i] *= ToMm();
            error = StandardApertureShape(name[0], mm, shape);
        } else {
            auto m = macros_.find(name);
            if (m == macros_.end())
                return Error(line,
                             "aperture D" + std::to_string(dcode) + ": template " + Quote(name) +
                                 " where C, R, O, P or the name of a macro defined before was expected");
            shape.kind = eApertureKind::kMacro;
            error = EvaluateApertureMacro(m->second, params, ToMm(), shape.shape);
            if (error.empty()) {
                size_t vertices = 0;
                for (const GerberContour& c : shape.shape) vertices += c.ring.size();
                if (vertices > kMaxApertureVertices)
                    Bound(line, "aperture D" + std::to_string(dcode) + " of more than " +
                                    std::to_string(kMaxApertureVertices) +
                                    " vertices (the bound of one aperture)");
            }
        }
        if (!error.empty()) return Error(line, "aperture D" + std::to_string(dcode) + ": " + error);
        const int index = NewAperture(dcode, line);
        if (index < 0) return;
        GerberAperture& a = image_.apertures[index];
        a.kind = shape.kind;
        a.shape = std::move(shape.shape);
        a.diameter = shape.diameter;
        a.convex = shape.convex;
        dcodes_[dcode] = index;
    }

    void ApertureBlock(std::string_view arg, int line) {
        if (arg.empty()) {
            if (blocks_.empty()) return Error(line, "AB without an open aperture block to close");
            if (region_) Error(line, "an aperture block closed inside a region (G36 without G37)");
            const OpenBlock b = blocks_.back();
            blocks_.pop_back();
            const int index = NewAperture(b.dcode, b.line);
            if (index < 0) return;
            image_.apertures[index].kind = eApertureKind::kBlock;
            image_.apertures[index].block = static_cast<int>(image_.blocks.size());
            image_.blocks.emplace_back(image_.objects.begin() + b.first, image_.objects.end());
            image_.objects.resize(b.first);
            dcodes_[b.dcode] = index;
            return;
        }
        int dcode = 0;
        if (!ReadDcode(arg, dcode) || !arg.empty())
            return Error(
                line, "AB" + std::string(arg) + ": a D code such as D10, or nothing to close, was expected");
        if (blocks_.size() >= static_cast<size_t>(kMaxGerberBlockDepth))
            Bound(line, "aperture blocks nested more than " + std::to_string(kMaxGerberBlockDepth) +
                            " deep (the bound)");
        if (stepRepeat_.open) return Error(line, "an aperture block opened inside a step and repeat");
        blocks_.push_back({dcode, image_.objects.size(), line});
    }

    // ---- attributes ------------------------------------------------------
    void Attribute(char kind, std::string_view arg, int line) {
        const std::vector<std::string_view> parts = Split(arg, ',');
        std::string_view name = parts[0];
        if (name.empty()) return Error(line, std::string("T") + kind + ": an attribute name was expected");
        if (name[0] == '.') name.remove_prefix(1);
        const std::string value = Join(parts, 1);
        if (kind == 'F') {
            image_.fileAttributes.emplace_back(std::string(name), value);
            return;
        }
        auto& dict = kind == 'A' ? apertureAttrs_ : objectAttrs_;
        dict[std::string(name)] = value;
        ++attrVersion_;
    }

    void DeleteAttribute(std::string_view arg) {
        if (!arg.empty() && arg[0] == '.') arg.remove_prefix(1);
        if (arg.empty()) {
            apertureAttrs_.clear();
            objectAttrs_.clear();
        } else {
            apertureAttrs_.erase(std::string(arg));
            objectAttrs_.erase(std::string(arg));
        }
        ++attrVersion_;
    }

    int32_t AttributesFor(int aperture) {
        if (cachedAttrVersion_ == attrVersion_ && cachedAttrAperture_ == aperture) return cachedAttr_;
        GerberAttributes a;
        if (aperture >= 0) {
            a.aperFunction = image_.apertures[aperture].aperFunction;
        } else if (auto f = apertureAttrs_.find("AperFunction"); f != apertureAttrs_.end()) {
            a.aperFunction = f->second;
        }
        if (auto n = objectAttrs_.find("N"); n != objectAttrs_.end()) a.net = n->second;
        if (auto c = objectAttrs_.find("C"); c != objectAttrs_.end()) a.component = c->second;
        if (auto p = objectAttrs_.find("P"); p != objectAttrs_.end()) {
            const std::vector<std::string_view> parts = Split(p->second, ',');
            a.pinComponent = parts[0];
            if (parts.size() > 1) a.pinNumber = parts[1];
            if (parts.size() > 2) a.pinFunction = Join(parts, 2);
        }
        // Files name thousands of nets: the sets are found by a key, not by search.
        std::string key;
        for (const std::string* f :
             {&a.aperFunction, &a.net, &a.component, &a.pinComponent, &a.pinNumber, &a.pinFunction}) {
            key += *f;
            key += '\x1f';
        }
        auto [it, added] =
            attributeIndex_.try_emplace(std::move(key), static_cast<int32_t>(image_.attributes.size()));
        if (added) {
            if (image_.attributes.size() == 1 && image_.attributes[0] == a) {
                it->second = 0;
            } else {
                image_.attributes.push_back(std::move(a));
            }
        }
        cachedAttrVersion_ = attrVersion_;
        cachedAttrAperture_ = aperture;
        cachedAttr_ = it->second;
        return cachedAttr_;
    }

    void UpdateTransform() {
        // Mirroring first, then rotation and scaling (which commute).
        const double rad = rotation_ * std::numbers::pi / 180;
        double c = std::cos(rad) * scale_, s = std::sin(rad) * scale_;
        // Exact quarter turns, so that a rotated rectangle stays exact.
        if (std::fmod(rotation_, 90.0) == 0) {
            const int q = static_cast<int>(std::fmod(std::fmod(rotation_ / 90.0, 4.0) + 4.0, 4.0));
            c = (q == 0 ? 1 : q == 2 ? -1 : 0) * scale_;
            s = (q == 1 ? 1 : q == 3 ? -1 : 0) * scale_;
        }
        const double mx = mirrorX_ ? -1 : 1, my = mirrorY_ ? -1 : 1;
        transform_ = InternTransform({c * mx, -s * my, s * mx, c * my});
    }

    int32_t InternTransform(const GerberTransform& t) {
        auto& list = image_.transforms;
        auto found = std::find(list.begin(), list.end(), t);
        if (found != list.end()) return static_cast<int32_t>(found - list.begin());
        if (list.size() >= kMaxGerberApertures)
            Bound(line_, "more than " + std::to_string(kMaxGerberApertures) +
                             " distinct aperture transformations (the bound)");
        list.push_back(t);
        return static_cast<int32_t>(list.size() - 1);
    }

    // ---- step and repeat -------------------------------------------------
    void StepAndRepeat(std::string_view arg, int line) {
        if (stepRepeat_.open) CloseStepRepeat(line);
        if (arg.empty()) return;
        StepRepeat sr;
        size_t p = 0;
        bool ok = true;
        const auto field = [&](char key) -> std::string_view {
            if (p >= arg.size() || arg[p] != key) {
                ok = false;
                return {};
            }
            const size_t begin = ++p;
            while (p < arg.size() && arg[p] != 'X' && arg[p] != 'Y' && arg[p] != 'I' && arg[p] != 'J') ++p;
            return arg.substr(begin, p - begin);
        };
        const std::string_view xs = field('X'), ys = field('Y'), is = field('I'), js = field('J');
        double x = 0, y = 0;
        ok = ok && p == arg.size() && ParseDouble(xs, x) && ParseDouble(ys, y) && ParseDouble(is, sr.i) &&
             ParseDouble(js, sr.j) && x >= 1 && y >= 1 && x == std::floor(x) && y == std::floor(y);
        if (!ok)
            return Error(line, "SR" + std::string(arg) + ": " + Quote(arg) +
                                   " where XnYnIdJd (repeats of 1 or more, steps) was expected");
        if (x * y > static_cast<double>(limits_.maxObjects))
            Bound(line, "a step and repeat of " + WholeNumber(x * y) + " copies, more than the bound of " +
                            std::to_string(limits_.maxObjects) + " objects");
        sr.x = static_cast<long>(x);
        sr.y = static_cast<long>(y);
        sr.i *= ToMm();
        sr.j *= ToMm();
        sr.open = true;
        sr.first = image_.objects.size();
        sr.line = line;
        stepRepeat_ = sr;
    }

    void CloseStepRepeat(int line) {
        const StepRepeat sr = stepRepeat_;
        stepRepeat_.open = false;
        const size_t first = sr.first, last = image_.objects.size();
        const size_t copies = static_cast<size_t>(sr.x) * static_cast<size_t>(sr.y);
        if ((last - first) * copies + first > limits_.maxObjects)
            Bound(sr.line, "a step and repeat of " + std::to_string(copies) + " copies of " +
                               std::to_string(last - first) + " objects, more than the bound of " +
                               std::to_string(limits_.maxObjects) + " objects");
        (void)line;
        for (long iy = 0; iy < sr.y; ++iy)
            for (long ix = 0; ix < sr.x; ++ix) {
                if (ix == 0 && iy == 0) continue;
                const FabPoint d{ix * sr.i, iy * sr.j};
                for (size_t k = first; k < last; ++k) {
                    GerberObject o = image_.objects[k];
                    MoveObject(o, d);
                    Account(o, sr.line);
                    image_.objects.push_back(o);
                }
            }
    }

    void MoveObject(GerberObject& o, FabPoint d) {
        o.start = {o.start.x + d.x, o.start.y + d.y};
        o.end = {o.end.x + d.x, o.end.y + d.y};
        o.center = {o.center.x + d.x, o.center.y + d.y};
        if (o.kind == eGerberObjectKind::kRegion) {
            if (image_.points.size() + o.count > limits_.maxRegionPoints) PointBound(o.line);
            const size_t from = image_.points.size();
            for (uint32_t i = 0; i < o.count; ++i) {
                const FabPoint p = image_.points[o.first + i];
                image_.points.push_back({p.x + d.x, p.y + d.y});
            }
            o.first = static_cast<uint32_t>(from);
        }
    }

    [[noreturn]] void PointBound(int line) {
        Bound(line, "more than " + std::to_string(limits_.maxRegionPoints) + " region points (the bound)");
    }

    // ---- operations -------------------------------------------------------
    bool ReadCoordinate(std::string_view& s, double& out, int line) {
        size_t p = 0;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
        const size_t digitsFrom = p;
        bool point = false;
        while (p < s.size() && ((s[p] >= '0' && s[p] <= '9') || s[p] == '.')) point |= s[p++] == '.';
        const std::string_view num = s.substr(0, p);
        s.remove_prefix(p);
        const size_t digits = p - digitsFrom;
        if (digits == 0) return Error(line, "a coordinate without digits"), false;
        if (digits > kMaxGerberCoordinateDigits)
            return Error(line, "a coordinate of " + std::to_string(digits) +
                                   " digits, more than the bound of " +
                                   std::to_string(kMaxGerberCoordinateDigits)),
                   false;
        if (!format_.set) return Error(line, "a coordinate before the format (FS) command"), false;
        if (!unitsSet_) return Error(line, "a coordinate before the units (MO) command"), false;
        double v = 0;
        if (point) {
            if (!ParseDouble(num, v))
                return Error(line, "coordinate " + Quote(num) + " is not a number"), false;
        } else {
            long long i = 0;
            std::from_chars(num.data() + digitsFrom, num.data() + num.size(), i);
            int scale = format_.decimalDigits;
            if (format_.trailing)
                scale -= format_.integerDigits + format_.decimalDigits - static_cast<int>(digits);
            v = static_cast<double>(i) / std::pow(10.0, scale);
            if (digitsFrom == 1 && num[0] == '-') v = -v;
        }
        out = v * ToMm();
        return true;
    }

    void Word(std::string_view w, int line) {
        if (w.empty()) return;
        if (w.substr(0, 3) == "G04" ||
            (w.substr(0, 2) == "G4" && (w.size() == 2 || w[2] < '0' || w[2] > '9')))
            return;  // a comment
        std::string_view s = w;
        bool hasX = false, hasY = false, hasI = false, hasJ = false;
        double x = 0, y = 0, i = 0, j = 0;
        int dcode = -1;
        while (!s.empty()) {
            const char c = s[0];
            if (c == 'G' || c == 'D' || c == 'M') {
                size_t p = 1;
                while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
                int n = -1;
                const auto r = std::from_chars(s.data() + 1, s.data() + p, n);
                if (p == 1 || r.ec != std::errc())
                    return Error(line, Quote(w) + ": '" + std::string(1, c) + "' without a number");
                s.remove_prefix(p);
                if (c == 'D') {
                    dcode = n;
                    continue;
                }
                if (c == 'M') {
                    if (n == 2 || n == 0 || n == 1) {
                        ended_ = n != 1;
                        if (ended_) Finish(line);
                        return;
                    }
                    return Error(
                        line, Quote(w) + ": M" + std::to_string(n) + " where M02 (end of file) was expected");
                }
                if (n == 4) return;
                if (!GCode(n, line)) return Error(line, Quote(w) + ": unknown code G" + std::to_string(n));
                continue;
            }
            double* target = c == 'X' ? &x : c == 'Y' ? &y : c == 'I' ? &i : c == 'J' ? &j : nullptr;
            if (!target)
                return Error(line, Quote(w) + ": '" + std::string(1, c) +
                                       "' where a G, D or M code or an X, Y, I or J coordinate was expected");
            (c == 'X' ? hasX : c == 'Y' ? hasY : c == 'I' ? hasI : hasJ) = true;
            s.remove_prefix(1);
            if (!ReadCoordinate(s, *target, line)) return;
        }
        const bool hasCoordinates = hasX || hasY || hasI || hasJ;
        if (dcode >= 10) {
            if (hasCoordinates) return Error(line, Quote(w) + ": coordinates with an aperture selection");
            auto it = dcodes_.find(dcode);
            if (it == dcodes_.end())
                return Error(line, "D" + std::to_string(dcode) +
                                       ": an aperture that is not defined (no AD or AB before)");
            aperture_ = it->second;
            return;
        }
        if (dcode < 0) {
            if (!hasCoordinates) return;
            // Coordinates without an operation (deprecated): the last operation again.
            if (lastOperation_ < 0) return Error(line, Quote(w) + ": coordinates without D01, D02 or D03");
            dcode = lastOperation_;
        }
        if (dcode < 1 || dcode > 3)
            return Error(line, Quote(w) + ": D" + std::to_string(dcode) +
                                   " where D01, D02, D03 or an aperture was expected");
        lastOperation_ = dcode;
        FabPoint target = point_;
        if (format_.incremental || incremental_) {
            target = {point_.x + (hasX ? x : 0), point_.y + (hasY ? y : 0)};
        } else {
            if (hasX) target.x = x;
            if (hasY) target.y = y;
        }
        Operation(dcode, target, {hasI ? i : 0, hasJ ? j : 0}, line, w);
        point_ = target;
    }

    bool GCode(int n, int line) {
        switch (n) {
            case 1:
                interpolation_ = eInterpolation::kLinear;
                return true;
            case 2:
                interpolation_ = eInterpolation::kClockwise;
                return true;
            case 3:
                interpolation_ = eInterpolation::kCounterclockwise;
                return true;
            case 74:
                multiQuadrant_ = false;
                return true;
            case 75:
                multiQuadrant_ = true;
                return true;
            case 36:
                if (region_) Error(line, "G36 inside a region (G36 without G37 before)");
                region_ = true;
                contour_.clear();
                return true;
            case 37:
                if (!region_) Error(line, "G37 without a region to close (no G36 before)");
                CloseContour(line);
                region_ = false;
                return true;
            case 54:
            case 55:
                return true;  // aperture prefix and "prepare for flash": no effect
            case 70:
                SetUnits(eFabUnits::kInch);
                return true;
            case 71:
                SetUnits(eFabUnits::kMillimetre);
                return true;
            case 90:
                incremental_ = false;
                return true;
            case 91:
                incremental_ = true;
                return true;
            default:
                return false;
        }
    }

    FabPoint Placed(FabPoint p) const { return {p.x + offset_.x * ToMm(), p.y + offset_.y * ToMm()}; }

    GerberObject& Emit(eGerberObjectKind kind, int aperture, int line) {
        if (image_.objects.size() >= limits_.maxObjects)
            Bound(line, "more than " + std::to_string(limits_.maxObjects) + " graphical objects (the bound)");
        GerberObject& o = image_.objects.emplace_back();
        o.kind = kind;
        o.dark = dark_;
        o.aperture = aperture;
        o.transform = transform_;
        o.attributes = AttributesFor(aperture);
        o.line = line;
        return o;
    }

    // The center of an arc from the current point to `end` with offsets `ij`.
    FabPoint ArcCenter(FabPoint end, FabPoint ij, bool ccw) const {
        if (multiQuadrant_) return {point_.x + ij.x, point_.y + ij.y};
        // Single quadrant: the offsets are unsigned; the center is the one of
        // the four that makes an arc of at most 90 degrees with the radii
        // closest to each other.
        FabPoint best{point_.x + ij.x, point_.y + ij.y};
        double bestScore = INFINITY;
        for (int sx = -1; sx <= 1; sx += 2)
            for (int sy = -1; sy <= 1; sy += 2) {
                const FabPoint c{point_.x + sx * std::fabs(ij.x), point_.y + sy * std::fabs(ij.y)};
                const double sweep = ArcSweep(point_, end, c, ccw);
                if (sweep > std::numbers::pi / 2 + 1e-6 && !(point_.x == end.x && point_.y == end.y))
                    continue;
                const double score = std::fabs(std::hypot(point_.x - c.x, point_.y - c.y) -
                                               std::hypot(end.x - c.x, end.y - c.y));
                if (score < bestScore) {
                    bestScore = score;
                    best = c;
                }
            }
        return best;
    }

    void Operation(int d, FabPoint target, FabPoint ij, int line, std::string_view w) {
        if (region_) return RegionOperation(d, target, ij, line, w);
        if (d == 2) return;
        if (aperture_ < 0)
            return Error(line, Quote(w) + ": D0" + std::to_string(d) + " before any aperture is selected");
        const GerberAperture& a = image_.apertures[aperture_];
        const std::string dname = "D" + std::to_string(a.dcode);
        if (d == 3) {
            if (a.kind == eApertureKind::kBlock) return FlashBlock(a.block, Placed(target), line);
            GerberObject& o = Emit(eGerberObjectKind::kFlash, aperture_, line);
            o.start = o.end = o.center = Placed(target);
            Account(o);
            return;
        }
        if (interpolation_ == eInterpolation::kLinear) {
            if (a.kind != eApertureKind::kCircle && !a.convex)
                return Error(line,
                             Quote(w) + ": a line drawn with aperture " + dname +
                                 ", which is not a circle or a solid convex shape; only those can draw");
            GerberObject& o = Emit(eGerberObjectKind::kLine, aperture_, line);
            o.start = Placed(point_);
            o.end = Placed(target);
            Account(o);
            return;
        }
        if (a.kind != eApertureKind::kCircle)
            return Error(line, Quote(w) + ": an arc drawn with aperture " + dname +
                                   ", which is not a circle; only a circle can draw an arc");
        const bool ccw = interpolation_ == eInterpolation::kCounterclockwise;
        const FabPoint c = ArcCenter(target, ij, ccw);
        GerberObject& o = Emit(eGerberObjectKind::kArc, aperture_, line);
        o.start = Placed(point_);
        o.end = Placed(target);
        o.center = Placed(c);
        o.ccw = ccw;
        Account(o);
    }

    void RegionOperation(int d, FabPoint target, FabPoint ij, int line, std::string_view w) {
        if (d == 3)
            return Error(line, Quote(w) + ": D03 (flash) inside a region, where D01 or D02 was expected");
        if (d == 2) {
            CloseContour(line);
            return;
        }
        if (contour_.empty()) {
            contour_.push_back(Placed(point_));
            contourLine_ = line;
        }
        if (interpolation_ == eInterpolation::kLinear) {
            contour_.push_back(Placed(target));
        } else {
            const bool ccw = interpolation_ == eInterpolation::kCounterclockwise;
            AppendArcPoints(Placed(point_), Placed(target), Placed(ArcCenter(target, ij, ccw)), ccw,
                            contour_);
        }
        if (contour_.size() > limits_.maxRegionPoints) PointBound(line);
    }

    void CloseContour(int line) {
        (void)line;
        if (contour_.size() >= 2 && contour_.front().x == contour_.back().x &&
            contour_.front().y == contour_.back().y)
            contour_.pop_back();
        if (contour_.size() >= 3) {
            if (image_.points.size() + contour_.size() > limits_.maxRegionPoints) PointBound(contourLine_);
            GerberObject& o = Emit(eGerberObjectKind::kRegion, -1, contourLine_);
            o.first = static_cast<uint32_t>(image_.points.size());
            o.count = static_cast<uint32_t>(contour_.size());
            image_.points.insert(image_.points.end(), contour_.begin(), contour_.end());
            Account(o);
        }
        contour_.clear();
    }

    // A block flashed at `at`: its objects transformed by the current
    // mirroring, rotation and scaling around the block's origin, then moved;
    // with clear polarity every object's polarity is toggled.
    void FlashBlock(int block, FabPoint at, int line) {
        // A copy: interning the composed transformations may move the table.
        const GerberTransform t = image_.transforms[transform_];
        const size_t n = image_.blocks[block].size();
        if (image_.objects.size() + n > limits_.maxObjects)
            Bound(line, "an aperture block flash that makes more than " + std::to_string(limits_.maxObjects) +
                            " graphical objects (the bound)");
        for (size_t k = 0; k < n; ++k) {
            GerberObject o = image_.blocks[block][k];
            const auto place = [&](FabPoint p) {
                const FabPoint q = t.Apply(p);
                return FabPoint{q.x + at.x, q.y + at.y};
            };
            o.start = place(o.start);
            o.end = place(o.end);
            o.center = place(o.center);
            if (t.Mirrors()) o.ccw = !o.ccw;
            if (!dark_) o.dark = !o.dark;
            if (o.kind == eGerberObjectKind::kRegion) {
                if (image_.points.size() + o.count > limits_.maxRegionPoints) PointBound(line);
                const size_t from = image_.points.size();
                for (uint32_t i = 0; i < o.count; ++i)
                    image_.points.push_back(place(image_.points[o.first + i]));
                o.first = static_cast<uint32_t>(from);
            } else {
                const GerberTransform inner = image_.transforms[o.transform];
                o.transform = InternTransform({t.a * inner.a + t.b * inner.c, t.a * inner.b + t.b * inner.d,
                                               t.c * inner.a + t.d * inner.c, t.c * inner.b + t.d * inner.d});
            }
            Account(o, line);
            image_.objects.push_back(o);
        }
    }

    // Counts the vertices the object's polygons will have, against the bound;
    // a refusal names `line`, where the copy was asked for (or the object's own).
    void Account(const GerberObject& o, int line = 0) {
        size_t n = 0;
        if (o.kind == eGerberObjectKind::kRegion) {
            n = o.count;
        } else {
            const GerberAperture& a = image_.apertures[o.aperture];
            const GerberTransform& t = image_.transforms[o.transform];
            const double r = a.diameter / 2 * std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
            const size_t circle = static_cast<size_t>(ArcChordCount(r, 2 * std::numbers::pi)) + 8;
            if (shapeVertices_.size() <= static_cast<size_t>(o.aperture))
                shapeVertices_.resize(o.aperture + 1, -1);
            long long& shape = shapeVertices_[o.aperture];
            if (shape < 0) {
                shape = 0;
                for (const GerberContour& c : a.shape) shape += static_cast<long long>(c.ring.size());
            }
            if (o.kind == eGerberObjectKind::kFlash) n = static_cast<size_t>(shape);
            if (o.kind == eGerberObjectKind::kLine)
                n = a.kind == eApertureKind::kCircle ? circle : 2 * static_cast<size_t>(shape);
            if (o.kind == eGerberObjectKind::kArc) {
                const double radius = std::hypot(o.start.x - o.center.x, o.start.y - o.center.y) +
                                      std::hypot(o.end.x - o.center.x, o.end.y - o.center.y);
                n = 2 * static_cast<size_t>(ArcChordCount(radius + r, 2 * std::numbers::pi)) + 3 * circle;
            }
        }
        vertices_ += n;
        if (vertices_ > limits_.maxVertices)
            Bound(line ? line : o.line,
                  "more than " + std::to_string(limits_.maxVertices) +
                      " polygon vertices in all objects (the bound of the work one file may ask for)");
    }

    void Finish(int line) {
        if (region_) Error(line, "the end of the file inside a region (G36 without G37)");
        if (!blocks_.empty()) Error(blocks_.back().line, "an aperture block (AB) that is not closed");
        if (stepRepeat_.open) CloseStepRepeat(line);
    }

    std::string_view text_;
    const std::string& file_;
    GerberImage& image_;
    std::vector<FabError>& errors_;
    const GerberLimits& limits_;
    std::string scratch_;
    int line_ = 1;
    bool ended_ = false;

    CoordinateFormat format_;
    bool unitsSet_ = false;
    bool incremental_ = false;
    FabPoint offset_;
    FabPoint point_;
    int aperture_ = -1;
    int lastOperation_ = -1;
    eInterpolation interpolation_ = eInterpolation::kLinear;
    bool multiQuadrant_ = false;
    bool dark_ = true;
    bool mirrorX_ = false, mirrorY_ = false;
    double rotation_ = 0, scale_ = 1;
    int32_t transform_ = 0;
    bool region_ = false;
    FabRing contour_;
    int contourLine_ = 0;
    StepRepeat stepRepeat_;
    std::vector<OpenBlock> blocks_;

    std::map<std::string, ApertureMacro> macros_;
    std::unordered_map<int, int> dcodes_;
    std::map<std::string, std::string> apertureAttrs_, objectAttrs_;
    long attrVersion_ = 0, cachedAttrVersion_ = -1;
    int cachedAttrAperture_ = -2;
    int32_t cachedAttr_ = 0;
    size_t vertices_ = 0;
    std::vector<long long> shapeVertices_;
    std::unordered_map<std::string, int32_t> attributeIndex_;
};

}  // namespace

namespace {
// A refusal of the whole file, before any line of it is read.
bool Refuse(std::vector<FabError>& errors, const std::string& path, std::string message) {
    FabError e;
    e.where.file = path;
    e.message = std::move(message);
    errors.push_back(std::move(e));
    return false;
}
}  // namespace

bool ReadGerberText(std::string_view text, const std::string& fileName, GerberImage& image,
                    std::vector<FabError>& errors, const GerberLimits& limits) {
    const size_t before = errors.size();
    image = GerberImage{};
    GerberReader(text, fileName, image, errors, limits).Read();
    return errors.size() == before;
}

bool ReadGerberFile(const std::string& path, GerberImage& image, std::vector<FabError>& errors,
                    const GerberLimits& limits) {
    image = GerberImage{};
    image.file = path;
    int fd = -1;
    const RegularFileStatus opened = OpenRegularFile(path, std::numeric_limits<long long>::max(), fd);
    if (opened.fault == eRegularFileFault::NotRegular)
        return Refuse(errors, path,
                      "not a regular file (a folder, a named pipe, a device or a link to one): "
                      "only regular files are read");
    if (!opened.Ok())
        return Refuse(errors, path, std::string("cannot open the file: ") + std::strerror(opened.error));
    const size_t size = static_cast<size_t>(opened.size);
    if (size == 0) {
        ::close(fd);
        return ReadGerberText({}, path, image, errors, limits);
    }
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        return Refuse(errors, path, std::string("cannot read the file: ") + std::strerror(errno));
    }
    (void)::madvise(map, size, MADV_SEQUENTIAL);
    const bool ok = ReadGerberText({static_cast<const char*>(map), size}, path, image, errors, limits);
    ::munmap(map, size);
    return ok;
}

std::string GerberImage::FileAttribute(const std::string& name) const {
    for (const auto& [key, value] : fileAttributes)
        if (key == name) return value;
    return {};
}

}  // namespace qm::fab
