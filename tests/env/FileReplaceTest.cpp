// Whole-file replacement at targets that are no plain file of the folder:
// a link is never followed, whether it leads out of the folder or nowhere.
#include "env/FileReplace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "env/TempTree.h"

namespace qm::test {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FileReplaceTest, ALinkAtTheTargetIsRefusedAndLeftAsItIs) {
    TempTree tree;
    const std::string outside = tree.Path("outside.txt");
    const std::string job = tree.MakeDir("job");
    struct Case {
        const char* what;
        const char* target;  // in job/
        const char* linkTo;  // nullptr: a regular file already there, or none
        bool replaced;
        int error;
    };
    const Case cases[] = {
        {"a link out of the folder", "report.txt", "../outside.txt", false, ELOOP},
        {"a link to nothing", "dangling.txt", "missing.txt", false, ELOOP},
        {"a link to a file beside it", "beside.txt", "plain.txt", false, ELOOP},
        {"a new file", "new.txt", nullptr, true, 0},
        {"a file there", "plain.txt", nullptr, true, 0},
    };
    std::ofstream(job + "/plain.txt") << "plain\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(outside) << "someone else's\n";
        const std::string target = job + "/" + c.target;
        if (c.linkTo) {
            ASSERT_EQ(::symlink(c.linkTo, target.c_str()), 0);
        }
        int error = 0;
        eReplaceStep step = eReplaceStep::Write;
        EXPECT_EQ(ReplaceFileContent(target, "new\n", nullptr, &error, &step), c.replaced);
        EXPECT_EQ(Slurp(outside), "someone else's\n");
        struct stat st {};
        ASSERT_EQ(::lstat(target.c_str(), &st), c.linkTo || c.replaced ? 0 : -1);
        if (c.replaced) {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(Slurp(target), "new\n");
        } else {
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(step, eReplaceStep::Open);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(job + "/missing.txt"));
    // Nothing left behind beside the targets.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(job)) ++entries;
    EXPECT_EQ(entries, 5);
}

}  // namespace
}  // namespace qm::test
