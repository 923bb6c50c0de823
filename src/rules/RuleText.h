// Rule values as the user types and sees them: lengths in the job's design
// units, read and written by the measurement text; ratios and angles as plain
// numbers, in every unit. No value is below 0: the empty mark -1 is the empty
// text, never a typed number.
#pragma once

#include <string>

#include "model/Catalogue.h"
#include "units/UConvert.h"

namespace qm {

// Reads `text` as a length in (designUnits, baseUnits). On success returns
// true, sets `normalised` to the length as the system stores it and `value`
// to that text's number. On failure, with a `messageId` other than 0, the
// string-table text `messageId` is shown as an error; nothing is set.
bool ReadRuleMeasure(const std::string& text, eDesignUnits designUnits, eBaseUnits baseUnits,
                     unsigned messageId, std::string& normalised, double& value);

// ReadRuleMeasure for a cell of rule column `column` of `page`: the ratio and
// angle columns read `text` as a plain number (no unit, no base units).
bool ReadRuleCell(const std::string& text, eRulePage page, int column, eDesignUnits designUnits,
                  eBaseUnits baseUnits, unsigned messageId, std::string& normalised, double& value);

// The text of `value` for an option list: the value written with "%f" and
// read back silently; " " (one blank) when that fails. Nothing (false) for a
// value below 0.
bool OptionValueText(double value, eDesignUnits designUnits, eBaseUnits baseUnits, std::string& text);

}  // namespace qm
