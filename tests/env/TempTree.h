// A scratch directory tree for tests that need real files, removed again at
// the end of the test.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qm::test {

class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-env-XXXXXX").string();
        root_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempTree() {
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    // Creates the directory and its parents; returns its full path.
    std::string MakeDir(const std::string& relative) const {
        std::filesystem::create_directories(Path(relative));
        return Path(relative);
    }
    // Creates an empty file and its parent directories; returns its full path.
    std::string MakeFile(const std::string& relative) const {
        std::filesystem::path p = Path(relative);
        std::filesystem::create_directories(p.parent_path());
        int fd = open(p.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) close(fd);
        return p.string();
    }

private:
    std::string root_;
};

}  // namespace qm::test
