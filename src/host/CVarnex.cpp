#include "host/CVarnex.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "units/NumberText.h"
#include "units/TextCase.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

using qm::EqualsNoCase;

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

struct Suffix {
    const char* text;
    eDesignUnits unit;
};

constexpr Suffix kSuffixes[] = {
    {"in", kDesUnitInch},   {"\"", kDesUnitInch}, {"mm", kDesUnitMM},
    {"um", kDesUnitMicron}, {"th", kDesUnitTh},   {"mil", kDesUnitTh},
};

// Length of the decimal number at the start of `s` (sign, digits, point,
// exponent); the number itself is checked by ParseDecimalReal. An "e" that
// no exponent digit follows is left out, so that it shows as trailing junk.
size_t NumberSpan(std::string_view s) {
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < n && IsDigit(s[i])) ++i;
    if (i < n && s[i] == '.') ++i;
    while (i < n && IsDigit(s[i])) ++i;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && IsDigit(s[j])) {
            while (j < n && IsDigit(s[j])) ++j;
            i = j;
        }
    }
    return i;
}

// Reads "blanks number blanks [suffix]". `unit` is set from the suffix when
// there is one and left alone otherwise.
bool ParseLength(std::string_view text, double& value, eDesignUnits& unit) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    size_t span = NumberSpan(text);
    if (!qm::ParseDecimalReal(text.substr(0, span), value)) return false;
    text.remove_prefix(span);
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    if (text.empty()) return true;
    for (const Suffix& s : kSuffixes) {
        if (EqualsNoCase(text, s.text)) {
            unit = s.unit;
            return true;
        }
    }
    return false;
}

// Drops the zeros after the decimal point, and the point when nothing is left
// behind it.
std::string TrimZeros(std::string s) {
    if (s.find('.') == std::string::npos) return s;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

// The shortest plain decimal that reads back as exactly `value`.
std::string ShortestPlain(double value) {
    char buf[400];  // the longest fixed form of a double has 309 whole digits
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) return qm::FormatG(value);
    std::string s(buf, end);
    return s == "-0" ? "0" : s;
}

bool ReadsBackAs(const std::string& text, int count, eDesignUnits units, eBaseUnits base) {
    double v = 0.0;
    int back = 0;
    return qm::ParseDecimalReal(text, v) && DesignToBaseUnitsInt(v, units, back, base) == qm::kUnitOk &&
           back == count;
}

}  // namespace

int CVarnex::InterpretAsLinearMeasure(int& baseValue, eDesignUnits designUnits, eBaseUnits baseUnits,
                                      unsigned messageId, int showMessage, eCVarnexDomain domain,
                                      qm::Status* status) const {
    if (status) *status = qm::Status();
    double value = 0.0;
    eDesignUnits unit = designUnits;
    int count = 0;
    bool ok = domain == kCVarnexDomainLinear && ParseLength(*this, value, unit) &&
              DesignToBaseUnitsInt(value, unit, count, baseUnits) == qm::kUnitOk;
    if (ok) {
        baseValue = count;
        return 1;
    }
    if (status && messageId != 0 && showMessage != 0) *status = qm::Status(messageId);
    return 0;
}

CVarnex& CVarnex::SetLinearMeasure(int baseValue, eDesignUnits designUnits, eBaseUnits baseUnits,
                                   int withUnitSuffix, int exact) {
    double length = BaseToDesignUnits(baseValue, designUnits, baseUnits);
    bool unitsValid =
        designUnits >= 0 && designUnits <= kDesUnitNum && baseUnits >= 0 && baseUnits < kBaseUnitNum;
    // A caller error, already reported by the conversion: keep the old text
    // rather than show a length that was never asked for.
    if (!unitsValid) return *this;

    std::string text;
    if (baseValue == 0) {
        text = "0";
    } else if (exact) {
        // The interval that rounds to this count is one base unit wide, so
        // the first rounding of the length that reads back is the shortest.
        // Thirty decimals cover the finest user-unit resolution.
        for (int decimals = 0; decimals <= 30 && text.empty(); ++decimals) {
            std::string candidate = qm::FormatC("%.*f", decimals, length);
            if (ReadsBackAs(candidate, baseValue, designUnits, baseUnits)) text = TrimZeros(candidate);
        }
        if (text.empty()) text = ShortestPlain(length);
    } else {
        int magnitude =
            std::isfinite(length) ? static_cast<int>(std::floor(std::log10(std::fabs(length)))) : 0;
        int decimals = magnitude >= 5 ? 0 : 5 - magnitude;
        text = TrimZeros(qm::FormatC("%.*f", decimals, length));
    }
    if (withUnitSuffix) text += qm::DesignUnitSuffix(designUnits);
    assign(text);
    return *this;
}

long CVarnex::GetDouble(double* value) const {
    double v = 0.0;
    if (!qm::ParseDecimalReal(TrimBlanks(*this), v)) return 0;
    if (value) *value = v;
    return 1;
}

CVarnex& CVarnex::SetDouble(double value, int exact) {
    assign(exact ? ShortestPlain(value) : qm::FormatG(value));
    return *this;
}

int CVarnex::IsInteger() const {
    long long v = 0;
    return qm::ParseDecimalInt(*this, v) && v >= -2147483648LL && v <= 2147483647LL;
}

long CVarnex::GetInteger(int* value) const {
    long long v = 0;
    if (!IsInteger() || !qm::ParseDecimalInt(*this, v)) return 0;
    if (value) *value = static_cast<int>(v);
    return 1;
}

int CVarnex::IsFileName() const {
    std::string_view name = *this;
    if (name.empty() || name == "." || name == "..") return 0;
    // A file system takes 255 bytes per name; a name leaves room for the four
    // of an extension such as ".dfm".
    if (name.size() > kMaxFileNameBytes) return 0;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return 0;
        if (std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) return 0;
    }
    if (name.back() == '.' || IsBlank(name.back())) return 0;
    // Device names are reserved whatever follows the first dot, and blanks
    // before that dot do not save them.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && IsBlank(stem.back())) stem.remove_suffix(1);
    static constexpr const char* kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : kDevices)
        if (EqualsNoCase(stem, device)) return 0;
    if (stem.size() == 4 &&
        (EqualsNoCase(stem.substr(0, 3), "COM") || EqualsNoCase(stem.substr(0, 3), "LPT")) &&
        stem[3] >= '1' && stem[3] <= '9')
        return 0;
    return 1;
}
