// What went wrong in an operation that shows nothing itself: the settings
// record, the measurement text and the scheme reader and writer hand one of
// these to their caller, which shows it in a message box (the dialogs) or
// prints it with the file and line it belongs to (the command line).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "res/Strings.h"

namespace qm {

// One argument of a status message. Unlike FmtArg it owns its text, so a
// status can outlive the strings it was made from.
class StatusArg {
public:
    StatusArg(int v) : kind_(FmtArg::Kind::Int), int_(v) {}
    StatusArg(long v) : kind_(FmtArg::Kind::Int), int_(v) {}
    StatusArg(long long v) : kind_(FmtArg::Kind::Int), int_(v) {}
    StatusArg(unsigned v) : kind_(FmtArg::Kind::Int), int_(v) {}
    StatusArg(unsigned long v) : kind_(FmtArg::Kind::Int), int_(static_cast<long long>(v)) {}
    StatusArg(double v) : kind_(FmtArg::Kind::Real), real_(v) {}
    StatusArg(const char* v) : kind_(FmtArg::Kind::Text), text_(v ? v : "") {}
    StatusArg(std::string v) : kind_(FmtArg::Kind::Text), text_(std::move(v)) {}

    FmtArg AsFmtArg() const;
    bool operator==(const StatusArg&) const = default;

private:
    FmtArg::Kind kind_;
    long long int_ = 0;
    double real_ = 0.0;
    std::string text_;
};

class Status {
public:
    // Nothing went wrong.
    Status() = default;
    // The string-table text `messageId` (not 0) with `args` for its placeholders.
    explicit Status(unsigned messageId, std::initializer_list<StatusArg> args = {})
        : messageId_(messageId), args_(args) {}

    bool Ok() const { return messageId_ == 0; }
    unsigned MessageId() const { return messageId_; }
    const std::vector<StatusArg>& Args() const { return args_; }
    // The file the status is about; empty for none.
    const std::string& Path() const { return path_; }
    // The system error (errno) of the step that failed; 0 for none.
    int SystemError() const { return systemError_; }
    // The line of the file where it applies; 0 for none.
    int Line() const { return line_; }

    Status& InFile(std::string path) {
        path_ = std::move(path);
        return *this;
    }
    Status& WithSystemError(int error) {
        systemError_ = error;
        return *this;
    }
    Status& AtLine(int line) {
        line_ = line;
        return *this;
    }

    // The message with its arguments, as a message box shows it; empty for Ok.
    std::string Text() const;
    // The message as a command line prints it: "path:line: text",
    // "path: text" without a line, the text alone without a path.
    std::string Located() const;

    bool operator==(const Status&) const = default;

private:
    unsigned messageId_ = 0;
    std::vector<StatusArg> args_;
    std::string path_;
    int systemError_ = 0;
    int line_ = 0;
};

// The system's text for an error number ("Permission denied").
std::string SystemErrorText(int error);

}  // namespace qm
