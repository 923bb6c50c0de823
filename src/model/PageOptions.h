// The rule values that the Signal, Plane and Drill rule pages hold in page
// controls rather than in grid columns: Text Stroke Width, Ignore teardrops,
// the thermal tie legs and the Minimum Hole Size. The pages own one of these;
// the scheme writer reads it and the scheme reader sets it.
#pragma once

#include <string>

#include "host/CVarnex.h"
#include "units/UConvert.h"

// Signal page: Text Stroke Width minimum and maximum (design units, -1 when
// not set) and the Pad Entry Sliver option "Ignore teardrops".
struct SignalPageOptions {
    CVarnex strokeMinText;
    CVarnex strokeMaxText;
    int ignoreTeardrops = 0;
    double strokeMin = -1.0;
    double strokeMax = -1.0;
};

// Plane page: the thermal tie-leg counts. The scheme file carries
// twoLegText and fourLegText; the choices are the last ones read from the
// drop-down lists and the committed copies those of the last successful OK
// or Apply of the rules sheet.
struct PlanePageOptions {
    std::string twoLegText = "1";
    std::string fourLegText = "1";
    std::string twoLegChoice;
    std::string fourLegChoice;
    std::string twoLegCommitted;
    std::string fourLegCommitted;

    // The counts the lists offer: 1 to 2 tie legs of two, 1 to 4 of four.
    static constexpr int kTwoLegMax = 2;
    static constexpr int kFourLegMax = 4;

    // A count read from a scheme: the choice, the committed copy and the text
    // all take it, so a scheme read and written again keeps its counts. A
    // count the list does not offer is held to the nearest one; returns the
    // count taken.
    int SetTwoLegCount(int count);
    int SetFourLegCount(int count);

    // The page shows its lists: each text becomes the current choice, or "1"
    // when there is none.
    void TakeChoicesAsTexts();
    // A successful commit of the rules sheet.
    void CommitChoices();
    // Cancel of the rules sheet: the choices come back from the committed
    // copies when both are set.
    void RestoreCommittedChoices();
    // The page shows its lists: counts never committed (a new job) are
    // committed as shown, so that Cancel brings them back too.
    void CommitShownIfNone();
};

// Drill page: the Minimum Hole Size triple (design units, -1 when empty) and
// the texts of its three edit boxes.
enum class eHoleValue : int {
    Severe = 0,
    Moderate = 1,
    Warning = 2,
};

struct DrillPageOptions {
    CVarnex holeSevereText;
    CVarnex holeModerateText;
    CVarnex holeWarningText;
    double holeSevere = -1.0;
    double holeModerate = -1.0;
    double holeWarning = -1.0;

    double& HoleValue(eHoleValue which);
    double HoleValue(eHoleValue which) const;
    CVarnex& HoleText(eHoleValue which);

    // The box's number becomes `value`. A value below 0 empties the box;
    // otherwise the box shows the value as the measurement text writes it in
    // the given units, or stays empty when the value cannot be read as a
    // length: the result is then the Drill page's invalid-value message, for
    // the caller to show (Ok otherwise).
    qm::Status SetHoleValue(eHoleValue which, double value, eDesignUnits designUnits, eBaseUnits baseUnits);
};

// Everything the three pages hold, as one value the writer and reader use.
struct PageOptions {
    SignalPageOptions signal;
    PlanePageOptions plane;
    DrillPageOptions drill;
};
