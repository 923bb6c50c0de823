// quillmark-cli on a job another program has open, on named pipes and devices
// in place of its files, and with -o onto special files: no hang, no special
// file replaced by a regular one, and a clear message with the exit status.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "CliSupport.h"
#include "env/JobLock.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

class CliJobFolderTest : public CliSandbox {};

TEST_F(CliJobFolderTest, RunWaitsForTheJobAndThenSaysWhoHasIt) {
    // This test process has the job open, as a dialog would.
    CJobLock held;
    ASSERT_EQ(held.Take(Config().string(), 0), CJobLock::eResult::Taken);
    const std::vector<std::string> run{"run", Job(), "--analyses", "1", "--select", "1", "--yes"};

    CliResult r = Cli(run);
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("is open in " + CJobLock::DescribeThisProcess() + "."), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Config() / "DrcDffParameters.dat"));

    std::vector<std::string> waiting = run;
    waiting.insert(waiting.end(), {"--wait", "0.3"});
    r = Cli(waiting);
    EXPECT_EQ(r.status, 3) << r.err;

    // Let go while the run waits: it goes on and completes.
    std::thread release([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        held.Release();
    });
    waiting.back() = "30";
    r = Cli(waiting);
    release.join();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("No hazards found!"), std::string::npos) << r.out;
}

TEST_F(CliJobFolderTest, NamedPipesInPlaceOfFilesDoNotHang) {
    const fs::path pipe = dir / "pipe.dfm";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const fs::path db = JobDir() / "Layout/Worvel.wvl";
    fs::remove(db);
    ASSERT_EQ(::mkfifo(db.c_str(), 0644), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string notRegular = "' is not a regular file (a named pipe, a device or a folder)";
    const Case cases[] = {
        {{"diff", pipe.string(), pipe.string()}, 2, "Quillmark File '" + pipe.string() + notRegular},
        {{"export", pipe.string(), "--format", "csv"}, 2, "Quillmark File '" + pipe.string() + notRegular},
        {{"convert", "/dev/zero", "--units", "mm", "-o", "-"}, 2, "Quillmark File '/dev/zero" + notRegular},
        {{"job", "show", Job()}, 1, "the file cannot be opened (not a regular file)"},
        {{"run", Job(), "--yes"}, 3, "Error loading the Worvel database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        alarm(60);  // a tool waiting on a pipe ends the test here
        const CliResult r = Cli(c.args);
        alarm(0);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(CliJobFolderTest, OutputOntoASpecialFileWritesIntoItOrIsRefused) {
    const std::vector<std::string> make{"new", "--layers", "2", "--units", "mm"};
    const std::string expected = Cli(make).out;
    ASSERT_FALSE(expected.empty());
    auto makeInto = [&](const std::string& output) {
        std::vector<std::string> args = make;
        args.insert(args.end(), {"-o", output});
        return Cli(args);
    };

    // A device: written into, never replaced (as root a rename would replace it).
    CliResult r = makeInto("/dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A named pipe with a reader gets the text; without one the tool does not wait.
    const std::string pipe = (dir / "out.pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    alarm(60);
    r = makeInto(pipe);
    alarm(0);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no program reads from that pipe"), std::string::npos) << r.err;
    std::string got;
    std::thread reader([&] {
        int fd = ::open(pipe.c_str(), O_RDONLY);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
        ::close(fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the reader is there first
    r = makeInto(pipe);
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got, expected);
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);

    // A link to one of the tool's own descriptors: its standard output here.
    for (const char* target : {"/proc/self/fd/1", "/dev/stdout"}) {
        SCOPED_TRACE(target);
        const fs::path link = dir / "stdout.link";
        fs::remove(link);
        fs::create_symlink(target, link);
        r = makeInto(link.string());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected);
        EXPECT_TRUE(fs::is_symlink(link));
    }

    // A folder is no output.
    r = makeInto(dir.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("it is neither a file, a pipe nor a character device"), std::string::npos) << r.err;

    // "-" stays standard output.
    r = makeInto("-");
    EXPECT_EQ(r.out, expected);
}

}  // namespace
}  // namespace qm::test
