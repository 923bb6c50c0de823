// Reading the words and lists of the command line, alike for every subcommand.
// Letter case is folded for ASCII only, whatever the locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

}  // namespace qmcli
