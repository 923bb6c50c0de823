/*
 * Turns a stored status into text: its arguments become FmtArg values that fill the table text of
 * its message id, and Located puts the path and any positive line number in front.
 */
#include "res/Status.h"

#include <system_error>

namespace qm {

FmtArg StatusArg::AsFmtArg() const {
    switch (kind_) {
        case FmtArg::Kind::Int:
            return FmtArg(int_);
        case FmtArg::Kind::Real:
            return FmtArg(real_);
        case FmtArg::Kind::Text:
            break;
    }
    return FmtArg(text_);
}

std::string Status::Text() const {
    if (Ok()) return std::string();
    std::vector<FmtArg> args;
    args.reserve(args_.size());
    // Text arguments become views into args_, so args must not outlive this status.
    for (const StatusArg& arg : args_) args.push_back(arg.AsFmtArg());
    return FormatText(LoadString(messageId_), std::span<const FmtArg>(args));
}

std::string Status::Located() const {
    if (path_.empty()) return Text();
    if (line_ > 0) return path_ + ":" + std::to_string(line_) + ": " + Text();
    return path_ + ": " + Text();
}

std::string SystemErrorText(int error) {
    // Not strerror: its buffer is shared by every caller of the process.
    return std::system_category().message(error);
}

}  // namespace qm
