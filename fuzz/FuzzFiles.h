// Files for the fuzz targets that work on files as the component does.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace qm::fuzz {

// A new scratch folder named after `what`, on a memory file system when there
// is one; a target makes one per process and keeps it.
inline std::string MakeScratchDir(const char* what) {
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = base + "/qm-fuzz-" + what + "-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    return dir;
}

// Writes `size` bytes to `path`, replacing what was there.
inline bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A stream that swallows what is written to it, for diagnostics nobody reads.
inline std::FILE* NullStream() {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

// Points the standard error stream at NullStream() for its lifetime: the
// messages a command prints go nowhere, while the sanitizers, which write to
// the descriptor itself, still report.
class QuietStderr {
public:
    QuietStderr() : saved_(stderr) { stderr = NullStream(); }
    ~QuietStderr() { stderr = saved_; }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    std::FILE* saved_;
};

}  // namespace qm::fuzz
