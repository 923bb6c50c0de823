#include "platform/jobdb/JobDatabasePath.h"

#include <sys/stat.h>

namespace qm {

std::string FindJobDatabase(const std::string& jobPath, bool& fromWorkCopy) {
    std::string::size_type cut = jobPath.find_last_of("/\\");
    std::string dir = (cut == std::string::npos) ? std::string() : jobPath.substr(0, cut + 1);

    std::string work = dir + "Work/Layout_Temp/Worvel.wvl";
    struct stat st;
    fromWorkCopy = stat(work.c_str(), &st) == 0;
    return fromWorkCopy ? work : dir + "Layout/Worvel.wvl";
}

}  // namespace qm
