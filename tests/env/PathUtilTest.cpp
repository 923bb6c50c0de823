#include "env/PathUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "env/TempTree.h"

namespace {

using qm::test::TempTree;

struct SplitCase {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
    const char* why;
};

TEST(SplitPath, TakesPathsApart) {
    const SplitCase cases[] = {
        {"C:\\jobs\\board\\board.pcb", "C:", "\\jobs\\board\\", "board", "pcb",
         "drive, directory, name, extension"},
        {"\\\\server\\share\\dir\\file.txt", "\\\\server", "\\share\\dir\\", "file", "txt",
         "UNC server is the drive"},
        {"\\\\server", "\\\\server", "", "", "", "UNC server alone is all drive"},
        {"a.b.c", "", "", "a.b", "c", "extension after the last dot"},
        {"C:file", "C:", "", "file", "", "drive without directory"},
        {".", "", ".", "", "", "dot is a directory"},
        {"..", "", "..", "", "", "dot-dot is a directory"},
        {"/home/user/jobs/board.pcb", "", "/home/user/jobs/", "board", "pcb", "POSIX path"},
        {"dir\\sub/file.dfm", "", "dir\\sub/", "file", "dfm", "mixed separators: up to the last of either"},
        {"/data/run:1/board.pcb", "", "/data/run:1/", "board", "pcb", "a colon inside a name is no drive"},
        {"//server/share/x.txt", "//server", "/share/", "x", "txt", "UNC with slashes"},
        {"dir.v2/file", "", "dir.v2/", "file", "", "a dot in the directory is no extension"},
        {"", "", "", "", "", "empty path"},
    };
    for (const SplitCase& c : cases) {
        std::string drive = "x", directory = "x", name = "x", extension = "x";
        SplitPath(c.path, &drive, &directory, &name, &extension);
        EXPECT_EQ(drive, c.drive) << c.path << ": " << c.why;
        EXPECT_EQ(directory, c.directory) << c.path << ": " << c.why;
        EXPECT_EQ(name, c.name) << c.path << ": " << c.why;
        EXPECT_EQ(extension, c.extension) << c.path << ": " << c.why;
    }
    SplitPath("C:\\a\\b.c", nullptr, nullptr, nullptr, nullptr);  // every output is optional
}

TEST(PathParts, DirectoryTitleAndFileName) {
    struct Case {
        const char* path;
        const char* directoryPart;
        const char* title;
        const char* fileName;
    };
    const Case cases[] = {
        {"C:\\jobs\\board\\board.pcb", "C:\\jobs\\board\\", "board", "board.pcb"},
        {"C:file", "C:/", "file", "file"},
        {"file.txt", "", "file", "file.txt"},
        {".", ".", "", ""},
        {"..", "..", "", ""},
        {"/jobs/board/Makefile", "/jobs/board/", "Makefile", "Makefile"},
        {"/jobs/board/", "/jobs/board/", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetDirectoryPart(c.path), c.directoryPart) << c.path;
        EXPECT_EQ(GetFileTitle(c.path), c.title) << c.path;
        EXPECT_EQ(GetFileNamePart(c.path), c.fileName) << c.path;
    }
}

TEST(MakePath, JoinsParts) {
    struct Case {
        const char *drive, *directory, *name, *extension, *expected;
    };
    const Case cases[] = {
        {"C:", "\\jobs\\board\\", "board", "pcb", "C:\\jobs\\board\\board.pcb"},
        {"C", "\\jobs", "board", ".pcb",
         "C:\\jobs/board.pcb"},  // ":" added, separator added, dot not doubled
        {"\\\\server", "\\share\\", "f", "txt", "\\\\server\\share\\f.txt"},
        {"", "", "name", "", "name"},
        {"", "/jobs/", "", "", "/jobs/"},
        {"", "", "", "", ""},
        {"", "/a/", "b.", "c", "/a/b.c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakePath(c.drive, c.directory, c.name, c.extension), c.expected)
            << c.drive << "|" << c.directory << "|" << c.name << "|" << c.extension;
}

TEST(TrailingSeparator, AppendAndRemove) {
    struct Case {
        const char *path, *appended, *removed;
    };
    const Case cases[] = {
        {"", "", ""},
        {"C:\\dir\\", "C:\\dir\\", "C:\\dir"},
        {"/jobs/board", "/jobs/board/", "/jobs/board"},
        {"/jobs/board/", "/jobs/board/", "/jobs/board"},
        {"/", "/", "/"},  // the root stays the root
    };
    for (const Case& c : cases) {
        std::string a = c.path, r = c.path;
        AppendBackslash(a);
        RemoveTrailingBackslash(r);
        EXPECT_EQ(a, c.appended) << c.path;
        EXPECT_EQ(r, c.removed) << c.path;
    }
}

TEST(JoinPath, PutsRelativePathInPlace) {
    struct Case {
        const char *base, *relative, *expected, *why;
    };
    const Case cases[] = {
        {"C:\\jobs\\board\\", "LogFiles\\Quillmark.txt", "C:\\jobs\\board\\LogFiles\\Quillmark.txt",
         "error log"},
        {"/jobs/board/", "LogFiles/Quillmark.txt", "/jobs/board/LogFiles/Quillmark.txt", "POSIX error log"},
        {"/jobs/board", "LogFiles", "/jobs/board/LogFiles", "last component taken as a directory"},
        {"/jobs/board.pcb", "out", "/jobs/out/board.pcb", "file name kept below the relative path"},
        {".", "sub", "./sub", "current directory"},
        {"/jobs/board", "", "/jobs/board", "nothing to join"},
    };
    for (const Case& c : cases) {
        std::string base = c.base;
        JoinPath(base, c.relative);
        EXPECT_EQ(base, c.expected) << c.base << " + " << c.relative << ": " << c.why;
    }
}

TEST(Directories, IsDirectoryAndCreateTree) {
    TempTree tree;
    ASSERT_FALSE(tree.Root().empty());
    const std::string file = tree.MakeFile("plain.txt");

    EXPECT_TRUE(IsDirectory(tree.Root()));
    EXPECT_TRUE(IsDirectory(tree.Root() + "/"));
    EXPECT_FALSE(IsDirectory(file));
    EXPECT_FALSE(IsDirectory(tree.Path("missing")));
    EXPECT_FALSE(IsDirectory(""));

    // An existing directory: 8, nothing made.
    DirectoryPath existing(tree.Root());
    EXPECT_EQ(existing.Path(), tree.Root() + "/");
    EXPECT_EQ(CreateDirectoryTree(existing), kCreateDirExists);
    EXPECT_EQ(existing.ErrorText(), "");

    // Every missing level is created, whatever separator the path uses.
    DirectoryPath deep(tree.Root() + "\\schemes\\user/mine");
    EXPECT_EQ(CreateDirectoryTree(deep), kCreateDirDone);
    EXPECT_TRUE(IsDirectory(tree.Path("schemes/user/mine")));

    // A file in the way stops the walk with the system's message for it.
    DirectoryPath blocked(file + "/sub/deeper");
    EXPECT_EQ(CreateDirectoryTree(blocked), kCreateDirFailed);
    EXPECT_EQ(blocked.ErrorText(), std::system_category().message(EEXIST));
    EXPECT_FALSE(IsDirectory(file + "/sub"));

    DirectoryPath empty("");
    EXPECT_EQ(CreateDirectoryTree(empty), kCreateDirFailed);
    EXPECT_FALSE(empty.ErrorText().empty());
}

TEST(Directories, CreateTreeFailsInReadOnlyParent) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    TempTree tree;
    const std::string locked = tree.MakeDir("locked");
    chmod(locked.c_str(), 0555);
    DirectoryPath inside(locked + "/a/b");
    EXPECT_EQ(CreateDirectoryTree(inside), kCreateDirFailed);
    EXPECT_EQ(inside.ErrorText(), std::system_category().message(EACCES));
    chmod(locked.c_str(), 0755);
}

TEST(GetLongPathForm, SpellsExistingPathsNatively) {
    TempTree tree;
    tree.MakeFile("Jobs/Board One/board.pcb");
    const std::string root = GetLongPathForm(tree.Root());  // the temp root itself may sit below a link

    EXPECT_EQ(GetLongPathForm(tree.Root() + "\\Jobs\\Board One\\board.pcb"),
              root + "/Jobs/Board One/board.pcb");
    EXPECT_EQ(GetLongPathForm(tree.Root() + "//Jobs/"), root + "/Jobs/");
    EXPECT_EQ(GetLongPathForm("/"), "/");

    // Unchanged: a missing component, relative and network paths, drive paths.
    for (const std::string& unchanged :
         {tree.Root() + "\\Jobs\\missing\\board.pcb", std::string("Jobs/board.pcb"),
          std::string("//server/share"), std::string("C:\\jobs\\board.pcb"), std::string("")})
        EXPECT_EQ(GetLongPathForm(unchanged), unchanged);
}

TEST(PathInside, ComparesWholeComponents) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
        const char* why;
    };
    const Case cases[] = {
        {"/jobs/board/Config", "/jobs/board", true, "below the folder"},
        {"/jobs/board", "/jobs/board", true, "the folder itself"},
        {"/jobs/board/", "/jobs/board", true, "the folder with a trailing separator"},
        {"/jobs/board/Config", "/jobs/board/", true, "a folder given with its separator"},
        {"/jobs/boardroom/x", "/jobs/board", false, "a sibling whose name starts alike"},
        {"/jobs", "/jobs/board", false, "the parent"},
        {"\\jobs\\board\\Config", "/jobs/board", true, "either separator"},
        {"/anything", "/", true, "everything lies in the root"},
        {"", "/jobs", false, "an empty path"},
        {"/jobs", "", false, "an empty folder"},
    };
    for (const Case& c : cases) EXPECT_EQ(qm::IsPathInside(c.path, c.folder), c.inside) << c.why;
}

TEST(FileLookups, ExistsLinksAndResolvedPaths) {
    TempTree tree;
    ASSERT_FALSE(tree.Root().empty());
    const std::string file = tree.MakeFile("jobs/board.pcb");
    const std::string link = tree.Path("jobs/link.pcb");
    const std::string dangling = tree.Path("jobs/dangling.pcb");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink(tree.Path("gone").c_str(), dangling.c_str()), 0);
    const std::string root = qm::ResolvedPath(tree.Root());  // the temp root may sit below a link
    ASSERT_FALSE(root.empty());

    EXPECT_TRUE(qm::FileExists(file));
    EXPECT_TRUE(qm::FileExists(tree.Path("jobs")));
    EXPECT_TRUE(qm::FileExists(tree.Root() + "\\jobs\\board.pcb"));
    EXPECT_TRUE(qm::FileExists(link));
    EXPECT_FALSE(qm::FileExists(dangling));  // counts by what it leads to
    EXPECT_FALSE(qm::FileExists(tree.Path("missing")));
    EXPECT_FALSE(qm::FileExists(""));

    EXPECT_TRUE(qm::IsSymbolicLink(link));
    EXPECT_TRUE(qm::IsSymbolicLink(dangling));
    EXPECT_FALSE(qm::IsSymbolicLink(file));
    EXPECT_FALSE(qm::IsSymbolicLink(tree.Path("missing")));

    EXPECT_EQ(qm::ResolvedPath(link), root + "/jobs/board.pcb");
    EXPECT_EQ(qm::ResolvedPath(tree.Root() + "/jobs/../jobs/./board.pcb"), root + "/jobs/board.pcb");
    EXPECT_EQ(qm::ResolvedPath(dangling), "");
    EXPECT_EQ(qm::ResolvedPath(""), "");
}

}  // namespace

// Where a link out of a job folder leads, for the import and the engines to
// refuse it; a link that stays inside, or no link, is nothing.
TEST(LinkOutOfFolder, NamesWhereALinkOutLeads) {
    TempTree tree;
    const std::string job = tree.MakeDir("job"), outside = tree.MakeDir("outside");
    tree.MakeDir("job/Real");
    std::filesystem::create_directory_symlink(job + "/Real", job + "/Inside");
    std::filesystem::create_directory_symlink(outside, job + "/Out");
    std::filesystem::create_directory_symlink(job + "/../outside", job + "/Climbs");
    std::filesystem::create_symlink("/nonexistent/place", job + "/Dangling");
    EXPECT_EQ(qm::LinkOutOfFolder(job + "/Real", job), std::nullopt);
    EXPECT_EQ(qm::LinkOutOfFolder(job + "/Inside", job), std::nullopt);
    EXPECT_EQ(qm::LinkOutOfFolder(job + "/Missing", job), std::nullopt);
    EXPECT_EQ(qm::LinkOutOfFolder(job + "/Out", job), qm::ResolvedPath(outside));
    EXPECT_EQ(qm::LinkOutOfFolder(job + "/Climbs", job), qm::ResolvedPath(outside));
    EXPECT_EQ(qm::LinkOutOfFolder(job + "/Dangling", job), "/nonexistent/place");
}
