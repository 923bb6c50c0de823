// The one way a design, data or marker file is read: only a regular file,
// opened without waiting (a named pipe has no writer to wait for, a device
// is never read), bounded in size, read whole or its head. Each reader says
// in its own words what went wrong; the fault and the system's error are
// what it has to say it with.
#pragma once

#include <string>

namespace qm {

enum class eRegularFileFault {
    None,
    CannotOpen,  // open or fstat failed: `error` is the errno
    NotRegular,  // a folder, a named pipe, a device, or a link to one
    TooLarge,    // more than the reader's bound: `size` is the file's size
    CannotRead,  // read failed: `error` is the errno
};

struct RegularFileStatus {
    eRegularFileFault fault = eRegularFileFault::None;
    int error = 0;       // the system's error number, for CannotOpen and CannotRead
    long long size = 0;  // the file's whole size, once it is known
    bool Ok() const { return fault == eRegularFileFault::None; }
};

// Opens `path` for reading when it is a regular file of at most `maxBytes`;
// `fd` is then an open descriptor (close-on-exec) that the caller closes.
RegularFileStatus OpenRegularFile(const std::string& path, long long maxBytes, int& fd);

// The text of the regular file `path` of at most `maxBytes`: all of it, or
// its first `headBytes` when `headBytes` is above 0. A file that shrinks
// while it is read gives what it still held.
RegularFileStatus ReadRegularFile(const std::string& path, long long maxBytes, std::string& text,
                                  long long headBytes = 0);

}  // namespace qm
