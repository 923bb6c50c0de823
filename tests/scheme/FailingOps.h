// Write-fault injection for scheme files: fails one step of a write, then
// behaves as the real file system. Handed to a writer directly, or installed
// for every write of the process (qm::ScopedFileOps), as the dialog
// tests do.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>

#include "scheme/SchemeWriter.h"

namespace qm::test {

class FailingOps : public qm::PosixFileOps {
public:
    enum class Step { Create, Write, Sync, Close, Rename };
    // `error` is the errno the failing step leaves (0: none, as a stand-in
    // may leave it); `onlyFor`, when not empty, limits the failure to
    // targets whose path contains it.
    explicit FailingOps(Step step, int error = 0, std::string onlyFor = "")
        : step_(step), error_(error), onlyFor_(std::move(onlyFor)) {}

    int CreateTemporary(const std::string& target, std::string& temp) override {
        armed_ = onlyFor_.empty() || target.find(onlyFor_) != std::string::npos;
        if (Fails(Step::Create)) return Fail(-1);
        return PosixFileOps::CreateTemporary(target, temp);
    }
    bool WriteAll(int fd, std::string_view data) override {
        if (!Fails(Step::Write)) return PosixFileOps::WriteAll(fd, data);
        // Half the file, as a full disk leaves it.
        (void)PosixFileOps::WriteAll(fd, data.substr(0, data.size() / 2));
        return Fail(false);
    }
    bool Sync(int fd) override { return Fails(Step::Sync) ? Fail(false) : PosixFileOps::Sync(fd); }
    bool Close(int fd) override {
        const bool closed = PosixFileOps::Close(fd);
        return Fails(Step::Close) ? Fail(false) : closed;
    }
    bool Rename(const std::string& from, const std::string& to) override {
        return Fails(Step::Rename) ? Fail(false) : PosixFileOps::Rename(from, to);
    }
    // How many writes failed so far.
    int failures = 0;

private:
    bool Fails(Step step) const { return armed_ && step == step_; }
    template <typename T>
    T Fail(T result) {
        ++failures;
        errno = error_;
        return result;
    }

    Step step_;
    int error_;
    std::string onlyFor_;
    bool armed_ = false;
};

}  // namespace qm::test
