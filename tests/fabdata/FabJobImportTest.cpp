// quillmark-cli job import of fabrication data: the Gerbers and drill files
// KiCad writes for its demo boards (made at test time) become jobs whose
// copper stack is the one KiCad's own pcbnew module reports; the same set
// without its job file, and small sets known only by their file names; and
// every refusal, after which the folder is as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/ExecCliRunner.h"
#include "env/JobLock.h"
#include "env/TempTree.h"
#include "fabdata/FabJob.h"
#include "fabdata/FabJobImport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qm::fab {
namespace {

constexpr const char* kDemos = "/usr/share/kicad/demos";

bool HaveKicad() {
    static const bool have = std::system("kicad-cli version >/dev/null 2>&1") == 0 &&
                             std::system("/usr/bin/python3 -c 'import pcbnew' >/dev/null 2>&1") == 0 &&
                             fs::is_directory(kDemos);
    return have;
}

#define REQUIRE_KICAD() \
    if (!HaveKicad())   \
    GTEST_SKIP() << "kicad-cli, pcbnew or kicad-demos is missing: install kicad and kicad-demos"

// A Gerber the reader accepts: one flash, with the attributes given.
std::string Gerber(const std::string& attributes) {
    return attributes + "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.100000*%\nD10*\nX1000000Y1000000D03*\nM02*\n";
}
std::string Copper(int n, const char* side) {
    return Gerber("%TF.FileFunction,Copper,L" + std::to_string(n) + "," + side + "*%\n");
}
const std::string kDrill = "M48\nMETRIC\nT1C0.800\n%\nT1\nX1.0Y1.0\nM30\n";

// Every path below `dir`, for "nothing was left behind".
std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
        out.insert(it->path().lexically_relative(dir).string());
    return out;
}

// The line that ends the import of a set without a job file's design rules.
const std::string kNoRulesLine =
    "No Local scheme \"From the board\" was written: the fabrication data has no Gerber job file whose "
    "DesignRules give a rule that a scheme holds.\n";

class FabJobImport : public ::testing::Test {
protected:
    test::CliRun Cli(const std::vector<std::string>& args) {
        return test::ExecCaught(root_, QMCLI_PATH, args);
    }

    fs::path Write(const std::string& rel, const std::string& text) {
        const fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // The names of the copper layers of the job `jobPath`, top to bottom.
    static std::vector<std::string> CopperOf(const std::string& jobPath) {
        FabJob job;
        Status st = LoadFabJob(jobPath, job);
        EXPECT_TRUE(st.Ok()) << st.Located();
        std::vector<std::string> names;
        for (const FabLayerFile& f : job.files)
            if (f.copperIndex > 0) names.push_back(f.name);
        return names;
    }

    test::TempTree tree_;
    const fs::path root_ = tree_.Root();
};

// KiCad's own word on a board's copper stack, top to bottom.
std::vector<std::string> KicadCopper(const std::string& board) {
    const std::string cmd = "/usr/bin/python3 '" QM_PCBNEW_LAYERS_SCRIPT "' '" + board + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (p) ::pclose(p);
    std::vector<std::string> names;
    json line = json::parse(out, nullptr, false);
    if (line.is_discarded() || !line.contains("copper")) return names;
    for (const json& l : line["copper"]) names.push_back(l["name"].get<std::string>());
    return names;
}

TEST_F(FabJobImport, KicadDemoSetsHaveKicadsCopperStack) {
    REQUIRE_KICAD();
    for (const char* demo : {"video/video.kicad_pcb", "ecc83/ecc83-pp_v2.kicad_pcb",
                             "kit-dev-coldfire-xilinx_5213/kit-dev-coldfire-xilinx_5213.kicad_pcb"}) {
        SCOPED_TRACE(demo);
        const std::string board = std::string(kDemos) + "/" + demo;
        const fs::path dir = root_ / fs::path(demo).stem();
        fs::create_directories(dir);
        const std::string gerbers =
            "kicad-cli pcb export gerbers -o '" + dir.string() + "/' '" + board + "' >/dev/null 2>&1";
        const std::string drill =
            "kicad-cli pcb export drill -o '" + dir.string() + "/' '" + board + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(gerbers.c_str()), 0);
        ASSERT_EQ(std::system(drill.c_str()), 0);
        const std::vector<std::string> kicad = KicadCopper(board);
        ASSERT_FALSE(kicad.empty());

        test::CliRun r = Cli({"job", "import", dir.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string jobPath = (dir / (dir.filename().string() + ".fabjob")).string();
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Job imported: " + jobPath);
        EXPECT_NE(r.out.find("Copper layers ordered by the Gerber job file"), std::string::npos) << r.out;
        EXPECT_EQ(CopperOf(jobPath), kicad);
        FabJob job;
        ASSERT_TRUE(LoadFabJob(jobPath, job).Ok());
        const FabLayerFile* bottom = FindFabLayer(job, std::to_string(kicad.size()));
        ASSERT_NE(bottom, nullptr);
        EXPECT_EQ(bottom->side, "Bot");
        const FabLayerFile* drillLayer = FindFabLayer(job, "drill mixedplating");
        ASSERT_NE(drillLayer, nullptr);
        EXPECT_TRUE(drillLayer->drill);
        EXPECT_NE(FindFabLayer(job, "Top Soldermask"), nullptr);
        EXPECT_NE(FindFabLayer(job, "Profile"), nullptr);
        test::CliRun show = Cli({"job", "show", jobPath});
        EXPECT_EQ(show.status, 0) << show.err;
        EXPECT_NE(show.out.find("Conductive layers: " + std::to_string(kicad.size())), std::string::npos);

        // Again: nothing changed.
        test::CliRun again = Cli({"job", "import", jobPath.substr(0, jobPath.rfind('/'))});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, "Job up to date, nothing changed: " + jobPath +
                                 "\n"
                                 "The Local scheme \"From the board\" (" +
                                 (dir / "Config" / "From the board.dfm").string() +
                                 ") already holds the board's design rules.\n");

        // Without the job file the files' own attributes give the same order.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".gbrjob") fs::remove(e.path());
        fs::remove_all(dir / "Layout");
        fs::remove(jobPath);
        test::CliRun bare = Cli({"job", "import", dir.string()});
        ASSERT_EQ(bare.status, 0) << bare.err;
        EXPECT_NE(bare.out.find("ordered by the files' X2 attributes"), std::string::npos) << bare.out;
        FabJob again2;
        ASSERT_TRUE(LoadFabJob(jobPath, again2).Ok());
        for (size_t i = 0; i < kicad.size(); ++i) EXPECT_EQ(again2.files[i].path, job.files[i].path);
    }
}

TEST_F(FabJobImport, PlainNamesOrderTheCopper) {
    const std::string plain = Gerber("");
    struct Case {
        std::vector<std::string> files;   // in any order
        std::vector<std::string> copper;  // the files top to bottom
        const char* convention;
    } cases[] = {
        {{"b.gbl", "b.g1", "b.gtl", "b.g2", "b.gts", "b.gm1", "b.drl"},
         {"b.gtl", "b.g1", "b.g2", "b.gbl"},
         "Protel"},
        {{"b-B_Cu.gbr", "b-F_Cu.gbr", "b-In1_Cu.gbr", "b-F_Mask.gbr", "b-Edge_Cuts.gbr"},
         {"b-F_Cu.gbr", "b-In1_Cu.gbr", "b-B_Cu.gbr"},
         "KiCad"},
        {{"b.sol", "b.cmp", "b.stc"}, {"b.cmp", "b.sol"}, "Eagle"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dir = "set" + std::to_string(++n);
        for (const std::string& f : c.files) Write(dir + "/" + f, f.ends_with(".drl") ? kDrill : plain);
        test::CliRun r = Cli({"job", "import", (root_ / dir).string(), "--units", "th"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("ordered by the file names (") + c.convention), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("Design units: th"), std::string::npos) << r.out;
        FabJob job;
        ASSERT_TRUE(LoadFabJob((root_ / dir / (dir + ".fabjob")).string(), job).Ok());
        std::vector<std::string> copper;
        for (const FabLayerFile& f : job.files)
            if (f.copperIndex > 0) copper.push_back(fs::path(f.path).filename().string());
        EXPECT_EQ(copper, c.copper) << dir;
    }

    // Without --units the job takes the units of its copper files; importing
    // again after a file went lists what changed.
    const std::string inch = "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.01*%\nD10*\nX10000Y10000D03*\nM02*\n";
    for (const char* f : {"in/b.gtl", "in/b.gbl", "in/b.gts"}) Write(f, inch);
    test::CliRun first = Cli({"job", "import", (root_ / "in").string()});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("Design units: in\n"), std::string::npos) << first.out;
    fs::remove(root_ / "in/b.gts");
    test::CliRun again = Cli({"job", "import", (root_ / "in").string()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "Job updated from the fabrication data: " + (root_ / "in/in.fabjob").string() +
                             "\n  User layer removed: Top Soldermask\n" + kNoRulesLine);
    FabJob job;
    ASSERT_TRUE(LoadFabJob((root_ / "in/in.fabjob").string(), job).Ok());
    EXPECT_EQ(job.files.size(), 2u);
    EXPECT_EQ(job.unitsName, "in");
}

TEST_F(FabJobImport, RefusalsSayWhatAndLeaveNothing) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* says;
    } cases[] = {
        {"twice",
         {{"a.gbr", Copper(1, "Top")}, {"b.gbr", Copper(1, "Top")}, {"c.gbr", Copper(2, "Bot")}},
         "Copper layer 1 is given twice, by a.gbr and by b.gbr"},
        {"gap",
         {{"a.gbr", Copper(1, "Top")}, {"c.gbr", Copper(3, "Bot")}},
         "c.gbr: where this copper layer lies"},
        {"plane",
         {{"b.gtl", Gerber("")}, {"b.gp1", Gerber("")}, {"b.gbl", Gerber("")}},
         "b.gp1: where this copper"},
        {"nocopper", {{"m.gts", Gerber("")}}, "No copper layer was found"},
        {"baddrill", {{"a.gtl", Gerber("")}, {"d.drl", "M48\nMETRIC\nT1C0.8\n%\nT7\n"}}, "d.drl:5: Tool 7"},
        {"badgerber", {{"a.gtl", "%FSLAX46Y46*%\n%MOMM*%\nD11*\nX0Y0D03*\nM02*\n"}}, "a.gtl:"},
        {"jobmissing",
         {{"a.gtl", Gerber("")},
          {"x.gbrjob", R"({"FilesAttributes": [{"Path": "gone.gbr", "FileFunction": "Copper,L1,Top"}]})"}},
         "x.gbrjob: The job file lists \"gone.gbr\""},
        {"jobnotjson",
         {{"a.gtl", Gerber("")}, {"x.gbrjob", "{\n\"FilesAttributes\": [\n,]}"}},
         "x.gbrjob:3:"},
        {"jobcount",
         {{"a.gtl", Gerber("")},
          {"x.gbrjob", R"({"GeneralSpecs": {"LayerNumber": 4}, "FilesAttributes": []})"}},
         "says the board has 4 copper layers, but the set holds 1"},
        {"twojobs",
         {{"a.gtl", Gerber("")}, {"x.gbrjob", "{}"}, {"y.gbrjob", "{}"}},
         "several Gerber job files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, text] : c.files) Write(std::string(c.name) + "/" + name, text);
        const fs::path dir = root_ / c.name;
        const std::set<std::string> before = Listing(dir);
        test::CliRun r = Cli({"job", "import", dir.string()});
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(Listing(dir), before);
    }
}

TEST_F(FabJobImport, PipesLinksLocksAndOtherJobs) {
    // A named pipe among the files is refused before any read (no hang).
    Write("pipe/a.gtl", Gerber(""));
    ASSERT_EQ(::mkfifo((root_ / "pipe/b.gbl").c_str(), 0644), 0);
    test::CliRun pipe = Cli({"job", "import", (root_ / "pipe").string()});
    EXPECT_EQ(pipe.status, 3);
    EXPECT_NE(pipe.err.find("b.gbl: Not a regular file"), std::string::npos) << pipe.err;

    // Layout/ a link out of the job folder: nothing is written through it.
    Write("link/a.gtl", Gerber(""));
    fs::create_directories(root_ / "elsewhere");
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "link/Layout");
    test::CliRun link = Cli({"job", "import", (root_ / "link").string()});
    EXPECT_EQ(link.status, 3);
    EXPECT_NE(link.err.find("leads out of the job folder"), std::string::npos) << link.err;
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));

    // The folder of a KiCad board's job is that board's.
    Write("board/a.gtl", Gerber(""));
    Write("board/Layout/Worvel.source", "board.kicad_pcb\n");
    test::CliRun other = Cli({"job", "import", (root_ / "board").string()});
    EXPECT_EQ(other.status, 3);
    EXPECT_NE(other.err.find("already the job of board.kicad_pcb"), std::string::npos) << other.err;

    // An open job is not imported over.
    Write("open/a.gtl", Gerber(""));
    fs::create_directories(root_ / "open/Config");
    CJobLock lock;
    ASSERT_EQ(lock.Take((root_ / "open/Config").string(), 0), CJobLock::eResult::Taken);
    test::CliRun held = Cli({"job", "import", (root_ / "open").string(), "--wait", "0"});
    EXPECT_EQ(held.status, 2);
    EXPECT_NE(held.err.find("is open in"), std::string::npos) << held.err;
    EXPECT_FALSE(fs::exists(root_ / "open/Layout/Worvel.wvl"));
}

TEST_F(FabJobImport, ZipArchives) {
    if (std::system("zip -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zip is missing: install the Debian package zip";
    Write("src/gerbers/b.gtl", Gerber(""));
    Write("src/gerbers/b.gbl", Gerber(""));
    Write("src/gerbers/b.drl", kDrill);
    ASSERT_EQ(std::system(("cd '" + (root_ / "src").string() + "' && zip -qr ../set.zip gerbers").c_str()),
              0);
    test::CliRun r = Cli({"job", "import", (root_ / "set.zip").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // An archive of one folder: the set is that folder.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "Job imported: " + (root_ / "set/gerbers/gerbers.fabjob").string());
    // The folder imported again: the job now comes from the folder, and its
    // job path names it as well.
    const std::string jobPath = (root_ / "set/gerbers/gerbers.fabjob").string();
    test::CliRun folder = Cli({"job", "import", (root_ / "set/gerbers").string()});
    EXPECT_EQ(folder.out, "Job updated from the fabrication data: " + jobPath +
                              "\n  Imported from: set.zip -> gerbers/\n" + kNoRulesLine);
    test::CliRun byJobPath = Cli({"job", "import", jobPath});
    EXPECT_EQ(byJobPath.out, "Job up to date, nothing changed: " + jobPath + "\n" + kNoRulesLine)
        << byJobPath.err;
    // A second import of the archive would extract over the first.
    test::CliRun again = Cli({"job", "import", (root_ / "set.zip").string()});
    EXPECT_EQ(again.status, 3);
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;

    // An entry that climbs out of the folder: refused, nothing extracted.
    const std::string make = "/usr/bin/python3 -c \"import zipfile; z = zipfile.ZipFile('" +
                             (root_ / "evil.zip").string() +
                             "', 'w'); z.writestr('ok.gtl', 'x'); z.writestr('../up.gtl', 'x'); z.close()\"";
    ASSERT_EQ(std::system(make.c_str()), 0);
    test::CliRun evil = Cli({"job", "import", (root_ / "evil.zip").string()});
    EXPECT_EQ(evil.status, 3);
    EXPECT_NE(evil.err.find("outside its folder"), std::string::npos) << evil.err;
    EXPECT_FALSE(fs::exists(root_ / "evil"));
    EXPECT_FALSE(fs::exists(root_ / "up.gtl"));

    // The bounds of an extraction, counted as the bytes come.
    FabZipLimits small;
    small.maxTotalBytes = 100;
    FabImportResult big = ImportFabJob({(root_ / "set.zip").string(), std::nullopt}, small);
    EXPECT_EQ(big.outcome, eFabImportOutcome::Refused);
    fs::remove_all(root_ / "set");
    big = ImportFabJob({(root_ / "set.zip").string(), std::nullopt}, small);
    EXPECT_EQ(big.outcome, eFabImportOutcome::Refused);
    EXPECT_NE(big.error.find("more than 0 MB"), std::string::npos) << big.error;
    EXPECT_FALSE(fs::exists(root_ / "set"));
    small = FabZipLimits{};
    small.maxEntries = 2;
    big = ImportFabJob({(root_ / "set.zip").string(), std::nullopt}, small);
    EXPECT_NE(big.error.find("more than 2 entries"), std::string::npos) << big.error;
    EXPECT_FALSE(fs::exists(root_ / "set"));
}

}  // namespace
}  // namespace qm::fab
