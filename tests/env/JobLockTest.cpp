// The job lock: one holder at a time, the holder named to the next, released
// when the holder's process ends however it ends, and a lock file that is no
// regular file refused.
#include "env/JobLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "env/TempTree.h"

namespace qm::test {
namespace {

using eResult = CJobLock::eResult;

class JobLockTest : public ::testing::Test {
protected:
    std::string Config() { return tree.MakeDir("job/Config"); }

    // A child process that takes the lock, tells us, and then waits to be
    // killed; returns its process id.
    pid_t HoldInChild() {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            CJobLock lock;
            const char taken = lock.Take(Config(), 0) == eResult::Taken ? 'y' : 'n';
            (void)!::write(ready[1], &taken, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char taken = 0;
        EXPECT_EQ(::read(ready[0], &taken, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(taken, 'y');
        return pid;
    }
    static void Kill(pid_t pid) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    TempTree tree;
};

TEST_F(JobLockTest, OneHolderAtATimeNamedToTheNext) {
    CJobLock first;
    ASSERT_EQ(first.Take(Config(), 0), eResult::Taken) << first.ErrorText();
    EXPECT_TRUE(first.IsHeld());

    // A second open of the job, even in the same process, is refused and told who holds it.
    CJobLock second;
    EXPECT_EQ(second.Take(Config(), 0), eResult::Held);
    EXPECT_EQ(second.Holder(), CJobLock::DescribeThisProcess());
    EXPECT_NE(second.Holder().find(std::to_string(::getpid())), std::string::npos) << second.Holder();
    EXPECT_FALSE(second.IsHeld());

    first.Release();
    EXPECT_EQ(second.Take(Config(), 0), eResult::Taken);
}

TEST_F(JobLockTest, WaitsForTheHolderToLetGo) {
    CJobLock first;
    ASSERT_EQ(first.Take(Config(), 0), eResult::Taken);
    std::thread release([&first] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first.Release();
    });
    CJobLock second;
    EXPECT_EQ(second.Take(Config(), 10), eResult::Taken);
    release.join();
}

TEST_F(JobLockTest, ReleasedWhenTheHoldingProcessIsKilled) {
    const pid_t child = HoldInChild();
    CJobLock mine;
    EXPECT_EQ(mine.Take(Config(), 0), eResult::Held);
    EXPECT_NE(mine.Holder().find(std::to_string(child)), std::string::npos) << mine.Holder();
    Kill(child);
    EXPECT_EQ(mine.Take(Config(), 0), eResult::Taken);
}

TEST_F(JobLockTest, ALockFileThatIsNoRegularFileIsRefused) {
    struct Case {
        const char* why;
        void (*make)(const std::string& lockPath, const std::string& outside);
        const char* error;  // the reason given
    };
    const Case cases[] = {
        {"a link to a file elsewhere",
         [](const std::string& lock, const std::string& outside) {
             std::filesystem::create_symlink(outside, lock);
         },
         "it is a symbolic link"},
        {"a named pipe", [](const std::string& lock, const std::string&) { ::mkfifo(lock.c_str(), 0644); },
         "it is not a regular file"},
        {"a folder",
         [](const std::string& lock, const std::string&) { std::filesystem::create_directory(lock); },
         "Is a directory"},
    };
    const std::string outside = tree.Path("notes.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::ofstream(outside) << "someone else's notes\n";
        const std::string lockPath = Config() + "/" + CJobLock::kLockFileName;
        std::filesystem::remove_all(lockPath);
        c.make(lockPath, outside);
        CJobLock lock;
        alarm(60);  // an open that waits on the pipe ends the test here
        EXPECT_EQ(lock.Take(Config(), 0), eResult::Failed);
        alarm(0);
        EXPECT_EQ(lock.ErrorText(), c.error);
        std::ifstream in(outside);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "someone else's notes\n");
        std::filesystem::remove_all(lockPath);
    }
}

}  // namespace
}  // namespace qm::test
