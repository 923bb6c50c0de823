// Makes a set of fabrication data a job: "Config/", "LogFiles/", the job
// database "Layout/Worvel.wvl", the source marker "Layout/Worvel.source" and
// the job file "<folder>/<folder name>.fabjob" (the job path) in the data
// folder, as the KiCad board import does beside a board.
//
// The set is a folder, a Gerber job file (.gbrjob, its folder is the set) or
// a zip archive (extracted into a new folder beside it, named after it).
// Copper layers are ordered top to bottom from the job file, else from each
// file's .FileFunction, else from the common file-name conventions; the
// other layers become user layers with their functions. A set that cannot be
// read, or whose copper cannot be ordered, is refused with the file and line
// and what to do, and nothing is left behind. The import also writes the
// Local scheme "From the board" from the job file's DesignRules
// (jobfolder/BoardScheme.h); every analysis is ticked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fabdata/FabJob.h"
#include "fabdata/GerberJob.h"
#include "jobfolder/BoardScheme.h"
#include "platform/jobdb/WorvelWriter.h"

namespace qm::fab {

enum class eFabImportOutcome {
    Created,    // the folder was no job before
    Updated,    // the job was replaced; `changes` says what changed
    Unchanged,  // the job already held this set
    Refused,    // the set cannot be read or ordered (`error` says where and what to do)
    Failed,     // a folder or file of the job could not be written, or the job is open
};

struct FabImportRequest {
    std::string source;          // FOLDER, FILE.gbrjob or FILE.zip
    std::optional<int> units;    // eDesignUnits; without it the files' units (a re-import keeps the job's)
    double lockWaitSeconds = 0;  // how long to wait for a job another program has open
};

// Bounds of a zip archive's extraction.
struct FabZipLimits {
    size_t maxEntries = 2000;
    unsigned long long maxTotalBytes = 1ull << 30;
};

struct FabImportResult {
    eFabImportOutcome outcome = eFabImportOutcome::Failed;
    std::string jobPath;       // the job file, absolute
    std::string databasePath;  // Layout/Worvel.wvl
    FabJob job;
    WorvelJobData data;  // what the database now holds
    std::string
        copperFrom;  // how the copper was ordered: the job file, the files' attributes or a naming convention
    std::vector<std::string> changes;  // for Updated, one text each
    std::vector<std::string> notes;    // remarks beside the result, one text each
    std::string error;                 // for Refused and Failed
    // The Local scheme "From the board" from the job file's DesignRules, for
    // Created, Updated and Unchanged; its `message` says why there is none.
    BoardSchemeResult boardScheme;
};

// The rules of a Gerber job file's DesignRules that a scheme holds:
// TrackToTrack, PadToTrack, PadToPad, RegionToRegion (plane to plane) and
// MinLineWidth, each for the layers of its entry ("Outer", "Inner" or
// "All"; an entry for other layers is passed over).
BoardRules JobFileDesignRules(const GerberJob& job);

FabImportResult ImportFabJob(const FabImportRequest& request, const FabZipLimits& zipLimits = {});

}  // namespace qm::fab
