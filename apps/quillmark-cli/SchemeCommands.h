// Pieces shared by the scheme subcommands.
#pragma once

#include <cstdio>
#include <string>

#include "res/Strings.h"
#include "scheme/SchemeRules.h"
#include "scheme/SchemeWriter.h"

namespace qmcli {

inline void PrintError(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
}

// Writes a scheme text to `path`, or to standard output for "" and "-". A
// file is replaced whole or left as it was; a failure is reported.
inline bool WriteSchemeOutput(const std::string& path, const std::string& text) {
    if (path.empty() || path == "-") {
        const bool ok =
            std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
        if (!ok) PrintError(qm::LoadString(kStrCliStdoutFailed));
        return ok;
    }
    if (!qm::ReplaceFileContent(path, text)) {
        PrintError(qm::FormatString(kStrSchemeWriteOpenFailed, {path}));
        return false;
    }
    return true;
}

// Reads a --units word; a word that is none of IN, MM, UM and TH is reported.
inline bool ParseUnitsOption(const std::string& word, eDesignUnits& units) {
    if (qm::ParseUnitsWord(word, units)) return true;
    PrintError(qm::FormatString(kStrCliBadUnits, {word}));
    return false;
}

}  // namespace qmcli
