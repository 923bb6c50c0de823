// Where a job keeps its settings database.
#pragma once

#include <string>

namespace qm {

// The database file of the job whose design file is `jobPath`: the work copy
// "Work/Layout_Temp/Worvel.wvl" in the job's directory when that file exists
// (fromWorkCopy true), else "Layout/Worvel.wvl" there (fromWorkCopy false),
// whether or not that one exists. Both "/" and "\" separate the job path;
// the path returned uses "/" throughout.
std::string FindJobDatabase(const std::string& jobPath, bool& fromWorkCopy);

}  // namespace qm
