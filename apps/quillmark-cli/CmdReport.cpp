// quillmark-cli report: a job's hazard report as one HTML page.
//
//   report JOB [-o PAGE] [--no-board]
//
// JOB is the job's design file or its folder; the report read is the
// engine's LogFiles/DrcDffReport.json. For a KiCad board the layers with
// hazards are drawn with kicad-cli; without it (or with --no-board) the
// hazards are marked on a plain frame. The page is written whole or not at
// all, by default beside the report as LogFiles/DrcDffReport.html; "-" writes
// it to standard output.
//
// Exit status: 0 written; 2 no report, a report that is not JSON, a usage
// error or a page that could not be written.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "Commands.h"
#include "env/FileReplace.h"
#include "env/InstallTree.h"
#include "kit/HazardReport.h"
#include "report/FabPicture.h"
#include "report/HtmlReport.h"
#include "res/Strings.h"
#include "scheme/SchemeReader.h"

namespace qmcli {
namespace {

struct ReportOptions {
    std::string job;
    std::string output;
    bool noBoard = false;
};

// A folder of its own for the board's drawings, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillmark-report-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string ModifiedText(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::string();
    std::tm tm{};
    gmtime_r(&st.st_mtime, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

int RunReport(const ReportOptions& o) {
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(o.job, ec);
    const std::string reportPath =
        folder ? (std::filesystem::path(o.job) / "LogFiles" / "DrcDffReport.json").string()
               : qm::report::JobReportPath(o.job);
    if (!std::filesystem::exists(reportPath, ec)) {
        std::fprintf(stderr, "%s\n", qm::FormatString(kStrReportNoReport, {reportPath}).c_str());
        return kExitUsage;
    }
    qm::report::HazardReport report;
    std::string error;
    if (!qm::report::ReadHazardReportFile(reportPath, report, error)) {
        std::fprintf(stderr, "%s\n", qm::FormatString(kStrReportUnreadable, {error}).c_str());
        return kExitUsage;
    }
    // The board: the job's design file when it is a KiCad board, else the
    // one the report names.
    std::string board;
    if (!o.noBoard) {
        // A job made from fabrication data is drawn from its own files.
        const auto drawable = [](const std::string& path) {
            return std::filesystem::path(path).extension() == ".kicad_pcb" || qm::report::IsFabJobPath(path);
        };
        if (!folder && drawable(o.job))
            board = o.job;
        else if (drawable(report.board) && std::filesystem::exists(report.board, ec))
            board = report.board;
    }
    qm::report::HtmlFacts facts;
    facts.reportFile = reportPath;
    facts.ended = report.finished.empty() ? ModifiedText(reportPath) : report.finished;
    // The scheme as the setup's list names it, from the run's parameters.
    qm::RunParameters run;
    if (!report.settingsFile.empty() && qm::ReadRunParametersFile(report.settingsFile, run) &&
        !run.schemeName.empty()) {
        static const char* const kLocations[] = {"Local", "System", "User"};
        facts.scheme =
            std::string(kLocations[static_cast<int>(run.schemeLocation) % 3]) + ": " + run.schemeName;
    }
    std::vector<qm::report::ReportPicture> pictures;
    {
        ScratchFolder scratch;
        pictures = qm::report::MakeReportPictures(report, scratch.Path().empty() ? std::string() : board,
                                                  scratch.Path(), facts.notes);
    }
    const std::string page = qm::report::FormatHtmlReport(report, facts, pictures);
    for (const std::string& n : facts.notes)
        std::fprintf(stderr, "%s\n", qm::FormatString(kStrReportNote, {n}).c_str());
    if (o.output == "-") {
        std::fwrite(page.data(), 1, page.size(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitUsage;
    }
    const std::string out =
        !o.output.empty() ? o.output
                          : (std::filesystem::path(reportPath).parent_path() / "DrcDffReport.html").string();
    int err = 0;
    if (!qm::ReplaceFileContent(out, page, nullptr, &err)) {
        std::fprintf(stderr, "%s\n",
                     qm::FormatString(kStrReportWriteFailed, {out, std::strerror(err)}).c_str());
        return kExitUsage;
    }
    std::printf(
        "%s\n",
        qm::FormatString(kStrReportWritten, {out, static_cast<long long>(report.hazards.size())}).c_str());
    return kExitOk;
}

void AddReportCommand(CLI::App& app, int& status) {
    auto o = std::make_shared<ReportOptions>();
    CLI::App* c = app.add_subcommand("report", qm::LoadString(kStrReportHelp));
    c->add_option("JOB", o->job, qm::LoadString(kStrReportJobHelp))->required();
    c->add_option("-o,--output", o->output, qm::LoadString(kStrReportOutputHelp));
    c->add_flag("--no-board", o->noBoard, qm::LoadString(kStrReportNoBoardHelp));
    c->callback([o, &status] { status = RunReport(*o); });
}

}  // namespace
QMCLI_COMMAND(AddReportCommand);
}  // namespace qmcli
