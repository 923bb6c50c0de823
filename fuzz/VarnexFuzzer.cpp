// Fuzzes the measurement text the rule pages and the hazard limits read and
// write. The first byte of an input picks the design units (inch, mm, micron,
// thou, or none: base units as they are) and the base-unit resolution; the
// rest is the text a user typed.
//
// Beyond the sanitizers it checks that nothing a user typed changes on its
// way through the dialog: a length that reads is written again in every unit,
// with and without its suffix, and each text reads back to the same base-unit
// count (a text with a suffix in whatever units it is read); a number reads
// back as the same double; an integer is an integer both ways.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/CVarnex.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text, const std::string& written) {
    std::fprintf(stderr, "%s: \"%s\" -> \"%s\"\n", what, text.c_str(), written.c_str());
    std::abort();
}

void CheckLength(const CVarnex& text, eDesignUnits units, eBaseUnits base) {
    int count = 0;
    if (!text.InterpretAsLinearMeasure(count, units, base)) return;
    for (int u = kDesUnitInch; u <= kDesUnitNum; ++u) {
        const auto written = static_cast<eDesignUnits>(u);
        for (int suffix = 0; suffix <= 1; ++suffix) {
            CVarnex out;
            out.SetLinearMeasure(count, written, base, suffix, 1);
            int back = ~count;
            if (!out.InterpretAsLinearMeasure(back, written, base) || back != count)
                Fail("length does not read back", text, out);
            // A suffix says the unit: the text means the same in any units.
            if (suffix && written != kDesUnitNum) {
                back = ~count;
                if (!out.InterpretAsLinearMeasure(back, units, base) || back != count)
                    Fail("length with its unit reads otherwise in other units", text, out);
            }
        }
        // Six significant digits need not read back; they must only be made.
        CVarnex rounded;
        rounded.SetLinearMeasure(count, written, base, 1, 0);
        int ignored = 0;
        (void)rounded.InterpretAsLinearMeasure(ignored, written, base);
    }
}

void CheckNumber(const CVarnex& text) {
    double value = 0.0;
    if (!text.GetDouble(&value)) return;
    CVarnex out;
    out.SetDouble(value, 1);
    double back = 0.0;
    if (!out.GetDouble(&back) || !(back == value || (std::isnan(back) && std::isnan(value))))
        Fail("number does not read back", text, out);
    CVarnex rounded;
    rounded.SetDouble(value, 0);
    (void)rounded.GetDouble(&back);
}

void CheckInteger(const CVarnex& text) {
    int value = 0;
    const bool integer = text.IsInteger() != 0;
    if ((text.GetInteger(&value) != 0) != integer) Fail("IsInteger and GetInteger disagree", text, "");
    if (!integer) return;
    CVarnex out;
    out.SetDouble(value, 1);
    int back = ~value;
    if (!out.IsInteger() || !out.GetInteger(&back) || back != value)
        Fail("integer does not read back", text, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto units = static_cast<eDesignUnits>(data[0] % (kDesUnitNum + 1));
    const auto base = static_cast<eBaseUnits>((data[0] >> 3) & 1);
    const CVarnex text(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    CheckLength(text, units, base);
    CheckNumber(text);
    CheckInteger(text);
    (void)text.IsFileName();
    return 0;
}
