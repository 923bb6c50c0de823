// quillmark: opens a job's DFF setup on the desktop, as a layout host does.
//   quillmark [--product -KORLAN] [--base-units nm|10nm] [--modal] [--drc-windows] <job>
//   quillmark --demo       the bundled demo job in the demo installation
//   quillmark board.kicad_pcb
//                          a KiCad board: the first time, after asking, its
//                          folder is made a job (quillmark-cli job import);
//                          afterwards the job is brought up to date with it
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineInstallation.h"
#include "HazardWindow.h"
#include "HostWindow.h"
#include "Screenshots.h"
#include "kicad-board/JobImport.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/qt/QtBackend.h"
#include "report/FabPicture.h"
#include "res/Strings.h"

namespace {

void Usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: quillmark [options] <job>\n"
                 "       quillmark --demo [options]\n"
                 "Opens the DFF setup of a job (its design file) in a desktop window.\n"
                 "  --demo              the bundled demo job, in the demo installation\n"
                 "  --product SWITCH    -KORLAN (default), -TELMO or -GRISTOVAN\n"
                 "  --base-units UNITS  nm (default) or 10nm\n"
                 "  --modal             run the dialog modally instead of beside the host\n"
                 "  --drc-windows       the design has DRC windows\n"
                 "  --hazards           only the hazard window, on the job's last report\n");
}

bool IsKicadBoard(const std::string& path) {
    return std::filesystem::path(path).extension() == ".kicad_pcb";
}

// A KiCad board opened directly: the first time its folder is made a job,
// once the user agreed; a job made from it before is brought up to date with
// the board. False when there is no job to open; `lines` get what to log.
bool PrepareKicadJob(const std::string& board, std::vector<std::string>& lines) {
    std::error_code ec;
    const bool imported = std::filesystem::exists(qm::kicad::ImportedDatabasePath(board), ec);
    // A board that cannot be read (a newer KiCad's, a damaged one) is not
    // offered for import: the user learns why at once.
    qm::kicad::KicadBoard stack;
    qm::kicad::BoardError readError;
    if (!imported && !qm::kicad::ReadKicadBoardFile(board, stack, readError, qm::kicad::eBoardRead::Stack)) {
        const std::string error = qm::FormatString(kStrImportRefused, {readError.Text()});
        std::fprintf(stderr, "quillmark: %s\n", error.c_str());
        qm::ShowError(error);
        return false;
    }
    if (!imported && qm::ShowMessage(qm::eMsgKind::Question, qm::FormatString(kStrImportAsk, {board}),
                                     qm::LoadString(kStrImportAskCaption)) != qm::kMsgYes) {
        std::fprintf(stderr, "quillmark: %s was not made a job; nothing to open.\n", board.c_str());
        return false;
    }
    qm::kicad::ImportRequest request;
    request.boardPath = board;
    // A window does not freeze waiting for another program that has the job
    // open: the user is told at once who has it.
    request.lockWaitSeconds = 0;
    const qm::kicad::ImportResult r = qm::kicad::ImportKicadJob(request);
    for (const std::string& note : r.notes) lines.push_back(note);
    switch (r.outcome) {
        case qm::kicad::eImportOutcome::Refused:
        case qm::kicad::eImportOutcome::Failed:
            std::fprintf(stderr, "quillmark: %s\n", r.error.c_str());
            qm::ShowError(r.error);
            return false;
        case qm::kicad::eImportOutcome::Created:
            lines.push_back(qm::FormatString(kStrImportCreated, {r.jobPath}));
            break;
        case qm::kicad::eImportOutcome::Updated:
            lines.push_back(qm::FormatString(kStrImportUpdated, {r.jobPath}));
            for (const std::string& change : r.changes) lines.push_back("  " + change);
            break;
        case qm::kicad::eImportOutcome::Unchanged:
            break;
    }
    // What became of the Local scheme "From the board": a new or updated one,
    // one kept, or why there is none (never that it is already up to date).
    if (r.boardScheme.outcome != qm::eBoardScheme::Unchanged) {
        lines.push_back(r.boardScheme.message);
        for (const std::string& line : r.boardScheme.details) lines.push_back(line);
    }
    return true;
}

// Where this program runs from: share/quillmark of an installed Quillmark,
// and the build tree when it runs from there.
void ProgramTrees(std::string& shareDir, std::string& buildDir) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    const std::filesystem::path bin = exe.parent_path();
    shareDir = (bin / QM_SHARE_FROM_BIN).lexically_normal().string();
    const std::filesystem::path build = std::filesystem::weakly_canonical(QM_BUILD_DIR, ec);
    if (!ec && std::filesystem::weakly_canonical(bin, ec).string().rfind(build.string() + "/", 0) == 0)
        buildDir = build.string();
}

// Without KVR_HOME the job runs with an engine installation that comes with
// Quillmark, the one that fits it. Returns what to log; `missing` when none
// was found (the text then says where it was looked for).
std::string FindEngineInstallation(const HostOptions& options, bool& missing) {
    missing = false;
    const char* set = std::getenv("KVR_HOME");
    const std::string productDir = qm::host::KvrProductDir(options.productSwitch);
    if ((set && *set) || productDir.empty()) return {};
    std::string shareDir, buildDir;
    ProgramTrees(shareDir, buildDir);
    const qm::host::InstallationChoice choice = qm::host::ChooseInstallation(
        qm::host::BundledInstallations(shareDir, buildDir), IsKicadBoard(options.jobPath), productDir);
    if (choice.chosen)
        setenv("KVR_HOME", choice.chosen->home.c_str(), 1);
    else
        missing = true;
    return choice.message;
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions options;
    bool demo = false;
    bool hazardsOnly = false;
    std::string screenshots;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quillmark: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--product") {
            options.productSwitch = value();
        } else if (arg == "--base-units") {
            const std::string u = value();
            if (u == "nm" || u == "0")
                options.baseUnits = kBaseUnitNanometer;
            else if (u == "10nm" || u == "1")
                options.baseUnits = kBaseUnitTenNanometers;
            else {
                std::fprintf(stderr, "quillmark: base units are nm or 10nm, not \"%s\"\n", u.c_str());
                return 2;
            }
        } else if (arg == "--modal") {
            options.modal = true;
        } else if (arg == "--screenshots") {
            screenshots = value();  // for the documentation: see scripts/screenshots
        } else if (arg == "--hazards") {
            hazardsOnly = true;
        } else if (arg == "--drc-windows") {
            options.drcWindows = 1;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            std::fprintf(stderr, "quillmark: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        } else if (options.jobPath.empty()) {
            options.jobPath = arg;
        } else {
            std::fprintf(stderr, "quillmark: one job at a time\n");
            return 2;
        }
    }
    if (demo) {
        if (options.jobPath.empty()) options.jobPath = QM_DEMO_DIR "/job/demo-board/demo-board.pcb";
        // The demo engine and system schemes live in the demo installation.
        setenv("KVR_HOME", QM_DEMO_DIR "/kvr", 0);
        options.openAtStart = screenshots.empty();
    }
    if (options.jobPath.empty()) {
        Usage(stderr);
        return 2;
    }
    if (!std::filesystem::exists(options.jobPath)) {
        std::fprintf(
            stderr, "quillmark: the job %s does not exist%s\n", options.jobPath.c_str(),
            demo ? " (build the demo first: cmake --build <build> --target qm_demo_job qm_demo_installation)"
                 : "");
        return 2;
    }
    if (const std::string problem = qm::CQtSession::DisplayProblem(); !problem.empty()) {
        std::fprintf(stderr,
                     "quillmark: %s.\n"
                     "Without a display, run the dialog headless:\n"
                     "  quillmark-cli run \"%s\" --product %s\n"
                     "or start quillmark with QT_QPA_PLATFORM=offscreen.\n",
                     problem.c_str(), options.jobPath.c_str(), options.productSwitch.c_str());
        return 3;
    }

    bool noInstallation = false;
    const std::string installation = demo ? std::string() : FindEngineInstallation(options, noInstallation);
    if (!installation.empty()) std::fprintf(stderr, "quillmark: %s\n", installation.c_str());

    qm::CQtSession session(argc, argv);
    QApplication::setApplicationName("quillmark");
    if (hazardsOnly) {
        HazardWindow hazards;
        std::string error;
        const bool board = std::filesystem::path(options.jobPath).extension() == ".kicad_pcb" ||
                           qm::report::IsFabJobPath(options.jobPath);
        if (!hazards.Open(qm::report::JobReportPath(options.jobPath), board ? options.jobPath : "", error)) {
            std::fprintf(stderr, "quillmark: %s\n", error.c_str());
            return 2;
        }
        hazards.show();
        return session.Exec();
    }
    std::vector<std::string> importLines;
    if (IsKicadBoard(options.jobPath) && !PrepareKicadJob(options.jobPath, importLines)) return 2;
    HostWindow window(options);
    for (const std::string& line : importLines) window.Log(QString::fromStdString(line));
    if (!installation.empty()) window.Log(QString::fromStdString(installation));
    window.show();
    if (noInstallation) qm::ShowError(installation);
    if (!screenshots.empty()) {
        QApplication::setQuitOnLastWindowClosed(false);
        TakeScreenshots(window, QString::fromStdString(screenshots));
    }
    return session.Exec();
}
