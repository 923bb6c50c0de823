// The component's string table: every text shown to the user comes from here
// by numeric id. Ids the design names are used as given; texts without such an
// id have one of ours in StringIds.h.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "res/StringIds.h"

// The text of string `id`, or nullptr when the table has no such id.
const char* QmFindString(unsigned id);

namespace qm {

// The text of string `id`; the empty text when the table has no such id.
std::string LoadString(unsigned id);

// One argument for a printf-style placeholder of a table text. It remembers
// its kind, so a placeholder is only ever filled with a value of its own kind.
class FmtArg {
public:
    enum class Kind { Int, Real, Text };

    FmtArg(int v) : kind_(Kind::Int), int_(v) {}
    FmtArg(long v) : kind_(Kind::Int), int_(v) {}
    FmtArg(long long v) : kind_(Kind::Int), int_(v) {}
    FmtArg(unsigned v) : kind_(Kind::Int), int_(v) {}
    FmtArg(unsigned long v) : kind_(Kind::Int), int_(static_cast<long long>(v)) {}
    FmtArg(double v) : kind_(Kind::Real), real_(v) {}
    FmtArg(const char* v) : kind_(Kind::Text), text_(v ? v : "") {}
    FmtArg(const std::string& v) : kind_(Kind::Text), text_(v) {}
    FmtArg(std::string_view v) : kind_(Kind::Text), text_(v) {}

    Kind kind() const { return kind_; }
    long long asInt() const { return int_; }
    double asReal() const { return real_; }
    std::string_view asText() const { return text_; }

private:
    Kind kind_;
    long long int_ = 0;
    double real_ = 0.0;
    std::string_view text_;
};

// Fills the printf-style placeholders of `format` (%s, %d, %i, %u, %x, %c,
// %f, %g, %e with flags, width and precision; %% for a percent sign) from
// `args`, in the C locale whatever the process locale is. A placeholder with
// no argument left, or with an argument of another kind, is written as "?"
// rather than read from the wrong place. The format must be a table text,
// never data.
std::string FormatText(std::string_view format, std::initializer_list<FmtArg> args);
std::string FormatText(std::string_view format, std::span<const FmtArg> args);

// FormatText over the table text of string `id`.
std::string FormatString(unsigned id, std::initializer_list<FmtArg> args);

}  // namespace qm
