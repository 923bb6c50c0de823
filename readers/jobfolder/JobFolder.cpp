#include "jobfolder/JobFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "env/FileReplace.h"
#include "env/RegularFile.h"
#include "platform/jobdb/CWorvel.h"
#include "res/Strings.h"
#include "units/UConvert.h"

namespace fs = std::filesystem;

namespace qm {

namespace {

std::string UnitWord(int units) {
    if (units >= 0 && units < kDesUnitNum) return DesignUnitSuffix(static_cast<eDesignUnits>(units));
    return LoadString(kStrJobUnknownUnits);
}

std::string KindWord(const std::optional<int>& type) {
    return LoadString(type == kWorvelLayerPlane ? kStrJobPlane : kStrJobSignal);
}

std::string LayerText(const WorvelLayerRecord& l) {
    return FormatString(kStrImportLayerText, {l.name, KindWord(l.type)});
}

}  // namespace

std::optional<WorvelJobData> ReadImportedDatabase(const std::string& path, std::string& problem) {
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

std::vector<std::string> DatabaseChanges(const WorvelJobData& was, const WorvelJobData& now) {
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

std::string ImportSourcePath(const std::string& databasePath) {
    return databasePath.substr(0, databasePath.size() - 3) + "source";
}

std::optional<std::string> ReadImportSource(const std::string& path, std::string& why) {
    // A file name and a newline; anything longer is no marker of ours.
    constexpr long long kMaxSourceBytes = 4096;
    why.clear();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
    std::string text;
    const RegularFileStatus s = ReadRegularFile(path, kMaxSourceBytes, text);
    switch (s.fault) {
        case eRegularFileFault::None:
            return text.substr(0, text.find('\n'));
        case eRegularFileFault::NotRegular:
            why = LoadString(kStrKicadNotRegular);
            break;
        case eRegularFileFault::TooLarge:
            why = FormatString(kStrKicadTooLarge, {s.size, kMaxSourceBytes});
            break;
        case eRegularFileFault::CannotOpen:
        case eRegularFileFault::CannotRead:
            why = std::strerror(s.error);
            break;
    }
    return std::nullopt;
}

bool WriteImportSource(const std::string& path, const std::string& designName) {
    return ReplaceFileContent(path, designName + "\n");
}

bool CreateJobFolders(const std::string& dir, std::string& error) {
    std::error_code ec;
    for (const fs::path& sub :
         {fs::path(dir) / "Config", fs::path(dir) / "LogFiles", fs::path(dir) / "Layout"}) {
        fs::create_directories(sub, ec);
        if (ec) {
            error = FormatString(kStrJobCannotCreate, {sub.string(), ec.message()});
            return false;
        }
    }
    return true;
}

bool ReplaceJobDatabase(const std::string& path, const WorvelJobData& data, std::string& error) {
    std::error_code ec;
    const std::string temp = path + "." + std::to_string(::getpid()) + ".new";
    fs::remove(temp, ec);
    if (WriteWorvelDatabase(temp, data, &error) != kWorvelOk) {
        fs::remove(temp, ec);
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        fs::remove(temp, ec);
        error = FormatString(kStrJobCannotCreate, {path, std::string(std::strerror(err))});
        return false;
    }
    return true;
}

}  // namespace qm
