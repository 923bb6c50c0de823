// The values of a parsed construct as the readers of scheme and run-parameters
// files take them: the first value only, of the type the keyword's definition
// gives. Call the typed accessors only after HasNodeValue.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "keyword/Qxt.h"

namespace qm {

inline bool HasNodeValue(const QxtNode* n) {
    return n->count > 0 && n->values;
}
inline std::int32_t NodeInt(const QxtNode* n) {
    return static_cast<const std::int32_t*>(n->values)[0];
}
inline double NodeReal(const QxtNode* n) {
    return static_cast<const double*>(n->values)[0];
}
inline const char* NodeString(const QxtNode* n) {
    return static_cast<char* const*>(n->values)[0];
}

// A hazard limit as a file gives it, truncated toward zero. Values beyond the
// int range are held at its ends rather than overflowing the conversion; NaN
// reads as 0.
inline int HazardLimitValue(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace qm
