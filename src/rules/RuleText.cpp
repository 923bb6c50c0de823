#include "rules/RuleText.h"

#include "host/CVarnex.h"
#include "model/RuleTable.h"
#include "platform/msgbox/MessageBox.h"
#include "res/Strings.h"
#include "units/NumberText.h"

namespace qm {

bool ReadRuleMeasure(const std::string& text, eDesignUnits designUnits, eBaseUnits baseUnits,
                     unsigned messageId, std::string& normalised, double& value) {
    CVarnex measure(text);
    int base = 0;
    Status status;
    if (!measure.InterpretAsLinearMeasure(base, designUnits, baseUnits, messageId, messageId != 0 ? 1 : 0,
                                          kCVarnexDomainLinear, &status)) {
        if (!status.Ok()) ShowError(status.Text());
        return false;
    }
    measure.SetLinearMeasure(base, designUnits, baseUnits, 0, 1);
    double number = 0.0;
    if (!measure.GetDouble(&number)) return false;
    // A negative length is no threshold; -1 would pass for the empty mark.
    if (number < 0) {
        if (messageId != 0) ShowError(LoadString(messageId));
        return false;
    }
    normalised = measure;
    value = number;
    return true;
}

bool ReadRuleCell(const std::string& text, eRulePage page, int column, eDesignUnits designUnits,
                  eBaseUnits baseUnits, unsigned messageId, std::string& normalised, double& value) {
    if (!IsUnitlessColumn(page, column))
        return ReadRuleMeasure(text, designUnits, baseUnits, messageId, normalised, value);
    double number = 0.0;
    if (!ParseDecimalReal(text, number) || number < 0) {
        if (messageId != 0) ShowError(LoadString(messageId));
        return false;
    }
    normalised = PlainRuleValueText(number);
    value = number;
    return true;
}

bool OptionValueText(double value, eDesignUnits designUnits, eBaseUnits baseUnits, std::string& text) {
    if (value < 0) return false;
    std::string normalised;
    double number = 0.0;
    text = ReadRuleMeasure(FormatF(value), designUnits, baseUnits, 0, normalised, number) ? normalised : " ";
    return true;
}

}  // namespace qm
