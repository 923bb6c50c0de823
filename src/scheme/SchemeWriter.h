// The scheme writer: the current settings, the 24 analysis ticks, the layer
// selection, the six rule tables and the page option values as a ".dfm" file
// (or the run-parameters file, which has the same content).
//
// The text depends on the settings, the scheme name and the location only,
// never on the file name. Lines end in CR LF on every platform; reals are
// written as a standard stream writes a double by default, whatever the
// process locale.
#pragma once

#include <string>
#include <string_view>

#include "env/FileReplace.h"
#include "model/DialogSettings.h"
#include "model/PageOptions.h"
#include "model/RuleTable.h"
#include "res/Status.h"

namespace qm {

// What a scheme is written from. The dialog collects the analysis ticks, the
// layer selection and the Include Rule Areas box from its controls into
// `settings` before it writes.
struct SchemeSource {
    const DialogSettings& settings;
    RuleTableSet tables;
    const PageOptions& pages;
    bool telmo = false;
};

// True when `name` can stand between the double quotes of ".SCHEME_NAME" and
// read back unchanged: the writer escapes nothing, so a double quote, a
// backslash or a control character would change the file or the name, and
// the byte 0xFF (which a name can get from an escape such as \377) ends the
// text where it stands.
bool IsWritableSchemeName(std::string_view name);

// The whole file text.
std::string FormatScheme(const SchemeSource& source, const std::string& schemeName, SchemeLocation location);

// What to tell the user when writing `path` failed at `step` with the system
// error `error`: "Failed to open Quillmark File '%s' for writing." for the
// open, else what failed (writing, flushing to the disk, putting the new
// file in place), each followed by the system's reason on the next line.
Status FileWriteFailure(const std::string& path, eReplaceStep step, int error);

// The full path of a scheme file: `directory`, a separator and `fileName`
// (the file name alone when the directory is empty).
std::string SchemePath(const std::string& directory, const std::string& fileName);

// Writes the scheme into `directory`/`fileName`; shows nothing. Returns 1
// when the whole file was written, else 0 with `status` (when given) saying
// why, for the caller to show: a scheme name that IsWritableSchemeName
// refuses ("Scheme name '%s' is invalid.", nothing written); or a step of the
// replacement that failed, with the full path, the system error and its
// text: "Failed to open Quillmark File '%s' for writing." when the file could
// not be opened, else what failed (writing, flushing to the disk, putting the
// new file in place). An existing file is left untouched on every failure.
int WriteSchemeFile(const std::string& directory, const std::string& fileName, const std::string& schemeName,
                    SchemeLocation location, const SchemeSource& source, IFileOps* ops = nullptr,
                    Status* status = nullptr);

}  // namespace qm
