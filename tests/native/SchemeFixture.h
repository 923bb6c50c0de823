// A scheme for the native checks' tests: the analyses ticked, the copper
// layers selected and the rule values set (in millimetres), and the hazards
// of one rule as a check hands them back.
//
//     test::Scheme scheme(2);
//     scheme.Tick(13).Triple("HOLE_TO_HOLE", 1, 0.2, 0.3, 0.4);
//     Findings out;
//     CheckDrill(board, scheme.Rules(), *board.geometry, out);
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Rules.h"
#include "model/Catalogue.h"
#include "model/DialogSettings.h"
#include "model/PageOptions.h"
#include "model/RuleTable.h"

namespace qm::native::test {

class Scheme {
public:
    // `layers` copper layers, all selected, nothing ticked, every rule empty.
    explicit Scheme(int layers)
        : tables_(std::make_unique<RuleTables>(layers, kDesUnitMM, kBaseUnitNanometer, false)) {
        settings_.SetLayerCount(layers);
        for (int n = 1; n <= layers; ++n) settings_.SelectLayer(n, true);
        rules_ = std::make_unique<RuleSet>(settings_, tables_->Set(), pages_, kDesUnitMM);
    }

    Scheme& Tick(int analysis) {
        settings_.SetAnalysis(analysis, true);
        return *this;
    }
    Scheme& Deselect(int layer) {
        settings_.SelectLayer(layer, false);
        return *this;
    }
    // The values of `keyword`'s columns on `row`, in column order (a
    // parameter first where the rule has one); kRuleEmpty leaves one empty.
    Scheme& Values(const std::string& keyword, int row, const std::vector<double>& values) {
        const std::optional<RuleKeywordSpan> span = FindRuleKeyword(keyword);
        EXPECT_TRUE(span) << keyword;
        if (!span) return *this;
        CRuleTable* table = TableOf(tables_->Set(), span->page);
        for (size_t i = 0; i < values.size(); ++i)
            table->Set(values[i], row, span->firstColumn + static_cast<int>(i), true);
        return *this;
    }
    // The same values on every row (every layer, or both sides).
    Scheme& Everywhere(const std::string& keyword, const std::vector<double>& values) {
        const std::optional<RuleKeywordSpan> span = FindRuleKeyword(keyword);
        if (!span) return Values(keyword, 1, values);
        for (int row = 1; row <= TableOf(tables_->Set(), span->page)->Rows(); ++row)
            Values(keyword, row, values);
        return *this;
    }
    PageOptions& Pages() { return pages_; }

    const RuleSet& Rules() const { return *rules_; }

private:
    DialogSettings settings_;
    std::unique_ptr<RuleTables> tables_;
    PageOptions pages_;
    std::unique_ptr<RuleSet> rules_;
};

inline constexpr eSeverity S = eSeverity::kSevere;
inline constexpr eSeverity M = eSeverity::kModerate;
inline constexpr eSeverity W = eSeverity::kWarning;

// The findings of one group's check (CheckDrill, CheckSoldermask, ...) of
// `board` under `scheme`.
using GroupCheck = void (*)(const Board&, const RuleSet&, const fab::FabGeometry&, Findings&);
inline Findings RunGroup(GroupCheck check, const Board& board, const Scheme& scheme) {
    Findings out;
    check(board, scheme.Rules(), *board.geometry, out);
    return out;
}

// The hazards of `keyword`, in the order found.
inline std::vector<Finding> HazardsOf(const Findings& out, const std::string& keyword) {
    std::vector<Finding> found;
    for (const Finding& f : out.hazards)
        if (f.keyword == keyword) found.push_back(f);
    return found;
}

// The reason `analysis` (or its `rule`) is not checked, or empty.
inline std::string WhyNotChecked(const Findings& out, int analysis, const std::string& rule = {}) {
    for (const Unchecked& u : out.notChecked) {
        if (u.analysis != analysis) continue;
        if (rule.empty() ? u.rules.empty() : std::find(u.rules.begin(), u.rules.end(), rule) != u.rules.end())
            return u.reason;
    }
    return {};
}

inline bool WasChecked(const Findings& out, int analysis) {
    return std::find(out.checked.begin(), out.checked.end(), analysis) != out.checked.end();
}

// What a test expects of one hazard: the value and the limit it broke (mm),
// its severity and where it is.
struct Expected {
    double measured;
    eSeverity severity;
    double limit;
    fab::FabPoint at;
};

// Compares hazards with expectations by place: each expected hazard must be
// the hazard nearest its place, within 0.1 µm in value.
inline void ExpectHazards(const std::vector<Finding>& found, const std::vector<Expected>& expected,
                          const std::string& what) {
    ASSERT_EQ(found.size(), expected.size()) << what;
    for (const Expected& e : expected) {
        const Finding* best = nullptr;
        double bestDistance = 1e300;
        for (const Finding& f : found) {
            const double d = std::hypot(f.at.x - e.at.x, f.at.y - e.at.y);
            if (d < bestDistance) bestDistance = d, best = &f;
        }
        ASSERT_NE(best, nullptr);
        SCOPED_TRACE(what + " at " + std::to_string(e.at.x) + ", " + std::to_string(e.at.y));
        EXPECT_LT(bestDistance, 0.001);
        EXPECT_NEAR(best->measured, e.measured, 1e-4);
        EXPECT_EQ(best->severity, e.severity);
        EXPECT_NEAR(best->limit, e.limit, 1e-9);
        EXPECT_LE(best->box.minX, best->at.x);
        EXPECT_GE(best->box.maxX, best->at.x);
        EXPECT_LE(best->box.minY, best->at.y);
        EXPECT_GE(best->box.maxY, best->at.y);
    }
}

}  // namespace qm::native::test
