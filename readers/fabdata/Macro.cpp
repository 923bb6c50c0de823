#include "fabdata/Macro.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "fabdata/Aperture.h"

namespace qm::fab {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A recursive-descent reader of one expression (the text without spaces):
//   expr := term (("+" | "-") term)* ; term := factor (("x" | "X" | "/") factor)*
//   factor := ("+" | "-") factor | "(" expr ")" | number | "$" n
class ExprReader {
public:
    ExprReader(std::string_view text, MacroExpr& out) : text_(text), out_(out) {}

    std::string Read() {
        if (text_.empty()) return "an empty expression where a number or an expression was expected";
        std::string error = Expr(0);
        if (error.empty() && pos_ != text_.size())
            error =
                std::string("'") + std::string(text_.substr(pos_, 1)) + "' where an operator was expected";
        return error;
    }

private:
    static constexpr int kMaxDepth = 64;

    std::string Expr(int depth) {
        std::string e = Term(depth);
        while (e.empty() && pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
            const bool add = text_[pos_++] == '+';
            e = Term(depth);
            out_.items.push_back({add ? MacroExpr::eOp::kAdd : MacroExpr::eOp::kSub, 0});
        }
        return e;
    }
    std::string Term(int depth) {
        std::string e = Factor(depth);
        while (e.empty() && pos_ < text_.size() &&
               (text_[pos_] == 'x' || text_[pos_] == 'X' || text_[pos_] == '/')) {
            const bool mul = text_[pos_++] != '/';
            e = Factor(depth);
            out_.items.push_back({mul ? MacroExpr::eOp::kMul : MacroExpr::eOp::kDiv, 0});
        }
        return e;
    }
    std::string Factor(int depth) {
        if (depth > kMaxDepth) return "an expression nested more than 64 levels deep";
        if (pos_ >= text_.size()) return "the end of the expression where a number was expected";
        const char c = text_[pos_];
        if (c == '+' || c == '-') {
            ++pos_;
            std::string e = Factor(depth + 1);
            if (c == '-') out_.items.push_back({MacroExpr::eOp::kNeg, 0});
            return e;
        }
        if (c == '(') {
            ++pos_;
            std::string e = Expr(depth + 1);
            if (!e.empty()) return e;
            if (pos_ >= text_.size() || text_[pos_] != ')') return "a '(' without its ')'";
            ++pos_;
            return {};
        }
        if (c == '$') {
            ++pos_;
            const size_t begin = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            unsigned n = 0;
            const auto r = std::from_chars(text_.data() + begin, text_.data() + pos_, n);
            if (begin == pos_ || r.ec != std::errc() || n < 1 || n > kMaxMacroVariable)
                return "a variable $1 to $" + std::to_string(kMaxMacroVariable) + " after '$'";
            out_.items.push_back({MacroExpr::eOp::kVariable, static_cast<double>(n)});
            return {};
        }
        const size_t begin = pos_;
        while (pos_ < text_.size() && ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.'))
            ++pos_;
        double v = 0;
        const auto r = std::from_chars(text_.data() + begin, text_.data() + pos_, v);
        if (begin == pos_ || r.ec != std::errc() || r.ptr != text_.data() + pos_)
            return std::string("'") + std::string(text_.substr(begin, 1)) + "' where a number was expected";
        out_.items.push_back({MacroExpr::eOp::kNumber, v});
        return {};
    }

    std::string_view text_;
    size_t pos_ = 0;
    MacroExpr& out_;
};

double Evaluate(const MacroExpr& e, const std::vector<double>& vars) {
    double stack[2 * 64 + 4];
    size_t top = 0;
    constexpr size_t kCap = sizeof(stack) / sizeof(stack[0]);
    for (const MacroExpr::Item& it : e.items) {
        switch (it.op) {
            case MacroExpr::eOp::kNumber:
            case MacroExpr::eOp::kVariable:
                if (top == kCap) return NAN;
                if (it.op == MacroExpr::eOp::kNumber) {
                    stack[top++] = it.value;
                } else {
                    const size_t n = static_cast<size_t>(it.value);
                    stack[top++] = n < vars.size() ? vars[n] : 0;
                }
                break;
            case MacroExpr::eOp::kNeg:
                if (top < 1) return NAN;
                stack[top - 1] = -stack[top - 1];
                break;
            default: {
                if (top < 2) return NAN;
                const double b = stack[--top];
                double& a = stack[top - 1];
                if (it.op == MacroExpr::eOp::kAdd) a += b;
                if (it.op == MacroExpr::eOp::kSub) a -= b;
                if (it.op == MacroExpr::eOp::kMul) a *= b;
                if (it.op == MacroExpr::eOp::kDiv) a /= b;
            }
        }
    }
    return top == 1 ? stack[0] : NAN;
}

// The number of arguments of each primitive; 0 for a variable count.
int ArgumentCount(int primitive) {
    switch (primitive) {
        case 1:
            return -4;  // exposure, diameter, x, y[, rotation]
        case 2:
        case 20:
            return 7;
        case 21:
        case 22:
            return 6;
        case 4:
            return 0;
        case 5:
            return 6;
        case 7:
            return 6;
        default:
            return -1000;
    }
}

FabPoint Rotate(FabPoint p, double degrees) {
    if (degrees == 0) return p;
    const double a = degrees * std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

FabRing Rotated(FabRing ring, double degrees) {
    for (FabPoint& p : ring) p = Rotate(p, degrees);
    return ring;
}

FabRing Box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The four quarters of a thermal: a ring between the two diameters with a
// cross of the gap's width taken out, each quarter a ring of its own.
void ThermalQuarters(double cx, double cy, double outer, double inner, double gap, double rot,
                     std::vector<GerberContour>& shape) {
    const double ro = outer / 2, ri = inner / 2, g = gap / 2;
    if (g >= ro) return;
    const double outerEdge = std::sqrt(ro * ro - g * g);
    for (int q = 0; q < 4; ++q) {
        FabRing piece;
        // The first quarter, x and y at least g: outer arc, then back along the inner one.
        const double a0 = std::atan2(g, outerEdge), a1 = std::numbers::pi / 2 - a0;
        const int n = ArcChordCount(ro, a1 - a0);
        for (int i = 0; i <= n; ++i) {
            const double a = a0 + (a1 - a0) * i / n;
            piece.push_back({ro * std::cos(a), ro * std::sin(a)});
        }
        if (g < ri) {
            const double innerEdge = std::sqrt(ri * ri - g * g);
            const double b0 = std::atan2(innerEdge, g), b1 = std::numbers::pi / 2 - b0;
            const int m = ArcChordCount(ri, b0 - b1);
            for (int i = 0; i <= m; ++i) {
                const double a = b0 + (b1 - b0) * i / m;
                piece.push_back({ri * std::cos(a), ri * std::sin(a)});
            }
        } else {
            piece.push_back({g, g});
        }
        for (FabPoint& p : piece) p = Rotate(p, 90.0 * q);
        for (FabPoint& p : piece) p = Rotate({p.x + cx, p.y + cy}, rot);
        shape.push_back({piece, true});
    }
}

}  // namespace

std::string ParseApertureMacro(std::string_view body, ApertureMacro& out, int& lineOffset) {
    lineOffset = 0;
    int line = 0;
    size_t pos = 0;
    while (pos < body.size()) {
        size_t end = body.find('*', pos);
        if (end == std::string_view::npos) end = body.size();
        std::string_view raw = body.substr(pos, end - pos);
        pos = end + 1;
        const int statementLine = line;
        for (char c : raw) line += c == '\n';
        std::string text;
        for (char c : raw)
            if (!IsSpace(c)) text += c;
        if (text.empty()) continue;
        lineOffset = statementLine;
        // A comment: primitive 0, its text anything up to the "*".
        size_t lead = 0;
        while (lead < raw.size() && IsSpace(raw[lead])) ++lead;
        if (raw.substr(lead, 1) == "0" &&
            (raw.size() == lead + 1 || raw[lead + 1] < '0' || raw[lead + 1] > '9'))
            continue;
        if (out.statements.size() >= kMaxMacroStatements)
            return "more than " + std::to_string(kMaxMacroStatements) +
                   " statements in one macro (the bound)";
        MacroStatement st;
        if (text[0] == '$') {
            const size_t eq = text.find('=');
            unsigned n = 0;
            const auto r =
                std::from_chars(text.data() + 1, text.data() + (eq == std::string::npos ? 1 : eq), n);
            if (eq == std::string::npos || eq == 1 || r.ptr != text.data() + eq || n < 1 ||
                n > kMaxMacroVariable)
                return std::string("'") + text.substr(0, 40) +
                       "' where a variable definition $n=expression was expected";
            st.variable = static_cast<int>(n);
            st.args.emplace_back();
            std::string error = ExprReader(std::string_view(text).substr(eq + 1), st.args.back()).Read();
            if (!error.empty()) return error + " in '" + text.substr(0, 80) + "'";
            out.statements.push_back(std::move(st));
            continue;
        }
        size_t comma = text.find(',');
        int code = -1;
        const auto r = std::from_chars(text.data(), text.data() + std::min(comma, text.size()), code);
        if (r.ec != std::errc() || r.ptr != text.data() + std::min(comma, text.size()))
            return std::string("'") + text.substr(0, 40) +
                   "' where a primitive code or a variable definition was expected";
        if (code == 6)
            return "the moire primitive (6), which is deprecated and not supported; draw it with circles and "
                   "lines";
        if (ArgumentCount(code) == -1000)
            return "primitive code " + std::to_string(code) +
                   " where 0, 1, 4, 5, 7, 20, 21 (or 2, 22) was expected";
        st.primitive = code;
        while (comma != std::string::npos) {
            const size_t next = text.find(',', comma + 1);
            const std::string_view arg = std::string_view(text).substr(
                comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
            if (st.args.size() >= 2 * kMaxOutlineVertices + 4)
                return "an outline of more than " + std::to_string(kMaxOutlineVertices) +
                       " vertices (the bound)";
            st.args.emplace_back();
            std::string error = ExprReader(arg, st.args.back()).Read();
            if (!error.empty())
                return error + " in argument " + std::to_string(st.args.size()) + " of primitive " +
                       std::to_string(code);
            comma = next;
        }
        const int want = ArgumentCount(code);
        const int have = static_cast<int>(st.args.size());
        if ((want > 0 && have != want) || (want < 0 && have != -want && have != -want + 1) ||
            (want == 0 && have < 2))
            return "primitive " + std::to_string(code) + " with " + std::to_string(have) +
                   " arguments where " +
                   (want > 0   ? std::to_string(want)
                    : want < 0 ? std::to_string(-want) + " or " + std::to_string(-want + 1)
                               : std::string("an exposure, a vertex count and the vertices")) +
                   " were expected";
        out.statements.push_back(std::move(st));
    }
    return {};
}

std::string EvaluateApertureMacro(const ApertureMacro& macro, const std::vector<double>& params, double toMm,
                                  std::vector<GerberContour>& shape) {
    std::vector<double> vars(params.size() + 1, 0);
    for (size_t i = 0; i < params.size(); ++i) vars[i + 1] = params[i];
    std::vector<double> a;
    for (const MacroStatement& st : macro.statements) {
        if (st.primitive == 0) {
            const double v = Evaluate(st.args[0], vars);
            if (!std::isfinite(v))
                return std::string("$") + std::to_string(st.variable) + " is not a finite number";
            if (static_cast<size_t>(st.variable) >= vars.size()) vars.resize(st.variable + 1, 0);
            vars[st.variable] = v;
            continue;
        }
        a.clear();
        for (const MacroExpr& e : st.args) {
            a.push_back(Evaluate(e, vars));
            if (!std::isfinite(a.back()))
                return "argument " + std::to_string(a.size()) + " of primitive " +
                       std::to_string(st.primitive) + " is not a finite number";
        }
        const std::string prim = "primitive " + std::to_string(st.primitive);
        if (st.primitive != 7 && a[0] != 0 && a[0] != 1)
            return prim + " with exposure " + std::to_string(a[0]) + " where 0 (off) or 1 (on) was expected";
        const bool dark = st.primitive == 7 || a[0] == 1;
        switch (st.primitive) {
            case 1: {
                const double rot = a.size() > 4 ? a[4] : 0;
                if (a[1] < 0) return prim + " with a negative diameter";
                if (a[1] > 0)
                    shape.push_back(
                        {Rotated(CircleRing({a[2] * toMm, a[3] * toMm}, a[1] * toMm / 2), rot), dark});
                break;
            }
            case 2:
            case 20: {
                const FabPoint s{a[2] * toMm, a[3] * toMm}, e{a[4] * toMm, a[5] * toMm};
                const double len = std::hypot(e.x - s.x, e.y - s.y);
                if (a[1] < 0) return prim + " with a negative width";
                if (len == 0 || a[1] == 0) break;
                const double nx = -(e.y - s.y) / len * a[1] * toMm / 2,
                             ny = (e.x - s.x) / len * a[1] * toMm / 2;
                FabRing ring{
                    {s.x - nx, s.y - ny}, {e.x - nx, e.y - ny}, {e.x + nx, e.y + ny}, {s.x + nx, s.y + ny}};
                shape.push_back({Rotated(ring, a[6]), dark});
                break;
            }
            case 21:
            case 22: {
                const double w = a[1] * toMm, h = a[2] * toMm, x = a[3] * toMm, y = a[4] * toMm;
                if (w < 0 || h < 0) return prim + " with a negative width or height";
                if (w == 0 || h == 0) break;
                FabRing ring = st.primitive == 21 ? Box(x - w / 2, y - h / 2, x + w / 2, y + h / 2)
                                                  : Box(x, y, x + w, y + h);
                shape.push_back({Rotated(ring, a[5]), dark});
                break;
            }
            case 4: {
                const double n = a[1];
                if (n != std::floor(n) || n < 1 || n > kMaxOutlineVertices)
                    return prim + " with " + std::to_string(n) + " vertices where 1 to " +
                           std::to_string(kMaxOutlineVertices) + " was expected";
                const size_t count = static_cast<size_t>(n);
                if (a.size() != 2 * count + 5)
                    return prim + " of " + std::to_string(count) + " vertices with " +
                           std::to_string(a.size()) + " arguments where " + std::to_string(2 * count + 5) +
                           " were expected";
                FabRing ring;
                // The last point repeats the first: it is not kept.
                for (size_t i = 0; i < count; ++i) ring.push_back({a[2 + 2 * i] * toMm, a[3 + 2 * i] * toMm});
                shape.push_back({Rotated(ring, a[2 * count + 4]), dark});
                break;
            }
            case 5: {
                const double n = a[1];
                if (n != std::floor(n) || n < 3 || n > 12)
                    return prim + " with " + std::to_string(n) + " vertices where 3 to 12 was expected";
                if (a[4] < 0) return prim + " with a negative diameter";
                FabRing ring;
                for (int i = 0; i < static_cast<int>(n); ++i) {
                    const double ang = 2 * std::numbers::pi * i / n;
                    ring.push_back({a[2] * toMm + a[4] * toMm / 2 * std::cos(ang),
                                    a[3] * toMm + a[4] * toMm / 2 * std::sin(ang)});
                }
                shape.push_back({Rotated(ring, a[5]), dark});
                break;
            }
            case 7: {
                if (!(a[2] > a[3]) || a[3] < 0 || a[4] < 0)
                    return prim +
                           " (thermal) where an outer diameter larger than the inner one, both and the gap "
                           "not negative, were expected";
                ThermalQuarters(a[0] * toMm, a[1] * toMm, a[2] * toMm, a[3] * toMm, a[4] * toMm, a[5], shape);
                break;
            }
            default:
                break;
        }
    }
    return {};
}

}  // namespace qm::fab
