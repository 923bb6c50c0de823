#include "env/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "env/PathUtil.h"
#include "units/NumberText.h"

namespace qm {
namespace {

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The ones SetFileOps installed; none: the POSIX ones.
IFileOps*& InstalledFileOps() {
    static IFileOps* ops = nullptr;
    return ops;
}

}  // namespace

int PosixFileOps::CreateTemporary(const std::string& targetPath, std::string& tempPath) {
    struct stat target {};
    const bool exists = stat(targetPath.c_str(), &target) == 0;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        tempPath = targetPath + FormatC(".%ld.%u.tmp", static_cast<long>(getpid()), attempt);
        // 0666 less the umask, as for any new file; an existing target's
        // permissions are carried over below.
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (exists) (void)fchmod(fd, target.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    tempPath.clear();
    return -1;
}

bool PosixFileOps::WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool PosixFileOps::Sync(int fd) {
    return fsync(fd) == 0;
}

bool PosixFileOps::Close(int fd) {
    return close(fd) == 0;
}

bool PosixFileOps::Rename(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

void PosixFileOps::Remove(const std::string& path) {
    (void)unlink(path.c_str());
}

void PosixFileOps::SyncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    (void)close(fd);
}

IFileOps* SetFileOps(IFileOps* ops) {
    IFileOps* previous = InstalledFileOps();
    InstalledFileOps() = ops;
    return previous;
}

bool ReplaceFileContent(const std::string& path, std::string_view text, IFileOps* ops, int* error,
                        eReplaceStep* failedStep) {
    PosixFileOps posix;
    if (!ops) ops = InstalledFileOps();
    if (!ops) ops = &posix;
    // The step that failed leaves its errno; a stand-in that sets none
    // still fails with a reason.
    auto fail = [error, failedStep](eReplaceStep step) {
        if (error) *error = errno != 0 ? errno : EIO;
        if (failedStep) *failedStep = step;
        return false;
    };

    const std::string target = NativePath(path);
    // A link at the target is not followed: the write would land wherever
    // it points, out of the job as well. (The rename itself replaces a link
    // put there meanwhile, never the file it names.)
    struct stat entry {};
    if (lstat(target.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        errno = ELOOP;
        return fail(eReplaceStep::Open);
    }
    // A rename would replace a file the user made read-only; refuse it as an
    // open for writing would. Nor does it replace a device, a named pipe or
    // a folder by a regular file.
    errno = 0;
    if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0)
        return fail(eReplaceStep::Open);
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : ENOTSUP;
        return fail(eReplaceStep::Open);
    }

    std::string temp;
    errno = 0;
    const int fd = ops->CreateTemporary(target, temp);
    if (fd < 0) return fail(eReplaceStep::Open);
    errno = 0;
    eReplaceStep step = eReplaceStep::Write;
    bool ok = ops->WriteAll(fd, text);
    if (ok) {
        step = eReplaceStep::Sync;
        ok = ops->Sync(fd);
    }
    const int stepError = errno;
    // A close that fails loses what was written: the write failed.
    if (!ops->Close(fd) && ok) {
        ok = false;
        step = eReplaceStep::Write;
    }
    if (ok) {
        step = eReplaceStep::Rename;
        ok = ops->Rename(temp, target);
    }
    if (!ok) {
        const int failed = stepError != 0 ? stepError : errno;
        ops->Remove(temp);
        errno = failed;
        return fail(step);
    }
    ops->SyncDirectory(DirectoryOf(target));
    return true;
}

}  // namespace qm
