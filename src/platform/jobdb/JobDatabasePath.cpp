#include "platform/jobdb/JobDatabasePath.h"

#include <sys/stat.h>

#include <algorithm>

namespace qm {

std::string FindJobDatabase(const std::string& jobPath, bool& fromWorkCopy) {
    std::string::size_type cut = jobPath.find_last_of("/\\");
    std::string dir = (cut == std::string::npos) ? std::string() : jobPath.substr(0, cut + 1);
    // The host may hand over a Windows-style path; the file system wants "/".
    std::replace(dir.begin(), dir.end(), '\\', '/');

    std::string work = dir + "Work/Layout_Temp/Worvel.wvl";
    struct stat st;
    fromWorkCopy = stat(work.c_str(), &st) == 0;
    return fromWorkCopy ? work : dir + "Layout/Worvel.wvl";
}

}  // namespace qm
