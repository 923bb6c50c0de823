// Makes a KiCad board's folder a job: "Config/", "LogFiles/" and the job
// database "Layout/Worvel.wvl" beside the board file, whose path is the job
// path. The database holds the board's copper layers top to bottom with the
// names KiCad shows ("power" layers as planes, the others as signal layers),
// its non-copper layers (in the order KiCad 9 lists them) as user layers
// numbered on from the last copper layer, and the design units.
//
// Importing again compares the board with the database: a changed stack (or
// units) is written as a new database renamed into place, and every change
// is listed; an unchanged one is left alone. The board file is only read.
//
// A folder is one job: "Layout/Worvel.source" names the board its database
// was imported from, and another board of the same folder is refused, by the
// import and by a run alike. An import holds the job's lock (the one a setup
// dialog or a run holds) from before it reads the folder's marker until its
// last write, and writes the marker before the database: two imports of two
// boards into one folder cannot leave a marker of one beside the database of
// the other. A "Layout" that links out of the folder is refused.
//
// Every import that reads the board also writes (or keeps, or says why it
// has not) the Local scheme "From the board" from the design rules of the
// board's project file (jobfolder/BoardScheme.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobfolder/BoardScheme.h"
#include "kicad-board/KicadBoard.h"
#include "platform/jobdb/WorvelWriter.h"

namespace qm::kicad {

enum class eImportOutcome {
    Created,    // the job had no database
    Updated,    // the database was replaced; `changes` says what changed
    Unchanged,  // the database already held this stack
    Refused,    // the board cannot be read (`error` names the file and line)
    Failed,     // a folder or the database could not be written
};

struct ImportRequest {
    std::string boardPath;
    // Design units (eDesignUnits). Without them a new job gets millimetres
    // and an imported one keeps the units its database has.
    std::optional<int> units;
    // How long to wait for a dialog or run that holds the job's lock.
    double lockWaitSeconds = 10;
};

struct ImportResult {
    eImportOutcome outcome = eImportOutcome::Failed;
    std::string jobPath;       // the board file, absolute
    std::string databasePath;  // Layout/Worvel.wvl
    KicadBoard board;
    WorvelJobData data;                // what the database now holds
    std::vector<std::string> changes;  // for Updated, one text each
    std::vector<std::string> notes;    // remarks beside the result, one text each
    std::string error;                 // for Refused and Failed
    // The Local scheme "From the board", for Created, Updated and Unchanged;
    // its `message` says why there is none (NoRules).
    BoardSchemeResult boardScheme;
};

// What the job database holds for `board`.
WorvelJobData JobDataOf(const KicadBoard& board, int units);

// The database of the job whose design file is `boardPath`: Layout/Worvel.wvl
// in the board's folder.
std::string ImportedDatabasePath(const std::string& boardPath);

ImportResult ImportKicadJob(const ImportRequest& request);

// Why the board `boardPath` cannot be checked as a job, or nothing: it was
// never imported ("import it first: quillmark-cli job import BOARD"), or its
// folder is the job of another board (the import's own refusal).
std::optional<std::string> BoardJobProblem(const std::string& boardPath);

}  // namespace qm::kicad
