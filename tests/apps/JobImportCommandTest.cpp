// quillmark-cli job import: KiCad boards made into jobs, checked against what
// KiCad itself reports for the boards of its demos, and against cut and
// altered boards.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ExecCliRunner.h"
#include "env/JobLock.h"
#include "env/TempTree.h"
#include "platform/jobdb/CWorvel.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using CliResult = qm::test::CliRun;
using qm::test::ReadAll;

// Runs job import on KiCad boards and reads the resulting database back with the component itself,
// through ReadDb, so the program's own report is not the only evidence. The smaller tests write
// kBoard or an altered copy of it and compare against lists spelled out here. The last test takes
// its expected layers from KiCad's Python module, run over copies of the installed demo boards,
// and skips itself when KiCad is not there. Several tests also check that the board file keeps its
// exact content, since import may only read it.
constexpr const char* kDemos = "/usr/share/kicad/demos";
constexpr const char* kPython = "/usr/bin/python3";

// A small KiCad 6 board: four copper layers, one a plane.
const std::string kBoard =
    "(kicad_pcb (version 20211014) (generator pcbnew)\n"
    "  (layers\n"
    "    (0 \"F.Cu\" signal \"Top\")\n"
    "    (1 \"In1.Cu\" power \"GND\")\n"
    "    (2 \"In2.Cu\" signal)\n"
    "    (31 \"B.Cu\" signal \"Bottom\")\n"
    "    (37 \"F.SilkS\" user \"F.Silkscreen\")\n"
    "    (44 \"Edge.Cuts\" user)\n"
    "  )\n"
    "  (net 0 \"\")\n"
    ")\n";

// Changes the first occurrence only. A pattern that is not found fails the test and returns the
// text as it was, so a later edit of kBoard cannot quietly turn an altered board into an unaltered
// one.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // EXPECT rather than ASSERT, because the fatal macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What the component reads from a job database.
struct DbLayer {
    int number;
    int type;  // -1 for a user layer
    std::string name;
    // Lets whole vectors of layers be compared with EXPECT_EQ, so number, type, name and order are
    // all checked at once.
    bool operator==(const DbLayer&) const = default;
};

// Lists the conductive layers first and then the user layers, each in the order of the database's
// own index. Nothing is sorted here, so a comparison also checks the stored order. The units are
// read only when the caller passes a place for them.
std::vector<DbLayer> ReadDb(const fs::path& path, int* units = nullptr) {
    CWorvel db;
    std::vector<DbLayer> out;
    // The server is opened before the load. Both checks are non-fatal because this function
    // returns a value, so a failure is recorded and reading goes on.
    EXPECT_EQ(db.OpenServer(), kWorvelOk);
    EXPECT_EQ(db.Load(path.string()), kWorvelOk) << db.GetLastError();
    int count = 0;
    if (units) db.GetDesignUnits(*units);
    db.GetLayerCount(count);
    for (int i = 0; i < count; ++i) {
        CWorvelLayer l;
        DbLayer d{0, 0, ""};
        db.GetLayer(i, l);
        l.GetNumber(d.number);
        l.GetType(d.type);
        l.GetName(d.name);
        out.push_back(d);
    }
    db.GetUserLayerCount(count);
    for (int i = 0; i < count; ++i) {
        CWorvelUserLayer l;
        // The type is preset to -1 and not read, since only conductive layers are asked for a
        // type; it keeps a user layer from comparing equal to a conductive one.
        DbLayer d{0, -1, ""};
        db.GetUserLayer(i, l);
        l.GetNumber(d.number);
        l.GetName(d.name);
        out.push_back(d);
    }
    return out;
}

// The line that ends the import of a board without a project file.
std::string NoProjectLine(const fs::path& board) {
    return "No Local scheme \"From the board\" was written: the board has no project file " +
           fs::path(board).replace_extension(".kicad_pro").string() + " to take design rules from.\n";
}

class JobImportTest : public ::testing::Test {
protected:
    CliResult Cli(const std::vector<std::string>& args) {
        return qm::test::ExecCaught(dir_, QMCLI_PATH, args);
    }

    // Writes a file below the test's folder, making the folders on the way and replacing an
    // earlier file of that name. The stream closes before the return, so the text is complete when
    // a command reads it.
    fs::path Write(const std::string& rel, const std::string& text) {
        const fs::path p = dir_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Has to be declared before dir_, which is initialised from it.
    qm::test::TempTree tree_;
    const fs::path dir_ = tree_.Root();
};

TEST_F(JobImportTest, MakesTheBoardsFolderAJob) {
    const fs::path board = Write("my board/board.kicad_pcb", kBoard);
    chmod(board.c_str(), 0444);  // only read
    CliResult r = Cli({"job", "import", board.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Job imported: " + board.string() +
                         "\n"
                         "Design units: mm\n"
                         "Conductive layers: 4\n"
                         "   1  Signal  Top\n"
                         "   2  Plane   GND\n"
                         "   3  Signal  In2.Cu\n"
                         "   4  Signal  Bottom\n"
                         "User layers: 2\n"
                         "   5  F.Silkscreen\n"
                         "   6  Edge.Cuts\n" +
                         NoProjectLine(board));
    for (const char* sub : {"Config", "LogFiles", "Layout"})
        EXPECT_TRUE(fs::is_directory(dir_ / "my board" / sub));
    int units = -1;
    const std::vector<DbLayer> want = {{1, kWorvelLayerSignal, "Top"},    {2, kWorvelLayerPlane, "GND"},
                                       {3, kWorvelLayerSignal, "In2.Cu"}, {4, kWorvelLayerSignal, "Bottom"},
                                       {5, -1, "F.Silkscreen"},           {6, -1, "Edge.Cuts"}};
    EXPECT_EQ(ReadDb(dir_ / "my board/Layout/Worvel.wvl", &units), want);
    EXPECT_EQ(units, 1);
    EXPECT_EQ(ReadAll((dir_ / "my board/board.kicad_pcb").string()), kBoard);

    // The job shows as the component reads it.
    CliResult s = Cli({"job", "show", board.string()});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_TRUE(Contains(s.out, "   2  Plane   GND\n")) << s.out;
}

// A changed stack replaces the database (a new file renamed into place) and
// every change is listed; the units stay as imported unless --units says
// otherwise; an unchanged board leaves the database alone.
TEST_F(JobImportTest, ImportingAgainSaysWhatChanged) {
    const fs::path board = Write("b/b.kicad_pcb", kBoard);
    ASSERT_EQ(Cli({"job", "import", board.string(), "--units", "th"}).status, 0);
    const fs::path db = dir_ / "b/Layout/Worvel.wvl";

    CliResult same = Cli({"job", "import", board.string()});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out,
              "Job database up to date, nothing changed: " + board.string() + "\n" + NoProjectLine(board));

    std::string changed = Replace(kBoard, "power \"GND\"", "signal \"Ground\"");
    changed = Replace(changed, "(2 \"In2.Cu\" signal)\n",
                      "(2 \"In2.Cu\" signal)\n    (3 \"In3.Cu\" power)\n    (4 \"In4.Cu\" signal)\n");
    changed = Replace(changed, "    (44 \"Edge.Cuts\" user)\n", "");
    std::ofstream(board, std::ios::binary) << changed;
    const auto stamp = fs::last_write_time(board);
    CliResult r = Cli({"job", "import", board.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Job database updated from the board: " + board.string() +
                         "\n"
                         "  Conductive layer 2: GND (Plane) -> Ground (Signal)\n"
                         "  Conductive layer 4: Bottom (Signal) -> In3.Cu (Plane)\n"
                         "  Conductive layer 5 added: In4.Cu (Signal)\n"
                         "  Conductive layer 6 added: Bottom (Signal)\n"
                         "  User layer F.Silkscreen renumbered: 5 -> 7\n"
                         "  User layer removed: Edge.Cuts\n" +
                         NoProjectLine(board));
    int units = -1;
    const std::vector<DbLayer> want = {{1, kWorvelLayerSignal, "Top"},
                                       {2, kWorvelLayerSignal, "Ground"},
                                       {3, kWorvelLayerSignal, "In2.Cu"},
                                       {4, kWorvelLayerPlane, "In3.Cu"},
                                       {5, kWorvelLayerSignal, "In4.Cu"},
                                       {6, kWorvelLayerSignal, "Bottom"},
                                       {7, -1, "F.Silkscreen"}};
    EXPECT_EQ(ReadDb(db, &units), want);
    EXPECT_EQ(units, 3);  // kept: th
    EXPECT_EQ(ReadAll(board.string()), changed);
    EXPECT_EQ(fs::last_write_time(board), stamp);

    CliResult mm = Cli({"job", "import", board.string(), "--units", "MM"});
    EXPECT_EQ(mm.status, 0) << mm.err;
    EXPECT_TRUE(Contains(mm.out, "  Design units: th -> mm\n")) << mm.out;
    // Nothing is left beside the database.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_ / "b/Layout"))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Worvel.source", "Worvel.wvl"}));
}

TEST_F(JobImportTest, RefusedBoardsAndBadArgumentsMakeNothing) {
    struct Case {
        const char* what;
        std::string text;
        int status;
        std::string error;  // the whole first line of standard error, "%B" the board path
    };
    const Case cases[] = {
        {"a schematic", "(kicad_sch (version 20211123))\n", 3,
         "Board refused: %B:1: Not a KiCad board: a board file begins with \"(kicad_pcb\"."},
        {"cut", kBoard.substr(0, kBoard.find("(31")), 3,
         "Board refused: %B:2: This list is never closed: the file ends first (a cut file?)."},
        {"KiCad 10",
         Replace(kBoard, "(version 20211014) (generator pcbnew)",
                 "(version 20250610) (generator \"pcbnew\") (generator_version \"9.99\")"),
         3,
         "Board refused: %B:1: The board was saved by KiCad 10 (file version 20250610); Quillmark reads "
         "boards "
         "of KiCad 4 to 9. Check it with a Quillmark release that reads boards of KiCad 10."},
        {"no B.Cu", Replace(kBoard, "(31 \"B.Cu\" signal \"Bottom\")", ""), 3,
         "Board refused: %B:2: The board's layers lack F.Cu or B.Cu."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "j");
        const fs::path board = Write("j/j.kicad_pcb", c.text);
        CliResult r = Cli({"job", "import", board.string()});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, Replace(c.error, "%B", board.string()) + "\n");
        EXPECT_EQ(r.out, "");
        for (const char* sub : {"Config", "LogFiles", "Layout"})
            EXPECT_FALSE(fs::exists(dir_ / "j" / sub)) << sub;
    }

    const fs::path board = Write("k/k.kicad_pcb", kBoard);
    CliResult units = Cli({"job", "import", board.string(), "--units", "cm"});
    EXPECT_EQ(units.status, 2);
    EXPECT_TRUE(Contains(units.err, "cm")) << units.err;
    // A folder is taken for a set of fabrication data; one with a board says how to import the board.
    CliResult folder = Cli({"job", "import", (dir_ / "k").string()});
    EXPECT_EQ(folder.status, 3);
    EXPECT_TRUE(Contains(folder.err, "name it (quillmark-cli job import " + board.string() + ")"))
        << folder.err;
    CliResult missing = Cli({"job", "import", (dir_ / "k/none.kicad_pcb").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_FALSE(fs::exists(dir_ / "k/Layout"));
}

// A folder is one job: a second board beside the first is refused rather
// than given the first one's database.
TEST_F(JobImportTest, SecondBoardOfAFolderIsRefused) {
    const fs::path first = Write("two/first.kicad_pcb", kBoard);
    // Differs from the first board in the plane's name, so a database overwritten by the second
    // import would not compare equal.
    const fs::path second = Write("two/second.kicad_pcb", Replace(kBoard, "\"GND\"", "\"0V\""));
    ASSERT_EQ(Cli({"job", "import", first.string()}).status, 0);
    const std::vector<DbLayer> before = ReadDb(dir_ / "two/Layout/Worvel.wvl");
    CliResult r = Cli({"job", "import", second.string()});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(Contains(r.err, "already the job of the board first.kicad_pcb")) << r.err;
    EXPECT_EQ(ReadDb(dir_ / "two/Layout/Worvel.wvl"), before);
}

// A board is checked as the job it was imported as: run refuses one never
// imported, and another board of a job's folder, as the import does.
TEST_F(JobImportTest, RunChecksOnlyTheBoardItsJobWasImportedFrom) {
    const fs::path a = Write("one/a.kicad_pcb", kBoard);
    const fs::path c = Write("one/c.kicad_pcb", kBoard);
    CliResult never = Cli({"run", a.string()});
    EXPECT_EQ(never.status, 3);
    EXPECT_EQ(never.err, "quillmark-cli run: The board " + a.string() +
                             " is not a job yet; import it first: quillmark-cli job import \"" + a.string() +
                             "\"\n");
    CliResult mil = Cli({"job", "import", a.string(), "--units", "mil"});
    ASSERT_EQ(mil.status, 0) << mil.err;
    EXPECT_TRUE(Contains(mil.out, "Design units: th\n")) << mil.out;  // KiCad's mil is a thou
    CliResult other = Cli({"run", c.string()});
    EXPECT_EQ(other.status, 3);
    EXPECT_TRUE(Contains(other.err, "is already the job of the board a.kicad_pcb")) << other.err;
    EXPECT_FALSE(Contains(other.err, "Worvel")) << other.err;
    for (const char* wait : {"nan", "-1"}) {
        CliResult bad = Cli({"job", "import", a.string(), "--wait", wait});
        EXPECT_EQ(bad.status, 2) << wait;
        EXPECT_TRUE(Contains(bad.err, std::string("Value ") + wait + " not in range")) << bad.err;
    }
}

// A job folder made hostile: links out of it, markers that are pipes or
// devices, a lock someone holds or that is a link. Each is refused with what
// is wrong, nothing is written outside the folder, and nothing hangs.
TEST_F(JobImportTest, HostileJobFoldersAreRefusedWithoutHanging) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& job, const fs::path& outside);
        std::vector<std::string> extra;  // arguments after the board
        int status;
        std::string error;  // part of standard error
    };
    const Case cases[] = {
        {"Layout links outside",
         [](const fs::path& job, const fs::path& outside) {
             fs::create_directory_symlink(outside, job / "Layout");
         },
         {},
         3,
         "Layout links out of the job's folder"},
        {"Config links outside",
         [](const fs::path& job, const fs::path& outside) {
             fs::create_directory_symlink(outside, job / "Config");
         },
         {},
         3,
         "Config links out of the job's folder"},
        {"the marker is a named pipe",
         [](const fs::path& job, const fs::path&) {
             fs::create_directories(job / "Layout");
             ::mkfifo((job / "Layout/Worvel.source").c_str(), 0644);
         },
         {},
         3,
         "Worvel.source, which names the board or the data the job was imported from, cannot be read: not a "
         "regular "
         "file"},
        {"the marker links to a device",
         [](const fs::path& job, const fs::path&) {
             fs::create_directories(job / "Layout");
             fs::create_symlink("/dev/zero", job / "Layout/Worvel.source");
         },
         {},
         3,
         "cannot be read: not a regular file"},
        {"the lock file is a link",
         [](const fs::path& job, const fs::path& outside) {
             fs::create_directories(job / "Config");
             fs::create_symlink(outside / "notes.txt", job / "Config" / qm::CJobLock::kLockFileName);
         },
         {},
         2,
         "Quillmark.lock cannot be used: it is a symbolic link."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "h");
        const fs::path outside = dir_ / "h/outside";
        fs::create_directories(outside);
        std::ofstream(outside / "notes.txt") << "someone else's notes\n";
        const fs::path board = Write("h/job/b.kicad_pcb", kBoard);
        c.make(board.parent_path(), outside);
        std::vector<std::string> args = {"job", "import", board.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        alarm(60);  // an import waiting on a pipe ends the test here
        CliResult r = Cli(args);
        alarm(0);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_TRUE(Contains(r.err, c.error)) << r.err;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(outside)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
        EXPECT_EQ(ReadAll((outside / "notes.txt").string()), "someone else's notes\n");
        EXPECT_FALSE(fs::exists(board.parent_path() / "Layout/Worvel.wvl"));
    }

    // A dialog or run that has the job open: the import waits as long as
    // asked, then says who has it.
    const fs::path board = Write("held/b.kicad_pcb", kBoard);
    fs::create_directories(dir_ / "held/Config");
    qm::CJobLock held;
    ASSERT_EQ(held.Take((dir_ / "held/Config").string(), 0), qm::CJobLock::eResult::Taken);
    CliResult r = Cli({"job", "import", board.string(), "--wait", "0.2"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "is open in " + qm::CJobLock::DescribeThisProcess() + ".")) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "held/Layout/Worvel.wvl"));
}

// A disk that fills up during the import: the database's write says so in
// the system's words, and the marker claimed before it goes again.
TEST_F(JobImportTest, AFullDiskIsNamedAndLeavesNoHalfJob) {
    const fs::path disk = dir_ / "small";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=80k") != 0)
        GTEST_SKIP() << "a small disk cannot be mounted here (" << std::strerror(errno) << ")";
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        filler << std::string(64 * 1024, 'x');
    }
    const fs::path board = disk / "b.kicad_pcb";
    std::ofstream(board, std::ios::binary) << kBoard;
    CliResult r = Cli({"job", "import", board.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "No space left on device")) << r.err;
    EXPECT_FALSE(Contains(r.err, "disk is full")) << r.err;
    EXPECT_TRUE(fs::is_empty(disk / "Layout"));
    ::umount(disk.c_str());
}

// Two imports of two boards into one folder at once: one makes the job, the
// other is refused, and the marker always names the board whose stack the
// database holds.
TEST_F(JobImportTest, ConcurrentImportsOfTwoBoardsLeaveOneConsistentJob) {
    const std::string twoLayers =
        Replace(Replace(kBoard, "    (1 \"In1.Cu\" power \"GND\")\n", ""), "    (2 \"In2.Cu\" signal)\n", "");
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        const fs::path job = dir_ / ("race" + std::to_string(trial));
        const fs::path four = Write(job.filename().string() + "/four.kicad_pcb", kBoard);
        const fs::path two = Write(job.filename().string() + "/two.kicad_pcb", twoLayers);
        std::vector<pid_t> children;
        for (const fs::path& board : {four, two}) {
            const std::string b = board.string();
            std::vector<char*> argv = {const_cast<char*>(QMCLI_PATH), const_cast<char*>("job"),
                                       const_cast<char*>("import"), const_cast<char*>(b.c_str()), nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            pid_t pid = -1;
            ASSERT_EQ(posix_spawn(&pid, QMCLI_PATH, &actions, nullptr, argv.data(), environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            children.push_back(pid);
        }
        std::vector<int> statuses;
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            statuses.push_back(WEXITSTATUS(status));
        }
        std::sort(statuses.begin(), statuses.end());
        EXPECT_EQ(statuses, (std::vector<int>{0, 3}));
        std::string marker = ReadAll((job / "Layout/Worvel.source").string());
        const size_t conductive = marker == "four.kicad_pcb\n" ? 4 : marker == "two.kicad_pcb\n" ? 2 : 0;
        ASSERT_NE(conductive, 0u) << marker;
        size_t copper = 0;
        for (const DbLayer& l : ReadDb(job / "Layout/Worvel.wvl"))
            if (l.type != -1) ++copper;
        EXPECT_EQ(copper, conductive) << marker;
    }
}

// Every board of KiCad's demos that KiCad opens, and the small boards of
// older KiCads kept for the tests: the job holds the copper layers top to
// bottom with the names and plane flags KiCad reports, and the other layers
// KiCad has enabled, in KiCad's order.
TEST_F(JobImportTest, DemoBoardsImportAsKicadReportsThem) {
    if (!fs::is_directory(kDemos)) GTEST_SKIP() << kDemos << " is missing (Debian package kicad-demos)";
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is missing";

    // Each board in a folder of its own (some demo folders hold two boards),
    // named like its demo folder, blanks included.
    std::vector<std::string> args = {QM_PCBNEW_LAYERS_SCRIPT};
    std::map<std::string, fs::path> copies;
    std::vector<fs::path> boards;
    for (const char* root : {kDemos, QM_BOARD_DATA_DIR})
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.path().extension() == ".kicad_pcb") boards.push_back(e.path());
    for (const fs::path& path : boards) {
        const fs::directory_entry e(path);
        const fs::path copy = dir_ / "demos" /
                              (e.path().parent_path().filename().string() + " " + e.path().stem().string()) /
                              e.path().filename();
        fs::create_directories(copy.parent_path());
        fs::copy_file(e.path(), copy);
        copies[copy.string()] = e.path();
        args.push_back(copy.string());
    }
    ASSERT_GE(copies.size(), 23u);  // 20 demo boards of KiCad 9 and 3 of ours
    CliResult kicad = qm::test::ExecCaught(dir_, kPython, args);
    if (kicad.status == 3) GTEST_SKIP() << "KiCad's pcbnew module is missing: " << kicad.err;
    ASSERT_EQ(kicad.status, 0) << kicad.err;

    std::istringstream lines(kicad.out);
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        const json k = json::parse(line);
        const std::string board = k["path"];
        SCOPED_TRACE(copies[board].string());
        if (k.contains("error")) continue;  // KiCad cannot open it either: counted as not checked
        const std::string before = ReadAll(board);
        CliResult r = Cli({"job", "import", board});
        ASSERT_EQ(r.status, 0) << r.err;

        std::vector<DbLayer> want;
        int number = 0;
        for (const json& l : k["copper"])
            want.push_back(
                {++number, l["type"] == "power" ? kWorvelLayerPlane : kWorvelLayerSignal, l["name"]});
        for (const json& l : k["other"]) want.push_back({++number, -1, l["name"]});
        EXPECT_EQ(ReadDb(fs::path(board).parent_path() / "Layout/Worvel.wvl"), want);
        EXPECT_EQ(ReadAll(board), before);
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(copies.size()));
}

}  // namespace
