#include "kicad-board/JobImport.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "jobfolder/JobFolder.h"
#include "res/Strings.h"
#include "units/UConvert.h"

namespace fs = std::filesystem;

namespace qm::kicad {

namespace {

constexpr int kDefaultUnits = 1;  // millimetres

ImportResult Failed(ImportResult r, std::string error) {
    r.outcome = eImportOutcome::Failed;
    r.error = std::move(error);
    return r;
}

}  // namespace

WorvelJobData JobDataOf(const KicadBoard& board, int units) {
    WorvelJobData data;
    data.designUnits = units;
    int number = 0;
    for (const BoardLayer& l : board.copper)
        data.layers.push_back({++number, l.IsPlane() ? kWorvelLayerPlane : kWorvelLayerSignal, l.name});
    for (const BoardLayer& l : board.other) data.userLayers.push_back({++number, l.name});
    return data;
}

std::string ImportedDatabasePath(const std::string& boardPath) {
    return (fs::path(boardPath).parent_path() / "Layout" / "Worvel.wvl").string();
}

ImportResult ImportKicadJob(const ImportRequest& request) {
    ImportResult r;
    std::error_code ec;
    fs::path board = fs::absolute(request.boardPath, ec).lexically_normal();
    if (ec) board = request.boardPath;
    r.jobPath = board.string();
    const fs::file_status st = fs::status(board, ec);
    if (!fs::exists(st)) return Failed(r, FormatString(kStrJobNoJobPath, {r.jobPath}));
    if (fs::is_directory(st)) return Failed(r, FormatString(kStrImportBoardIsFolder, {r.jobPath}));

    BoardError error;
    if (!ReadKicadBoardFile(r.jobPath, r.board, error)) {
        r.outcome = eImportOutcome::Refused;
        r.error = FormatString(kStrImportRefused, {error.Text()});
        return r;
    }

    const fs::path dir = board.parent_path();
    r.databasePath = ImportedDatabasePath(r.jobPath);
    const std::string sourcePath = ImportSourcePath(r.databasePath);
    const std::string boardName = board.filename().string();
    if (auto source = ReadImportSource(sourcePath); source && *source != boardName) {
        r.outcome = eImportOutcome::Refused;
        r.error = FormatString(kStrImportOtherBoard, {dir.string(), *source, boardName});
        return r;
    }
    std::string problem;
    const std::optional<WorvelJobData> was = ReadImportedDatabase(r.databasePath, problem);
    if (!problem.empty()) r.notes.push_back(FormatString(kStrImportOldUnreadable, {problem}));
    const int units = request.units             ? *request.units
                      : was && was->designUnits ? *was->designUnits
                                                : kDefaultUnits;
    r.data = JobDataOf(r.board, units);

    const fs::path workCopy = dir / "Work" / "Layout_Temp" / "Worvel.wvl";
    if (fs::exists(fs::symlink_status(workCopy, ec)))
        r.notes.push_back(FormatString(kStrImportWorkCopy, {workCopy.string()}));

    std::string folderError;
    if (!CreateJobFolders(dir.string(), folderError)) return Failed(r, folderError);

    if (was) {
        r.changes = DatabaseChanges(*was, r.data);
        if (r.changes.empty()) {
            r.outcome = eImportOutcome::Unchanged;
            return r;
        }
    }

    std::string writeError;
    if (!ReplaceJobDatabase(r.databasePath, r.data, writeError)) return Failed(r, writeError);
    if (!WriteImportSource(sourcePath, boardName)) {
        const int err = errno;
        return Failed(r, FormatString(kStrJobCannotCreate, {sourcePath, std::string(std::strerror(err))}));
    }
    r.outcome = was || !problem.empty() ? eImportOutcome::Updated : eImportOutcome::Created;
    return r;
}

}  // namespace qm::kicad
