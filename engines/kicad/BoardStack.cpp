#include "BoardStack.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace qm::kicad {

namespace {

// A token of the board's s-expressions: "(", ")" or an atom (a quoted
// string without its quotes, or a bare word).
struct Token {
    enum Kind { Open, Close, Atom, End } kind = End;
    std::string text;
    int line = 1;
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    Token Next() {
        while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_])) {
            if (text_[at_] == '\n') ++line_;
            ++at_;
        }
        Token t;
        t.line = line_;
        if (at_ >= text_.size()) return t;
        const char c = text_[at_];
        if (c == '(' || c == ')') {
            ++at_;
            t.kind = c == '(' ? Token::Open : Token::Close;
            return t;
        }
        t.kind = Token::Atom;
        if (c == '"') {
            for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
                if (text_[at_] == '\\' && at_ + 1 < text_.size()) ++at_;
                if (text_[at_] == '\n') ++line_;
                t.text += text_[at_];
            }
            if (at_ >= text_.size()) {
                t.kind = Token::End;  // an unclosed string ends the text
                return t;
            }
            ++at_;
            return t;
        }
        while (at_ < text_.size() && !std::strchr(" \t\r\n()", text_[at_])) t.text += text_[at_++];
        return t;
    }

    int Line() const { return line_; }

private:
    std::string_view text_;
    size_t at_ = 0;
    int line_ = 1;
};

bool IsCopperKind(const std::string& kind) {
    return kind == "signal" || kind == "power" || kind == "mixed" || kind == "jumper";
}

bool IsCopperName(const std::string& name) {
    return name.size() > 3 && name.compare(name.size() - 3, 3, ".Cu") == 0;
}

// Skips the rest of a list `depth` levels deep.
bool SkipList(Lexer& lex, int depth) {
    while (depth > 0) {
        const Token t = lex.Next();
        if (t.kind == Token::End) return false;
        depth += t.kind == Token::Open ? 1 : t.kind == Token::Close ? -1 : 0;
    }
    return true;
}

// The copper stack of `text`; `truncated` tells that the text ended
// before the layer list did.
bool ReadStack(std::string_view text, const std::string& file, std::vector<StackLayer>& copper,
               std::string& error, bool& truncated) {
    copper.clear();
    truncated = false;
    auto fail = [&](int line, const char* reason) {
        error = file + ":" + std::to_string(line) + ": " + reason;
        return false;
    };
    Lexer lex(text);
    Token t = lex.Next();
    const Token head = lex.Next();
    if (t.kind != Token::Open || head.kind != Token::Atom || head.text != "kicad_pcb")
        return fail(t.line, "not a KiCad board: it does not start with (kicad_pcb");
    // The top-level lists up to "(layers".
    int layersLine = 0;
    while (true) {
        t = lex.Next();
        truncated = t.kind == Token::End;
        if (t.kind == Token::Close || t.kind == Token::End)
            return fail(t.line, "the board has no layer list (layers ...)");
        if (t.kind != Token::Open) continue;
        const Token name = lex.Next();
        if (name.kind == Token::Atom && name.text == "layers") {
            layersLine = name.line;
            break;
        }
        const int depth = 1 + (name.kind == Token::Open) - (name.kind == Token::Close);
        if (!SkipList(lex, depth)) {
            truncated = true;
            return fail(name.line, "a list of the board is not closed");
        }
    }
    // (number name kind [user name] [hide]) ... )
    while (true) {
        t = lex.Next();
        if (t.kind == Token::Close) break;
        truncated = t.kind == Token::End;
        if (t.kind != Token::Open) return fail(layersLine, "the layer list (layers ...) is not closed");
        std::vector<Token> fields;
        for (Token f = lex.Next(); f.kind != Token::Close; f = lex.Next()) {
            truncated = f.kind == Token::End;
            if (f.kind != Token::Atom)
                return fail(truncated ? layersLine : f.line, "the layer list (layers ...) is not closed");
            fields.push_back(f);
        }
        if (fields.size() < 3) return fail(t.line, "a layer needs a number, a name and a type");
        const std::string& name = fields[1].text;
        const std::string& kind = fields[2].text;
        if (!IsCopperName(name)) continue;
        if (!IsCopperKind(kind)) return fail(t.line, "a copper layer of an unknown type");
        StackLayer layer{name, kind, std::string()};
        if (fields.size() > 3 && fields[3].text != "hide") layer.userName = fields[3].text;
        for (const StackLayer& other : copper)
            if (other.canonical == name) return fail(t.line, "a copper layer named twice");
        copper.push_back(std::move(layer));
    }
    if (copper.empty()) return fail(layersLine, "the board has no copper layer");
    return true;
}

}  // namespace

bool ReadBoardStackText(std::string_view text, const std::string& file, std::vector<StackLayer>& copper,
                        std::string& error) {
    bool truncated = false;
    return ReadStack(text, file, copper, error, truncated);
}

bool ReadBoardStack(const std::string& path, std::vector<StackLayer>& copper, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // The layer list comes after a few small lists: the head is read in
    // growing steps until the list is whole, so that a large board is not
    // read for it.
    std::string text;
    for (size_t step = 64 * 1024;; step *= 2) {
        const size_t had = text.size();
        text.resize(had + step);
        in.read(text.data() + had, static_cast<std::streamsize>(step));
        text.resize(had + static_cast<size_t>(in.gcount()));
        bool truncated = false;
        if (ReadStack(text, path, copper, error, truncated)) return true;
        if (!truncated || !in) return false;
    }
}

}  // namespace qm::kicad
