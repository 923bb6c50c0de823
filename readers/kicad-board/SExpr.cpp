#include "kicad-board/SExpr.h"

#include "res/Strings.h"

namespace qm::kicad {

std::string_view SNode::Head() const {
    if (!isList || items.empty() || items[0].isList || items[0].quoted) return {};
    return items[0].text;
}

const SNode* SNode::Find(std::string_view name) const {
    for (const SNode& item : items)
        if (item.Head() == name) return &item;
    return nullptr;
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

class Reader {
public:
    Reader(std::string_view text, SExprError& error, const SExprKeep& keep, const SExprStop& stopAfter,
           SExprEnd* end)
        : text_(text), error_(error), keep_(keep), stopAfter_(stopAfter), end_(end) {}

    bool Document(SNode& root) {
        SkipBlanks();
        if (pos_ >= text_.size()) return Fail(line_, LoadString(kStrSExprEmpty));
        if (text_[pos_] != '(') return Fail(line_, LoadString(kStrSExprNoList));
        if (!List(root, 1, true)) return false;
        if (end_) {
            *end_ = {pos_, line_, stopped_};
            return true;
        }
        SkipBlanks();
        if (pos_ < text_.size()) return Fail(line_, LoadString(kStrSExprTrailing));
        return true;
    }

private:
    bool Fail(int line, std::string message) {
        error_.line = line;
        error_.message = std::move(message);
        return false;
    }

    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
    }

    // At "(": reads the list up to its ")". With `keep` false only the head
    // is stored and the rest is checked and dropped.
    bool List(SNode& node, int depth, bool keep) {
        if (depth > kSExprMaxDepth) return Fail(line_, FormatString(kStrSExprTooDeep, {kSExprMaxDepth}));
        node.isList = true;
        node.line = line_;
        ++pos_;  // "("
        for (;;) {
            SkipBlanks();
            if (pos_ >= text_.size()) return Fail(node.line, LoadString(kStrSExprUnclosedList));
            const char c = text_[pos_];
            if (c == ')') {
                ++pos_;
                return true;
            }
            SNode item;
            if (c == '(') {
                // Lists directly inside the top one are kept as `keep_` says.
                bool keepItem = keep;
                const std::string_view head = depth == 1 ? PeekHead() : std::string_view();
                if (depth == 1 && keep_) keepItem = keep_(head);
                if (!List(item, depth + 1, keepItem)) return false;
                if (depth == 1 && stopAfter_ && stopAfter_(head)) {
                    node.items.push_back(std::move(item));
                    stopped_ = true;
                    return true;
                }
                if (!keep) continue;
            } else if (c == '"') {
                if (!Quoted(item)) return false;
                if (!keep && !node.items.empty()) continue;
            } else {
                if (!Atom(item)) return false;
                if (!keep && !node.items.empty()) continue;
            }
            node.items.push_back(std::move(item));
        }
    }

    // The bare atom after the "(" at pos_, without moving.
    std::string_view PeekHead() const {
        size_t p = pos_ + 1;
        while (p < text_.size() && IsBlank(text_[p])) ++p;
        if (p < text_.size() && text_[p] == '"') return {};  // a quoted head is none
        size_t end = p;
        while (end < text_.size() && !IsBlank(text_[end]) && text_[end] != '(' && text_[end] != ')' &&
               text_[end] != '\0')
            ++end;
        return text_.substr(p, end - p);
    }

    bool Atom(SNode& node) {
        node.line = line_;
        const size_t start = pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (IsBlank(c) || c == '(' || c == ')') break;
            if (c == '\0') return Fail(line_, LoadString(kStrSExprNul));
            ++pos_;
        }
        node.text.assign(text_.substr(start, pos_ - start));
        return true;
    }

    bool Quoted(SNode& node) {
        node.line = line_;
        node.quoted = true;
        ++pos_;  // the opening quote
        for (;;) {
            if (pos_ >= text_.size()) return Fail(node.line, LoadString(kStrSExprUnclosedString));
            char c = text_[pos_++];
            if (c == '"') break;
            if (c == '\0') return Fail(line_, LoadString(kStrSExprNul));
            if (c == '\n') ++line_;
            if (c == '\\') {
                if (pos_ >= text_.size()) return Fail(node.line, LoadString(kStrSExprUnclosedString));
                c = text_[pos_++];
                switch (c) {
                    case 'n':
                        c = '\n';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case 't':
                        c = '\t';
                        break;
                    case '\n':
                        ++line_;
                        break;
                    case '\0':
                        return Fail(line_, LoadString(kStrSExprNul));
                    default:
                        break;  // \" \\ and any other character stand for themselves
                }
            }
            node.text.push_back(c);
        }
        // A string is a whole item: "(a "b"c)" is a fault, not two items.
        if (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '(' && text_[pos_] != ')')
            return Fail(line_, LoadString(kStrSExprQuoteInAtom));
        return true;
    }

    std::string_view text_;
    SExprError& error_;
    const SExprKeep& keep_;
    const SExprStop& stopAfter_;
    SExprEnd* end_;
    bool stopped_ = false;
    size_t pos_ = 0;
    int line_ = 1;
};

}  // namespace

bool ReadSExpr(std::string_view text, SNode& root, SExprError& error, const SExprKeep& keep,
               const SExprStop& stopAfter, SExprEnd* end) {
    root = SNode();
    return Reader(text, error, keep, stopAfter, end).Document(root);
}

}  // namespace qm::kicad
