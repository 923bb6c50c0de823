#include "fabdata/FabJobImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "env/FileReplace.h"
#include "env/JobLock.h"
#include "env/PathUtil.h"
#include "fabdata/Excellon.h"
#include "fabdata/FabLayers.h"
#include "fabdata/GerberJob.h"
#include "fabdata/GerberReader.h"
#include "jobfolder/JobFolder.h"
#include "res/Strings.h"
#include "units/TextCase.h"
#include "units/UConvert.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qm::fab {

namespace {

// The head of a file that tells what it is; a Gerber header lies within it.
constexpr size_t kHeadBytes = size_t{1} << 20;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && Lower(s.substr(s.size() - suffix.size())) == suffix;
}

// One file of the set while the import works it out.
struct SetFile {
    FabFileInfo info;
    std::string name;  // as the job will show it
    bool plane = false;
    int position = 0;  // copper: 1-based from the top once ordered
};

struct Refusal {
    Status status;
};

std::string SideWord(const std::string& side) {
    if (side == "Top") return LoadString(kStrFabSideTop);
    if (side == "Bot") return LoadString(kStrFabSideBottom);
    return std::string();
}

// X2 and the job file spell some functions two ways.
std::string CanonicalFunction(const std::string& f) {
    if (f == "SolderMask") return "Soldermask";
    if (f == "SolderPaste") return "Paste";
    return f;
}

// "In2.Cu" from KiCad's "-In2_Cu" in a file name ("F.Cu", "B.Cu" likewise); empty for none.
std::string KicadCopperName(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    size_t cu = name.rfind("_Cu.");
    if (cu == std::string::npos) return std::string();
    size_t dash = name.rfind('-', cu);
    if (dash == std::string::npos) return std::string();
    std::string layer = name.substr(dash + 1, cu - dash - 1);
    if (layer == "F" || layer == "B" || (layer.size() > 2 && layer.rfind("In", 0) == 0)) return layer + ".Cu";
    return std::string();
}

// What the job is made of: which folder, which job file, from what.
struct SetPlace {
    fs::path folder;
    std::optional<fs::path> jobFile;
    std::string madeFrom;               // the job file's name, the folder's or the zip's
    std::optional<fs::path> extracted;  // a zip's folder, removed again on refusal
};

// Extracts `zipPath` into the new folder `dest`: at most limits.maxEntries
// entries and maxTotalBytes bytes, no entry outside the folder, no links.
Status ExtractZip(const std::string& zipPath, const fs::path& dest, const FabZipLimits& limits) {
    std::string text;
    int err = 0;
    // Only a regular file is opened (a pipe or device is refused first).
    if (Status st = ReadFabFileHead(zipPath, text, 0); !st.Ok()) return st;
    zip_t* za = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        Status st = Status(kStrFabZipCannotOpen, {std::string(zip_error_strerror(&ze))}).InFile(zipPath);
        zip_error_fini(&ze);
        return st;
    }
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{za};
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0 || static_cast<unsigned long long>(count) > limits.maxEntries)
        return Status(kStrFabZipTooManyEntries, {static_cast<long long>(limits.maxEntries)}).InFile(zipPath);
    if (::mkdir(dest.c_str(), 0755) != 0) {
        int e = errno;
        return Status(kStrFabZipFolderExists, {dest.string()}).InFile(zipPath).WithSystemError(e);
    }
    unsigned long long total = 0;
    std::vector<char> buffer(1 << 16);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!raw) return Status(kStrFabZipBadEntry, {std::string("?")}).InFile(zipPath);
        const std::string name = raw;
        bool isDir = !name.empty() && name.back() == '/';
        // Each entry stays inside the folder: a relative path of plain parts.
        bool bad = name.empty() || name[0] == '/' || name.find('\\') != std::string::npos;
        for (unsigned char c : name) bad = bad || c < 0x20;
        for (const fs::path& part : fs::path(isDir ? name.substr(0, name.size() - 1) : name))
            bad = bad || part == ".." || part == "." || part.empty();
        if (bad) return Status(kStrFabZipEntryOutside, {name}).InFile(zipPath);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            const unsigned type = (attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                return Status(kStrFabZipEntryNotFile, {name}).InFile(zipPath);
        }
        const fs::path target = dest / name;
        std::error_code ec;
        fs::create_directories(isDir ? target : target.parent_path(), ec);
        if (ec) return Status(kStrFabCannotWrite, {target.string(), ec.message()}).InFile(zipPath);
        if (isDir) continue;
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!zf) return Status(kStrFabZipBadEntry, {name}).InFile(zipPath);
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            int e = errno;
            zip_fclose(zf);
            return Status(kStrFabCannotWrite, {target.string(), SystemErrorText(e)}).InFile(zipPath);
        }
        Status st;
        for (;;) {
            zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
            if (n < 0) {
                st = Status(kStrFabZipBadEntry, {name}).InFile(zipPath);
                break;
            }
            if (n == 0) break;
            // Counted as read, not as the archive states: a lying header gains nothing.
            total += static_cast<unsigned long long>(n);
            if (total > limits.maxTotalBytes) {
                st = Status(kStrFabZipTooLarge, {static_cast<long long>(limits.maxTotalBytes >> 20)})
                         .InFile(zipPath);
                break;
            }
            if (::write(fd, buffer.data(), static_cast<size_t>(n)) != n) {
                int e = errno;
                st = Status(kStrFabCannotWrite, {target.string(), SystemErrorText(e)}).InFile(zipPath);
                break;
            }
        }
        zip_fclose(zf);
        if (::close(fd) != 0 && st.Ok()) {
            int e = errno;
            st = Status(kStrFabCannotWrite, {target.string(), SystemErrorText(e)}).InFile(zipPath);
        }
        if (!st.Ok()) return st;
    }
    return {};
}

// Where the set lies; for a zip, extracts it first.
Status PlaceOf(const std::string& source, const FabZipLimits& limits, SetPlace& place) {
    std::error_code ec;
    fs::path path = fs::absolute(source, ec).lexically_normal();
    if (ec) path = source;
    if (!path.has_filename()) path = path.parent_path();
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return Status(kStrFabImportMissing).InFile(path.string());
    if (fs::is_directory(st)) {
        place.folder = path;
        place.madeFrom = path.filename().string() + "/";
        std::vector<fs::path> jobFiles;
        for (const auto& e : fs::directory_iterator(path, ec))
            if (e.is_regular_file(ec) && EndsWithNoCase(e.path().filename().string(), ".gbrjob"))
                jobFiles.push_back(e.path());
        if (jobFiles.size() > 1) {
            std::sort(jobFiles.begin(), jobFiles.end());
            return Status(kStrFabImportSeveralJobFiles,
                          {jobFiles[0].filename().string(), jobFiles[1].filename().string()})
                .InFile(path.string());
        }
        if (jobFiles.size() == 1) {
            place.jobFile = jobFiles[0];
            place.madeFrom = jobFiles[0].filename().string();
        }
        return {};
    }
    const std::string name = path.filename().string();
    if (EndsWithNoCase(name, kFabJobExtension)) {
        // The job path of an earlier import: its folder again.
        return PlaceOf(path.parent_path().string(), limits, place);
    }
    if (EndsWithNoCase(name, ".gbrjob")) {
        place.folder = path.parent_path();
        place.jobFile = path;
        place.madeFrom = name;
        return {};
    }
    if (EndsWithNoCase(name, ".zip")) {
        fs::path dest = path.parent_path() / path.stem();
        if (fs::exists(fs::symlink_status(dest, ec)))
            return Status(kStrFabZipFolderExists, {dest.string()}).InFile(path.string());
        place.extracted = dest;
        if (Status s = ExtractZip(path.string(), dest, limits); !s.Ok()) return s;
        // An archive of one folder: the set is that folder.
        fs::path only;
        int entries = 0;
        for (const auto& e : fs::directory_iterator(dest, ec)) {
            ++entries;
            only = e.path();
        }
        place.folder = entries == 1 && fs::is_directory(fs::symlink_status(only, ec)) ? only : dest;
        place.madeFrom = name;
        SetPlace inner;
        if (Status s = PlaceOf(place.folder.string(), limits, inner); !s.Ok()) return s;
        place.jobFile = inner.jobFile;
        return {};
    }
    return Status(kStrFabImportNotASet, {path.string()}).InFile(path.string());
}

// Reads every file of the folder that is fabrication data and works out its layer.
Status ReadSet(const SetPlace& place, const GerberJob* jobFile, std::vector<SetFile>& files,
               std::vector<std::string>& notes) {
    std::error_code ec;
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(place.folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.' || EndsWithNoCase(name, kFabJobExtension)) continue;
        if (place.jobFile && e.path() == *place.jobFile) continue;
        if (e.is_directory(ec)) continue;
        paths.push_back(e.path());
    }
    if (ec) return Status(kStrFabCannotOpen, {ec.message()}).InFile(place.folder.string());
    std::sort(paths.begin(), paths.end());
    // The job file's word on each of its files.
    std::map<std::string, const GerberJobFile*> listed;
    if (jobFile) {
        for (const GerberJobFile& f : jobFile->files) {
            bool outside = f.path.empty() || f.path[0] == '/' || f.path.find('\\') != std::string::npos;
            for (const fs::path& part : fs::path(f.path)) outside = outside || part == "..";
            if (outside) return Status(kStrFabJobListsOutside, {f.path}).InFile(jobFile->path);
            if (!fs::exists(place.folder / f.path, ec))
                return Status(kStrFabJobListsMissing, {f.path}).InFile(jobFile->path);
            listed[(place.folder / f.path).lexically_normal().string()] = &f;
        }
    }
    for (const fs::path& p : paths) {
        const std::string path = p.string();
        std::string head;
        if (Status st = ReadFabFileHead(path, head, kHeadBytes); !st.Ok()) return st;
        SetFile f;
        IdentifyFabText(head, path, f.info);
        if (f.info.kind == eFabFileKind::Unknown || f.info.kind == eFabFileKind::GerberJob) {
            notes.push_back(FormatString(kStrFabImportIgnored, {p.filename().string()}));
            continue;
        }
        if (f.info.kind == eFabFileKind::Excellon) {
            ExcellonFile drill;
            if (Status st = ReadExcellonFile(path, drill); !st.Ok()) return st;
            f.info.units = drill.metric ? "mm" : "inch";
            f.info.fileFunction.clear();
            if (!drill.fileFunction.empty()) f.info.fileFunction = SplitAttributeFields(drill.fileFunction);
            f.info.function = !f.info.fileFunction.empty()           ? f.info.fileFunction[0]
                              : drill.plating == ePlating::Plated    ? "Plated"
                              : drill.plating == ePlating::NonPlated ? "NonPlated"
                                                                     : "MixedPlating";
            for (const std::string& n : drill.notes) notes.push_back(p.filename().string() + ": " + n);
        } else {
            GerberImage image;
            std::vector<FabError> errors;
            if (!ReadGerberFile(path, image, errors)) {
                const FabError& e = errors.empty() ? FabError{{path, 0}, std::string()} : errors.front();
                return Status(kStrFabImportGerberRefused, {e.message}).InFile(path).AtLine(e.where.line);
            }
        }
        if (auto it = listed.find(p.lexically_normal().string());
            it != listed.end() && !it->second->fileFunction.empty()) {
            // The job file's word overrides the file's own.
            FabFileInfo byJob = f.info;
            byJob.fileFunction = it->second->fileFunction;
            byJob.function.clear();
            byJob.side.clear();
            byJob.copperLayer = 0;
            byJob.by = eFabIdentifiedBy::JobFile;
            const std::vector<std::string>& w = byJob.fileFunction;
            byJob.function = w[0];
            if (w[0] == "Copper" && w.size() >= 3) {
                if (w[1].size() > 1 && w[1][0] == 'L') byJob.copperLayer = std::atoi(w[1].c_str() + 1);
                byJob.side = w[2];
            } else if (w.size() >= 2 && (w[1] == "Top" || w[1] == "Bot")) {
                byJob.side = w[1];
            }
            if (!it->second->polarity.empty()) byJob.polarity = it->second->polarity;
            f.info = byJob;
        }
        f.info.function = CanonicalFunction(f.info.function);
        if (f.info.function.empty()) {
            f.info.function = "Other";
            notes.push_back(FormatString(kStrFabImportNoFunction, {p.filename().string()}));
        }
        const std::vector<std::string>& w = f.info.fileFunction;
        f.plane = f.info.function == "Copper" &&
                  ((w.size() >= 4 && w[3] == "Plane") || f.info.polarity == "Negative");
        files.push_back(std::move(f));
    }
    return {};
}

// Orders the copper files top to bottom; says how in `from`.
Status OrderCopper(std::vector<SetFile*>& copper, const std::string& folder, std::string& from) {
    const int n = static_cast<int>(copper.size());
    if (n == 0) return Status(kStrFabImportNoCopper).InFile(folder);
    bool byJob = true, byFunction = true;
    std::vector<std::string> conventions;
    for (SetFile* f : copper) {
        byJob = byJob && f->info.by == eFabIdentifiedBy::JobFile;
        byFunction = byFunction && f->info.by != eFabIdentifiedBy::FileName;
        if (f->info.by == eFabIdentifiedBy::FileName &&
            std::find(conventions.begin(), conventions.end(), f->info.convention) == conventions.end())
            conventions.push_back(f->info.convention);
    }
    std::vector<SetFile*> at(static_cast<size_t>(n) + 1, nullptr);
    for (SetFile* f : copper) {
        int p = f->info.copperLayer;
        if (p == -1) p = n;  // the bottom, named as such
        const std::string file = fs::path(f->info.path).filename().string();
        if (p < 1 || p > n) return Status(kStrFabImportCopperUnordered, {file, n}).InFile(f->info.path);
        if (at[static_cast<size_t>(p)]) {
            return Status(kStrFabImportCopperTwice,
                          {p, fs::path(at[static_cast<size_t>(p)]->info.path).filename().string(), file})
                .InFile(f->info.path);
        }
        at[static_cast<size_t>(p)] = f;
        f->position = p;
    }
    std::sort(copper.begin(), copper.end(),
              [](const SetFile* a, const SetFile* b) { return a->position < b->position; });
    if (byJob) {
        from = LoadString(kStrFabOrderedByJobFile);
    } else if (byFunction) {
        from = LoadString(kStrFabOrderedByFunction);
    } else {
        std::string list;
        for (const std::string& c : conventions) list += (list.empty() ? "" : "; ") + c;
        from = FormatString(kStrFabOrderedByName, {list});
    }
    return {};
}

// Layer names: copper from the job file's stack-up, else KiCad's own names in
// the file names, else "L<n>"; the others "<side> <function>", a second of a
// name numbered on.
void NameLayers(std::vector<SetFile*>& copper, std::vector<SetFile*>& others, const GerberJob* jobFile) {
    std::vector<std::string> stackNames;
    if (jobFile)
        for (const GerberJobStackLayer& l : jobFile->stackup)
            if (l.type == "Copper" && !l.name.empty()) stackNames.push_back(l.name);
    if (stackNames.size() != copper.size()) stackNames.clear();
    for (size_t i = 0; i < copper.size(); ++i) {
        std::string kicad = KicadCopperName(copper[i]->info.path);
        copper[i]->name = !stackNames.empty() ? stackNames[i]
                          : !kicad.empty()    ? kicad
                                              : "L" + std::to_string(i + 1);
    }
    std::map<std::string, int> seen;
    for (const SetFile* f : copper) seen[Lower(f->name)] = 1;
    for (SetFile* f : others) {
        std::string side = SideWord(f->info.side);
        std::string name = f->info.function == "Other" ? fs::path(f->info.path).filename().string()
                           : f->info.drill ? FormatString(kStrFabDrillLayerName, {f->info.function})
                           : side.empty()  ? f->info.function
                                           : side + " " + f->info.function;
        int& count = seen[Lower(name)];
        if (++count > 1) name += " " + std::to_string(count);
        f->name = name;
    }
}

int UnitsOfFiles(const std::vector<SetFile*>& copper) {
    int inch = 0, mm = 0;
    for (const SetFile* f : copper) {
        inch += f->info.units == "inch";
        mm += f->info.units == "mm";
    }
    return inch > mm ? kDesUnitInch : kDesUnitMM;
}

// A part of the job folder that the import writes must not be a link that
// leads out of it.
Status CheckNoLinkOut(const fs::path& folder, const fs::path& target) {
    if (LinkOutOfFolder(target.string(), folder.string()))
        return Status(kStrFabImportLinkOut, {target.string()}).InFile(target.string());
    return {};
}

FabImportResult Refused(FabImportResult r, const Status& st) {
    r.outcome = eFabImportOutcome::Refused;
    r.error = FormatString(kStrFabImportRefused, {st.Located()});
    return r;
}

FabImportResult Failed(FabImportResult r, std::string error) {
    r.outcome = eFabImportOutcome::Failed;
    r.error = std::move(error);
    return r;
}

// The Local scheme from the design rules of the set's job file.
BoardSchemeResult BoardScheme(const fs::path& folder, const WorvelJobData& data, const GerberJob* jobFile) {
    BoardSchemeRequest request;
    request.configDir = (folder / "Config").string();
    request.layoutDir = (folder / "Layout").string();
    request.layers = static_cast<int>(data.layers.size());
    request.units = data.designUnits.value_or(kDesUnitMM);
    request.analyses = AllAnalyses();
    if (jobFile) request.rules = JobFileDesignRules(*jobFile);
    BoardSchemeResult r = WriteBoardScheme(request);
    if (r.outcome == eBoardScheme::NoRules)
        r.message =
            FormatString(kStrBoardSchemeNone, {kBoardSchemeName, LoadString(kStrBoardSchemeNoJobFile)});
    return r;
}

FabImportResult Import(const FabImportRequest& request, const FabZipLimits& limits, SetPlace& place,
                       std::vector<fs::path>& made) {
    FabImportResult r;
    if (Status st = PlaceOf(request.source, limits, place); !st.Ok()) return Refused(r, st);
    GerberJob jobFile;
    if (place.jobFile)
        if (Status st = ReadGerberJobFile(place.jobFile->string(), jobFile); !st.Ok()) return Refused(r, st);
    std::vector<SetFile> files;
    if (Status st = ReadSet(place, place.jobFile ? &jobFile : nullptr, files, r.notes); !st.Ok())
        return Refused(r, st);
    std::vector<SetFile*> copper, others;
    for (SetFile& f : files) (f.info.function == "Copper" ? copper : others).push_back(&f);
    if (copper.empty()) {
        // A board's folder given for the board: say how to import the board.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(place.folder, ec))
            if (e.path().extension() == ".kicad_pcb")
                return Refused(
                    r, Status(kStrFabImportBoardFolder, {e.path().filename().string(), e.path().string()})
                           .InFile(place.folder.string()));
    }
    if (Status st = OrderCopper(copper, place.folder.string(), r.copperFrom); !st.Ok()) return Refused(r, st);
    if (place.jobFile && jobFile.layerNumber && *jobFile.layerNumber != static_cast<int>(copper.size()))
        return Refused(
            r, Status(kStrFabImportLayerCount, {*jobFile.layerNumber, static_cast<int>(copper.size())})
                   .InFile(place.jobFile->string()));
    // Drill files after the other layers, each kind in name order.
    std::stable_sort(others.begin(), others.end(),
                     [](const SetFile* a, const SetFile* b) { return a->info.drill < b->info.drill; });
    NameLayers(copper, others, place.jobFile ? &jobFile : nullptr);

    const fs::path folder = place.folder;
    const std::string title = folder.filename().string();
    r.jobPath = (folder / (title + kFabJobExtension)).string();
    r.databasePath = (folder / "Layout" / "Worvel.wvl").string();
    const std::string sourcePath = ImportSourcePath(r.databasePath);
    const std::string jobName = fs::path(r.jobPath).filename().string();
    std::string sourceProblem;
    const std::optional<std::string> source = ReadImportSource(sourcePath, sourceProblem);
    if (!sourceProblem.empty()) {
        r.outcome = eFabImportOutcome::Refused;
        r.error = FormatString(kStrImportSourceUnreadable, {sourcePath, sourceProblem});
        return r;
    }
    if (source && *source != jobName) {
        r.outcome = eFabImportOutcome::Refused;
        r.error = FormatString(kStrFabImportOtherJob, {folder.string(), *source});
        return r;
    }
    for (const fs::path& p : {folder / "Config", folder / "LogFiles", folder / "Layout",
                              fs::path(r.databasePath), fs::path(sourcePath), fs::path(r.jobPath)})
        if (Status st = CheckNoLinkOut(folder, p); !st.Ok()) return Refused(r, st);

    std::string problem;
    const std::optional<WorvelJobData> was = ReadImportedDatabase(r.databasePath, problem);
    if (!problem.empty()) r.notes.push_back(FormatString(kStrImportOldUnreadable, {problem}));
    const int units = request.units             ? *request.units
                      : was && was->designUnits ? *was->designUnits
                                                : UnitsOfFiles(copper);

    r.job.dataFolder = folder.string();
    r.job.unitsName = DesignUnitSuffix(static_cast<eDesignUnits>(units));
    r.data.designUnits = units;
    int number = 0;
    for (const SetFile* f : copper) {
        r.job.files.push_back({f->info.path, f->name, f->info.function, f->info.side, f->position, false});
        r.data.layers.push_back({++number, f->plane ? kWorvelLayerPlane : kWorvelLayerSignal, f->name});
    }
    for (const SetFile* f : others) {
        r.job.files.push_back({f->info.path, f->name, f->info.function, f->info.side, 0, f->info.drill});
        r.data.userLayers.push_back({++number, f->name});
    }
    const std::string jobText = FabJobText(r.job, place.madeFrom);

    std::error_code ec;
    for (const fs::path& sub : {folder / "Config", folder / "LogFiles", folder / "Layout"})
        if (!fs::exists(fs::symlink_status(sub, ec))) made.push_back(sub);
    std::string error;
    if (!CreateJobFolders(folder.string(), error)) return Failed(r, error);
    CJobLock lock;
    switch (lock.Take((folder / "Config").string(), request.lockWaitSeconds)) {
        case CJobLock::eResult::Taken:
        case CJobLock::eResult::Unlocked:
            break;
        case CJobLock::eResult::Held:
            return Failed(r, FormatString(kStrFabImportLocked, {r.jobPath, lock.Holder()}));
        case CJobLock::eResult::Failed:
            return Failed(r, FormatString(kStrFabImportLockFailed, {lock.Path(), lock.ErrorText()}));
    }

    std::string oldText;
    const bool hadJobFile = ReadFabFile(r.jobPath, oldText, size_t{4} << 20).Ok();
    if (was) {
        r.changes = DatabaseChanges(*was, r.data);
        FabJob old;
        if (hadJobFile && LoadFabJob(r.jobPath, old).Ok()) {
            for (const FabLayerFile& f : r.job.files) {
                const FabLayerFile* before = FindFabLayer(old, f.name);
                if (before && before->path != f.path)
                    r.changes.push_back(FormatString(kStrFabImportFileChanged,
                                                     {f.name, fs::path(before->path).filename().string(),
                                                      fs::path(f.path).filename().string()}));
            }
        }
        const json oldDoc = json::parse(oldText, nullptr, false);
        const std::string oldFrom =
            oldDoc.is_object() ? oldDoc.value("madeFrom", std::string()) : std::string();
        if (hadJobFile && !oldFrom.empty() && oldFrom != place.madeFrom)
            r.changes.push_back(FormatString(kStrFabImportSourceChanged, {oldFrom, place.madeFrom}));
        if (r.changes.empty() && hadJobFile && oldText == jobText) {
            r.outcome = eFabImportOutcome::Unchanged;
            r.boardScheme = BoardScheme(folder, r.data, place.jobFile ? &jobFile : nullptr);
            return r;
        }
    }
    if (!fs::exists(r.databasePath, ec)) made.push_back(r.databasePath);
    if (!ReplaceJobDatabase(r.databasePath, r.data, error)) return Failed(r, error);
    if (!hadJobFile) made.push_back(r.jobPath);
    if (!ReplaceFileContent(r.jobPath, jobText)) {
        const int err = errno;
        return Failed(r, FormatString(kStrJobCannotCreate, {r.jobPath, SystemErrorText(err)}));
    }
    if (!WriteImportSource(sourcePath, jobName)) {
        const int err = errno;
        return Failed(r, FormatString(kStrJobCannotCreate, {sourcePath, SystemErrorText(err)}));
    }
    made.clear();  // the job is whole: nothing to take back
    r.outcome = was || !problem.empty() ? eFabImportOutcome::Updated : eFabImportOutcome::Created;
    r.boardScheme = BoardScheme(folder, r.data, place.jobFile ? &jobFile : nullptr);
    return r;
}

}  // namespace

BoardRules JobFileDesignRules(const GerberJob& job) {
    // The job file's keys and the scheme rules they give.
    static constexpr std::pair<const char*, const char*> kKeys[] = {
        {"TrackToTrack", "TRACE_TO_TRACE"},   {"PadToTrack", "TRACE_TO_PAD"},   {"PadToPad", "PAD_TO_PAD"},
        {"RegionToRegion", "PLANE_TO_PLANE"}, {"MinLineWidth", "TRACE_WIDTHS"},
    };
    BoardRules out;
    const std::string file = fs::path(job.path).filename().string();
    for (const GerberJobRule& rule : job.rules) {
        eBoardLayers layers;
        if (EqualsNoCase(rule.layers, "Outer"))
            layers = eBoardLayers::Outer;
        else if (EqualsNoCase(rule.layers, "Inner"))
            layers = eBoardLayers::Inner;
        else if (EqualsNoCase(rule.layers, "All") || rule.layers.empty())
            layers = eBoardLayers::All;
        else
            continue;
        for (const auto& [key, value] : rule.values)
            for (const auto& [jobKey, keyword] : kKeys)
                if (key == jobKey && value > 0.0 && value < 1000.0)
                    out.minimums.push_back(
                        {keyword, value, layers,
                         FormatString(kStrBoardSchemeFrom, {rule.layers + " " + key, file})});
    }
    return out;
}

FabImportResult ImportFabJob(const FabImportRequest& request, const FabZipLimits& zipLimits) {
    SetPlace place;
    std::vector<fs::path> made;
    FabImportResult r = Import(request, zipLimits, place, made);
    if (r.outcome == eFabImportOutcome::Refused || r.outcome == eFabImportOutcome::Failed) {
        // Nothing is left behind: what this import made goes again, newest first.
        std::error_code ec;
        for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove_all(*it, ec);
        if (place.extracted) fs::remove_all(*place.extracted, ec);
    }
    return r;
}

}  // namespace qm::fab
