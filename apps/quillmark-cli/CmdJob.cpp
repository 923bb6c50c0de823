// quillmark-cli job: makes a job folder to try the component on, and shows a
// job's design units and layer stack the way the component reads them.
//
//   job create DIR --units UNIT --layers LIST [--user-layer NAME]...
//     DIR/<name of DIR>.pcb   the design file (empty); its path is the job path
//     DIR/Config, DIR/LogFiles
//     DIR/Layout/Worvel.wvl   the job settings database
//   LIST names the conductive layers from top (layer 1) down, comma-separated:
//   S or P (signal or plane, also "signal"/"plane"), each optionally followed
//   by ":NAME". User layers are numbered on from the last conductive layer.
//
//   job import BOARD.kicad_pcb [--units in|mm|um|th]
//     makes the KiCad board's folder a job (Config, LogFiles,
//     Layout/Worvel.wvl beside the board, whose path is the job path), or
//     brings its database up to date with the board and lists what changed.
//     The board file is only read.
//
//   job import FOLDER | FILE.gbrjob | FILE.zip [--units in|mm|um|th]
//     makes a set of fabrication data (Gerber and Excellon files) a job in its
//     folder (a zip is extracted into a new folder beside it); the job path
//     is FOLDER/FOLDER.fabjob, the job file naming each layer's file.
//
//   job show JOBPATH
//     reads the work copy Work/Layout_Temp/Worvel.wvl when there is one, else
//     Layout/Worvel.wvl, and lists the layers in number order.
//
// Exit status: 0 done; 1 the database had problems (it cannot be read, or a
// layer record is skipped, as the component skips it); 2 usage or I/O error;
// 3 (import) the board or the fabrication data is refused: not a KiCad board, a version this reader
// does not read, or a damaged file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CliText.h"
#include "Commands.h"
#include "fabdata/FabJobImport.h"
#include "kicad-board/JobImport.h"
#include "platform/jobdb/JobStack.h"
#include "platform/jobdb/WorvelWriter.h"
#include "res/Strings.h"
#include "units/UConvert.h"

namespace fs = std::filesystem;

namespace qmcli {
namespace {

void PrintLine(FILE* to, const std::string& text) {
    std::fputs(text.c_str(), to);
    std::fputc('\n', to);
}

struct CreateOptions {
    std::string dir;
    std::string units;
    std::string layers;
    std::vector<std::string> userLayers;
};

bool ParseLayers(const std::string& list, std::vector<qm::WorvelLayerRecord>& layers) {
    size_t start = 0;
    int number = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string item = Trim(std::string_view(list).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        size_t colon = item.find(':');
        std::string type = Trim(std::string_view(item).substr(0, colon));
        std::string name =
            colon == std::string::npos ? std::string() : Trim(std::string_view(item).substr(colon + 1));
        qm::WorvelLayerRecord layer;
        layer.number = ++number;
        layer.name = name;
        if (EqualsNoCase(type, "S") || EqualsNoCase(type, "signal")) {
            layer.type = kWorvelLayerSignal;
        } else if (EqualsNoCase(type, "P") || EqualsNoCase(type, "plane")) {
            layer.type = kWorvelLayerPlane;
        } else {
            PrintLine(stderr, qm::FormatString(kStrJobBadLayer, {item}));
            return false;
        }
        layers.push_back(layer);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

int RunCreate(const CreateOptions& o) {
    qm::WorvelJobData data;
    for (int u = 0; u < 4; ++u)
        if (EqualsNoCase(o.units, qm::DesignUnitSuffix(static_cast<eDesignUnits>(u)))) data.designUnits = u;
    if (!data.designUnits) {
        PrintLine(stderr, qm::FormatString(kStrJobBadUnits, {o.units}));
        return kExitUsage;
    }
    if (Trim(o.layers).empty()) {
        PrintLine(stderr, qm::LoadString(kStrJobNoLayers));
        return kExitUsage;
    }
    if (!ParseLayers(o.layers, data.layers)) return kExitUsage;
    int number = static_cast<int>(data.layers.size());
    for (const std::string& name : o.userLayers) {
        if (Trim(name).empty()) {
            PrintLine(stderr, qm::LoadString(kStrJobBadUserLayer));
            return kExitUsage;
        }
        data.userLayers.push_back({++number, Trim(name)});
    }

    // The dialog reads "\\" as a separator: it could never open such a job.
    if (o.dir.find('\\') != std::string::npos) {
        PrintLine(stderr, qm::FormatString(kStrJobDirBackslash, {o.dir}));
        return kExitUsage;
    }
    std::error_code ec;
    fs::path dir = fs::absolute(o.dir, ec).lexically_normal();
    if (!ec && !dir.has_filename()) dir = dir.parent_path();  // "board/" names the folder "board"
    std::string title = dir.filename().string();
    if (title.empty() || title == "." || title == "..") title = "job";
    fs::path design = dir / (title + ".pcb");
    fs::path database = dir / "Layout" / "Worvel.wvl";
    fs::path workCopy = dir / "Work" / "Layout_Temp" / "Worvel.wvl";

    // Refuse before making anything, so an existing job stays as it is.
    for (const fs::path& p : {design, database, workCopy}) {
        if (fs::exists(fs::symlink_status(p, ec))) {
            PrintLine(stderr, qm::FormatString(kStrJobAlreadyThere, {p.string()}));
            return kExitUsage;
        }
    }
    for (const fs::path& sub : {dir / "Config", dir / "LogFiles", dir / "Layout"}) {
        fs::create_directories(sub, ec);
        if (ec) {
            PrintLine(stderr, qm::FormatString(kStrJobCannotCreate, {sub.string(), ec.message()}));
            return kExitUsage;
        }
    }
    std::string error;
    if (qm::WriteWorvelDatabase(database.string(), data, &error) != kWorvelOk) {
        PrintLine(stderr, error);
        return kExitUsage;
    }
    int fd = ::open(design.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        int err = errno;
        fs::remove(database, ec);  // no database without its design file
        PrintLine(stderr, qm::FormatString(kStrJobCannotCreate, {design.string(), std::strerror(err)}));
        return kExitUsage;
    }
    ::close(fd);
    PrintLine(stdout, qm::FormatString(kStrJobCreated, {design.string()}));
    return kExitOk;
}

int CannotRead(unsigned what, const qm::JobStack& stack) {
    PrintLine(stderr, qm::FormatString(kStrJobCannotRead, {qm::LoadString(what), stack.error}));
    return kExitProblems;
}

int RunShow(const std::string& jobPath) {
    std::error_code ec;
    fs::file_status st = fs::status(jobPath, ec);
    if (!fs::exists(st)) {
        PrintLine(stderr, qm::FormatString(kStrJobNoJobPath, {jobPath}));
        return kExitUsage;
    }
    if (fs::is_directory(st)) {
        PrintLine(stderr, qm::FormatString(kStrJobPathIsFolder, {jobPath}));
        return kExitUsage;
    }

    const qm::JobStack stack = qm::ReadJobStack(jobPath);
    using Fault = qm::eJobStackFault;
    using Why = qm::SkippedLayer::eWhy;
    int status = kExitOk;
    auto tellSkipped = [&](bool userLayers) {
        for (const qm::SkippedLayer& skipped : stack.skipped) {
            if ((skipped.why == Why::UserNoNumber) != userLayers) continue;
            if (skipped.why == Why::NoNumber)
                PrintLine(stderr, qm::FormatString(kStrJobSkippedNoNumber, {skipped.position}));
            else if (skipped.why == Why::OtherType)
                PrintLine(stderr, qm::FormatString(kStrJobSkippedType, {skipped.number, skipped.type}));
            else
                PrintLine(stderr, qm::FormatString(kStrJobSkippedUserLayer, {skipped.name}));
            status = kExitProblems;
        }
    };
    // What was left out of a list is told before what stopped the read after it.
    if (stack.Passed(Fault::Layers)) tellSkipped(false);
    if (stack.Passed(Fault::UserLayers)) tellSkipped(true);
    // What could not be read, by the fault that stopped the read.
    static constexpr struct {
        Fault fault;
        unsigned what;
    } kCannotRead[] = {
        {Fault::Units, kStrJobWhatUnits},
        {Fault::LayerCount, kStrJobWhatLayerCount},
        {Fault::Layers, kStrJobWhatLayer},
        {Fault::LayerType, kStrJobWhatLayerType},
        {Fault::UserLayerCount, kStrJobWhatUserLayerCount},
        {Fault::UserLayers, kStrJobWhatUserLayer},
        {Fault::UserLayerName, kStrJobWhatUserLayerName},
    };
    if (stack.fault == Fault::Server || stack.fault == Fault::Load) {
        PrintLine(stderr,
                  qm::FormatString(stack.fault == Fault::Server ? kStrJobCannotStart : kStrJobCannotLoad,
                                   {stack.error}));
        return kExitProblems;
    }
    for (const auto& row : kCannotRead)
        if (row.fault == stack.fault) return CannotRead(row.what, stack);

    std::string unitWord =
        stack.units ? qm::DesignUnitSuffix(*stack.units) : qm::LoadString(kStrJobUnknownUnits);
    PrintLine(stdout, qm::FormatString(stack.fromWorkCopy ? kStrJobShowDatabaseWork : kStrJobShowDatabase,
                                       {stack.path}));
    PrintLine(stdout, qm::FormatString(kStrJobShowUnits, {unitWord}));
    PrintLine(stdout, qm::FormatString(kStrJobShowLayers, {stack.ConductiveCount()}));
    for (const qm::JobStackLayer& l : stack.layers) {
        if (!l.IsConductive()) continue;
        std::string line = qm::FormatString(
            kStrJobShowLayer, {l.number, qm::LoadString(l.IsPlane() ? kStrJobPlane : kStrJobSignal), l.name});
        line.erase(line.find_last_not_of(' ') + 1);  // an unnamed layer leaves padding behind
        PrintLine(stdout, line);
    }
    const int userLayers = static_cast<int>(stack.layers.size()) - stack.ConductiveCount();
    PrintLine(stdout, qm::FormatString(kStrJobShowUserLayers, {userLayers}));
    for (const qm::JobStackLayer& l : stack.layers)
        if (!l.IsConductive()) PrintLine(stdout, qm::FormatString(kStrJobShowUserLayer, {l.number, l.name}));
    return status;
}

// job import: the board cannot be read as a KiCad board.
constexpr int kExitRefused = 3;

struct ImportOptions {
    std::string board;
    std::string units;
    double wait = 10;  // seconds to wait for the job's lock
};

// job import of fabrication data: a folder, a Gerber job file or a zip.
bool IsFabricationSet(const std::string& path) {
    std::error_code ec;
    const std::string ext = fs::path(path).extension().string();
    return fs::is_directory(path, ec) || EqualsNoCase(ext, ".gbrjob") || EqualsNoCase(ext, ".zip") ||
           EqualsNoCase(ext, qm::fab::kFabJobExtension);
}

// What became of the Local scheme "From the board", after the import's own
// lines; a scheme that could not be written fails the command.
int BoardSchemeLines(const qm::BoardSchemeResult& scheme) {
    if (scheme.outcome == qm::eBoardScheme::Failed) {
        PrintLine(stderr, scheme.message);
        return kExitUsage;
    }
    if (!scheme.message.empty()) PrintLine(stdout, scheme.message);
    for (const std::string& line : scheme.details) PrintLine(stdout, line);
    return kExitOk;
}

int RunFabImport(const std::string& source, std::optional<int> units, double wait) {
    qm::fab::FabImportRequest request;
    request.source = source;
    request.units = units;
    request.lockWaitSeconds = wait;
    const qm::fab::FabImportResult r = qm::fab::ImportFabJob(request);
    for (const std::string& note : r.notes) PrintLine(stderr, note);
    using Outcome = qm::fab::eFabImportOutcome;
    switch (r.outcome) {
        case Outcome::Refused:
            PrintLine(stderr, r.error);
            return kExitRefused;
        case Outcome::Failed:
            PrintLine(stderr, r.error);
            return kExitUsage;
        case Outcome::Unchanged:
            PrintLine(stdout, qm::FormatString(kStrFabImportUnchanged, {r.jobPath}));
            return BoardSchemeLines(r.boardScheme);
        case Outcome::Updated:
            PrintLine(stdout, qm::FormatString(kStrFabImportUpdated, {r.jobPath}));
            for (const std::string& change : r.changes) PrintLine(stdout, "  " + change);
            return BoardSchemeLines(r.boardScheme);
        case Outcome::Created:
            break;
    }
    PrintLine(stdout, qm::FormatString(kStrImportCreated, {r.jobPath}));
    PrintLine(stdout, qm::FormatString(kStrFabImportOrderedFrom, {r.copperFrom}));
    PrintLine(stdout, qm::FormatString(kStrJobShowUnits, {r.job.unitsName}));
    PrintLine(stdout, qm::FormatString(kStrJobShowLayers, {static_cast<int>(r.data.layers.size())}));
    const auto fileOf = [&](size_t i) { return fs::path(r.job.files[i].path).filename().string(); };
    for (size_t i = 0; i < r.data.layers.size(); ++i) {
        const qm::WorvelLayerRecord& l = r.data.layers[i];
        const unsigned kind = l.type == kWorvelLayerPlane ? kStrJobPlane : kStrJobSignal;
        PrintLine(stdout, qm::FormatString(kStrFabImportLayerLine,
                                           {*l.number, qm::LoadString(kind), l.name, fileOf(i)}));
    }
    PrintLine(stdout, qm::FormatString(kStrJobShowUserLayers, {static_cast<int>(r.data.userLayers.size())}));
    for (size_t u = 0; u < r.data.userLayers.size(); ++u) {
        const size_t i = r.data.layers.size() + u;
        const qm::WorvelUserLayerRecord& l = r.data.userLayers[u];
        PrintLine(stdout, qm::FormatString(kStrFabImportUserLine,
                                           {*l.number, *l.name, r.job.files[i].function, fileOf(i)}));
    }
    return BoardSchemeLines(r.boardScheme);
}

int RunImport(const ImportOptions& o) {
    qm::kicad::ImportRequest request;
    request.boardPath = o.board;
    request.lockWaitSeconds = o.wait;
    if (!o.units.empty()) {
        for (int u = 0; u < 4; ++u)
            if (EqualsNoCase(o.units, qm::DesignUnitSuffix(static_cast<eDesignUnits>(u)))) request.units = u;
        // KiCad's own word for a thousandth of an inch.
        if (EqualsNoCase(o.units, "mil")) request.units = kDesUnitTh;
        if (!request.units) {
            PrintLine(stderr, qm::FormatString(kStrJobBadUnits, {o.units}));
            return kExitUsage;
        }
    }
    if (IsFabricationSet(o.board)) return RunFabImport(o.board, request.units, o.wait);
    const qm::kicad::ImportResult r = qm::kicad::ImportKicadJob(request);
    for (const std::string& note : r.notes) PrintLine(stderr, note);
    switch (r.outcome) {
        case qm::kicad::eImportOutcome::Refused:
            PrintLine(stderr, r.error);
            return kExitRefused;
        case qm::kicad::eImportOutcome::Failed:
            PrintLine(stderr, r.error);
            return kExitUsage;
        case qm::kicad::eImportOutcome::Unchanged:
            PrintLine(stdout, qm::FormatString(kStrImportUnchanged, {r.jobPath}));
            return BoardSchemeLines(r.boardScheme);
        case qm::kicad::eImportOutcome::Updated:
            PrintLine(stdout, qm::FormatString(kStrImportUpdated, {r.jobPath}));
            for (const std::string& change : r.changes) PrintLine(stdout, "  " + change);
            return BoardSchemeLines(r.boardScheme);
        case qm::kicad::eImportOutcome::Created:
            break;
    }
    PrintLine(stdout, qm::FormatString(kStrImportCreated, {r.jobPath}));
    PrintLine(stdout,
              qm::FormatString(
                  kStrJobShowUnits,
                  {std::string(qm::DesignUnitSuffix(static_cast<eDesignUnits>(*r.data.designUnits)))}));
    PrintLine(stdout, qm::FormatString(kStrJobShowLayers, {static_cast<int>(r.data.layers.size())}));
    for (const qm::WorvelLayerRecord& l : r.data.layers)
        PrintLine(stdout,
                  qm::FormatString(
                      kStrJobShowLayer,
                      {*l.number, qm::LoadString(l.type == kWorvelLayerPlane ? kStrJobPlane : kStrJobSignal),
                       l.name}));
    PrintLine(stdout, qm::FormatString(kStrJobShowUserLayers, {static_cast<int>(r.data.userLayers.size())}));
    for (const qm::WorvelUserLayerRecord& l : r.data.userLayers)
        PrintLine(stdout, qm::FormatString(kStrJobShowUserLayer, {*l.number, *l.name}));
    return BoardSchemeLines(r.boardScheme);
}

void AddJobCommand(CLI::App& app, int& status) {
    CLI::App* job = app.add_subcommand("job", qm::LoadString(kStrJobCmdHelp));
    job->require_subcommand(1);

    auto create = std::make_shared<CreateOptions>();
    CLI::App* c = job->add_subcommand("create", qm::LoadString(kStrJobCmdCreateHelp));
    c->add_option("DIR", create->dir, qm::LoadString(kStrJobDirHelp))->required();
    c->add_option("--units", create->units, qm::LoadString(kStrJobUnitsHelp))->required();
    c->add_option("--layers", create->layers, qm::LoadString(kStrJobLayersHelp))->required();
    c->add_option("--user-layer", create->userLayers, qm::LoadString(kStrJobUserLayerHelp));
    c->callback([create, &status] { status = RunCreate(*create); });

    auto import = std::make_shared<ImportOptions>();
    CLI::App* i = job->add_subcommand("import", qm::LoadString(kStrImportCmdHelp));
    i->add_option("BOARD", import->board, qm::LoadString(kStrImportBoardHelp))->required();
    i->add_option("--units", import->units, qm::LoadString(kStrImportUnitsHelp));
    i->add_option("--wait", import->wait, qm::LoadString(kStrImportWaitHelp))
        ->check(WaitSeconds())
        ->capture_default_str();
    i->callback([import, &status] { status = RunImport(*import); });

    auto jobPath = std::make_shared<std::string>();
    CLI::App* s = job->add_subcommand("show", qm::LoadString(kStrJobCmdShowHelp));
    s->add_option("JOBPATH", *jobPath, qm::LoadString(kStrJobPathHelp))->required();
    s->callback([jobPath, &status] { status = RunShow(*jobPath); });
}

}  // namespace

QMCLI_COMMAND(AddJobCommand);

}  // namespace qmcli
