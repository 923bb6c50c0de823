// The Local scheme "From the board" that the job imports write from a
// board's design rules: the figures it takes (read back through the scheme
// reader), when it keeps a scheme the user changed, and what it says when
// the board states nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "env/TempTree.h"
#include "fabdata/FabJobImport.h"
#include "jobfolder/BoardScheme.h"
#include "kicad-board/JobImport.h"
#include "scheme/SchemeJob.h"
#include "scheme/SchemeReader.h"

namespace fs = std::filesystem;

namespace qm {
namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A project as KiCad 9 writes it, cut to what the import reads: the board's
// minimum clearance below its net classes' (so the classes' smallest holds),
// a minimum track width, and holes and rings.
const char* kProject = R"({
  "board": {"design_settings": {"rules": {
    "min_clearance": 0.15, "min_track_width": 0.127, "min_through_hole_diameter": 0.3,
    "min_hole_to_hole": 0.25, "min_hole_clearance": 0.0, "min_via_annular_width": 0.1,
    "min_silk_clearance": 0.0, "solder_mask_to_copper_clearance": 0.0}}},
  "net_settings": {"classes": [
    {"name": "Default", "clearance": 0.2, "track_width": 0.25},
    {"name": "Power", "clearance": 0.3, "track_width": 0.5}]}
})";

// The scheme file read back as the dialog reads it.
std::unique_ptr<SchemeJob> ReadBack(const fs::path& file, int layers, eDesignUnits units) {
    auto job = std::make_unique<SchemeJob>(layers, units, kBaseUnitNanometer, "");
    job->directories.local = file.parent_path().string();
    EXPECT_EQ(
        ReadSchemeFileDetailed(file.filename().string(), SchemeLocation::Local, job->directories, "", *job),
        eSchemeReadResult::Read);
    return job;
}

class BoardScheme : public ::testing::Test {
protected:
    // The four-layer board of the reader's tests, with `project` beside it.
    fs::path Board(const char* project) {
        const fs::path board = root_ / "job" / "board.kicad_pcb";
        fs::create_directories(board.parent_path());
        fs::copy_file(fs::path(QM_BOARD_DATA_DIR) / "kicad6-named-stackup.kicad_pcb", board,
                      fs::copy_options::overwrite_existing);
        if (project) WriteText(root_ / "job" / "board.kicad_pro", project);
        return board;
    }
    kicad::ImportResult Import(const fs::path& board, int units = kDesUnitMM) {
        kicad::ImportRequest request;
        request.boardPath = board.string();
        request.units = units;
        return kicad::ImportKicadJob(request);
    }
    fs::path SchemeFile() const { return root_ / "job" / "Config" / "From the board.dfm"; }

    test::TempTree tree_;
    const fs::path root_ = tree_.Root();
};

TEST_F(BoardScheme, KicadProjectGivesTheSevereLimitsAndSteps) {
    const kicad::ImportResult r = Import(Board(kProject), kDesUnitTh);
    ASSERT_EQ(r.outcome, kicad::eImportOutcome::Created) << r.error;
    ASSERT_EQ(r.boardScheme.outcome, eBoardScheme::Written) << r.boardScheme.message;
    EXPECT_EQ(r.boardScheme.path, SchemeFile().string());

    auto job = ReadBack(SchemeFile(), 4, kDesUnitTh);
    const double th = 1.0 / 0.0254;  // thousandths of an inch per millimetre
    const CRuleTable& signal = *job->Tables().signal;
    // Clearance: the smallest class (0.2 mm) above the board's 0.15 mm, on
    // every layer; Moderate and Warning 0.025 and 0.05 mm above it.
    for (int layer = 1; layer <= 4; ++layer)
        for (int column : {2, 5, 8}) {
            SCOPED_TRACE(testing::Message() << "layer " << layer << " column " << column);
            EXPECT_NEAR(signal.Current(layer, column), 0.2 * th, 1e-3);
            EXPECT_NEAR(signal.Current(layer, column + 1), 0.225 * th, 1e-3);
            EXPECT_NEAR(signal.Current(layer, column + 2), 0.25 * th, 1e-3);
        }
    // Track widths: the board's minimum, not the classes' widths; no maximum.
    EXPECT_NEAR(signal.Current(1, 11), 5.0, 1e-3);
    EXPECT_FALSE(IsFilledValue(signal.Current(1, 12)));
    EXPECT_NEAR(job->Tables().plane->Current(2, 2), 0.2 * th, 1e-3);
    const CRuleTable& drill = *job->Tables().drill;
    EXPECT_NEAR(drill.Current(3, 2), 0.25 * th, 1e-3);   // hole to hole
    EXPECT_NEAR(drill.Current(3, 23), 0.1 * th, 1e-3);   // via ring
    EXPECT_NEAR(drill.Current(3, 25), 0.15 * th, 1e-3);  // its Warning
    EXPECT_NEAR(job->pages.drill.holeSevere, 0.3 * th, 1e-3);
    EXPECT_NEAR(job->pages.drill.holeWarning, 0.35 * th, 1e-3);

    // Exactly the analyses KiCad's checker measures are ticked, every layer selected.
    for (int a = 1; a <= kAnalysisNum; ++a) {
        const bool kicad = a == 1 || a == 2 || a == 10 || a == 13 || a == 14 || a == 15 || a == 22;
        EXPECT_EQ(job->settings.IsAnalysisTicked(a), kicad) << "analysis " << a;
    }
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(job->settings.IsLayerSelected(n)) << n;
    EXPECT_NE(ReadAll(SchemeFile()).find(".SCHEME_NAME \"From the board\""), std::string::npos);
    // The output names where each figure came from.
    ASSERT_FALSE(r.boardScheme.details.empty());
    EXPECT_NE(r.boardScheme.details[0].find("net class 'Default' clearance of board.kicad_pro"),
              std::string::npos)
        << r.boardScheme.details[0];
}

TEST_F(BoardScheme, ReplacesOnlyTheImportsOwnUnchangedScheme) {
    const fs::path board = Board(kProject);
    ASSERT_EQ(Import(board).boardScheme.outcome, eBoardScheme::Written);
    EXPECT_EQ(Import(board).boardScheme.outcome, eBoardScheme::Unchanged);

    // New board rules replace the import's own scheme.
    std::string project = kProject;
    project.replace(project.find("\"clearance\": 0.2"), 16, "\"clearance\": 0.18");
    WriteText(root_ / "job" / "board.kicad_pro", project);
    ASSERT_EQ(Import(board).boardScheme.outcome, eBoardScheme::Replaced);
    EXPECT_NEAR(ReadBack(SchemeFile(), 4, kDesUnitMM)->Tables().signal->Current(1, 2), 0.18, 1e-9);

    // A scheme the user changed, or one no import wrote, is kept byte for byte.
    std::string edited = ReadAll(SchemeFile());
    edited.replace(edited.find("...SEVERE 0.18"), 14, "...SEVERE 0.11");
    WriteText(SchemeFile(), edited);
    WriteText(root_ / "job" / "board.kicad_pro", kProject);
    kicad::ImportResult r = Import(board);
    EXPECT_EQ(r.boardScheme.outcome, eBoardScheme::Kept);
    EXPECT_NE(r.boardScheme.message.find("Kept the Local scheme"), std::string::npos)
        << r.boardScheme.message;
    EXPECT_EQ(ReadAll(SchemeFile()), edited);
    fs::remove(root_ / "job" / "Layout" / "Worvel.boardscheme");
    WriteText(SchemeFile(), "a scheme of the user's\n");
    EXPECT_EQ(Import(board).boardScheme.outcome, eBoardScheme::Kept);
    EXPECT_EQ(ReadAll(SchemeFile()), "a scheme of the user's\n");

    // Once the user removes it, the next import writes it again.
    fs::remove(SchemeFile());
    EXPECT_EQ(Import(board).boardScheme.outcome, eBoardScheme::Written);
}

TEST_F(BoardScheme, NothingFromTheBoardIsSaid) {
    struct Case {
        const char* name;
        const char* project;  // nullptr: no project file
        bool pipe;
        const char* says;
    };
    const Case cases[] = {
        {"no project", nullptr, false, "has no project file"},
        {"every rule 0",
         R"({"board": {"design_settings": {"rules": {"min_clearance": 0, "min_track_width": 0}}}})", false,
         "states no design rule"},
        {"not JSON", "{\"board\": ", false, "cannot be used"},
        {"a named pipe", nullptr, true, "cannot be used (it is not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "job");
        const fs::path board = Board(c.project);
        if (c.pipe) {
            ASSERT_EQ(mkfifo((root_ / "job" / "board.kicad_pro").c_str(), 0600), 0);
        }
        const kicad::ImportResult r = Import(board);
        EXPECT_EQ(r.outcome, kicad::eImportOutcome::Created) << r.error;
        EXPECT_EQ(r.boardScheme.outcome, eBoardScheme::NoRules);
        EXPECT_NE(r.boardScheme.message.find("No Local scheme \"From the board\" was written"),
                  std::string::npos);
        EXPECT_NE(r.boardScheme.message.find(c.says), std::string::npos) << r.boardScheme.message;
        EXPECT_FALSE(fs::exists(SchemeFile()));
    }
}

TEST_F(BoardScheme, GerberJobFileRulesHoldForTheirLayers) {
    // A four-layer set whose job file states outer and inner rules, as KiCad writes them.
    const fs::path set = root_ / "fab";
    const std::string flash =
        "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.100000*%\nD10*\nX1000000Y1000000D03*\nM02*\n";
    const char* sides[] = {"Top", "Inr", "Inr", "Bot"};
    std::string files;
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "b-L" + std::to_string(n) + ".gbr";
        WriteText(set / name,
                  "%TF.FileFunction,Copper,L" + std::to_string(n) + "," + sides[n - 1] + "*%\n" + flash);
        files += std::string(n > 1 ? "," : "") + R"({"Path": ")" + name + R"(", "FileFunction": "Copper,L)" +
                 std::to_string(n) + "," + sides[n - 1] + R"(", "FilePolarity": "Positive"})";
    }
    WriteText(set / "b-job.gbrjob", R"({"Header": {"GenerationSoftware": {"Application": "test"}},
        "GeneralSpecs": {"LayerNumber": 4}, "FilesAttributes": [)" +
                                        files + R"(],
        "DesignRules": [
          {"Layers": "Outer", "PadToPad": 0.2, "PadToTrack": 0.2, "TrackToTrack": 0.18, "MinLineWidth": 0.15},
          {"Layers": "Inner", "PadToPad": 0.1, "TrackToTrack": 0.1, "MinLineWidth": 0.1, "RegionToRegion": 0.4}]})");
    fab::FabImportRequest request;
    request.source = set.string();
    request.units = kDesUnitMM;
    const fab::FabImportResult r = fab::ImportFabJob(request);
    ASSERT_EQ(r.outcome, fab::eFabImportOutcome::Created) << r.error;
    ASSERT_EQ(r.boardScheme.outcome, eBoardScheme::Written) << r.boardScheme.message;

    auto job = ReadBack(set / "Config" / "From the board.dfm", 4, kDesUnitMM);
    const CRuleTable& signal = *job->Tables().signal;
    for (int layer : {1, 4}) {
        EXPECT_NEAR(signal.Current(layer, 2), 0.18, 1e-9);
        EXPECT_NEAR(signal.Current(layer, 4), 0.23, 1e-9);
        EXPECT_NEAR(signal.Current(layer, 11), 0.15, 1e-9);
    }
    for (int layer : {2, 3}) {
        EXPECT_NEAR(signal.Current(layer, 2), 0.1, 1e-9);
        EXPECT_NEAR(signal.Current(layer, 8), 0.1, 1e-9);
        EXPECT_NEAR(job->Tables().plane->Current(layer, 2), 0.4, 1e-9);
    }
    // The inner entry gives no trace-to-pad figure: those layers keep a new scheme's default.
    SchemeJob fresh(4, kDesUnitMM, kBaseUnitNanometer, "");
    LoadDefaults(fresh.Tables(), false);
    EXPECT_DOUBLE_EQ(signal.Current(2, 5), fresh.Tables().signal->Current(2, 5));
    // The native engine checks every analysis; no hole size was stated.
    for (int a = 1; a <= kAnalysisNum; ++a) EXPECT_EQ(job->settings.IsAnalysisTicked(a), a != 15) << a;
}

}  // namespace
}  // namespace qm
