// One read of a job's settings database: the file that is read (the work
// copy when there is one), its design units and both layer lists in stored
// order, each list read in one walk. The reader judges nothing: units out of
// range, a layer without a number or of another type are the caller's to
// judge, and a failed step says where the read stopped and why.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/jobdb/CWorvelLayer.h"
#include "platform/jobdb/CWorvelUserLayer.h"
#include "platform/jobdb/WorvelResult.h"
#include "units/UConvert.h"

namespace qm {

// The steps of the read, in their order; Done when every step succeeded.
enum class eJobDbStep {
    Server,
    Load,
    Units,
    LayerCount,
    Layers,
    UserLayerCount,
    UserLayers,
    Done,
};

struct JobDatabaseContents {
    std::string path;  // the database file, as FindJobDatabase gives it
    bool fromWorkCopy = false;
    // The step that failed, the result of its operation and the reader's
    // words for it (GetLastError); the steps after it were not run.
    eJobDbStep failedAt = eJobDbStep::Done;
    int result = kWorvelOk;
    std::string error;

    int units = 0;  // as stored
    int layerCount = 0;
    std::vector<CWorvelLayer> layers;  // stored order
    int userLayerCount = 0;
    std::vector<CWorvelUserLayer> userLayers;  // stored order

    bool Ok() const { return failedAt == eJobDbStep::Done; }
    // The design units, when they were read and are one of the four a
    // scheme can carry; nothing otherwise. The one test of the stored value
    // that the dialog, `job show` and the engines share.
    std::optional<eDesignUnits> DesignUnits() const {
        if (failedAt <= eJobDbStep::Units || units < kDesUnitInch || units > kDesUnitTh) return std::nullopt;
        return static_cast<eDesignUnits>(units);
    }
    // Whether the read got past `step`.
    bool Passed(eJobDbStep step) const { return failedAt > step; }
};

// Reads the database of the job whose design file is `jobPath`.
JobDatabaseContents ReadJobDatabase(const std::string& jobPath);

// The layer stack as the tools list it: the conductive layers (planes and
// signal layers) and the user layers, each list ordered by layer number; of
// layers with the same number, the one stored later comes first.
struct StackLayer {
    int number = 0;
    bool plane = false;
    std::string name;
};
struct StackUserLayer {
    int number = 0;
    std::string name;
};
// A stored layer left out of the stack.
struct SkippedLayer {
    enum class eWhy { NoNumber, OtherType, UserNoNumber };
    eWhy why = eWhy::NoNumber;
    int position = 0;  // in stored order, from 1
    int number = 0;    // OtherType
    int type = 0;      // OtherType
    std::string name;  // UserNoNumber
};
struct JobLayerStack {
    std::vector<StackLayer> layers;
    std::vector<StackUserLayer> userLayers;
    std::vector<SkippedLayer> skipped;  // in the order they were met
    // Layers: a conductive layer's type could not be read; UserLayers: a user
    // layer's name could not be read. Nothing after that record is arranged.
    eJobDbStep failedAt = eJobDbStep::Done;
};

// Arranges the layers `contents` holds (the lists the read got to).
JobLayerStack ArrangeLayerStack(const JobDatabaseContents& contents);

}  // namespace qm
