// The engine's progress channel: while it runs, an engine may say how far it
// has come, one line at a time, on a pipe the front end made. The front end
// names the pipe's writing end by its descriptor number in the environment
// variable QM_PROGRESS_FD; an engine that does not know the variable writes
// nothing, and the run is the same. Each line is
//
//     progress FRACTION ANALYSIS TEXT
//
// FRACTION the part done, 0 to 1 ("-" when the engine cannot say), ANALYSIS
// the analysis being checked, 1 to 24 (0 for a step of no one analysis),
// TEXT what it is doing, in words (may be empty). Lines of any other form
// are passed over; a line is at most kMostProgressLine bytes.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

inline constexpr const char* kProgressFdVariable = "QM_PROGRESS_FD";
inline constexpr size_t kMostProgressLine = 512;

struct EngineProgress {
    double fraction = -1.0;  // 0 to 1; below 0: not known
    int analysis = 0;        // 1 to 24; 0: none
    std::string text;
};

// The line for `progress`, with its line feed, TEXT cut to fit the line and
// its control characters made blanks.
std::string FormatEngineProgressLine(const EngineProgress& progress);

// A line (without its line end) read as progress; nothing for any other line.
// TEXT comes back with control characters made blanks, at most the length a
// line allows.
std::optional<EngineProgress> ParseEngineProgressLine(std::string_view line);

// What a front end shows for it: "Checking Drill Proximity: on 4 layers",
// the engine's text alone, or "In Process..." when it says nothing.
std::string EngineProgressText(const EngineProgress& progress);

// The engine's side of the channel. It writes only to a pipe the front end
// named; every write is one whole line or nothing (a full pipe drops the
// line, it never holds the engine up), never raises SIGPIPE, and once the
// front end has gone nothing more is written. The engine's own children do
// not inherit it. Safe to call from several threads.
class ProgressChannel {
public:
    // The channel named in QM_PROGRESS_FD; none when the variable is not
    // set, or names no pipe.
    ProgressChannel();
    // The pipe `fd` (taken over); none when it is no pipe.
    explicit ProgressChannel(int fd);
    ~ProgressChannel();
    ProgressChannel(const ProgressChannel&) = delete;
    ProgressChannel& operator=(const ProgressChannel&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Report(const EngineProgress& progress);

private:
    void Open(int fd);

    std::mutex mutex_;
    int fd_ = -1;
};

}  // namespace qm
