#include "env/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qm {

RegularFileStatus OpenRegularFile(const std::string& path, long long maxBytes, int& fd) {
    RegularFileStatus s;
    // O_NONBLOCK: opening a named pipe must not wait for a writer; it is
    // refused below before anything is read. O_NOCTTY: a terminal named as
    // a file never becomes ours.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        s.fault = eRegularFileFault::CannotOpen;
        s.error = errno;
        return s;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        s.fault = eRegularFileFault::CannotOpen;
        s.error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        s.fault = eRegularFileFault::NotRegular;
    } else {
        s.size = static_cast<long long>(st.st_size);
        if (s.size > maxBytes) s.fault = eRegularFileFault::TooLarge;
    }
    if (!s.Ok()) {
        ::close(fd);
        fd = -1;
    }
    return s;
}

RegularFileStatus ReadRegularFile(const std::string& path, long long maxBytes, std::string& text,
                                  long long headBytes) {
    text.clear();
    int fd = -1;
    RegularFileStatus s = OpenRegularFile(path, maxBytes, fd);
    if (!s.Ok()) return s;
    const long long want = headBytes > 0 && headBytes < s.size ? headBytes : s.size;
    text.assign(static_cast<size_t>(want), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            s.fault = eRegularFileFault::CannotRead;
            s.error = errno;
            break;
        }
        if (n == 0) break;  // the file shrank meanwhile
        done += static_cast<size_t>(n);
    }
    text.resize(s.Ok() ? done : 0);
    ::close(fd);
    return s;
}

}  // namespace qm
