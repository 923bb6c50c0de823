#include "kicad-board/JobImport.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "env/FileReplace.h"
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

std::optional<std::string> ReadSource(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string name;
    std::getline(in, name);
    return name;
}

bool WriteSource(const std::string& path, const std::string& boardName) {
    return ReplaceFileContent(path, boardName + "\n");
}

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
    const std::string sourcePath = SourceFileOf(r.databasePath);
    const std::string boardName = board.filename().string();
    if (auto source = ReadSource(sourcePath); source && *source != boardName) {
        r.outcome = eImportOutcome::Refused;
        r.error = FormatString(kStrImportOtherBoard, {dir.string(), *source, boardName});
        return r;
    }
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

    for (const fs::path& sub : {dir / "Config", dir / "LogFiles", dir / "Layout"}) {
        fs::create_directories(sub, ec);
        if (ec) return Failed(r, FormatString(kStrJobCannotCreate, {sub.string(), ec.message()}));
    }

    if (was) {
        r.changes = Changes(*was, r.data);
        if (r.changes.empty()) {
            r.outcome = eImportOutcome::Unchanged;
            return r;
        }
    }

    // The new database is made whole beside the old one, then renamed over
    // it: a reader sees the old stack or the new one, never half of either.
    const std::string temp = r.databasePath + "." + std::to_string(::getpid()) + ".new";
    fs::remove(temp, ec);
    std::string writeError;
    if (WriteWorvelDatabase(temp, r.data, &writeError) != kWorvelOk) {
        fs::remove(temp, ec);
        return Failed(r, writeError);
    }
    if (std::rename(temp.c_str(), r.databasePath.c_str()) != 0) {
        const int err = errno;
        fs::remove(temp, ec);
        return Failed(r,
                      FormatString(kStrJobCannotCreate, {r.databasePath, std::string(std::strerror(err))}));
    }
    if (!WriteSource(sourcePath, boardName)) {
        const int err = errno;
        return Failed(r, FormatString(kStrJobCannotCreate, {sourcePath, std::string(std::strerror(err))}));
    }
    r.outcome = was || !problem.empty() ? eImportOutcome::Updated : eImportOutcome::Created;
    return r;
}

}  // namespace qm::kicad
