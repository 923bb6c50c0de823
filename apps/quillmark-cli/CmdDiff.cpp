// quillmark-cli diff: what differs between two schemes, for reviewing a
// change to a scheme kept in version control.
//
//   diff A B [--units in|mm|um|th] [--layers N] [--json]
//
// Both files are read as the dialog reads them, into jobs of the same units
// (A's when --units is absent) and layer count (the highest layer either
// file names when --layers is absent), and compared entry by entry: the
// settings, the analysis ticks, the layer selection, the page options and
// every rule value by page, rule, role and layer or side.
//
// A file carries its lengths with 6 significant digits in its own units.
// When both files are in the same units their lengths compare exactly, so a
// change of the last written digit is found. When their units differ, each
// length is known only to half a unit in its 6th significant digit as its
// file wrote it, and two lengths are equal when they differ by no more than
// the two halves together: one scheme written in th and again in mm
// compares equal. Ratios, angles, counts and settings compare exactly.
//
// A file that names a layer beyond the most a job holds (qm::kMaxJobLayers)
// is refused without --layers.
//
// Exit status: 0 equal; 1 different; 2 usage or I/O error, a file with more
// layers than a job holds, or a file that could not be read without errors (the differences found in what
// could be read are still listed when the reading went to the end of both files).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "SchemeCommands.h"
#include "SchemeLoad.h"
#include "SchemeReview.h"
#include "model/RuleTable.h"
#include "scheme/SchemeRules.h"
#include "scheme/SchemeTables.h"
#include "units/NumberText.h"

namespace qmcli {
namespace {

struct DiffOptions {
    std::string a;
    std::string b;
    std::string units;
    int layers = -1;
    bool json = false;
};

struct LoadedScheme {
    SchemeIdentity id;
    std::unique_ptr<ReadOnlySchemeJob> job;
    bool complete = true;
};

// Half a unit in the 6th significant digit of `value` (in the comparison's
// units) as a file in `fileUnits` wrote it, in the comparison's units.
double HalfWrittenDigit(double value, eDesignUnits compareUnits, eDesignUnits fileUnits) {
    if (value == 0.0) return 0.0;
    const double written = fileUnits == compareUnits
                               ? value
                               : ConvertDesignUnits(value, compareUnits, fileUnits, kBaseUnitNanometer);
    if (written == 0.0 || !std::isfinite(written)) return 0.0;
    const double halfDigit = 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(written))) - 5.0);
    return halfDigit * std::fabs(value / written);
}

bool SameValue(const ReviewEntry& a, const ReviewEntry& b, eDesignUnits compareUnits, eDesignUnits unitsA,
               eDesignUnits unitsB) {
    if (a.kind != eReviewKind::Rule && a.kind != eReviewKind::Option) return a.setting == b.setting;
    // Files in one unit carry their numbers at the same precision: any
    // difference was written.
    if (a.value == kRuleEmpty || b.value == kRuleEmpty || !a.length || unitsA == unitsB)
        return a.value == b.value;
    // The last term only absorbs the rounding of the conversion itself.
    const double slack = HalfWrittenDigit(a.value, compareUnits, unitsA) +
                         HalfWrittenDigit(b.value, compareUnits, unitsB) +
                         1e-12 * std::max(std::fabs(a.value), std::fabs(b.value));
    return std::fabs(a.value - b.value) <= slack;
}

std::string Subject(const ReviewEntry& e) {
    switch (e.kind) {
        case eReviewKind::Setting:
            return e.name;
        case eReviewKind::Analysis:
            return qm::FormatString(kStrReviewAnalysis, {e.analysis, e.name});
        case eReviewKind::Layer:
            return qm::FormatString(kStrReviewLayerToCheck, {e.layer});
        case eReviewKind::Option:
            return e.role.empty() ? qm::FormatString(kStrReviewOptionSubject, {e.page, e.name})
                                  : qm::FormatString(kStrReviewOptionRoleSubject, {e.page, e.name, e.role});
        case eReviewKind::Rule:
            break;
    }
    return qm::FormatString(kStrReviewRuleSubject, {e.page, e.name, e.role, WhereText(e)});
}

// The significant digits that tell two values apart: the six a file carries
// when those differ, else as many more as it takes (17 tell any two doubles
// apart).
int DigitsApart(double a, double b) {
    for (int digits = 6; digits < 17; ++digits)
        if (qm::FormatC("%.*g", digits, a) != qm::FormatC("%.*g", digits, b)) return digits;
    return 17;
}

std::string ValueText(const ReviewEntry& e, int digits = 6) {
    if (e.kind == eReviewKind::Rule || e.kind == eReviewKind::Option) {
        if (e.value == kRuleEmpty) return qm::LoadString(kStrReviewEmpty);
        return digits > 6 ? qm::FormatC("%.*g", digits, e.value) : NumberText(e.value);
    }
    const SettingValue& v = e.setting;
    switch (v.type) {
        case SettingValue::Type::Text:
            return e.keyword == qm::SchemeKeywordName(qm::kKw_SCHEME_NAME)
                       ? qm::FormatString(kStrReviewQuoted, {v.text})
                       : v.text;
        case SettingValue::Type::Int:
            return std::to_string(v.number);
        case SettingValue::Type::Flag:
            return qm::LoadString(v.flag ? kStrReviewYes : kStrReviewNo);
        case SettingValue::Type::None:
            break;
    }
    return qm::LoadString(kStrReviewNone);
}

nlohmann::ordered_json ValueJsonOf(const ReviewEntry& e) {
    if (e.kind == eReviewKind::Rule || e.kind == eReviewKind::Option) return ValueJson(e.value);
    const SettingValue& v = e.setting;
    switch (v.type) {
        case SettingValue::Type::Text:
            return v.text;
        case SettingValue::Type::Int:
            return v.number;
        case SettingValue::Type::Flag:
            return v.flag;
        case SettingValue::Type::None:
            break;
    }
    return nullptr;
}

// Everything a comparison looks at, in the order it is listed.
std::vector<ReviewEntry> Entries(LoadedScheme& s) {
    std::vector<ReviewEntry> entries = SettingEntries(*s.job, s.id.name, s.id.location);
    std::vector<ReviewEntry> rules = RuleEntries(*s.job);
    entries.insert(entries.end(), std::make_move_iterator(rules.begin()),
                   std::make_move_iterator(rules.end()));
    return entries;
}

// Reads one file into a job; false (reason printed) when nothing can be compared.
bool Load(const SchemeFile& file, const std::string& path, int layers, eDesignUnits units, LoadedScheme& s) {
    s.id = file.Identity();
    s.job = std::make_unique<ReadOnlySchemeJob>(layers, units, kBaseUnitNanometer, "");
    switch (file.ReadInto(*s.job)) {
        case qm::eSchemeReadResult::Read:
            return true;
        case qm::eSchemeReadResult::ParseErrors:
            s.complete = false;
            PrintError(qm::FormatString(kStrReviewIncomplete, {path}));
            return true;
        case qm::eSchemeReadResult::Stopped:
        case qm::eSchemeReadResult::Missing:
        case qm::eSchemeReadResult::ParserOpenFailed:
            break;
    }
    return false;
}

int RunDiff(const DiffOptions& o) {
    eDesignUnits units = kDesUnitTh;
    if (!o.units.empty() && !ParseUnitsOption(o.units, units)) return kExitUsage;
    SchemeFile fileA, fileB;
    if (!fileA.Parse(o.a) || !fileB.Parse(o.b)) return kExitUsage;
    const SchemeIdentity& idA = fileA.Identity();
    const SchemeIdentity& idB = fileB.Identity();
    if (o.units.empty()) units = idA.units;
    int layersA = 0, layersB = 0;
    if (!fileA.JobLayers(o.layers, layersA) || !fileB.JobLayers(o.layers, layersB)) return kExitUsage;
    const int layers = std::max(layersA, layersB);

    LoadedScheme a, b;
    if (!Load(fileA, o.a, layers, units, a) || !Load(fileB, o.b, layers, units, b)) return kExitUsage;

    const std::vector<ReviewEntry> entriesA = Entries(a);
    const std::vector<ReviewEntry> entriesB = Entries(b);
    nlohmann::ordered_json differences = nlohmann::ordered_json::array();
    std::string lines;
    int count = 0;
    // Both jobs have the same layers, so the two lists match entry by entry.
    for (size_t i = 0; i < entriesA.size() && i < entriesB.size(); ++i) {
        const ReviewEntry& ea = entriesA[i];
        const ReviewEntry& eb = entriesB[i];
        if (SameValue(ea, eb, units, idA.units, idB.units)) continue;
        ++count;
        if (o.json) {
            nlohmann::ordered_json d = EntryJson(ea);
            if (ea.kind == eReviewKind::Rule || ea.kind == eReviewKind::Option)
                d["units"] = ea.length ? nlohmann::ordered_json(UnitsWord(units)) : nlohmann::ordered_json();
            d["a"] = ValueJsonOf(ea);
            d["b"] = ValueJsonOf(eb);
            d["text"] = Subject(ea);
            differences.push_back(std::move(d));
        } else {
            const bool numbers = (ea.kind == eReviewKind::Rule || ea.kind == eReviewKind::Option) &&
                                 ea.value != kRuleEmpty && eb.value != kRuleEmpty;
            const int digits = numbers ? DigitsApart(ea.value, eb.value) : 6;
            lines += qm::FormatString(kStrReviewDifference,
                                      {Subject(ea), ValueText(ea, digits), ValueText(eb, digits)});
            lines += '\n';
        }
    }

    std::string out;
    if (o.json) {
        nlohmann::ordered_json report;
        report["a"] = o.a;
        report["b"] = o.b;
        report["units"] = UnitsWord(units);
        report["layers"] = layers;
        report["equal"] = count == 0;
        report["complete"] = a.complete && b.complete;
        report["differences"] = std::move(differences);
        // A scheme name or a path need not be UTF-8; JSON must be.
        out = report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    } else if (count == 0) {
        out = qm::FormatString(kStrReviewEqual, {o.a, o.b, UnitsWord(units)}) + "\n";
    } else {
        out = qm::FormatString(kStrReviewHeader, {o.a, o.b, UnitsWord(units)}) + "\n" + lines +
              qm::FormatString(kStrReviewCount, {count}) + "\n";
    }
    if (!WriteSchemeOutput("-", out)) return kExitUsage;
    if (!a.complete || !b.complete) return kExitUsage;
    return count == 0 ? kExitOk : kExitProblems;
}

void AddDiffCommand(CLI::App& app, int& status) {
    auto o = std::make_shared<DiffOptions>();
    CLI::App* c = app.add_subcommand("diff", qm::LoadString(kStrReviewDiffHelp));
    c->add_option("A", o->a, qm::LoadString(kStrReviewDiffFilesHelp))->required();
    c->add_option("B", o->b, qm::LoadString(kStrReviewDiffFilesHelp))->required();
    c->add_option("--units", o->units, qm::LoadString(kStrReviewDiffUnitsHelp));
    c->add_option("--layers", o->layers, qm::LoadString(kStrReviewDiffLayersHelp))
        ->check(CLI::Range(0, qm::kMaxJobLayers));
    c->add_flag("--json", o->json, qm::LoadString(kStrReviewDiffJsonHelp));
    c->footer(qm::LoadString(kStrReviewDiffExitCodes));
    c->callback([o, &status] { status = RunDiff(*o); });
}

}  // namespace

QMCLI_COMMAND(AddDiffCommand);

}  // namespace qmcli
