// Pieces shared by the scheme subcommands.
#pragma once

#include <cstdio>
#include <string>

#include "res/Status.h"
#include "res/Strings.h"
#include "scheme/SchemeRules.h"
#include "scheme/SchemeWriter.h"

namespace qmcli {

inline void PrintError(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
}

// A status of the component on standard error, with the file and line it
// belongs to in front: "FILE:LINE: message", "FILE: message".
inline void PrintStatus(const qm::Status& status) {
    PrintError(status.Located());
}

// Writes a scheme text to `path`, or to standard output for "" and "-". A
// file is replaced whole or left as it was; a failure is reported. A special
// file is never replaced: a character device or a named pipe (a reader must
// be there already), or a link to one of this program's own descriptors
// ("/dev/stdout", "/proc/self/fd/3"), gets the text written into it; any
// other kind of file is refused.
bool WriteSchemeOutput(const std::string& path, const std::string& text);

// Reads a --units word; a word that is none of IN, MM, UM and TH is reported.
inline bool ParseUnitsOption(const std::string& word, eDesignUnits& units) {
    if (qm::ParseUnitsWord(word, units)) return true;
    PrintError(qm::FormatString(kStrCliBadUnits, {word}));
    return false;
}

}  // namespace qmcli
