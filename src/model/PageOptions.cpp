#include "model/PageOptions.h"

#include "units/NumberText.h"

namespace {

std::string CountText(int count) {
    return qm::FormatC("%d", count);
}

}  // namespace

void PlanePageOptions::SetTwoLegCount(int count) {
    twoLegChoice = CountText(count);
    twoLegCommitted = twoLegChoice;
    twoLegText = twoLegChoice;
}

void PlanePageOptions::SetFourLegCount(int count) {
    fourLegChoice = CountText(count);
    fourLegCommitted = fourLegChoice;
    fourLegText = fourLegChoice;
}

void PlanePageOptions::TakeChoicesAsTexts() {
    twoLegText = twoLegChoice.empty() ? "1" : twoLegChoice;
    fourLegText = fourLegChoice.empty() ? "1" : fourLegChoice;
}

void PlanePageOptions::CommitChoices() {
    twoLegCommitted = twoLegChoice;
    fourLegCommitted = fourLegChoice;
}

void PlanePageOptions::RestoreCommittedChoices() {
    if (twoLegCommitted.empty() || fourLegCommitted.empty()) return;
    twoLegChoice = twoLegCommitted;
    fourLegChoice = fourLegCommitted;
}

double& DrillPageOptions::HoleValue(eHoleValue which) {
    switch (which) {
        case eHoleValue::Moderate:
            return holeModerate;
        case eHoleValue::Warning:
            return holeWarning;
        case eHoleValue::Severe:
            break;
    }
    return holeSevere;
}

double DrillPageOptions::HoleValue(eHoleValue which) const {
    switch (which) {
        case eHoleValue::Moderate:
            return holeModerate;
        case eHoleValue::Warning:
            return holeWarning;
        case eHoleValue::Severe:
            break;
    }
    return holeSevere;
}

CVarnex& DrillPageOptions::HoleText(eHoleValue which) {
    switch (which) {
        case eHoleValue::Moderate:
            return holeModerateText;
        case eHoleValue::Warning:
            return holeWarningText;
        case eHoleValue::Severe:
            break;
    }
    return holeSevereText;
}

void DrillPageOptions::SetHoleValue(eHoleValue which, double value, eDesignUnits designUnits,
                                    eBaseUnits baseUnits) {
    HoleValue(which) = value;
    CVarnex& text = HoleText(which);
    text.clear();
    if (value < 0) return;
    CVarnex measure(qm::FormatF(value));
    int base = 0;
    if (measure.InterpretAsLinearMeasure(base, designUnits, baseUnits, qm::kDrillInvalidValueId, 1,
                                         kCVarnexDomainLinear)) {
        measure.SetLinearMeasure(base, designUnits, baseUnits, 0, 1);
        text = measure;
    }
}
