// The time of day a run's result line ends with (" (14:02:31)", when the
// run ended), for tests that compare the result the line gives.
#pragma once

#include <regex>
#include <string>

namespace qm::test {

// The line without its time; a line that has none comes back with
// " <no time>" after it, so that a comparison with the plain text fails.
inline std::string ResultText(const std::string& line) {
    static const std::regex kTime(" \\(([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\\)$");
    std::smatch m;
    if (!std::regex_search(line, m, kTime)) return line + " <no time>";
    return line.substr(0, static_cast<size_t>(m.position(0)));
}

// A front end's output with the time taken off every line that ends with one.
inline std::string WithoutRunTimes(const std::string& text) {
    static const std::regex kTime(" \\(([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\\)(\n|\"|$)");
    return std::regex_replace(text, kTime, "$2");
}

}  // namespace qm::test
