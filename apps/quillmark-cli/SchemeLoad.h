// Reading scheme files for the subcommands that work on them (convert, diff,
// export): the file is parsed once, what it says about itself is taken from
// the parsed constructs, and they are then read into a job exactly as the
// dialog reads a user scheme named by its path.
#pragma once

#include <string>

#include "scheme/SchemeJob.h"
#include "scheme/SchemeReader.h"
#include "units/UConvert.h"

namespace qmcli {

// What a tool takes from a file before reading it into a job.
struct SchemeIdentity {
    std::string name;
    int location = -1;  // none: no SCHEME_LOCATION in the file
    int highestLayer = 0;
    // The first ".UNITS" of the file; TH, as the reader assumes, when it has none.
    eDesignUnits units = kDesUnitTh;
    bool hasUnits = false;
};

// A job that never writes, and prints what the reading reports with the
// file and line it belongs to.
class ReadOnlySchemeJob : public qm::SchemeJob {
public:
    using qm::SchemeJob::SchemeJob;
    int WriteScheme(const std::string&, const std::string&, SchemeLocation) override { return 0; }
    void Report(const qm::Status& status) override;
};

// One scheme file, parsed once. The parser's diagnostics go to the standard
// error stream as it parses; the reading adds the reader's messages.
class SchemeFile {
public:
    // Parses `path` and takes SCHEME_NAME and SCHEME_LOCATION (the first
    // value of the last of each), the first valid UNITS and the highest layer
    // number. On failure the reason is printed with the file's name
    // ("Failed to open ..." or "Error initializing ...") and the result is
    // false.
    bool Parse(const std::string& path);

    const SchemeIdentity& Identity() const { return id_; }

    // The layer count of the job to read the file into: `requested` when it
    // is given (not negative), else the highest layer the file names. A file
    // that names a layer beyond qm::kMaxJobLayers is refused (message
    // printed, false) unless `requested` says which layers to take.
    bool JobLayers(int requested, int& layers) const;

    // Reads the parsed file into `job` with the reader's unit conversion,
    // version check and messages: Read, ParseErrors or Stopped.
    qm::eSchemeReadResult ReadInto(qm::ISchemeReadTarget& job) const;

private:
    std::string path_;
    qm::ParsedScheme parsed_;
    SchemeIdentity id_;
};

// True when the reading went to the end of the file, errors or not: what it
// took in is worth writing out.
bool ReadToTheEnd(qm::eSchemeReadResult result);
// The exit status a reading gives a command that writes what it read: 0 read
// cleanly; 1 errors in the file, or reading stopped on its version or units;
// 2 the file could not be opened.
int ReadExitStatus(qm::eSchemeReadResult result);

}  // namespace qmcli
