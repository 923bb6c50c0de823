// A scheme for the copper checks' tests: millimetre rules on the Signal and
// Plane pages of a job with a few copper layers, analyses ticked one by one,
// and the findings a check hands back looked up by rule.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Checks.h"
#include "Rules.h"
#include "model/Catalogue.h"
#include "model/DialogSettings.h"
#include "model/PageOptions.h"
#include "model/RuleTable.h"

namespace qm::native::test {

struct CopperScheme {
    DialogSettings settings;
    CRuleTable signal;
    CRuleTable plane;
    PageOptions pages;

    explicit CopperScheme(int layers = 2)
        : signal(layers, kRulePages[kPageSignal].lastColumn, kDesUnitMM, kBaseUnitNanometer),
          plane(layers, kRulePages[kPagePlane].lastColumn, kDesUnitMM, kBaseUnitNanometer) {
        settings.SetLayerCount(layers);
        for (int i = 1; i <= layers; ++i) settings.SelectLayer(i, true);
    }
    CopperScheme& Tick(int analysis) {
        settings.SetAnalysis(analysis, true);
        return *this;
    }
    // The values of `keyword`'s columns on `row`, in column order (a
    // parameter first, then the triple or the pair); -1 leaves one empty.
    CopperScheme& Rule(const std::string& keyword, int row, std::initializer_list<double> values) {
        const std::optional<RuleKeywordSpan> span = FindRuleKeyword(keyword);
        EXPECT_TRUE(span) << keyword;
        if (!span) return *this;
        CRuleTable& table = span->page == kPagePlane ? plane : signal;
        int column = span->firstColumn;
        for (double v : values) table.Set(v, row, column++, true);
        return *this;
    }
    RuleSet Rules() const {
        RuleTableSet tables;
        tables.signal = const_cast<CRuleTable*>(&signal);
        tables.plane = const_cast<CRuleTable*>(&plane);
        return RuleSet(settings, tables, pages, kDesUnitMM);
    }
};

inline std::vector<Finding> Of(const Findings& f, const std::string& keyword) {
    std::vector<Finding> out;
    for (const Finding& h : f.hazards)
        if (h.keyword == keyword) out.push_back(h);
    return out;
}

inline const Unchecked* NotChecked(const Findings& f, int analysis) {
    for (const Unchecked& u : f.notChecked)
        if (u.analysis == analysis) return &u;
    return nullptr;
}

inline bool IsChecked(const Findings& f, int analysis) {
    for (int a : f.checked)
        if (a == analysis) return true;
    return false;
}

// The values of hazards, smallest first.
inline std::vector<double> Values(std::vector<Finding> found) {
    std::vector<double> v;
    for (const Finding& f : found) v.push_back(f.measured);
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace qm::native::test
