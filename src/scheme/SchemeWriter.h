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
// backslash or a control character would change the file or the name.
bool IsWritableSchemeName(std::string_view name);

// The whole file text.
std::string FormatScheme(const SchemeSource& source, const std::string& schemeName, SchemeLocation location);

// The system's text for an error number ("Permission denied").
std::string SystemErrorText(int error);

// The full path of a scheme file: `directory`, a separator and `fileName`
// (the file name alone when the directory is empty).
std::string SchemePath(const std::string& directory, const std::string& fileName);

// Writes the scheme into `directory`/`fileName`. A scheme name that
// IsWritableSchemeName refuses is not written: "Scheme name '%s' is invalid."
// in an error box, and 0. On any other failure shows "Failed to open
// Quillmark File '%s' for writing." with the full path and, on the next
// line, the system's reason in one error box and returns 0, leaving an
// existing file untouched (`reason`, when given, receives the reason);
// returns 1 when the whole file was written.
int WriteSchemeFile(const std::string& directory, const std::string& fileName, const std::string& schemeName,
                    SchemeLocation location, const SchemeSource& source, IFileOps* ops = nullptr,
                    std::string* reason = nullptr);

}  // namespace qm
