// The scheme format's definition tables: the vocabulary of ".dfm" scheme files
// and of the run-parameters file, handed to QxtOpen by every reader of the
// format. Constant data; the tables outlive every parser that uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "keyword/Qxt.h"

// 136 keyword records sorted by name in byte order, ids 1 to 136 in that
// order, then the all-zero end record; one record per line of
// scheme/SchemeKeywords.inc.
extern const QXT_KEYWORD_DEF kSchemeKeywordTable[];

// 10 constant records sorted by name, then a record with a null name.
extern const QXT_CONST_DEF kSchemeConstTable[];

namespace qm {

inline constexpr int kSchemeKeywordCount = 136;
inline constexpr int kSchemeConstCount = 10;

// Ids of the scheme keywords, named after the keyword as written in a file;
// 0 is no keyword.
enum eSchemeKeywordId : int32_t {
    kKw_None = 0,
#define QM_SCHEME_KEYWORD(name, ...) kKw_##name,
#include "scheme/SchemeKeywords.inc"
#undef QM_SCHEME_KEYWORD
};

// The keyword names, indexed by id - 1.
inline constexpr std::string_view kSchemeKeywordNames[] = {
#define QM_SCHEME_KEYWORD(name, ...) #name,
#include "scheme/SchemeKeywords.inc"
#undef QM_SCHEME_KEYWORD
};

// The id of the keyword named `stem` followed by `suffix` (exact match), or 0.
constexpr int32_t SchemeKeywordId(std::string_view stem, std::string_view suffix = {}) {
    const std::size_t size = stem.size() + suffix.size();
    for (std::size_t i = 0; i < std::size(kSchemeKeywordNames); ++i) {
        const std::string_view name = kSchemeKeywordNames[i];
        if (name.size() == size && name.substr(0, stem.size()) == stem && name.substr(stem.size()) == suffix)
            return static_cast<int32_t>(i + 1);
    }
    return 0;
}

// The name of keyword `id` as a file writes it; nullptr outside 1 to 136.
constexpr const char* SchemeKeywordName(int32_t id) {
    return id >= 1 && id <= kSchemeKeywordCount ? kSchemeKeywordNames[id - 1].data() : nullptr;
}

namespace detail {

constexpr bool IsKeywordName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Strictly ascending in byte order, which also rules out a name twice.
constexpr bool KeywordListIsSound() {
    for (std::size_t i = 0; i < std::size(kSchemeKeywordNames); ++i) {
        if (!IsKeywordName(kSchemeKeywordNames[i])) return false;
        if (i > 0 && !(kSchemeKeywordNames[i - 1] < kSchemeKeywordNames[i])) return false;
    }
    return true;
}

}  // namespace detail

static_assert(std::size(kSchemeKeywordNames) == kSchemeKeywordCount,
              "the scheme keyword list has changed size");
static_assert(
    detail::KeywordListIsSound(),
    "scheme keywords must be upper-case names in byte order, each once (scheme/SchemeKeywords.inc)");

}  // namespace qm
