#include "kicad-board/JobImport.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "env/FileReplace.h"
#include "env/JobLock.h"
#include "env/PathUtil.h"
#include "platform/jobdb/CWorvel.h"
#include "res/Strings.h"
#include "units/UConvert.h"

namespace fs = std::filesystem;

namespace qm::kicad {

namespace {

constexpr int kDefaultUnits = 1;  // millimetres

std::string UnitWord(int units) {
    if (units >= 0 && units < kDesUnitNum) return DesignUnitSuffix(static_cast<eDesignUnits>(units));
    return LoadString(kStrJobUnknownUnits);
}

std::string KindWord(const std::optional<int>& type) {
    return LoadString(type == kWorvelLayerPlane ? kStrJobPlane : kStrJobSignal);
}

// The database as it is on disk; nothing when there is none or it cannot be
// read (`problem` then says why, when there was a file).
std::optional<WorvelJobData> ReadDatabase(const std::string& path, std::string& problem) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    CWorvel db;
    WorvelJobData data;
    int units = 0, count = 0;
    auto fail = [&]() -> std::optional<WorvelJobData> {
        problem = db.GetLastError();
        return std::nullopt;
    };
    if (db.OpenServer() != kWorvelOk || db.Load(path) != kWorvelOk) return fail();
    if (db.GetDesignUnits(units) != kWorvelOk) return fail();
    data.designUnits = units;
    if (db.GetLayerCount(count) != kWorvelOk) return fail();
    for (int i = 0; i < count; ++i) {
        CWorvelLayer layer;
        WorvelLayerRecord r;
        int number = 0, type = 0;
        if (db.GetLayer(i, layer) != kWorvelOk) return fail();
        if (layer.GetNumber(number) == kWorvelOk) r.number = number;
        if (layer.GetType(type) == kWorvelOk) r.type = type;
        layer.GetName(r.name);
        data.layers.push_back(std::move(r));
    }
    if (db.GetUserLayerCount(count) != kWorvelOk) return fail();
    for (int i = 0; i < count; ++i) {
        CWorvelUserLayer layer;
        WorvelUserLayerRecord r;
        int number = 0;
        std::string name;
        if (db.GetUserLayer(i, layer) != kWorvelOk) return fail();
        if (layer.GetNumber(number) == kWorvelOk) r.number = number;
        if (layer.GetName(name) == kWorvelOk) r.name = name;
        data.userLayers.push_back(std::move(r));
    }
    db.Close();
    return data;
}

std::string LayerText(const WorvelLayerRecord& l) {
    return FormatString(kStrImportLayerText, {l.name, KindWord(l.type)});
}

// What differs between the database on disk and the new one, position by
// position (layer numbers count from the top).
std::vector<std::string> Changes(const WorvelJobData& was, const WorvelJobData& now) {
    std::vector<std::string> out;
    if (was.designUnits != now.designUnits)
        out.push_back(FormatString(kStrImportUnitsChanged, {UnitWord(was.designUnits.value_or(-1)),
                                                            UnitWord(now.designUnits.value_or(-1))}));
    const size_t layers = std::max(was.layers.size(), now.layers.size());
    for (size_t i = 0; i < layers; ++i) {
        const int n = static_cast<int>(i) + 1;
        if (i >= was.layers.size()) {
            out.push_back(FormatString(kStrImportLayerAdded, {n, LayerText(now.layers[i])}));
        } else if (i >= now.layers.size()) {
            out.push_back(FormatString(kStrImportLayerRemoved, {n, LayerText(was.layers[i])}));
        } else {
            const WorvelLayerRecord &a = was.layers[i], &b = now.layers[i];
            if (a.number != b.number || a.type != b.type || a.name != b.name)
                out.push_back(FormatString(kStrImportLayerChanged, {n, LayerText(a), LayerText(b)}));
        }
    }
    const size_t users = std::max(was.userLayers.size(), now.userLayers.size());
    for (size_t i = 0; i < users; ++i) {
        if (i >= was.userLayers.size()) {
            out.push_back(FormatString(kStrImportUserAdded, {now.userLayers[i].name.value_or("")}));
        } else if (i >= now.userLayers.size()) {
            out.push_back(FormatString(kStrImportUserRemoved, {was.userLayers[i].name.value_or("")}));
        } else {
            const WorvelUserLayerRecord &a = was.userLayers[i], &b = now.userLayers[i];
            if (a.name != b.name)
                out.push_back(
                    FormatString(kStrImportUserChanged, {a.name.value_or(""), b.name.value_or("")}));
            else if (a.number != b.number)
                out.push_back(
                    FormatString(kStrImportUserRenumbered,
                                 {b.name.value_or(""), a.number.value_or(0), b.number.value_or(0)}));
        }
    }
    return out;
}

// The board a folder's database was imported from, kept beside it, since a
// folder holds one job and may hold several boards.
std::string SourceFileOf(const std::string& databasePath) {
    return databasePath.substr(0, databasePath.size() - 3) + "source";
}

// A file name and a newline; anything longer is no marker of ours.
constexpr long long kMaxSourceBytes = 4096;

// The board the marker names; nothing when there is no marker, `problem`
// when there is one that cannot be read (a pipe, a device, a link to one).
std::optional<std::string> ReadSource(const std::string& path, std::string& problem) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
    std::string text, why;
    if (!ReadRegularFile(path, kMaxSourceBytes, text, why)) {
        problem = FormatString(kStrImportSourceUnreadable, {path, why});
        return std::nullopt;
    }
    return text.substr(0, text.find('\n'));
}

bool WriteSource(const std::string& path, const std::string& boardName) {
    return ReplaceFileContent(path, boardName + "\n");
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
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(sub, ec))) return std::nullopt;
    const std::string real = ResolvedPath(sub.string());
    if (!real.empty() && IsPathInside(real, ResolvedPath(dir.string()))) return std::nullopt;
    return FormatString(kStrImportLinkedOutside,
                        {sub.string(), real.empty() ? fs::read_symlink(sub, ec).string() : real});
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
    const std::string sourcePath = SourceFileOf(r.databasePath);
    const std::string boardName = board.filename().string();
    for (const fs::path& sub : {dir / "Config", dir / "LogFiles", dir / "Layout"})
        if (std::optional<std::string> outside = LinkedOutside(dir, sub)) return Refused(r, *outside);
    for (const fs::path& sub : {dir / "Config", dir / "LogFiles", dir / "Layout"}) {
        fs::create_directories(sub, ec);
        if (ec) return Failed(r, FormatString(kStrJobCannotCreate, {sub.string(), ec.message()}));
    }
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
    const std::optional<WorvelJobData> was = ReadDatabase(r.databasePath, problem);
    if (!problem.empty()) r.notes.push_back(FormatString(kStrImportOldUnreadable, {problem}));
    const int units = request.units             ? *request.units
                      : was && was->designUnits ? *was->designUnits
                                                : kDefaultUnits;
    r.data = JobDataOf(r.board, units);

    const fs::path workCopy = dir / "Work" / "Layout_Temp" / "Worvel.wvl";
    if (fs::exists(fs::symlink_status(workCopy, ec)))
        r.notes.push_back(FormatString(kStrImportWorkCopy, {workCopy.string()}));

    if (was) {
        r.changes = Changes(*was, r.data);
        if (r.changes.empty()) {
            r.outcome = eImportOutcome::Unchanged;
            return r;
        }
    }

    // The marker first: the folder is claimed for this board before its
    // database is written.
    if (!source && !WriteSource(sourcePath, boardName)) {
        const int err = errno;
        return Failed(r, FormatString(kStrJobCannotCreate, {sourcePath, std::string(std::strerror(err))}));
    }
    // The new database is made whole beside the old one, then renamed over
    // it: a reader sees the old stack or the new one, never half of either.
    const std::string temp = r.databasePath + "." + std::to_string(::getpid()) + ".new";
    fs::remove(temp, ec);
    std::string writeError;
    if (WriteWorvelDatabase(temp, r.data, &writeError) != kWorvelOk) {
        fs::remove(temp, ec);
        if (!source) fs::remove(sourcePath, ec);  // nothing was imported
        return Failed(r, writeError);
    }
    if (std::rename(temp.c_str(), r.databasePath.c_str()) != 0) {
        const int err = errno;
        fs::remove(temp, ec);
        if (!source) fs::remove(sourcePath, ec);
        return Failed(r,
                      FormatString(kStrJobCannotCreate, {r.databasePath, std::string(std::strerror(err))}));
    }
    r.outcome = was || !problem.empty() ? eImportOutcome::Updated : eImportOutcome::Created;
    return r;
}

std::optional<std::string> BoardJobProblem(const std::string& boardPath) {
    std::error_code ec;
    fs::path board = fs::absolute(boardPath, ec).lexically_normal();
    if (ec) board = boardPath;
    const std::string database = ImportedDatabasePath(board.string());
    const std::string sourcePath = SourceFileOf(database);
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
