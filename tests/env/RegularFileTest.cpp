// Only regular files are read, never by waiting: a named pipe without a
// writer, a device or a link to either is refused before any read, and a
// file over the reader's bound is refused by its size.
#include "env/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "env/TempTree.h"

namespace {

namespace fs = std::filesystem;
using qm::eRegularFileFault;

TEST(RegularFile, ReadsRegularFilesAndRefusesEverythingElse) {
    qm::test::TempTree tree;
    const std::string dir = tree.Root();
    std::ofstream(dir + "/ten") << "0123456789";
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0644), 0);
    fs::create_symlink(dir + "/pipe", dir + "/link-to-pipe");
    fs::create_symlink("/dev/zero", dir + "/link-to-device");
    fs::create_symlink(dir + "/ten", dir + "/link-to-file");
    fs::create_directory(dir + "/folder");

    struct Case {
        const char* name;
        long long maxBytes, headBytes;
        eRegularFileFault fault;
        const char* text;
    } cases[] = {
        {"ten", 10, 0, eRegularFileFault::None, "0123456789"},  // exactly the bound
        {"ten", 9, 0, eRegularFileFault::TooLarge, ""},
        {"ten", 100, 4, eRegularFileFault::None, "0123"},         // the head alone
        {"ten", 100, 40, eRegularFileFault::None, "0123456789"},  // a head past the end
        {"link-to-file", 100, 0, eRegularFileFault::None, "0123456789"},
        {"pipe", 100, 0, eRegularFileFault::NotRegular, ""},  // no writer: must not wait
        {"link-to-pipe", 100, 0, eRegularFileFault::NotRegular, ""},
        {"link-to-device", 100, 0, eRegularFileFault::NotRegular, ""},
        {"folder", 100, 0, eRegularFileFault::NotRegular, ""},
        {"missing", 100, 0, eRegularFileFault::CannotOpen, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "left over";
        const qm::RegularFileStatus s =
            qm::ReadRegularFile(dir + "/" + c.name, c.maxBytes, text, c.headBytes);
        EXPECT_EQ(s.fault, c.fault);
        EXPECT_EQ(text, c.text);
        if (c.fault == eRegularFileFault::TooLarge) {
            EXPECT_EQ(s.size, 10);
        }
        if (c.fault == eRegularFileFault::CannotOpen) {
            EXPECT_EQ(s.error, ENOENT);
        }
    }
}

}  // namespace
