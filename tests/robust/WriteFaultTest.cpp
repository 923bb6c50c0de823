// Saving a scheme when the file system lets the user down: a full disk, a
// write that fails half way, a crash between the write and the rename, a
// read-only directory and a read-only file. Each is made real where the test
// can (a small memory file system, a file size limit, a killed child
// process, the immutable attribute) and driven through Process in the main
// dialog, so the user's view is checked too: the earlier file is intact or
// the new one complete, no temporary file is left beside it, and an error
// box names the file that was not written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dialog/MainDialogControls.h"
#include "dialog/RunScenario.h"
#include "scheme/SchemeJob.h"
#include "scheme/SchemeWriter.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

const char* const kOverwrite = "Local scheme '(Final DFF)' already exists, overwrite?";
const char* const kWriteFailed = "Failed to write Quillmark File '%s'.";

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool HasTemporary(const std::string& dir) {
    for (const auto& name : Entries(dir))
        if (name.find(".tmp") != std::string::npos) return true;
    return false;
}

// Sets or clears the immutable attribute, which stops writes even for root;
// false when the file system does not support it.
bool SetImmutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

class WriteFaultTest : public DialogScenario {
protected:
    void SetUp() override {
        DialogScenario::SetUp();
        install->InstallEngine();
        Open();
        scheme = job->LocalScheme("(Final DFF)");
        before = Slurp(scheme);
        ASSERT_FALSE(before.empty());
        ReadyToRun();  // changes the scheme, so Process asks to overwrite it
    }
    void TearDown() override {
        for (const auto& path : immutable) SetImmutable(path, false);
        if (mounted) umount2(job->ConfigDir().c_str(), MNT_DETACH);
        DialogScenario::TearDown();
    }

    // Presses Process and answers Yes to the overwrite question.
    void ProcessAndOverwrite() {
        Backend().AnswerQuestion(true, kOverwrite);
        ASSERT_TRUE(User().Click(IDOK));
    }

    // The scheme file kept its earlier content, nothing half-written lies
    // beside it, the user was told which file was not written and why, and
    // the run stopped there: no engine checked the old file, and the
    // changes are still to be saved.
    // `failure` is the first line of the message: what failed, with the
    // file's path in place of %s.
    void ExpectRefusedAndIntact(const std::string& reason,
                                const char* failure = "Failed to open Quillmark File '%s' for writing.") {
        EXPECT_EQ(Slurp(scheme), before);
        EXPECT_FALSE(HasTemporary(job->ConfigDir())) << ::testing::PrintToString(Entries(job->ConfigDir()));
        EXPECT_EQ(Backend().Texts(eMsgKind::Error),
                  std::vector<std::string>{qm::FormatText(failure, {scheme}) + "\n" + reason})
            << Boxes();
        EXPECT_TRUE(runner.runs.empty());
        EXPECT_EQ(Line(1067), "failed! Not saved: " + reason);
        EXPECT_TRUE(dlg->Settings().schemeChanged);
        EXPECT_FALSE(Exists(job->RunParametersPath()));
    }

    // A memory file system of `bytes` over the scheme directory, holding its
    // files and filled up; false when mounting is not allowed here.
    bool MountFullDisk() {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& name : Entries(job->ConfigDir()))
            files.emplace_back(name, Slurp(job->ConfigDir() + "/" + name));
        if (mount("tmpfs", job->ConfigDir().c_str(), "tmpfs", 0, "size=64k") != 0) return false;
        mounted = true;
        for (const auto& [name, text] : files)
            std::ofstream(job->ConfigDir() + "/" + name, std::ios::binary) << text;
        // Fill the rest, a block at a time, until the file system refuses.
        std::FILE* filler = std::fopen((job->ConfigDir() + "/filler").c_str(), "wb");
        if (!filler) return false;
        const std::string block(512, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
        return true;
    }

    std::string scheme;
    std::string before;
    bool mounted = false;
    std::vector<std::string> immutable;
    RecordingRunner runner;
    ScopedExecRunner useRunner{runner};
};

TEST_F(WriteFaultTest, FullDisk) {
    if (!MountFullDisk()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or CAP_SYS_ADMIN)";
    ProcessAndOverwrite();
    ExpectRefusedAndIntact("No space left on device", kWriteFailed);
}

TEST_F(WriteFaultTest, WriteFailsHalfWay) {
    // A file size limit below the scheme's size makes the write fail with
    // EFBIG after the first bytes, as a quota or a failing device would.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(before.size() / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ProcessAndOverwrite();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    ExpectRefusedAndIntact("File too large", kWriteFailed);
}

TEST_F(WriteFaultTest, ReadOnlyDirectory) {
    if (geteuid() == 0) {
        if (!SetImmutable(job->ConfigDir(), true))
            GTEST_SKIP() << "running as root without chattr +i support";
        immutable.push_back(job->ConfigDir());
    } else {
        fs::permissions(job->ConfigDir(), fs::perms::owner_read | fs::perms::owner_exec);
    }
    ProcessAndOverwrite();
    if (geteuid() != 0) fs::permissions(job->ConfigDir(), fs::perms::owner_all);
    ExpectRefusedAndIntact(geteuid() == 0 ? "Operation not permitted" : "Permission denied");
}

TEST_F(WriteFaultTest, ReadOnlyFile) {
    if (geteuid() == 0) {
        if (!SetImmutable(scheme, true))
            GTEST_SKIP() << "running as root on a file system without the immutable attribute";
        immutable.push_back(scheme);
    } else {
        fs::permissions(scheme, fs::perms::owner_read);
    }
    ProcessAndOverwrite();
    ExpectRefusedAndIntact(geteuid() == 0 ? "Operation not permitted" : "Permission denied");
}

// Stops the process after the temporary file is complete and on disk, just
// before it would replace the scheme: a crash at the worst moment.
class CrashBeforeRename : public PosixFileOps {
public:
    bool Rename(const std::string&, const std::string&) override { _exit(0); }
};

TEST_F(WriteFaultTest, CrashBetweenWriteAndRename) {
    SchemeJob other(4, kDesUnitTh, kBaseUnitNanometer, "");
    LoadDefaults(other.Tables(), false);
    other.SetAnalysisTick(3, true);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CrashBeforeRename ops;
        WriteSchemeFile(job->ConfigDir(), "(Final DFF).dfm", "(Final DFF)", SchemeLocation::Local,
                        other.Source(), &ops);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not stop at the rename";

    // The crash left the old file and a complete temporary one.
    EXPECT_EQ(Slurp(scheme), before);
    ASSERT_TRUE(HasTemporary(job->ConfigDir()));

    // A dialog opened afterwards lists and reads only the scheme itself.
    dlg->DestroyWindow();  // a modeless dialog deletes itself
    dlg = nullptr;
    Backend().ClearTranscript();
    Open();
    EXPECT_EQ(SchemeCombo(*dlg).GetCount(), 1);
    EXPECT_TRUE(Backend().Transcript().empty()) << Boxes();

    // The next save replaces the scheme in full, beside the leftover.
    ReadyToRun();
    ProcessAndOverwrite();
    const std::string now = Slurp(scheme);
    EXPECT_NE(now, before);
    EXPECT_EQ(now, Slurp(job->RunParametersPath()));
    EXPECT_TRUE(Backend().Texts(eMsgKind::Error).empty()) << Boxes();
}

}  // namespace
}  // namespace qm::test
