// Replacing the whole content of a file so that a reader sees the old
// content or the new, never part of either, and a failure leaves the old
// file as it was: the scheme files, the engine's result and reports, the
// job import's notes.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The file operations a replacement needs, so a test can make any of them fail.
// The default implementation is POSIX.
class IFileOps {
public:
    virtual ~IFileOps() = default;
    // Creates a new, empty file beside `targetPath` (same directory), open for
    // writing, with the permissions the target has (or the usual ones for a
    // new file). Returns its descriptor and name, or -1.
    virtual int CreateTemporary(const std::string& targetPath, std::string& tempPath) = 0;
    virtual bool WriteAll(int fd, std::string_view data) = 0;
    virtual bool Sync(int fd) = 0;
    virtual bool Close(int fd) = 0;
    // Replaces `to` by `from` in one step.
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    virtual void Remove(const std::string& path) = 0;
    // Makes the rename itself durable; failures are not reported.
    virtual void SyncDirectory(const std::string& directory) = 0;
};

class PosixFileOps : public IFileOps {
public:
    int CreateTemporary(const std::string& targetPath, std::string& tempPath) override;
    bool WriteAll(int fd, std::string_view data) override;
    bool Sync(int fd) override;
    bool Close(int fd) override;
    bool Rename(const std::string& from, const std::string& to) override;
    void Remove(const std::string& path) override;
    void SyncDirectory(const std::string& directory) override;
};

// The step of a file replacement that failed.
enum class eReplaceStep : int {
    Open,    // the file may not be written, or the new file could not be made beside it
    Write,   // the content could not be written (or closing the new file lost it)
    Sync,    // the content could not be flushed to the disk
    Rename,  // the new file could not take the old one's place
};

// Writes `text` as the whole new content of `path`: into a temporary file in
// the same directory, flushed to disk, then renamed over the target. On any
// failure the temporary file is removed and an existing file at `path` is
// left as it was. A target that exists but may not be written, or that is no
// regular file (a device, a named pipe, a folder), is refused.
// A target that is a symbolic link is refused (ELOOP) and left as it is: a
// caller that means to write through a link resolves it first. True on success;
// on failure `error`, when given, receives the system error of the step that
// failed (EIO when the step set none), and `failedStep` that step.
bool ReplaceFileContent(const std::string& path, std::string_view text, IFileOps* ops = nullptr,
                        int* error = nullptr, eReplaceStep* failedStep = nullptr);

// The file operations every write uses when its caller passes none: the
// POSIX ones, unless a test installed others. Returns the ones in place before.
IFileOps* SetFileOps(IFileOps* ops);

// Installs `ops` for the lifetime of the object.
class ScopedFileOps {
public:
    explicit ScopedFileOps(IFileOps& ops) : previous_(SetFileOps(&ops)) {}
    ~ScopedFileOps() { SetFileOps(previous_); }
    ScopedFileOps(const ScopedFileOps&) = delete;
    ScopedFileOps& operator=(const ScopedFileOps&) = delete;

private:
    IFileOps* previous_;
};

}  // namespace qm
