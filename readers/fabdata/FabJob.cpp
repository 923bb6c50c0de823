#include "fabdata/FabJob.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "fabdata/FabLayers.h"

namespace fs = std::filesystem;

namespace qm::fab {

namespace {

using nlohmann::json;

constexpr const char* kFormatName = "Quillmark fabrication-data job";
constexpr int kFormatVersion = 1;
constexpr size_t kMaxJobFileBytes = size_t{4} << 20;

bool SameAsciiCaseless(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A file of the job lies in its data folder: a plain relative path without "..".
bool IsPlainRelative(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
    for (const fs::path& part : fs::path(path))
        if (part == ".." || part == "." || part.empty()) return false;
    return true;
}

}  // namespace

std::string FabJobText(const FabJob& job, const std::string& madeFrom) {
    json doc;
    doc["format"] = kFormatName;
    doc["version"] = kFormatVersion;
    doc["madeFrom"] = madeFrom;
    doc["units"] = job.unitsName;
    json files = json::array();
    for (const FabLayerFile& f : job.files) {
        std::string relative = fs::path(f.path).lexically_relative(job.dataFolder).generic_string();
        files.push_back({{"path", relative},
                         {"name", f.name},
                         {"function", f.function},
                         {"side", f.side},
                         {"copperIndex", f.copperIndex},
                         {"drill", f.drill}});
    }
    doc["files"] = std::move(files);
    return doc.dump(2) + "\n";
}

Status LoadFabJob(const std::string& jobPath, FabJob& out) {
    out = FabJob{};
    std::error_code ec;
    fs::path path = fs::absolute(jobPath, ec).lexically_normal();
    if (ec) path = jobPath;
    const std::string file = path.string();
    if (path.extension() != kFabJobExtension) return Status(kStrFabJobNotFabJob, {file}).InFile(file);
    std::string text;
    if (Status st = ReadFabFile(file, text, kMaxJobFileBytes); !st.Ok()) return st;
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception&) {
        return Status(kStrFabJobNotFabJob, {file}).InFile(file);
    }
    if (!doc.is_object() || doc.value("format", std::string()) != kFormatName)
        return Status(kStrFabJobNotFabJob, {file}).InFile(file);
    try {
        if (doc.at("version").get<int>() > kFormatVersion)
            return Status(kStrFabJobNewerFormat, {doc.at("version").get<int>()}).InFile(file);
        FabJob job;
        job.dataFolder = path.parent_path().string();
        job.unitsName = doc.at("units").get<std::string>();
        int copper = 0;
        for (const json& f : doc.at("files")) {
            FabLayerFile layer;
            const std::string relative = f.at("path").get<std::string>();
            if (!IsPlainRelative(relative)) return Status(kStrFabJobFileOutside, {relative}).InFile(file);
            layer.path = (path.parent_path() / relative).string();
            layer.name = f.at("name").get<std::string>();
            layer.function = f.at("function").get<std::string>();
            layer.side = f.at("side").get<std::string>();
            layer.copperIndex = f.at("copperIndex").get<int>();
            layer.drill = f.at("drill").get<bool>();
            if (layer.copperIndex != 0 && layer.copperIndex != ++copper)
                return Status(kStrFabJobDamaged, {layer.name}).InFile(file);
            job.files.push_back(std::move(layer));
        }
        out = std::move(job);
    } catch (const json::exception&) {
        return Status(kStrFabJobDamaged, {std::string("files")}).InFile(file);
    }
    return {};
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
