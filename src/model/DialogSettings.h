// The batch settings record: everything the setup dialog lets the user choose
// about a run apart from the rule thresholds (which live in the rule tables).
//
// The record knows nothing of a view: the main dialog pushes what its
// controls hold into it, and shows it again after every change; the scheme
// writer writes it, the scheme reader fills it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/CVarnex.h"
#include "model/Catalogue.h"
#include "res/Status.h"
#include "units/UConvert.h"

// Where hazards are looked for; the values are those of the radio group.
enum class ProximityArea : int {
    EntireDesign = 0,
    DrcWindows = 1,
};

// Where a scheme file is kept; the values are those of the scheme file's
// SCHEME_LOCATION constants (JOB, PRODUCT, USER).
enum class SchemeLocation : int {
    Local = 0,
    System = 1,
    User = 2,
};

namespace qm {

inline constexpr const char* kDefaultSchemeName = "(Final DFF)";

inline constexpr int kDefaultHazardLimit = 10000;
inline constexpr const char* kDefaultHazardLimitText = "10000";
inline constexpr int kMinHazardLimit = 1;
inline constexpr int kMaxHazardLimit = 1000000;

// Whether a hazard limit may be used for a run.
inline bool HazardLimitInRange(int limit) {
    return limit >= kMinHazardLimit && limit <= kMaxHazardLimit;
}

}  // namespace qm

class DialogSettings {
public:
    ProximityArea proximityArea = ProximityArea::EntireDesign;
    bool includeRuleAreas = false;
    CVarnex e2eHazardLimitText = qm::kDefaultHazardLimitText;
    int e2eHazardLimit = qm::kDefaultHazardLimit;
    CVarnex sameNetHazardLimitText = qm::kDefaultHazardLimitText;
    int sameNetHazardLimit = qm::kDefaultHazardLimit;
    // Tick states, index 1 to 24 in catalogue order (index 0 unused).
    std::array<bool, qm::kAnalysisNum + 1> analyses{};
    // Index 1 to 6: set exactly when every analysis of the group is ticked.
    std::array<bool, qm::kAnalysisGroupNum + 1> groups{};
    bool allAnalyses = false;
    // Selection of layer positions 1 to N, held as index position - 1.
    std::vector<bool> layers;
    std::string schemeName = qm::kDefaultSchemeName;
    SchemeLocation schemeLocation = SchemeLocation::Local;
    eDesignUnits designUnits = kDesUnitTh;
    eBaseUnits baseUnits = kBaseUnitNanometer;
    bool schemeChanged = false;

    // --- product and design state ---
    // Under "-TELMO" the analyses 5, 10, 11, 12 and 16 are held ticked and
    // cannot be changed.
    void SetTelmo(bool telmo);
    bool IsTelmo() const { return telmo_; }
    // Radio 1004 is enabled only while the design has DRC windows; disabling it
    // moves a DrcWindows selection back to EntireDesign.
    void SetDrcWindowsEnabled(bool enabled);
    bool DrcWindowsEnabled() const { return drcWindowsEnabled_; }

    // --- analyses and layers ---
    // Sets a tick (ignored for an index outside 1 to 24, and for a held
    // analysis under "-TELMO") and recomputes `groups`.
    void SetAnalysis(int analysis, bool ticked);
    bool IsAnalysisTicked(int analysis) const;
    bool AnyAnalysisTicked() const;
    void RecomputeGroups();

    void SetLayerCount(int count);  // keeps the selection of the positions that remain
    int LayerCount() const { return static_cast<int>(layers.size()); }
    void SelectLayer(int position, bool selected);  // ignored outside 1 to N
    bool IsLayerSelected(int position) const;
    void DeselectAllLayers();
    bool AnyLayerSelected() const;

    // Stores a proximity area; DrcWindows yields EntireDesign while radio
    // 1004 is disabled.
    void SetProximityArea(ProximityArea area);

    // --- hazard limits ---
    // Validation of the limit's text as the view pushed it, when its edit
    // box loses the focus: an empty text becomes "10000" silently; a whole
    // number in 1 to 1000000 stands; anything else is refused with "Enter a
    // valid positive integer between 1 and 1000000" and becomes 10000. Ok
    // when the text stood or was empty, else the refusal (the view tells it
    // while its box still holds what was typed, then shows the record).
    qm::Status ValidateE2eLimit();
    qm::Status ValidateSameNetLimit();
    // The test before a run: both numbers in range, else the same message.
    qm::Status CheckHazardLimitsForRun() const;

    // --- change tracking: the user's actions that change the scheme ---
    void OnProximityClicked(ProximityArea area);
    void OnIncludeRuleAreasClicked(bool ticked);
    void OnAnalysesChanged() { schemeChanged = true; }
    void OnLayersChanged() { schemeChanged = true; }
    void OnRulesCommitted() { schemeChanged = true; }
    // End of the dialog's initialisation, a scheme selected, browsed, saved or
    // deleted, and a run that offered to save the scheme.
    void ClearSchemeChanged() { schemeChanged = false; }

private:
    // `box`: the label of the limit's box, as the message names it.
    qm::Status ValidateLimit(CVarnex& text, int& number, const char* box);
    static constexpr const char* kE2eLimitBox = "Element to element analysis";
    static constexpr const char* kSameNetLimitBox = "Same net analysis";
    void HoldTelmoAnalyses();

    bool telmo_ = false;
    bool drcWindowsEnabled_ = true;
};
