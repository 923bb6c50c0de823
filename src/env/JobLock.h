// The lock of a job: one program at a time opens a job's setup dialog, so
// that two dialogs or batch runs cannot write each other's schemes, run
// parameters and error log, nor hand the engine a scheme the other wrote.
//
// The lock is an advisory lock (flock) on the file "Quillmark.lock" in the
// job's scheme directory. The system releases it when the holder's process
// ends, however it ends, so a crash never leaves a job locked. The holder
// writes who it is into the file, for the message of the next one.
#pragma once

#include <string>

namespace qm {

class CJobLock {
public:
    static constexpr const char* kLockFileName = "Quillmark.lock";

    enum class eResult {
        Taken,     // this object holds the lock
        Held,      // another open of the job holds it; Holder() says who
        Unlocked,  // the directory lets nobody create or write files: nothing to guard
        Failed,    // the lock file cannot be used; ErrorText() says why
    };

    CJobLock() = default;
    ~CJobLock() { Release(); }
    CJobLock(const CJobLock&) = delete;
    CJobLock& operator=(const CJobLock&) = delete;

    // Takes the lock of the job whose scheme directory is `configDir`,
    // waiting up to `waitSeconds` (0: try once) for its holder to let go.
    // The lock file is opened in that directory without following a link
    // and must be a regular file.
    eResult Take(const std::string& configDir, double waitSeconds);
    void Release();
    bool IsHeld() const { return fd_ >= 0; }

    // After Held: the holder's own description ("quillmark (process 4711 of
    // ann on host1)"), or a general word when it wrote none.
    const std::string& Holder() const { return holder_; }
    // After Failed: the system's text for the failure.
    const std::string& ErrorText() const { return errorText_; }
    // The lock file's path, for messages.
    const std::string& Path() const { return path_; }

    // How this process describes itself in the lock file.
    static std::string DescribeThisProcess();

private:
    int fd_ = -1;
    std::string path_;
    std::string holder_;
    std::string errorText_;
};

}  // namespace qm
