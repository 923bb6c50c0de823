// What an engine reads of its job before it checks: the job's stack (the
// design units and the conductive layers, from the job database) and the
// settings the user pressed Process with (the job's
// Config/DrcDffParameters.dat, else the -scheme file), read into a SchemeJob.
// Each read names its failure; the engine words it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scheme/SchemeJob.h"
#include "units/UConvert.h"

namespace qm {

// --- The job's stack ---

struct EngineLayer {
    std::string name;
    bool plane = false;
};

struct EngineJob {
    std::string database;  // the database file read (the work copy when there is one)
    eDesignUnits units = kDesUnitMM;
    std::vector<EngineLayer> layers;  // the conductive layers as stored: 1 to N, top to bottom
    int LayerCount() const { return static_cast<int>(layers.size()); }
};

enum class eEngineJobFault {
    None,
    Unreadable,  // no database, or it could not be read to its layers
    Invalid,     // units a scheme cannot carry, or no conductive layer
};

// Reads the stack of the job whose design file is `jobPath`. On a fault,
// `job.database` still names the file and `error` has the reader's words
// (for Unreadable).
eEngineJobFault ReadEngineJob(const std::string& jobPath, EngineJob& job, std::string& error);

// --- The settings ---

// The settings state an engine reads into: it never writes a scheme.
class EngineScheme : public SchemeJob {
public:
    // Rule tables for the job's layers, in its units, lengths in nanometres.
    EngineScheme(const EngineJob& job, std::string_view productSwitch);
    int WriteScheme(const std::string&, const std::string&, SchemeLocation) override { return 0; }
};

// The settings file of a run in the job folder `jobFolder`: its
// Config/DrcDffParameters.dat when that is a regular file, else `schemePath`.
std::string EngineSettingsFile(const std::string& jobFolder, const std::string& schemePath);

enum class eEngineSettingsFault {
    None,
    Missing,     // no such regular file
    Unreadable,  // the reader stopped or found errors; its log says why
};

// Reads `file` (a User scheme) into `scheme`, the reader's diagnostics into
// the log `logPath`, a file of the engine's own (the job's error log is the
// dialog's).
eEngineSettingsFault ReadEngineSettings(const std::string& file, const std::string& logPath,
                                        EngineScheme& scheme);

// --- The reports' folder ---

// The job's LogFiles folder (MakeEngineLogFiles) in `logDir`. Empty, or why
// the reports cannot be written there, in words.
std::string PrepareLogFiles(const std::string& jobFolder, std::string& logDir);

// --- Both, as a run starts ---

struct EngineStart {
    EngineJob job;
    std::string settingsFile;
    std::optional<EngineScheme> scheme;  // set when the settings were read
};

// Reads the stack of the job `jobPath` (ReadEngineJob), then its settings
// file (EngineSettingsFile of the job's folder and `schemePath`) into a
// scheme made for the job, the reader's diagnostics into the log `logPath`
// (and, when they stop the read, onto standard error). Empty, or why the
// run cannot start, in words.
std::string ReadEngineStart(const std::string& jobPath, const std::string& schemePath,
                            const std::string& logPath, EngineStart& out);

}  // namespace qm
