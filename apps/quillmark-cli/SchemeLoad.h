// Reading scheme files for the subcommands that work on them (convert, diff,
// export): what a file says about itself before it is read, and the reading
// itself, exactly as the dialog reads a user scheme named by its path.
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

// Checks that `path` can be opened and reads SCHEME_NAME and SCHEME_LOCATION
// the way the run-parameters file is read (aliases applied; the first value of
// each), the first UNITS and the highest layer number. The parser's
// diagnostics are dropped: the reading proper reports them. On failure the
// reason is printed ("Failed to open ..." or "Error initializing ...") and the
// result is false.
bool ProbeSchemeFile(const std::string& path, SchemeIdentity& id);

// A job that never writes: reading a file that vanished after the probe must
// not leave a default scheme behind, as the dialog's reader would.
class ReadOnlySchemeJob : public qm::SchemeJob {
public:
    using qm::SchemeJob::SchemeJob;
    int WriteScheme(const std::string&, const std::string&, SchemeLocation) override { return 0; }
};

// Reads `path` into `job` as the dialog reads a user scheme named by its
// path: the reader's unit conversion, version check and messages. No error
// log: the problems go to the standard error stream.
qm::eSchemeReadResult LoadSchemeFile(const std::string& path, qm::ISchemeReadTarget& job);

// True when the reading went to the end of the file, errors or not: what it
// took in is worth writing out.
bool ReadToTheEnd(qm::eSchemeReadResult result);
// The exit status a reading gives a command that writes what it read: 0 read
// cleanly; 1 errors in the file, or reading stopped on its version or units;
// 2 the file could not be opened.
int ReadExitStatus(qm::eSchemeReadResult result);

}  // namespace qmcli
