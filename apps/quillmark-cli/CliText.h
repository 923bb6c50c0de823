// Reading the words and lists of the command line, alike for every subcommand.
// Letter case is folded for ASCII only, whatever the locale.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/Catalogue.h"
#include "units/NumberText.h"
#include "units/TextCase.h"

namespace qmcli {

using qm::EqualsNoCase;

// `s` without the blanks and tabs at either end.
inline std::string Trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return std::string();
    return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

// The items of a comma-separated list, each trimmed; an empty item stays in
// its place, so that it can be reported.
inline std::vector<std::string> SplitList(std::string_view list) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        items.push_back(Trim(list.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos) return items;
        start = comma + 1;
    }
}

// Whether a list is the word "all" (any letter case, blanks around it).
inline bool IsAllList(std::string_view list) {
    return EqualsNoCase(Trim(list), "all");
}

// A whole number from 1 to `last`.
inline bool ParsePosition(std::string_view text, long long last, int& position) {
    long long v = 0;
    if (!qm::ParseDecimalInt(text, v) || v < 1 || v > last) return false;
    position = static_cast<int>(v);
    return true;
}

// A list of analyses: "all", or analysis numbers and scheme keywords (any
// letter case). `wanted` ticks exactly the listed ones. An item that names
// no analysis stops the reading: false, with the item in `bad`.
inline bool ParseAnalysisList(std::string_view list, std::array<bool, qm::kAnalysisNum + 1>& wanted,
                              std::string& bad) {
    wanted.fill(false);
    if (IsAllList(list)) {
        wanted.fill(true);
        wanted[0] = false;
        return true;
    }
    for (const std::string& item : SplitList(list)) {
        int analysis = 0;
        if (!ParsePosition(item, qm::kAnalysisNum, analysis))
            for (const qm::AnalysisDef& a : qm::kAnalyses)
                if (EqualsNoCase(item, a.keyword)) analysis = a.row;
        if (analysis == 0) {
            bad = item;
            return false;
        }
        wanted[static_cast<size_t>(analysis)] = true;
    }
    return true;
}

// A list of layer positions: "all" (`all` set, no positions), or positions
// from 1 to `last`, in the order given. An item that is no such position
// stops the reading: false, with the item in `bad`.
inline bool ParsePositionList(std::string_view list, long long last, std::vector<int>& positions, bool& all,
                              std::string& bad) {
    positions.clear();
    all = IsAllList(list);
    if (all) return true;
    for (const std::string& item : SplitList(list)) {
        int position = 0;
        if (!ParsePosition(item, last, position)) {
            bad = item;
            return false;
        }
        positions.push_back(position);
    }
    return true;
}

}  // namespace qmcli
