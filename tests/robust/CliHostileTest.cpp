// quillmark-cli run on broken or crafted job folders, as a CI pipeline would
// meet them: each gives a clear message and the documented exit status, and
// no file outside the job folder is made or changed.
#include <functional>

#include "CliSupport.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Text of a DrcDffParameters.dat that names a scheme and where to look for it. The name is put
// between the quotes without escaping, so it must not contain a quote itself.
std::string RunParameters(const std::string& name, const std::string& location) {
    return ".FILETYPE DRC_DFF_FILE\r\n.VERSION \"01.00\"\r\n.CREATOR HALVEX\r\n\r\n.UNITS TH\r\n"
           ".SCHEME_NAME \"" +
           name + "\"\r\n.SCHEME_LOCATION " + location + "\r\n";
}

class CliHostileTest : public CliSandbox {};

TEST_F(CliHostileTest, RunsOnHostileJobFolders) {
    struct Case {
        const char* why;
        std::function<void(CliHostileTest&)> prepare;
        std::vector<std::string> extra;  // arguments after the usual ones
        int status;
        std::string message;  // part of the standard error text
    };
    const Case cases[] = {
        {"run-parameters naming a missing user scheme outside the job",
         [](CliHostileTest& t) {
             std::ofstream(t.Config() / "DrcDffParameters.dat", std::ios::binary)
                 << RunParameters((t.dir / "outside/evil.dfm").string(), "USER");
         },
         {},
         0,  // warned of, and the job's default scheme runs, as in the dialog
         "evil.dfm' of the previous run no longer exists.  Using defaults."},
        {"run-parameters naming a job scheme above Config",
         [](CliHostileTest& t) {
             std::ofstream(t.Config() / "DrcDffParameters.dat", std::ios::binary)
                 << RunParameters("../../outside/evil", "JOB");
         },
         {},
         0,
         "Using defaults."},
        {"a scheme name with separators on the command line",
         [](CliHostileTest&) {},
         {"--scheme", "../../outside/evil"},
         3,
         "There is no job scheme '../../outside/evil'"},
        {"a job database that is text",
         [](CliHostileTest& t) {
             std::ofstream(t.JobDir() / "Layout/Worvel.wvl", std::ios::binary | std::ios::trunc)
                 << "this is not a database\n";
         },
         {},
         3,
         "Error loading the Worvel database: "},
        {"an empty job database",
         [](CliHostileTest& t) {
             std::ofstream(t.JobDir() / "Layout/Worvel.wvl", std::ios::binary | std::ios::trunc);
         },
         {},
         3,
         "Error loading the Worvel database: "},
        {"Config linked to a folder outside the job",
         [](CliHostileTest& t) {
             fs::create_directories(t.dir / "outside/elsewhere");
             fs::remove_all(t.Config());
             fs::create_directory_symlink(t.dir / "outside/elsewhere", t.Config());
         },
         {},
         3,
         "outside the job folder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        NewJob("job" + std::to_string(++n));
        c.prepare(*this);
        const auto before = Outside();
        std::vector<std::string> args{"run", Job(), "--analyses", "1", "--select", "1,2", "--yes"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliResult r = Cli(args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(Outside(), before);
    }
}

}  // namespace
}  // namespace qm::test
