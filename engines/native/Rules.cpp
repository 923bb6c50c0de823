#include "Rules.h"

#include <cstdlib>

#include "model/Catalogue.h"

namespace qm::native {

bool Limits::Any() const {
    return IsFilledValue(severe) || IsFilledValue(moderate) || IsFilledValue(warning) ||
           IsFilledValue(minimum) || IsFilledValue(maximum);
}

std::optional<eSeverity> GradeMinimum(const Limits& limits, double value, double tolerance) {
    const double steps[3] = {limits.severe, limits.moderate, limits.warning};
    for (int i = 0; i < 3; ++i)
        if (IsFilledValue(steps[i]) && value < steps[i] - tolerance) return static_cast<eSeverity>(i);
    return std::nullopt;
}

std::optional<eSeverity> GradeMaximum(const Limits& limits, double value, double tolerance) {
    const double steps[3] = {limits.severe, limits.moderate, limits.warning};
    for (int i = 0; i < 3; ++i)
        if (IsFilledValue(steps[i]) && value > steps[i] + tolerance) return static_cast<eSeverity>(i);
    return std::nullopt;
}

std::optional<eSeverity> GradePair(const Limits& limits, double value, double& limit, double tolerance) {
    if (IsFilledValue(limits.minimum) && value < limits.minimum - tolerance) {
        limit = limits.minimum;
        return eSeverity::kSevere;
    }
    if (IsFilledValue(limits.maximum) && value > limits.maximum + tolerance) {
        limit = limits.maximum;
        return eSeverity::kSevere;
    }
    return std::nullopt;
}

double LimitOf(const Limits& limits, eSeverity severity) {
    switch (severity) {
        case eSeverity::kSevere:
            return limits.severe;
        case eSeverity::kModerate:
            return limits.moderate;
        case eSeverity::kWarning:
            return limits.warning;
    }
    return kRuleEmpty;
}

RuleSet::RuleSet(const DialogSettings& settings, const RuleTableSet& tables, const PageOptions& pages,
                 eDesignUnits units)
    : settings_(settings), tables_(tables), pages_(pages), units_(units) {}

bool RuleSet::Ticked(int analysis) const {
    return settings_.IsAnalysisTicked(analysis);
}

bool RuleSet::Selected(int copperIndex) const {
    return settings_.IsLayerSelected(copperIndex);
}

int RuleSet::LayerCount() const {
    return settings_.LayerCount();
}

double RuleSet::ToMm(double value) const {
    return ConvertDesignUnits(value, units_, kDesUnitMM, kBaseUnitNanometer);
}

double RuleSet::FromMm(double mm) const {
    return ConvertDesignUnits(mm, kDesUnitMM, units_, kBaseUnitNanometer);
}

std::optional<Limits> RuleSet::For(std::string_view keyword, int row) const {
    const std::optional<RuleKeywordSpan> span = FindRuleKeyword(keyword);
    if (!span) return std::nullopt;
    const CRuleTable* table = TableOf(tables_, span->page);
    if (!table || row < 1 || row > table->Rows()) return std::nullopt;
    Limits limits;
    for (int column = span->firstColumn; column <= span->lastColumn; ++column) {
        const RuleGroupDef* group = FindRuleGroup(span->page, column);
        if (!group) continue;
        double v = table->Current(row, column);
        if (IsFilledValue(v) && !IsUnitlessColumn(span->page, column)) v = ToMm(v);
        const int index = column - group->firstColumn;
        switch (group->kind) {
            case kRuleSeverity:
            case kRuleRegistration:
                (index == 0 ? limits.severe : index == 1 ? limits.moderate : limits.warning) = v;
                break;
            case kRuleMinMax:
                (index == 0 ? limits.minimum : limits.maximum) = v;
                break;
            case kRuleAngle:
            case kRuleRatio:
            case kRuleClearance:
                limits.parameter = v;
                break;
        }
    }
    return limits;
}

Limits RuleSet::TextStrokeWidth() const {
    Limits limits;
    const SignalPageOptions& s = pages_.signal;
    if (IsFilledValue(s.strokeMin)) limits.minimum = ToMm(s.strokeMin);
    if (IsFilledValue(s.strokeMax)) limits.maximum = ToMm(s.strokeMax);
    return limits;
}

Limits RuleSet::MinimumHoleSize() const {
    Limits limits;
    const DrillPageOptions& d = pages_.drill;
    if (IsFilledValue(d.holeSevere)) limits.severe = ToMm(d.holeSevere);
    if (IsFilledValue(d.holeModerate)) limits.moderate = ToMm(d.holeModerate);
    if (IsFilledValue(d.holeWarning)) limits.warning = ToMm(d.holeWarning);
    return limits;
}

bool RuleSet::IgnoreTeardrops() const {
    return pages_.signal.ignoreTeardrops != 0;
}

int RuleSet::TwoSpokeLegs() const {
    return std::atoi(pages_.plane.twoLegText.c_str());
}

int RuleSet::FourSpokeLegs() const {
    return std::atoi(pages_.plane.fourLegText.c_str());
}

int AnalysisOfRule(std::string_view keyword) {
    if (keyword == kAllThermalSpokesKeyword) return kAllThermalSpokesAnalysis;
    for (const PageOptionDef& option : kPageOptions)
        if (keyword == option.keyword) return option.analysis;
    for (std::string_view side : {std::string_view("_TOP"), std::string_view("_BTM")}) {
        if (keyword.size() <= side.size() || keyword.substr(keyword.size() - side.size()) != side) continue;
        const std::optional<RuleKeywordSpan> span =
            FindRuleKeyword(keyword.substr(0, keyword.size() - side.size()));
        if (span && RulePage(span->page).rows == kRowsSides) return span->analysis;
    }
    const std::optional<RuleKeywordSpan> span = FindRuleKeyword(keyword);
    return span && RulePage(span->page).rows == kRowsLayers ? span->analysis : 0;
}

void Findings::Checked(int analysis) {
    for (int a : checked)
        if (a == analysis) return;
    checked.push_back(analysis);
}

}  // namespace qm::native
