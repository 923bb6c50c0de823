#include "fabdata/FabJob.h"

#include <cctype>
#include <charconv>

namespace qm::fab {

namespace {

bool SameAsciiCaseless(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

Status LoadFabJob(const std::string& jobPath, FabJob& out) {
    out = FabJob{};
    return Status(kStrFabJobNotFabJob, {jobPath}).InFile(jobPath);
}

const FabLayerFile* FindFabLayer(const FabJob& job, const std::string& numberOrName) {
    int number = 0;
    const char* first = numberOrName.data();
    const char* last = first + numberOrName.size();
    auto [end, ec] = std::from_chars(first, last, number);
    if (ec == std::errc() && end == last && !numberOrName.empty()) {
        if (number >= 1 && static_cast<size_t>(number) <= job.files.size()) return &job.files[number - 1];
        return nullptr;
    }
    for (const FabLayerFile& f : job.files)
        if (SameAsciiCaseless(f.name, numberOrName)) return &f;
    return nullptr;
}

}  // namespace qm::fab
