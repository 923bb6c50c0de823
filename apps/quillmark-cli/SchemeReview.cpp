#include "SchemeReview.h"

#include <cstring>

#include "model/Catalogue.h"
#include "model/RuleTable.h"
#include "res/Strings.h"
#include "scheme/SchemeRules.h"
#include "scheme/SchemeTables.h"
#include "units/NumberText.h"

namespace qmcli {
namespace {

// The role of a page option's value line, named after its keyword.
std::string OptionRole(const char* valueKeyword) {
    struct Role {
        qm::eSchemeKeywordId keyword;
        unsigned id;
    };
    static constexpr Role kRoles[] = {
        {qm::kKw_SEVERE, kStrReviewRoleSevere},    {qm::kKw_MODERATE, kStrReviewRoleModerate},
        {qm::kKw_WARNING, kStrReviewRoleWarning},  {qm::kKw_MINIMUM, kStrReviewRoleMinimum},
        {qm::kKw_MAXIMUM, kStrReviewRoleMaximum},  {qm::kKw_2_SPOKE, kStrReviewRoleTwoLegs},
        {qm::kKw_4_SPOKE, kStrReviewRoleFourLegs},
    };
    for (const Role& r : kRoles)
        if (std::strcmp(qm::SchemeKeywordName(r.keyword), valueKeyword) == 0) return qm::LoadString(r.id);
    return valueKeyword;
}

// The long heading of a column split into the rule (its stem lines joined
// by blanks) and the role (its last line), as the widened grid shows them.
void NameByHeading(qm::eRulePage page, int column, ReviewEntry& e) {
    // A heading "Trace\nto Pad\nSevere" gives the name "Trace to Pad" and the role "Severe". A
    // heading of one line becomes the name and leaves the role empty; an unknown column leaves
    // both as they were.
    const qm::RuleColumnDef* def = qm::FindRuleColumn(page, column);
    if (!def) return;
    std::string heading = qm::LoadString(def->longId);
    const size_t last = heading.rfind('\n');
    if (last != std::string::npos) {
        e.role = heading.substr(last + 1);
        heading.resize(last);
    }
    for (char& c : heading)
        if (c == '\n') c = ' ';
    e.name = heading;
}

// Pass true for length when the value is a measure in design units, as for stroke widths and hole
// sizes, and false for counts and flags.
ReviewEntry Option(const std::string& page, const char* keyword, unsigned nameId, std::string role,
                   double value, bool length) {
    ReviewEntry e;
    e.kind = eReviewKind::Option;
    e.keyword = keyword;
    e.page = page;
    e.name = qm::LoadString(nameId);
    e.role = std::move(role);
    e.value = value;
    e.length = length;
    return e;
}

// A tie-leg count as the page holds it (a whole number as text).
double CountValue(const std::string& text) {
    long long v = 0;
    // Text that doesn't parse as a whole number becomes kRuleEmpty, so it shows as no value and
    // not as a count of zero.
    return qm::ParseDecimalInt(text, v) ? static_cast<double>(v) : kRuleEmpty;
}

ReviewEntry Setting(eReviewKind kind, const char* keyword, std::string name, SettingValue value) {
    ReviewEntry e;
    e.kind = kind;
    e.keyword = keyword;
    e.name = std::move(name);
    e.setting = std::move(value);
    return e;
}

// Flag, Int and Text set the type together with the member that belongs to it. Where there is
// nothing to show, callers pass a default SettingValue instead.
SettingValue Flag(bool on) {
    SettingValue v;
    v.type = SettingValue::Type::Flag;
    v.flag = on;
    return v;
}

SettingValue Int(long long n) {
    SettingValue v;
    v.type = SettingValue::Type::Int;
    v.number = n;
    return v;
}

SettingValue Text(std::string text) {
    SettingValue v;
    v.type = SettingValue::Type::Text;
    v.text = std::move(text);
    return v;
}

}  // namespace

std::vector<ReviewEntry> RuleEntries(qm::SchemeJob& job) {
    std::vector<ReviewEntry> out;
    const RuleTableSet tables = job.Tables();
    const PageOptions& pages = job.pages;
    for (const qm::SchemeRuleDef& def : qm::SchemeRules()) {
        // A rule that is absent under Telmo gives no entries at all for such a job, not even empty
        // ones.
        if (def.absentUnderTelmo && job.IsTelmo()) continue;
        const std::string page = qm::LoadString(qm::RulePage(def.page).titleId);
        std::span<const qm::RuleValueDef> values(def.values, static_cast<size_t>(def.valueCount));
        switch (def.kind) {
            case qm::eRuleBlockKind::PerLayer:
            case qm::eRuleBlockKind::PerSide: {
                const CRuleTable* table = qm::TableOf(tables, def.page);
                // Without a table for the page the whole block is skipped, its option line
                // included.
                if (!table) break;
                const bool sides = def.kind == qm::eRuleBlockKind::PerSide;
                if (def.optionLine)
                    out.push_back(Option(page, def.optionLine, kStrReviewIgnoreTeardrops, "",
                                         pages.signal.ignoreTeardrops ? 1.0 : 0.0, false));
                // The names of a column are the same on every row.
                std::vector<ReviewEntry> columns(values.size());
                // Headings are looked up once per column here; the row loop below copies these
                // templates and fills in the keyword, the place and the value.
                for (size_t i = 0; i < values.size(); ++i) {
                    ReviewEntry& e = columns[i];
                    e.kind = eReviewKind::Rule;
                    e.page = page;
                    NameByHeading(def.page, values[i].column, e);
                    e.length = values[i].converted;
                }
                // Rows count from 1 and the output goes row by row: 3 rows of 2 values give 6
                // entries, both values of row 1 first.
                for (int row = 1; row <= table->Rows(); ++row) {
                    for (size_t i = 0; i < values.size(); ++i) {
                        ReviewEntry e = columns[i];
                        // Row 2 of a per-side table has its own keyword; per-layer rows share one.
                        // The row number goes into side or layer, never both, and WhereText and
                        // EntryJson read zero there as not set.
                        e.keyword = sides && row == 2 ? def.bottomKeyword : def.keyword;
                        (sides ? e.side : e.layer) = row;
                        e.value = table->Current(row, values[i].column);
                        out.push_back(std::move(e));
                    }
                }
                break;
            }
            case qm::eRuleBlockKind::TextStrokeWidths:
                // Values are paired by position: the first in the definition must be the minimum
                // and the second the maximum, or the roles would be swapped.
                out.push_back(Option(page, def.keyword, kStrReviewTextStrokeWidth,
                                     OptionRole(values[0].keyword), pages.signal.strokeMin, true));
                out.push_back(Option(page, def.keyword, kStrReviewTextStrokeWidth,
                                     OptionRole(values[1].keyword), pages.signal.strokeMax, true));
                break;
            case qm::eRuleBlockKind::PadThermalSpokes:
                // Paired by position too, the two-leg count first. The page holds both as text,
                // hence CountValue.
                out.push_back(Option(page, def.keyword, kStrReviewTieLegs, OptionRole(values[0].keyword),
                                     CountValue(pages.plane.twoLegText), false));
                out.push_back(Option(page, def.keyword, kStrReviewTieLegs, OptionRole(values[1].keyword),
                                     CountValue(pages.plane.fourLegText), false));
                break;
            case qm::eRuleBlockKind::AllThermalSpokes:
                break;  // no values
            case qm::eRuleBlockKind::MinimumHoleSize:
                for (const qm::RuleValueDef& v : values) {
                    // Hole sizes are matched by keyword id, so the order in the definition is
                    // free. A value with another id stays kRuleEmpty but is still listed.
                    double value = kRuleEmpty;
                    if (v.id == qm::kKw_SEVERE) value = pages.drill.holeSevere;
                    if (v.id == qm::kKw_MODERATE) value = pages.drill.holeModerate;
                    if (v.id == qm::kKw_WARNING) value = pages.drill.holeWarning;
                    out.push_back(Option(page, def.keyword, kStrReviewMinimumHoleSize, OptionRole(v.keyword),
                                         value, true));
                }
                break;
        }
    }
    return out;
}

std::vector<ReviewEntry> SettingEntries(qm::SchemeJob& job, const std::string& schemeName,
                                        int schemeLocation) {
    const DialogSettings& s = job.settings;
    std::vector<ReviewEntry> out;
    out.push_back(Setting(eReviewKind::Setting, qm::SchemeKeywordName(qm::kKw_SCHEME_NAME),
                          qm::LoadString(kStrReviewSchemeName),
                          schemeName.empty() ? SettingValue{} : Text(schemeName)));
    const char* locationWord = qm::SchemeLocationWord(static_cast<SchemeLocation>(schemeLocation));
    out.push_back(Setting(eReviewKind::Setting, qm::SchemeKeywordName(qm::kKw_SCHEME_LOCATION),
                          qm::LoadString(kStrReviewSchemeLocation),
                          locationWord ? Text(locationWord) : SettingValue{}));
    out.push_back(Setting(eReviewKind::Setting, qm::SchemeKeywordName(qm::kKw_USE_DRC_WINDOWS),
                          qm::LoadString(kStrReviewDrcWindows),
                          Flag(s.proximityArea == ProximityArea::DrcWindows)));
    out.push_back(Setting(eReviewKind::Setting, qm::SchemeKeywordName(qm::kKw_INCLUDE_RULE_AREAS),
                          qm::LoadString(kStrReviewIncludeRuleAreas), Flag(s.includeRuleAreas)));
    out.push_back(Setting(eReviewKind::Setting, qm::SchemeKeywordName(qm::kKw_E2E_HZD_LIMIT),
                          qm::LoadString(kStrReviewE2eLimit), Int(s.e2eHazardLimit)));
    out.push_back(Setting(eReviewKind::Setting, qm::SchemeKeywordName(qm::kKw_SAMENET_HZD_LIMIT),
                          qm::LoadString(kStrReviewSameNetLimit), Int(s.sameNetHazardLimit)));
    for (const qm::AnalysisDef& a : qm::kAnalyses) {
        ReviewEntry e = Setting(eReviewKind::Analysis, a.keyword, qm::LoadString(a.stringId),
                                Flag(s.analyses[static_cast<size_t>(a.row)]));
        e.analysis = a.row;
        out.push_back(std::move(e));
    }
    for (int n = 1; n <= s.LayerCount(); ++n) {
        ReviewEntry e = Setting(eReviewKind::Layer, qm::SchemeKeywordName(qm::kKw_LAYERS_TO_CHECK), "",
                                Flag(s.IsLayerSelected(n)));
        e.layer = n;
        out.push_back(std::move(e));
    }
    return out;
}

// Side is tested before layer; an entry with neither gives an empty text.
std::string WhereText(const ReviewEntry& e) {
    if (e.side) return qm::LoadString(qm::SideRowLabelId(e.side));
    if (e.layer) return qm::FormatString(kStrReviewLayer, {e.layer});
    return {};
}

const char* UnitsWord(eDesignUnits units) {
    const char* suffix = qm::DesignUnitSuffix(units);
    // A unit whose suffix is empty is written as "th", so the result is never blank.
    return *suffix ? suffix : "th";
}

std::string NumberText(double value) {
    return value == kRuleEmpty ? std::string() : qm::FormatG(value);
}

nlohmann::ordered_json EntryJson(const ReviewEntry& e) {
    // Indexed by the value of eReviewKind, so these words must keep the order of that enum.
    static constexpr const char* kKinds[] = {"setting", "analysis", "layer", "option", "rule"};
    nlohmann::ordered_json j;
    j["kind"] = kKinds[static_cast<int>(e.kind)];
    j["keyword"] = e.keyword;
    if (e.analysis) j["analysis"] = e.analysis;
    if (!e.page.empty()) j["page"] = e.page;
    // The name goes under "rule" for rules and options and under "name" for the rest; an empty one
    // is left out.
    if (!e.name.empty())
        j[e.kind == eReviewKind::Rule || e.kind == eReviewKind::Option ? "rule" : "name"] = e.name;
    // Written even when empty, as for the teardrop option, so rule and option objects always have
    // a "role" key.
    if (e.kind == eReviewKind::Rule || e.kind == eReviewKind::Option) j["role"] = e.role;
    if (e.layer) j["layer"] = e.layer;
    if (e.side) j["side"] = WhereText(e);
    return j;
}

nlohmann::ordered_json ValueJson(double value) {
    double rounded = 0.0;
    // The number goes through its printed form and back, so JSON holds the same rounded value that
    // NumberText shows. kRuleEmpty, or a text that doesn't parse back, becomes null.
    if (value == kRuleEmpty || !qm::ParseDecimalReal(qm::FormatG(value), rounded)) return nullptr;
    return rounded;
}

}  // namespace qmcli
