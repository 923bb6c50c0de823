// The orders of rule values that the rules sheet accepts at OK and Apply. A
// value counts as filled when it is above -1 and as empty otherwise; all
// comparisons are strict, so equal neighbours are refused.
#pragma once

#include <string>

namespace qm {

// (Severe, Moderate, Warning), or (Minimum, Moderate, Maximum) for the Drill
// registration: the filled values increase from left to right, and a filled
// first value with an empty middle one and a filled last one is refused.
bool TripleInOrder(double x, double y, double z);

// (minimum, maximum): either empty, or minimum below maximum.
bool PairInOrder(double minimum, double maximum);

// The Text Stroke Width texts of the Signal page: both empty or both a single
// blank is fine, exactly one empty is not; otherwise the numbers must be in
// order unless one of them is -1 or below (a text that is no number counts
// as -1).
bool StrokeWidthsInOrder(const std::string& minimum, const std::string& maximum);

}  // namespace qm
