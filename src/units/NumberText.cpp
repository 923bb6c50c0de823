#include "units/NumberText.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace qm {

namespace {

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

}  // namespace

CLocaleGuard::CLocaleGuard() : previous_(uselocale(CLocale())) {}

CLocaleGuard::~CLocaleGuard() {
    uselocale(static_cast<locale_t>(previous_));
}

std::string FormatC(const char* format, ...) {
    CLocaleGuard guard;
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    char small[128];
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        out.assign(big.data(), static_cast<size_t>(n));
    }
    va_end(copy);
    return out;
}

// std::to_chars in general format with a precision is specified as printf's
// "%g" with that precision in the C locale (an exponent of at least two
// digits, "inf", "nan" and "-nan" alike), without printf's locale look-up.
std::string FormatG(double value) {
    std::string out;
    AppendG(out, value);
    return out;
}

void AppendG(std::string& out, double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    out.append(text, result.ptr);
}

void AppendInt(std::string& out, long long value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

std::string FormatF(double value) {
    return FormatC("%f", value);
}

bool ParseDecimalReal(std::string_view text, double& value) {
    // Check the shape first: from_chars would also take "inf", "nan" and,
    // with other flags, hexadecimal; none of them is a decimal real here.
    size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    // from_chars does not take a leading '+'.
    std::string_view body = text;
    if (!body.empty() && body[0] == '+') body.remove_prefix(1);
    double v = 0.0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    if (ec != std::errc() || ptr != body.data() + body.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ParseDecimalInt(std::string_view text, long long& value) {
    std::string_view body = text;
    if (!body.empty() && body[0] == '+') {
        body.remove_prefix(1);
        if (!body.empty() && body[0] == '-') return false;
    }
    if (body.empty()) return false;
    long long v = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v, 10);
    if (ec != std::errc() || ptr != body.data() + body.size()) return false;
    value = v;
    return true;
}

}  // namespace qm
