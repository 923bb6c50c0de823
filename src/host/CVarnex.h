// Measurement text: the text of a length or a number that a user types or
// sees, with the readings and writings the dialogs need.
//
// CVarnex is a string. It converts both ways with std::string and const char*.
// Every reading and writing ignores the process locale: "." is the decimal
// point even while a desktop toolkit has switched the C locale to the user's.
//
// A length text is: optional blanks (space or tab), a decimal number (sign,
// digits with an optional point, optional exponent), optional blanks, and an
// optional unit suffix, nothing else. The suffixes, in any letter case, are
// "in" and "\"" (inch), "mm", "um" (micron), "th" and "mil" (thou); a length
// with a suffix is read in that unit, one without in the units asked for.
#pragma once

#include <cstdint>
#include <string>

#include "res/Status.h"
#include "units/UConvert.h"

// What a text measures when it is interpreted.
enum eCVarnexDomain : std::int32_t {
    kCVarnexDomainLinear = 4,  // a length
};

class CVarnex : public std::string {
public:
    CVarnex() = default;
    CVarnex(const char* text) : std::string(text ? text : "") {}
    CVarnex(const std::string& text) : std::string(text) {}
    CVarnex(std::string&& text) : std::string(std::move(text)) {}

    CVarnex& operator=(const char* text) {
        assign(text ? text : "");
        return *this;
    }
    CVarnex& operator=(const std::string& text) {
        assign(text);
        return *this;
    }
    CVarnex& operator=(std::string&& text) {
        std::string::operator=(std::move(text));
        return *this;
    }

    operator const char*() const { return c_str(); }

    // Reads the text as a length in `designUnits` into whole base units
    // (through DesignToBaseUnitsInt). Returns non-zero and sets `baseValue` on
    // success; returns 0 and leaves `baseValue` alone when the text is not a
    // length, the length is not a whole number of base units of at least one
    // (non-zero lengths below half a base unit), or it overflows 32 bits, or
    // the domain is not kCVarnexDomainLinear. Nothing is shown: on failure,
    // when `messageId` is not 0 and `showMessage` is not 0, `*status` (when
    // given) receives the string-table text `messageId` for the caller to
    // show; it is Ok otherwise.
    int InterpretAsLinearMeasure(int& baseValue, eDesignUnits designUnits, eBaseUnits baseUnits,
                                 unsigned messageId = 0, int showMessage = 0,
                                 eCVarnexDomain domain = kCVarnexDomainLinear,
                                 qm::Status* status = nullptr) const;

    // Replaces the text with `baseValue` base units written as a length in
    // `designUnits`: a plain decimal (no exponent, no trailing zeros). With
    // `exact` non-zero it is the shortest such text that reads back to the
    // same base-unit count; with 0, the length rounded to six significant
    // digits (the whole part always in full). `withUnitSuffix` non-zero
    // appends the unit suffix ("in", "mm", "um", "th"; none for kDesUnitNum).
    // Units out of range are reported and leave the text unchanged.
    CVarnex& SetLinearMeasure(int baseValue, eDesignUnits designUnits, eBaseUnits baseUnits,
                              int withUnitSuffix = 0, int exact = 1);

    // Reads the text as a number: optional blanks, a decimal number, optional
    // blanks. Returns 1 and sets `*value` on success, 0 otherwise.
    long GetDouble(double* value) const;

    // Replaces the text with `value`: with `exact` non-zero the shortest
    // plain decimal that reads back to the same double, with 0 six
    // significant digits as a standard stream writes them ("1e-05").
    CVarnex& SetDouble(double value, int exact = 1);

    // Non-zero when the text is decimal digits with an optional sign, nothing
    // else, and lies in the 32-bit signed range.
    int IsInteger() const;

    // Returns 1 and sets `*value` when IsInteger(), 0 otherwise.
    long GetInteger(int* value) const;

    // Non-zero when the text may serve as a file name on every platform a
    // scheme file travels to: not empty; no control characters and none of
    // < > : " / \ | ? *; not "." or ".."; no trailing dot or blank; not a
    // reserved device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9,
    // in any letter case, with or without an extension); at most
    // kMaxFileNameBytes bytes, so that the name with a four-byte extension
    // fits the 255 bytes a file system takes.
    int IsFileName() const;
    static constexpr size_t kMaxFileNameBytes = 251;
};
