// Where the scheme subcommands write their output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "SchemeCommands.h"
#include "env/PathUtil.h"

namespace qmcli {
namespace {

// False with errno set when a write fails (EIO when the system set none).
bool WriteAllTo(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The failed step of writing `path`, with the system's reason.
void PrintWriteFailure(const std::string& path, qm::eReplaceStep step, int error) {
    PrintStatus(qm::FileWriteFailure(path, step, error != 0 ? error : EIO));
}

// The descriptor of this process that `link` names: "/dev/fd/N",
// "/proc/self/fd/N" or "/proc/<our pid>/fd/N".
std::optional<int> OwnDescriptor(const std::string& link) {
    const std::string pid = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), pid}) {
        if (link.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string number = link.substr(prefix.size());
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const long fd = std::strtol(number.c_str(), nullptr, 10);
        if (fd < 0 || fd > INT_MAX) return std::nullopt;
        return static_cast<int>(fd);
    }
    return std::nullopt;
}

// Follows the chain of symbolic links from `path` as far as one of our own
// descriptors, if it leads to one ("/dev/stdout" leads to "/proc/self/fd/1").
std::optional<int> DescriptorBehind(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        if (auto fd = OwnDescriptor(path)) return fd;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return std::nullopt;
        std::string next(target, static_cast<size_t>(n));
        if (next[0] != '/') next = path.substr(0, path.find_last_of('/') + 1) + next;
        path = next;
    }
    return std::nullopt;
}

}  // namespace

bool WriteSchemeOutput(const std::string& path, const std::string& text) {
    if (path.empty() || path == "-") {
        const bool ok =
            std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
        if (!ok) PrintError(qm::LoadString(kStrCliStdoutFailed));
        return ok;
    }
    const std::string native = qm::NativePath(path);
    if (const std::optional<int> fd = DescriptorBehind(native)) {
        std::fflush(stdout);
        if (!WriteAllTo(*fd, text)) {
            PrintWriteFailure(path, qm::eReplaceStep::Write, errno);
            return false;
        }
        return true;
    }
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
            PrintError(qm::FormatString(kStrCliOutputNotFile, {path}));
            return false;
        }
        // Without blocking: a pipe nobody reads would keep the open waiting.
        const int fd = ::open(native.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENXIO)
                PrintError(qm::FormatString(kStrCliOutputNoReader, {path}));
            else
                PrintWriteFailure(path, qm::eReplaceStep::Open, errno);
            return false;
        }
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const bool ok = WriteAllTo(fd, text);
        const int error = errno;
        if (::close(fd) != 0 || !ok) {
            PrintWriteFailure(path, qm::eReplaceStep::Write, ok ? errno : error);
            return false;
        }
        return true;
    }
    int error = 0;
    qm::eReplaceStep step = qm::eReplaceStep::Open;
    if (!qm::ReplaceFileContent(path, text, nullptr, &error, &step)) {
        PrintWriteFailure(path, step, error);
        return false;
    }
    return true;
}

}  // namespace qmcli
