// Number text that does not depend on the process locale.
//
// A desktop toolkit switches the C locale to the user's (a German locale writes
// 0,127), and that must never change what a file, a cell or a log holds. All
// number reading and writing of the component goes through these helpers.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Switches the calling thread to the "C" locale for its lifetime.
class CLocaleGuard {
public:
    CLocaleGuard();
    ~CLocaleGuard();
    CLocaleGuard(const CLocaleGuard&) = delete;
    CLocaleGuard& operator=(const CLocaleGuard&) = delete;

private:
    void* previous_;
};

// snprintf in the C locale, into a string of any length.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A double as C's "%g" writes it (6 significant digits; an exponent of at least
// two digits), which is also what a standard stream writes with its default
// settings: 5 -> "5", 0.127 -> "0.127", -1 -> "-1", 1e-5 -> "1e-05".
std::string FormatG(double value);

// FormatG and "%d" appended to `out`, without a locale switch or a text of
// their own: for writers of many numbers.
void AppendG(std::string& out, double value);
void AppendInt(std::string& out, long long value);

// A double as C's "%f" writes it: 0.127 -> "0.127000".
std::string FormatF(double value);

// Reads a whole decimal real: optional sign, digits with an optional point,
// optional exponent. Nothing else is accepted: no blanks, no hexadecimal
// floats, no infinity or NaN, no trailing text. Out of range is a failure.
bool ParseDecimalReal(std::string_view text, double& value);

// Reads a whole decimal integer with an optional sign into 64 bits; false on
// any other text or on overflow of 64 bits.
bool ParseDecimalInt(std::string_view text, long long& value);

}  // namespace qm
