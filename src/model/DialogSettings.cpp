#include "model/DialogSettings.h"

#include "res/Strings.h"

void DialogSettings::SetTelmo(bool telmo) {
    telmo_ = telmo;
    // Must come before the recount, so that the group flags include the ticks forced here.
    HoldTelmoAnalyses();
    RecomputeGroups();
}

// Only ever adds ticks: leaving the mode unlocks these analyses but does not restore their earlier
// state.
void DialogSettings::HoldTelmoAnalyses() {
    if (!telmo_) return;
    for (int i = 1; i <= qm::kAnalysisNum; ++i)
        if (!qm::IsAnalysisShown(i, true)) analyses[static_cast<size_t>(i)] = true;
}

void DialogSettings::SetDrcWindowsEnabled(bool enabled) {
    drcWindowsEnabled_ = enabled;
    // Enabling the windows again later does not bring the old selection back.
    if (!enabled) proximityArea = ProximityArea::EntireDesign;
}

void DialogSettings::SetAnalysis(int analysis, bool ticked) {
    if (analysis < 1 || analysis > qm::kAnalysisNum) return;
    if (telmo_ && !qm::IsAnalysisShown(analysis, true)) return;
    analyses[static_cast<size_t>(analysis)] = ticked;
    RecomputeGroups();
}

bool DialogSettings::IsAnalysisTicked(int analysis) const {
    return analysis >= 1 && analysis <= qm::kAnalysisNum && analyses[static_cast<size_t>(analysis)];
}

bool DialogSettings::AnyAnalysisTicked() const {
    for (int i = 1; i <= qm::kAnalysisNum; ++i)
        if (analyses[static_cast<size_t>(i)]) return true;
    return false;
}

void DialogSettings::RecomputeGroups() {
    groups.fill(false);
    for (const qm::AnalysisGroupDef& group : qm::kAnalysisGroups) {
        // Starts true and is cleared by the first unticked member, so one gap in first to last
        // leaves the whole group unset.
        bool all = true;
        for (int i = group.firstAnalysis; i <= group.lastAnalysis; ++i)
            all = all && analyses[static_cast<size_t>(i)];
        groups[static_cast<size_t>(group.row)] = all;
    }
}

void DialogSettings::SetLayerCount(int count) {
    // A negative count gives an empty list, and positions added by growth start unselected.
    layers.resize(count > 0 ? static_cast<size_t>(count) : 0, false);
}

void DialogSettings::SelectLayer(int position, bool selected) {
    if (position >= 1 && position <= LayerCount()) layers[static_cast<size_t>(position - 1)] = selected;
}

bool DialogSettings::IsLayerSelected(int position) const {
    return position >= 1 && position <= LayerCount() && layers[static_cast<size_t>(position - 1)];
}

void DialogSettings::DeselectAllLayers() {
    layers.assign(layers.size(), false);
}

bool DialogSettings::AnyLayerSelected() const {
    for (bool selected : layers)
        if (selected) return true;
    return false;
}

void DialogSettings::SetProximityArea(ProximityArea area) {
    proximityArea = (area == ProximityArea::DrcWindows && drcWindowsEnabled_) ? ProximityArea::DrcWindows
                                                                              : ProximityArea::EntireDesign;
}

qm::Status DialogSettings::ValidateLimit(CVarnex& text, int& number, const char* box) {
    qm::Status refused;
    int value = 0;
    if (text.empty()) {
        text = qm::kDefaultHazardLimitText;
        number = qm::kDefaultHazardLimit;
    } else if (text.IsInteger() && text.GetInteger(&value) && qm::HazardLimitInRange(value)) {
        number = value;
    } else {
        refused = qm::Status(kStrHazardLimitInvalidIn, {box});
        text = qm::kDefaultHazardLimitText;
        number = qm::kDefaultHazardLimit;
    }
    return refused;
}

qm::Status DialogSettings::ValidateE2eLimit() {
    return ValidateLimit(e2eHazardLimitText, e2eHazardLimit, kE2eLimitBox);
}

qm::Status DialogSettings::ValidateSameNetLimit() {
    return ValidateLimit(sameNetHazardLimitText, sameNetHazardLimit, kSameNetLimitBox);
}

qm::Status DialogSettings::CheckHazardLimitsForRun() const {
    if (!qm::HazardLimitInRange(e2eHazardLimit)) return qm::Status(kStrHazardLimitInvalidIn, {kE2eLimitBox});
    if (!qm::HazardLimitInRange(sameNetHazardLimit))
        return qm::Status(kStrHazardLimitInvalidIn, {kSameNetLimitBox});
    return qm::Status();
}

void DialogSettings::OnProximityClicked(ProximityArea area) {
    SetProximityArea(area);
    // Set on every click, even when the area stays the same.
    schemeChanged = true;
}

void DialogSettings::OnIncludeRuleAreasClicked(bool ticked) {
    includeRuleAreas = ticked;
    schemeChanged = true;
}
