/*
 * Reads KiCad's text report line by line in a single pass and turns it into a list of violations.
 * A bracketed head line starts a violation, and the indented lines below it add its rule name and
 * its items until an unindented or blank line closes it. Alongside, the count declared for the DRC
 * violations section is compared with the heads found there, so that a report only partly
 * understood is rejected rather than passed on as complete.
 */
#include "DrcReport.h"

#include "units/NumberText.h"

namespace qm::kicad {

namespace {

bool StartsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// The number that starts `s` (up to the next blank), into `v`.
bool LeadingNumber(std::string_view s, double& v) {
    // Without a delimiter `end` is npos and the whole rest is tried. "0.1500 mm)" yields "0.1500".
    const size_t end = s.find_first_of(" ,)");
    return ParseDecimalReal(s.substr(0, end), v);
}

// The caller has checked for the leading "[" and for "]: ". In "[clearance]: text" the bracket is
// found at 10, so the code is the 9 characters from 1.
void ReadHeadLine(std::string_view line, DrcViolation& v) {
    // [code]: text (rule NAME ... limit mm; actual VALUE mm)
    const size_t close = line.find("]: ");
    v.code = std::string(line.substr(1, close - 1));
    v.text = std::string(line.substr(close + 3));
    // The last match is taken, so the same words earlier in the text do no harm.
    const size_t actual = line.rfind("; actual ");
    if (actual != std::string_view::npos) v.hasActual = LeadingNumber(line.substr(actual + 9), v.actual);
}

void ReadItemLine(std::string_view line, DrcViolation& v) {
    // @(X mm, Y mm): description
    DrcItem item;
    line.remove_prefix(2);
    const size_t comma = line.find(", ");
    const size_t close = line.find("): ");
    // A malformed item is dropped, but its violation stays.
    if (comma == std::string_view::npos || close == std::string_view::npos || comma > close) return;
    if (!LeadingNumber(line, item.x) || !LeadingNumber(line.substr(comma + 2), item.y)) return;
    item.description = std::string(line.substr(close + 3));
    v.items.push_back(std::move(item));
}

}  // namespace

bool ParseDrcReport(std::string_view report, std::vector<DrcViolation>& violations) {
    bool isReport = false;
    long long declared = -1;  // "** Found N DRC violations **"
    long long inSection = 0;
    bool inViolations = false;
    DrcViolation* current = nullptr;
    while (!report.empty()) {
        size_t eol = report.find('\n');
        std::string_view line = report.substr(0, eol);
        report.remove_prefix(eol == std::string_view::npos ? report.size() : eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (StartsWith(line, "** Drc report for ")) isReport = true;
        if (StartsWith(line, "** Found ")) {
            constexpr std::string_view kTail = " DRC violations **";
            // Only the first such heading sets the count. A "** Found" line with another ending
            // turns counting off, so later violations are collected but not counted.
            inViolations = line.size() > kTail.size() && line.substr(line.size() - kTail.size()) == kTail &&
                           declared < 0 &&
                           ParseDecimalInt(line.substr(9, line.size() - 9 - kTail.size()), declared);
            current = nullptr;
            continue;
        }
        if (StartsWith(line, "[") && line.find("]: ") != std::string_view::npos) {
            if (inViolations) ++inSection;
            violations.emplace_back();
            // Points into the vector, which may move when it grows; it is therefore set anew after
            // each emplace_back.
            current = &violations.back();
            ReadHeadLine(line, *current);
            continue;
        }
        const size_t indent = line.find_first_not_of(' ');
        if (!current || indent == 0 || indent == std::string_view::npos) {
            current = nullptr;
            continue;
        }
        line.remove_prefix(indent);
        if (StartsWith(line, "Rule: ")) {
            const size_t semi = line.find(';');
            current->rule =
                std::string(line.substr(6, semi == std::string_view::npos ? line.npos : semi - 6));
        } else if (StartsWith(line, "@(")) {
            ReadItemLine(line, *current);
        }
    }
    // On false, `violations` still holds what was read. A missing heading leaves `declared` at -1
    // and also fails.
    return isReport && declared >= 0 && declared == inSection;
}

}  // namespace qm::kicad
