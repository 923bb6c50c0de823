#include "jobfolder/BoardScheme.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <tuple>

#include "env/FileReplace.h"
#include "env/RegularFile.h"
#include "model/Catalogue.h"
#include "model/RuleTable.h"
#include "res/Strings.h"
#include "scheme/SchemeJob.h"
#include "units/NumberText.h"

namespace fs = std::filesystem;

namespace qm {

namespace {

constexpr const char* kFingerprintFile = "Worvel.boardscheme";
// A scheme is a few tens of kilobytes; a larger file is nothing the import wrote.
constexpr long long kMostSchemeBytes = 4 * 1024 * 1024;

constexpr std::array<int, kAnalysisNum> kAll = [] {
    std::array<int, kAnalysisNum> a{};
    for (int i = 0; i < kAnalysisNum; ++i) a[static_cast<size_t>(i)] = i + 1;
    return a;
}();

// FNV-1a, 64 bits: enough to tell the text the import wrote from any edit.
std::string Fingerprint(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return FormatC("fnv1a64 %016llx\n", static_cast<unsigned long long>(h));
}

struct RuleSpot {
    eRulePage page;
    const RuleGroupDef* group;
};

// The rule group of a scheme keyword: a triple or a minimum and maximum.
std::optional<RuleSpot> FindSpot(std::string_view keyword) {
    for (int p = 0; p < kRulePageNum; ++p) {
        const auto page = static_cast<eRulePage>(p);
        for (const RuleGroupDef& g : RuleGroups(page))
            if (keyword == g.keyword && (g.kind == kRuleSeverity || g.kind == kRuleMinMax))
                return RuleSpot{page, &g};
    }
    return std::nullopt;
}

// The rows of `layers` on a page: job layers 1 to N, or the two sides.
std::vector<int> RowsOf(eBoardLayers layers, eRulePage page, int layerCount) {
    std::vector<int> rows;
    const bool sides = RulePage(page).rows == kRowsSides;
    const int count = sides ? kSideRowNum : layerCount;
    for (int row = 1; row <= count; ++row) {
        const bool outer = sides || row == 1 || row == count;
        if (layers == eBoardLayers::All || (layers == eBoardLayers::Outer) == outer) rows.push_back(row);
    }
    return rows;
}

unsigned LayersWordId(eBoardLayers layers) {
    switch (layers) {
        case eBoardLayers::Outer:
            return kStrBoardSchemeOuterLayers;
        case eBoardLayers::Inner:
            return kStrBoardSchemeInnerLayers;
        case eBoardLayers::All:
            break;
    }
    return kStrBoardSchemeAllLayers;
}

std::string Stem(const char* longStem) {
    std::string s = longStem;
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

std::string Mm(double mm) {
    return FormatG(mm) + " mm";
}

// The smallest minimum the board states for each place of the scheme.
struct Taken {
    double mm;
    const BoardMinimum* source;
};

std::string SchemeText(const BoardSchemeRequest& request, std::vector<std::string>& details, bool& any) {
    const auto units = static_cast<eDesignUnits>(request.units);
    SchemeJob job(request.layers, units, kBaseUnitNanometer, "");
    job.settings.schemeName = kBoardSchemeName;
    job.settings.schemeLocation = SchemeLocation::Local;
    LoadDefaults(job.Tables(), job.IsTelmo());
    const auto inUnits = [&](double mm) {
        return ConvertDesignUnits(mm, kDesUnitMM, units, kBaseUnitNanometer);
    };

    std::map<std::tuple<int, int, int>, Taken> cells;  // page, column, row
    std::optional<Taken> hole;
    bool holeTicked = false;
    for (const BoardMinimum& m : request.rules.minimums) {
        if (!(m.mm > 0.0)) continue;
        if (m.keyword == kMinimumHoleSize) {
            if (!hole || m.mm < hole->mm) hole = Taken{m.mm, &m};
            continue;
        }
        const std::optional<RuleSpot> spot = FindSpot(m.keyword);
        if (!spot) continue;
        for (int row : RowsOf(m.layers, spot->page, request.layers)) {
            const auto key = std::make_tuple(static_cast<int>(spot->page), spot->group->firstColumn, row);
            auto it = cells.find(key);
            if (it == cells.end() || m.mm < it->second.mm) cells[key] = Taken{m.mm, &m};
        }
    }

    const RuleTableSet tables = job.Tables();
    for (const auto& [key, taken] : cells) {
        const auto [page, column, row] = key;
        CRuleTable* table = TableOf(tables, static_cast<eRulePage>(page));
        if (!table) continue;
        const RuleGroupDef* group = FindRuleGroup(static_cast<eRulePage>(page), column);
        if (group->kind == kRuleMinMax) {
            table->Set(inUnits(taken.mm), row, column, true);
            table->Set(kRuleEmpty, row, column + 1, true);
        } else {
            table->Set(inUnits(taken.mm), row, column, true);
            table->Set(inUnits(taken.mm + kBoardModerateStepMm), row, column + 1, true);
            table->Set(inUnits(taken.mm + kBoardWarningStepMm), row, column + 2, true);
        }
    }
    if (hole) {
        for (const auto& [which, step] :
             {std::pair{eHoleValue::Severe, 0.0}, std::pair{eHoleValue::Moderate, kBoardModerateStepMm},
              std::pair{eHoleValue::Warning, kBoardWarningStepMm}})
            (void)job.pages.drill.SetHoleValue(which, inUnits(hole->mm + step), units, kBaseUnitNanometer);
        holeTicked = true;
    }

    // One line per rule the board stated, as it was taken.
    for (const BoardMinimum& m : request.rules.minimums) {
        if (!(m.mm > 0.0)) continue;
        const std::string where = LoadString(LayersWordId(m.layers));
        if (m.keyword == kMinimumHoleSize) {
            details.push_back(FormatString(kStrBoardSchemeRule, {LoadString(kStrBoardSchemeHoleSize), where,
                                                                 Mm(m.mm), Mm(m.mm + kBoardModerateStepMm),
                                                                 Mm(m.mm + kBoardWarningStepMm), m.from}));
            continue;
        }
        const std::optional<RuleSpot> spot = FindSpot(m.keyword);
        if (!spot || !TableOf(tables, spot->page)) continue;
        const std::string name = Stem(spot->group->longStem);
        if (spot->group->kind == kRuleMinMax)
            details.push_back(FormatString(kStrBoardSchemeRulePair, {name, where, Mm(m.mm), m.from}));
        else
            details.push_back(
                FormatString(kStrBoardSchemeRule, {name, where, Mm(m.mm), Mm(m.mm + kBoardModerateStepMm),
                                                   Mm(m.mm + kBoardWarningStepMm), m.from}));
    }
    any = !details.empty();

    for (int a : request.analyses)
        if (a != 15 || holeTicked) job.SetAnalysisTick(a, true);
    for (int n = 1; n <= request.layers; ++n) job.settings.SelectLayer(n, true);
    job.CollectGroups();
    return job.Text(kBoardSchemeName, SchemeLocation::Local);
}

BoardSchemeResult Done(BoardSchemeResult r, eBoardScheme outcome, std::string message) {
    r.outcome = outcome;
    r.message = std::move(message);
    return r;
}

}  // namespace

std::span<const int> AllAnalyses() {
    return kAll;
}

BoardSchemeResult WriteBoardScheme(const BoardSchemeRequest& request) {
    BoardSchemeResult r;
    r.path = SchemePath(request.configDir, std::string(kBoardSchemeName) + kSchemeExtension);
    const std::string fingerprintPath = (fs::path(request.layoutDir) / kFingerprintFile).string();

    std::vector<std::string> details;
    bool any = false;
    const std::string text = SchemeText(request, details, any);
    if (!any) return Done(r, eBoardScheme::NoRules, "");

    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(r.path, ec));
    if (exists) {
        std::string current, recorded;
        const bool read = ReadRegularFile(r.path, kMostSchemeBytes, current).Ok() &&
                          ReadRegularFile(fingerprintPath, 256, recorded).Ok();
        if (!read || recorded != Fingerprint(current))
            return Done(r, eBoardScheme::Kept, FormatString(kStrBoardSchemeKept, {kBoardSchemeName, r.path}));
        if (current == text)
            return Done(r, eBoardScheme::Unchanged,
                        FormatString(kStrBoardSchemeUnchanged, {kBoardSchemeName, r.path}));
    }
    // The fingerprint first: a scheme written without one would be kept as
    // the user's at the next import, never the other way round.
    int error = 0;
    eReplaceStep step{};
    if (!ReplaceFileContent(fingerprintPath, Fingerprint(text), nullptr, &error, &step) ||
        !ReplaceFileContent(r.path, text, nullptr, &error, &step))
        return Done(r, eBoardScheme::Failed,
                    FormatString(kStrBoardSchemeFailed,
                                 {kBoardSchemeName, r.path, std::string(std::strerror(error))}));
    r.details = std::move(details);
    return Done(
        r, exists ? eBoardScheme::Replaced : eBoardScheme::Written,
        FormatString(exists ? kStrBoardSchemeReplaced : kStrBoardSchemeWritten, {kBoardSchemeName, r.path}));
}

}  // namespace qm
