#include "EngineExport.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "KicadCli.h"
#include "Processes.h"
#include "fabdata/FabLayers.h"
#include "res/Strings.h"
#include "units/TextCase.h"

namespace fs = std::filesystem;

namespace qm::native {

namespace {

std::string ReadLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The other layers the checks use, by KiCad's canonical names, and the
// names the job gives them.
struct OtherLayer {
    const char* canonical;
    const char* function;
    const char* side;
};
constexpr OtherLayer kOtherLayers[] = {
    {"F.Mask", "Soldermask", "Top"}, {"B.Mask", "Soldermask", "Bot"}, {"F.SilkS", "Legend", "Top"},
    {"B.SilkS", "Legend", "Bot"},    {"F.Paste", "Paste", "Top"},     {"B.Paste", "Paste", "Bot"},
    {"Edge.Cuts", "Profile", ""},
};

std::string Failure(const engine::Outcome& o, const std::string& log) {
    std::string why = o.status < 0 ? o.how : engine::LastLogLine(ReadLog(log));
    if (why.empty()) why = FormatString(kStrKicadEngineExitStatus, {o.status});
    return FormatString(kStrNativeExportFailed, {why});
}

// The job's view of what the export wrote: each file by its own X2 file
// function (KiCad names the files after the board's layer names, which the
// user may have changed).
std::string CollectFiles(const ExportRequest& r, const std::string& gerbers, const std::string& drills,
                         fab::FabJob& job) {
    std::map<int, fab::FabLayerFile> copper;
    std::vector<fab::FabLayerFile> others, holes;
    std::error_code ec;
    for (const std::string& dir : {gerbers, drills})
        for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
            fab::FabFileInfo info;
            if (!e.is_regular_file() || !fab::IdentifyFabFile(e.path().string(), info).Ok()) continue;
            if (info.kind == fab::eFabFileKind::GerberJob || info.kind == fab::eFabFileKind::Unknown)
                continue;
            fab::FabLayerFile f{e.path().string(), std::string(), info.function, info.side, 0, info.drill};
            if (info.drill) {
                f.name = info.function == "NonPlated" ? "NPTH" : "PTH";
                holes.push_back(f);
            } else if (EqualsNoCase(info.function, "Copper") && info.copperLayer >= 1 &&
                       info.copperLayer <= static_cast<int>(r.copper.size())) {
                f.copperIndex = info.copperLayer;
                f.name = r.names[static_cast<size_t>(info.copperLayer - 1)];
                copper[info.copperLayer] = f;
            } else {
                for (const OtherLayer& o : kOtherLayers)
                    if (EqualsNoCase(info.function, o.function) && EqualsNoCase(info.side, o.side))
                        f.name = o.canonical;
                if (!f.name.empty()) others.push_back(f);
            }
        }
    for (int n = 1; n <= static_cast<int>(r.copper.size()); ++n) {
        if (!copper.count(n)) return FormatString(kStrNativeExportMissing, {n});
        job.files.push_back(copper[n]);
    }
    // The other layers in the order of the list above, then the holes.
    for (const OtherLayer& o : kOtherLayers)
        for (const fab::FabLayerFile& f : others)
            if (f.name == o.canonical) job.files.push_back(f);
    job.files.insert(job.files.end(), holes.begin(), holes.end());
    return std::string();
}

}  // namespace

ExportResult ExportKicadBoard(const ExportRequest& r) {
    ExportResult out;
    const auto start = std::chrono::steady_clock::now();
    const std::string versionLog = r.folder + "/version.log";
    const engine::Outcome version =
        engine::RunAll({{{r.kicadCli, "version"}, versionLog, r.folder}}, 1, 60).front();
    int major = 0;
    if (engine::StopSignal()) return out;
    if (version.status != 0 || !engine::ReadKicadVersion(ReadLog(versionLog), out.kicadVersion, major)) {
        std::string why = version.status < 0 ? version.how : engine::LastLogLine(ReadLog(versionLog));
        if (why.empty()) why = FormatString(kStrKicadEngineExitStatus, {version.status});
        out.failure = FormatString(kStrNativeNoCli, {r.kicadCli, why});
        return out;
    }
    if (major < 8) {
        out.failure = FormatString(kStrNativeOldCli, {r.kicadCli, out.kicadVersion});
        return out;
    }
    const std::string gerbers = r.folder + "/gerber", drills = r.folder + "/drill";
    std::error_code ec;
    fs::create_directories(gerbers, ec);
    fs::create_directories(drills, ec);
    std::string layers;
    for (const std::string& c : r.copper) layers += c + ",";
    for (const OtherLayer& o : kOtherLayers) layers += std::string(o.canonical) + ",";
    layers.pop_back();
    const std::string gerberLog = r.folder + "/gerber.log", drillLog = r.folder + "/drill.log";
    // X2 with the netlist attributes is kicad-cli's default; both exports run at once.
    // Both from the absolute origin (no auxiliary or drill origin) and
    // without mirroring: the files' Y is the board's negated, exactly, which
    // the report turns back.
    const std::vector<engine::Outcome> done =
        engine::RunAll({{{r.kicadCli, "pcb", "export", "gerbers", "-o", gerbers + "/", "-l", layers, r.board},
                         gerberLog,
                         r.folder},
                        {{r.kicadCli, "pcb", "export", "drill", "-o", drills + "/", "--format", "excellon",
                          "--excellon-separate-th", "--drill-origin", "absolute", "-u", "mm",
                          "--excellon-zeros-format", "decimal", r.board},
                         drillLog,
                         r.folder}},
                       2, r.timeoutSeconds);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (engine::StopSignal()) return out;
    for (size_t i = 0; i < done.size(); ++i) {
        if (done[i].timedOut) {
            out.failure = FormatString(kStrNativeExportTimedOut, {static_cast<int>(r.timeoutSeconds)});
            return out;
        }
        if (done[i].status != 0) {
            out.failure = Failure(done[i], i == 0 ? gerberLog : drillLog);
            return out;
        }
    }
    out.job.dataFolder = r.folder;
    out.failure = CollectFiles(r, gerbers, drills, out.job);
    return out;
}

}  // namespace qm::native
