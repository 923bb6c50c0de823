/*
 * Keeps the numbers, texts and committed copies behind the page controls in step. A tie-leg count
 * passes through SetCount, which limits it and writes all three of its strings; later the choices
 * flow to the texts and, on a commit, to the committed copies, and come back from those on a
 * cancel. A hole value is stored as a number first, and its box text is then derived from it
 * through the measurement parser.
 */
#include "model/PageOptions.h"

#include "res/StringIds.h"
#include "units/NumberText.h"

namespace {

// A count read from a scheme goes into the choice, the committed copy and the
// text alike.
int SetCount(std::string& choice, std::string& committed, std::string& text, int count, int most) {
    const int held = count < 1 ? 1 : (count > most ? most : count);
    choice = qm::FormatC("%d", held);
    committed = choice;
    text = choice;
    return held;
}

// The three hole values and their boxes, indexed by HoleSlot.
constexpr double DrillPageOptions::*kHoleValues[] = {
    &DrillPageOptions::holeSevere, &DrillPageOptions::holeModerate, &DrillPageOptions::holeWarning};
// Must keep the same order as kHoleValues, since one HoleSlot index picks both the number and its
// box.
constexpr CVarnex DrillPageOptions::*kHoleTexts[] = {&DrillPageOptions::holeSevereText,
                                                     &DrillPageOptions::holeModerateText,
                                                     &DrillPageOptions::holeWarningText};

// Anything but Moderate and Warning stands for Severe.
size_t HoleSlot(eHoleValue which) {
    switch (which) {
        case eHoleValue::Moderate:
            return 1;
        case eHoleValue::Warning:
            return 2;
        case eHoleValue::Severe:
            break;
    }
    return 0;
}

}  // namespace

// With kTwoLegMax at 2, a count of 5 gives 2 and a count of 0 gives 1.
int PlanePageOptions::SetTwoLegCount(int count) {
    return SetCount(twoLegChoice, twoLegCommitted, twoLegText, count, kTwoLegMax);
}

int PlanePageOptions::SetFourLegCount(int count) {
    return SetCount(fourLegChoice, fourLegCommitted, fourLegText, count, kFourLegMax);
}

// Copies the text, not the choice, because a choice may still be empty while the text starts as
// "1".
void PlanePageOptions::CommitShownIfNone() {
    if (twoLegCommitted.empty()) twoLegCommitted = twoLegText;
    if (fourLegCommitted.empty()) fourLegCommitted = fourLegText;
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
    // Both or neither: one empty copy leaves both choices as they are.
    if (twoLegCommitted.empty() || fourLegCommitted.empty()) return;
    twoLegChoice = twoLegCommitted;
    fourLegChoice = fourLegCommitted;
}

double& DrillPageOptions::HoleValue(eHoleValue which) {
    return this->*kHoleValues[HoleSlot(which)];
}

double DrillPageOptions::HoleValue(eHoleValue which) const {
    return this->*kHoleValues[HoleSlot(which)];
}

CVarnex& DrillPageOptions::HoleText(eHoleValue which) {
    return this->*kHoleTexts[HoleSlot(which)];
}

qm::Status DrillPageOptions::SetHoleValue(eHoleValue which, double value, eDesignUnits designUnits,
                                          eBaseUnits baseUnits) {
    // The number is kept even when the parser below rejects its text.
    HoleValue(which) = value;
    CVarnex& text = HoleText(which);
    // Emptied first, so a negative value or a failed reading leaves no stale text.
    text.clear();
    if (value < 0) return qm::Status();
    CVarnex measure(qm::FormatF(value));
    int base = 0;
    qm::Status status;
    if (measure.InterpretAsLinearMeasure(base, designUnits, baseUnits, kStrDrillInvalidValue, 1,
                                         kCVarnexDomainLinear, &status)) {
        measure.SetLinearMeasure(base, designUnits, baseUnits, 0, 1);
        text = measure;
    }
    return status;
}
