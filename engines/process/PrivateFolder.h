// A private folder of one engine run under $TMPDIR (or /tmp), removed with
// everything in it when the run is done.
#pragma once

#include <string>

namespace qm::engine {

class PrivateFolder {
public:
    // "<TMPDIR>/<prefix>-XXXXXX"; Path() is empty when it cannot be made
    // (errno says why).
    explicit PrivateFolder(const std::string& prefix);
    ~PrivateFolder() { Remove(); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Removes the folder now (a run that must end at once).
    void Remove();

private:
    std::string path_;
};

}  // namespace qm::engine
