// A strict reader of KiCad's s-expression files.
//
// A file is one list: "(" a head atom and its items ")". An item is a list,
// a bare atom (a run of characters other than blanks, "(" and ")" that does
// not begin with '"'; it may hold a quote further on, as KiCad 5 wrote the
// text 0.96" unquoted) or a quoted string ("..." with \" \\ \n \r \t
// escapes). The whole text must be that one list and blanks: anything after
// it, an unclosed list or string, a word stuck to a quoted string, a ")" too
// many, a NUL byte or lists nested deeper than kSExprMaxDepth are refused
// with the line they are on.
//
// Large boards hold hundreds of thousands of lists that a reader of the
// layer stack does not need: `keep` decides for each list directly inside the
// top one, by its head, whether its contents are kept; a list not kept is
// still read and checked, but only its head and line stay. A reader that
// needs only the first sections says so in `stopAfter`, asked with the head
// of each list directly inside the top one once that list is closed: true
// ends the reading there, and the rest of the text is not looked at.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::kicad {

inline constexpr int kSExprMaxDepth = 200;

struct SNode {
    bool isList = false;
    bool quoted = false;  // an atom that was a quoted string
    std::string text;     // an atom's text; empty for a list
    int line = 0;         // where the atom or the list's "(" is
    std::vector<SNode> items;

    // The head of a list: its first item when that is a bare atom.
    std::string_view Head() const;
    // The first list item with the head `name`, or nullptr.
    const SNode* Find(std::string_view name) const;
};

struct SExprError {
    int line = 0;
    std::string message;  // from the string table
};

using SExprKeep = std::function<bool(std::string_view head)>;
using SExprStop = std::function<bool(std::string_view head)>;

// Where a reading ended: `offset` and `line` just after the list `stopAfter`
// chose, or after the top list's ")" (`stopped` false).
struct SExprEnd {
    size_t offset = 0;
    int line = 1;
    bool stopped = false;
};

// Reads `text` into `root` (the top list). False with `error` on any fault.
// With `end` given, text after the top list is not looked at (KiCad ignores
// it) and `end` says where the reading ended.
bool ReadSExpr(std::string_view text, SNode& root, SExprError& error, const SExprKeep& keep = nullptr,
               const SExprStop& stopAfter = nullptr, SExprEnd* end = nullptr);

}  // namespace qm::kicad
