// What an engine reads from the logs of KiCad's programs: kicad-cli's
// version, and a program's last word on a failure.
#pragma once

#include <string>

namespace qm::engine {

// The kicad-cli version line ("9.0.8"), its major number in `major`.
// KiCad's version is the first line that is one: digits, a dot and more.
// KiCad may log other lines around it (a missing font, a warning that
// starts with the time of day, "01:49:24: ..."), which are passed over.
bool ReadKicadVersion(const std::string& text, std::string& version, int& major);

// The last non-empty line of a log that is not one of KiCad's notes on
// fonts: the program's own last word on a failure.
std::string LastLogLine(const std::string& text);

}  // namespace qm::engine
