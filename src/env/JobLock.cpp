#include "env/JobLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "env/PathUtil.h"
#include "res/Strings.h"
#include "units/NumberText.h"

namespace qm {
namespace {

// Errors that say nothing can be created or written in the directory: a job
// on read-only media or someone else's job opened to look at.
bool NothingWritable(int error) {
    return error == EROFS || error == EACCES || error == EPERM;
}

std::string ReadHolder(int fd) {
    char text[512];
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, n > 0 ? static_cast<size_t>(n) : 0);
    // One line of printable text; anything else is not a description.
    for (char& c : holder)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    while (!holder.empty() && holder.back() == ' ') holder.pop_back();
    return holder;
}

}  // namespace

std::string CJobLock::DescribeThisProcess() {
    std::string user;
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        user = found->pw_name;
    else
        user = FormatC("%ld", static_cast<long>(::geteuid()));
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    return FormatString(kStrEnvLockHolder,
                        {program_invocation_short_name, static_cast<long long>(::getpid()), user, host});
}

CJobLock::eResult CJobLock::Take(const std::string& configDir, double waitSeconds) {
    Release();
    holder_.clear();
    errorText_.clear();
    const std::string dir = NativePath(configDir);
    std::string path = dir;
    AppendBackslash(path);
    path_ = path + kLockFileName;

    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        errorText_ = std::strerror(errno);
        return eResult::Failed;
    }
    int fd = ::openat(dirFd, kLockFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && NothingWritable(errno))
        fd = ::openat(dirFd, kLockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    // O_NOFOLLOW refuses a link with ELOOP, whose text speaks of "levels of
    // symbolic links": say what the file is.
    struct stat link {};
    const bool isLink = fd < 0 && openError == ELOOP &&
                        ::fstatat(dirFd, kLockFileName, &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(link.st_mode);
    ::close(dirFd);
    if (fd < 0) {
        if (NothingWritable(openError)) return eResult::Unlocked;
        errorText_ = isLink ? LoadString(kStrEnvLockIsLink) : std::strerror(openError);
        return eResult::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errorText_ = LoadString(kStrEnvLockNotRegular);
        return eResult::Failed;
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() +
        std::chrono::milliseconds(static_cast<long long>(waitSeconds > 0 ? waitSeconds * 1000 : 0));
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            errorText_ = std::strerror(errno);
            ::close(fd);
            return eResult::Failed;
        }
        if (Clock::now() >= deadline) {
            holder_ = ReadHolder(fd);
            if (holder_.empty()) holder_ = LoadString(kStrEnvLockUnknownHolder);
            ::close(fd);
            return eResult::Held;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    fd_ = fd;
    const std::string me = DescribeThisProcess() + "\n";
    if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, me.data(), me.size(), 0);
    return eResult::Taken;
}

void CJobLock::Release() {
    if (fd_ < 0) return;
    // The next holder writes its own description; until then nobody's.
    (void)!::ftruncate(fd_, 0);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace qm
