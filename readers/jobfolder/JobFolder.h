// What every import of design data into a job shares: the KiCad board
// import and the import of fabrication data both write "Config/",
// "LogFiles/" and "Layout/Worvel.wvl" in the job folder, compare a new stack
// with the database already there, replace it whole, and keep beside it
// "Layout/Worvel.source", the name of the design file the job was made from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/jobdb/WorvelWriter.h"

namespace qm {

// The database on disk at `path`; nothing when there is none or it cannot
// be read (`problem` then says why, when there was a file).
std::optional<WorvelJobData> ReadImportedDatabase(const std::string& path, std::string& problem);

// What differs between the database on disk and the new one, position by
// position (layer numbers count from the top), one text each.
std::vector<std::string> DatabaseChanges(const WorvelJobData& was, const WorvelJobData& now);

// "Layout/Worvel.source" beside the database at `databasePath`.
std::string ImportSourcePath(const std::string& databasePath);

// The first line of the source marker; nothing when there is none, or when
// it cannot be read: `why` then says why (a pipe, a device or a link to one,
// a file too large to be a marker, the system's error).
std::optional<std::string> ReadImportSource(const std::string& path, std::string& why);

bool WriteImportSource(const std::string& path, const std::string& designName);

// Creates the job folder's "Config", "LogFiles" and "Layout"; false with the
// reason in `error` when one cannot be made.
bool CreateJobFolders(const std::string& dir, std::string& error);

// Writes `data` as the database at `path`, whole: made beside it under
// another name, then renamed over it, so that a reader sees the old stack or
// the new one, never half of either. False with the reason in `error`.
bool ReplaceJobDatabase(const std::string& path, const WorvelJobData& data, std::string& error);

}  // namespace qm
