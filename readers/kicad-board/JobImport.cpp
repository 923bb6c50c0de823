#include "kicad-board/JobImport.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "env/JobLock.h"
#include "env/PathUtil.h"
#include "jobfolder/JobFolder.h"
#include "kicad-board/KicadProject.h"
#include "res/Strings.h"
#include "units/UConvert.h"

namespace fs = std::filesystem;

namespace qm::kicad {

namespace {

constexpr int kDefaultUnits = 1;  // millimetres

// The board the marker names; nothing when there is no marker, `problem`
// when there is one that cannot be read (a pipe, a device, a link to one).
std::optional<std::string> ReadSource(const std::string& path, std::string& problem) {
    std::string why;
    std::optional<std::string> source = ReadImportSource(path, why);
    if (!why.empty()) problem = FormatString(kStrImportSourceUnreadable, {path, why});
    return source;
}

ImportResult Failed(ImportResult r, std::string error) {
    r.outcome = eImportOutcome::Failed;
    r.error = std::move(error);
    return r;
}

ImportResult Refused(ImportResult r, std::string error) {
    r.outcome = eImportOutcome::Refused;
    r.error = std::move(error);
    return r;
}

// A "Layout" or "Config" that is a link out of the job folder would have the
// import write elsewhere.
std::optional<std::string> LinkedOutside(const fs::path& dir, const fs::path& sub) {
    const std::optional<std::string> target = LinkOutOfFolder(sub.string(), dir.string());
    if (!target) return std::nullopt;
    return FormatString(kStrImportLinkedOutside, {sub.string(), *target});
}

// The Local scheme from the design rules of the board's project file.
BoardSchemeResult BoardScheme(const fs::path& dir, const std::string& boardPath, const WorvelJobData& data) {
    BoardSchemeRequest request;
    request.configDir = (dir / "Config").string();
    request.layoutDir = (dir / "Layout").string();
    request.layers = static_cast<int>(data.layers.size());
    request.units = data.designUnits.value_or(kDefaultUnits);
    request.analyses = kKicadCheckedAnalyses;
    const std::string projectPath = ProjectPathOf(boardPath);
    const KicadProject project = ReadKicadProject(projectPath);
    std::string none;
    if (!project.found)
        none = FormatString(kStrBoardSchemeNoProject, {projectPath});
    else if (!project.json)
        none = FormatString(kStrBoardSchemeProjectUnusable, {projectPath, project.why});
    else
        request.rules = ProjectDesignRules(*project.json, projectPath);
    BoardSchemeResult r = WriteBoardScheme(request);
    if (r.outcome == eBoardScheme::NoRules) {
        if (none.empty()) none = FormatString(kStrBoardSchemeNoneStated, {projectPath});
        r.message = FormatString(kStrBoardSchemeNone, {kBoardSchemeName, none});
    }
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
    for (const fs::path& sub : {dir / "Config", dir / "LogFiles", dir / "Layout"})
        if (std::optional<std::string> outside = LinkedOutside(dir, sub)) return Refused(r, *outside);
    std::string folderError;
    if (!CreateJobFolders(dir.string(), folderError)) return Failed(r, folderError);
    // From here to the last write the job is this import's alone.
    CJobLock lock;
    switch (lock.Take((dir / "Config").string(), request.lockWaitSeconds)) {
        case CJobLock::eResult::Taken:
            break;
        case CJobLock::eResult::Unlocked:  // nothing can be written there: the writes below say so
            break;
        case CJobLock::eResult::Held:
            return Failed(r, FormatString(kStrImportJobInUse, {r.jobPath, lock.Holder()}));
        case CJobLock::eResult::Failed:
            return Failed(r, FormatString(kStrImportLockFailed, {lock.Path(), lock.ErrorText()}));
    }
    std::string sourceProblem;
    const std::optional<std::string> source = ReadSource(sourcePath, sourceProblem);
    if (!sourceProblem.empty()) return Refused(r, sourceProblem);
    if (source && *source != boardName)
        return Refused(r, FormatString(kStrImportOtherBoard, {dir.string(), *source, boardName}));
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

    if (was) {
        r.changes = DatabaseChanges(*was, r.data);
        if (r.changes.empty()) {
            r.outcome = eImportOutcome::Unchanged;
            r.boardScheme = BoardScheme(dir, r.jobPath, r.data);
            return r;
        }
    }

    // The marker first: the folder is claimed for this board before its
    // database is written.
    if (!source && !WriteImportSource(sourcePath, boardName)) {
        const int err = errno;
        return Failed(r, FormatString(kStrJobCannotCreate, {sourcePath, std::string(std::strerror(err))}));
    }
    std::string writeError;
    if (!ReplaceJobDatabase(r.databasePath, r.data, writeError)) {
        if (!source) fs::remove(sourcePath, ec);  // nothing was imported
        return Failed(r, writeError);
    }
    r.outcome = was || !problem.empty() ? eImportOutcome::Updated : eImportOutcome::Created;
    r.boardScheme = BoardScheme(dir, r.jobPath, r.data);
    return r;
}

std::optional<std::string> BoardJobProblem(const std::string& boardPath) {
    std::error_code ec;
    fs::path board = fs::absolute(boardPath, ec).lexically_normal();
    if (ec) board = boardPath;
    const std::string database = ImportedDatabasePath(board.string());
    const std::string sourcePath = ImportSourcePath(database);
    std::string problem;
    const std::optional<std::string> source = ReadSource(sourcePath, problem);
    if (!problem.empty()) return problem;
    if (source && *source != board.filename().string())
        return FormatString(kStrImportOtherBoard,
                            {board.parent_path().string(), *source, board.filename().string()});
    if (!source && !fs::exists(fs::symlink_status(database, ec)))
        return FormatString(kStrImportNotYet, {board.string(), board.string()});
    return std::nullopt;
}

}  // namespace qm::kicad
