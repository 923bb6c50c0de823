// The error log of scheme reading: a plain-text file in the job folder that
// the user is pointed to when a scheme could not be read without problems.
//
// The caller opens and closes the stream; the keyword parser writes its own
// diagnostics into the same stream between the entries written here. Every
// write of this module is flushed at once, so the log is complete even when
// the host stops.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

// Writes the header for the title of string `titleId`, the job name (nullptr
// for none) and the page width. Does nothing without a stream.
void WriteLogHeader(std::FILE* stream, unsigned titleId, const char* jobName, int width);

// Writes one entry (FormatLogEntry). Does nothing without a stream.
void WriteLogEntry(std::FILE* stream, const std::string& text, int blankLines, int lineNumber,
                   int indentLevel);

// The header: a line feed; the title centred on `width` and underlined with
// as many "-"; the current local time ("%I:%M %p %A, %B %d, %Y", C locale;
// empty when the time cannot be converted) centred; "Job Name: " and the name
// centred, then a blank line. Centring puts (width - n + 1) / 2 blanks before
// a text of n characters, none when that is not positive.
std::string FormatLogHeader(const std::string& title, const char* jobName, int width);

// One entry: `blankLines` line feeds, then the text with its leading and
// trailing line feeds kept outside the indentation, every line indented by
// `indentLevel` times four blanks, the first prefixed with "Line <n> : " when
// `lineNumber` is positive and the others aligned under its text.
//   (1, "a\nb\n", 0, 0) -> "\na\nb\n"
//   (0, "x\ny", 12, 1)  -> "    Line 12 : x\n              y"
std::string FormatLogEntry(int blankLines, const std::string& text, int lineNumber, int indentLevel);

namespace qm {

// Where the log lives below the job folder.
inline constexpr const char* kErrorLogRelativePath = "LogFiles/Quillmark.txt";

// FormatLogHeader with the time line given, so the layout can be checked
// byte for byte.
std::string FormatLogHeaderWithTime(const std::string& title, const char* jobName, int width,
                                    const std::string& timeText);

// The header's time text for `when` in local time, in the C locale whatever
// the process locale is; empty when the time cannot be converted.
std::string FormatLogTime(std::time_t when);

}  // namespace qm
