// The scheme format's keyword and constant tables. The keyword records come
// from scheme/SchemeKeywords.inc, in its order.
#include "scheme/SchemeTables.h"

namespace {

using namespace qm;

// Allowed constants of the QXT_TYPE_CONST keywords.
const char* const kConstYesNo[] = {"YES", "NO", nullptr};
const char* const kConstDrcDffFile[] = {"DRC_DFF_FILE", nullptr};
const char* const kConstJobProductUser[] = {"JOB", "PRODUCT", "USER", nullptr};
const char* const kConstInMmUmTh[] = {"IN", "MM", "UM", "TH", nullptr};

// Child keyword lists.
const int32_t kRequiredSevereModerateWarning[] = {kKw_SEVERE, kKw_MODERATE, kKw_WARNING, 0};
const int32_t kOptionalLayer[] = {kKw_LAYER, 0};
const int32_t kOptionalLayerChildren[] = {kKw_ANGLE,   kKw_RATIO,  kKw_DISTANCE, kKw_CLEARANCE, kKw_MINIMUM,
                                          kKw_MAXIMUM, kKw_SEVERE, kKw_MODERATE, kKw_WARNING,   0};
const int32_t kRequired2Spoke4Spoke[] = {kKw_2_SPOKE, kKw_4_SPOKE, 0};
const int32_t kRequiredMinimumMaximum[] = {kKw_MINIMUM, kKw_MAXIMUM, 0};
const int32_t kRequiredIgnoreTeardrops[] = {kKw_IGNORE_TEARDROPS, 0};
const int32_t kRequiredRatioSevereModerateWarning[] = {kKw_RATIO, kKw_SEVERE, kKw_MODERATE, kKw_WARNING, 0};

constexpr int32_t kRepeat = QXT_FLAG_REPEAT;

}  // namespace

// clang-format off
const QXT_KEYWORD_DEF kSchemeKeywordTable[] = {
#define QM_SCHEME_KEYWORD(name, valueType, flags, argCount, constNames, requiredIds, optionalIds) \
    {#name, kKw_##name, valueType, flags, argCount, constNames, requiredIds, optionalIds},
#include "scheme/SchemeKeywords.inc"
#undef QM_SCHEME_KEYWORD
    {nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr},
};

const QXT_CONST_DEF kSchemeConstTable[] = {
    {"DRC_DFF_FILE", 5},
    {"IN", 0},
    {"JOB", 0},
    {"MM", 1},
    {"NO", 0},
    {"PRODUCT", 1},
    {"TH", 3},
    {"UM", 2},
    {"USER", 2},
    {"YES", 1},
    {nullptr, 0},
};
// clang-format on

// Constant data for the whole run: the parsers of a thread share one build of
// their lookup trees.
[[maybe_unused]] static const bool kSchemeTablesShared =
    (QxtShareTables(kSchemeKeywordTable, kSchemeConstTable), true);
