// The engine's result file: where an engine whose hazard count does not fit
// its exit status gives the exact count. The engine exits with -128 ("128
// hazards or more") and writes "LogFiles/DrcDffResult.txt" in the job folder,
// one line
//
//     hazards N
//
// written to a temporary file and renamed into place, so a reader sees the
// whole line or no file.
#pragma once

#include <optional>
#include <string>

namespace qm {

inline constexpr const char* kEngineResultFile = "DrcDffResult.txt";

enum class eEngineLogFilesFault {
    None,
    LinksOutside,  // "LogFiles" is a link out of the job's folder: nothing is written through it
    CannotMake,    // it is missing and cannot be made
};

// The job's "LogFiles" folder, where an engine writes its result file and
// reports, made when the job has none. `path` is the folder (also on a
// fault, for the message); `linkTarget` where a link out of the job leads.
eEngineLogFilesFault MakeEngineLogFiles(const std::string& jobFolder, std::string& path,
                                        std::string& linkTarget);

// The result file of the job `jobPath` (the design file): "DrcDffResult.txt"
// in its "LogFiles" folder; nothing when the job has no such folder.
std::optional<std::string> EngineResultFilePath(const std::string& jobPath);

// Reads the count: exactly one line "hazards N" (LF, CR LF or no line end
// after it), N a decimal of 128 or more, since the file only completes
// status -128. Nothing when the file is missing, unreadable or says
// anything else.
std::optional<long long> ReadEngineResultFile(const std::string& path);

// Writes "hazards N" as the whole file `path`, atomically. True on success.
bool WriteEngineResultFile(const std::string& path, long long hazards);

// The result file an engine leaves in the folder `logFiles` for its count:
// written for 128 hazards or more, removed otherwise (an older file would
// mislead). False when it had to be written and could not be; it is then
// removed too, and the status alone says "128 or more".
bool SetEngineResultFile(const std::string& logFiles, long long hazards);

}  // namespace qm
