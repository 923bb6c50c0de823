#include "env/InstallTree.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "env/TempTree.h"
#include "platform/registry/Registry.h"

namespace {

using qm::test::TempTree;

constexpr const char* kEngine = "DrcDff.exe";
constexpr const char* kVantrixKey = "SOFTWARE\\Vantrix\\Simulation Software";

// Each test starts with no install root set and nothing cached or registered.
class InstallTreeTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }

    static void Clear() {
        unsetenv("KVR_HOME");
        unsetenv("HVX_HOME");
        unsetenv("TELMO_PATH");
        qm::ResetInstallRoots();
        qm::ProcessRegistry().Clear();
    }

    TempTree tree;
};

TEST_F(InstallTreeTest, UnknownProductsAndArgumentsGiveNothing) {
    for (const char* root : {"KVR_HOME", "HVX_HOME", "TELMO_PATH"}) setenv(root, tree.Root().c_str(), 1);
    tree.MakeFile("common/linux64/bin/DrcDff.exe");
    for (int product : {-1, 22}) {
        EXPECT_FALSE(FindProductFile(kEngine, product, 0)) << product;
        EXPECT_FALSE(GetProductDirectory(product, 0, 0)) << product;
    }
    EXPECT_TRUE(FindProductFile(kEngine, 3, 0));
    EXPECT_FALSE(FindProductFile("", 3, 0));
    EXPECT_FALSE(FindProductFile(kEngine, 3, 6));
    EXPECT_FALSE(FindProductFile(kEngine, 0, 3));   // the HVX_HOME tree has categories 0 to 2
    EXPECT_FALSE(FindProductFile(kEngine, 13, 2));  // the TELMO_PATH tree has 0 and 1
    EXPECT_FALSE(GetProductDirectory(3, -1, 0));
}

TEST_F(InstallTreeTest, RootIsAskedAgainWhileUnsetAndKeptOnceFound) {
    tree.MakeFile("common/linux64/bin/DrcDff.exe");
    EXPECT_FALSE(FindProductFile(kEngine, 3, 0));

    setenv("KVR_HOME", tree.Root().c_str(), 1);
    EXPECT_EQ(FindProductFile(kEngine, 3, 0), tree.Path("common/linux64/bin/DrcDff.exe"));

    // Read once per process: a later change is not seen until the cache is reset.
    setenv("KVR_HOME", "/nonexistent-install", 1);
    EXPECT_TRUE(FindProductFile(kEngine, 3, 0));
    qm::ResetInstallRoots();
    EXPECT_FALSE(FindProductFile(kEngine, 3, 0));

    // An empty variable is no root: the tree would start at "/".
    setenv("KVR_HOME", "", 1);
    qm::ResetInstallRoots();
    EXPECT_FALSE(GetProductDirectory(3, 4, 0));
}

TEST_F(InstallTreeTest, EngineSearchOrderForKorlan) {
    setenv("KVR_HOME", tree.Root().c_str(), 1);
    const std::string variant0 = tree.MakeFile("common/linux64/bin/DrcDff.exe");
    const std::string second = tree.MakeFile("common/linux64/tools/DrcDff.exe");
    const std::string byDefault = tree.MakeFile("layout/linux64/bin/DrcDff.exe");

    EXPECT_EQ(FindProductFile(kEngine, 3, 0), variant0);
    std::remove(variant0.c_str());
    EXPECT_EQ(FindProductFile(kEngine, 3, 0), second);
    std::remove(second.c_str());
    EXPECT_EQ(FindProductFile(kEngine, 3, 0), byDefault);
    // Gristovan's default variant is "fab": the "layout" engine is not its own.
    EXPECT_FALSE(FindProductFile(kEngine, 4, 0));
    // Category 5 looks in the second directory first, then variant 0's executables.
    const std::string fab = tree.MakeFile("fab/linux64/bin/DrcDff.exe");
    EXPECT_EQ(FindProductFile(kEngine, 4, 5), fab);
}

TEST_F(InstallTreeTest, HelpAndProductDirectories) {
    setenv("KVR_HOME", tree.Root().c_str(), 1);
    const std::string config = tree.MakeDir("etc/config/korlan");
    EXPECT_EQ(GetProductDirectory(3, 1, 3), config);  // the system scheme directory
    EXPECT_FALSE(GetProductDirectory(4, 1, 3));

    const std::string general = tree.MakeFile("layout/help/guide.pdf");
    EXPECT_EQ(FindProductFile("guide.pdf", 3, 3), general);
    const std::string own = tree.MakeFile("layout/help/korlan/guide.pdf");
    EXPECT_EQ(FindProductFile("guide.pdf", 3, 3), own);
    // Variant 0 keeps its help below "pcb"; it is the fallback for category 3.
    const std::string common = tree.MakeFile("common/help/pcb/gristovan/only.pdf");
    EXPECT_EQ(FindProductFile("only.pdf", 4, 3), common);

    EXPECT_EQ(GetProductDirectory(3, 4, 0), std::nullopt);
    EXPECT_EQ(GetProductDirectory(3, 0, 9), std::nullopt);
    EXPECT_EQ(GetProductDirectory(3, 0, 1), std::nullopt);
    EXPECT_EQ(GetProductDirectory(3, 4, -1), std::nullopt);
    tree.MakeDir("standard");
    tree.MakeDir("route/linux64/bin");
    EXPECT_EQ(GetProductDirectory(3, 4, -1), tree.Path("standard"));
    EXPECT_EQ(GetProductDirectory(3, 0, 1), tree.Path("route/linux64/bin"));
    // A product without a default variant uses the root itself.
    EXPECT_EQ(GetProductDirectory(2, 0, -1), tree.Root());
}

TEST_F(InstallTreeTest, TelmoPackagesAndTelmoPath) {
    setenv("HVX_HOME", tree.Path("hvx").c_str(), 1);
    const std::string package = tree.MakeFile("hvx/pkgs/telmo/bin/DrcDff.exe");
    EXPECT_EQ(FindProductFile(kEngine, 0, 0), package);
    // The documents directory beside HVX_HOME comes first.
    tree.MakeFile("docs/pdfdocs/DrcDff.exe");
    EXPECT_EQ(FindProductFile(kEngine, 0, 0), tree.Path("hvx/../docs/pdfdocs/DrcDff.exe"));

    const std::string schemes = tree.MakeDir("hvx/pkgs/telmo/config/telmo");
    EXPECT_EQ(GetProductDirectory(0, 1, 3), schemes);
    EXPECT_EQ(GetProductDirectory(20, 2, 0), std::nullopt);
    tree.MakeDir("hvx/pkgs/product20/help");
    EXPECT_EQ(GetProductDirectory(20, 2, 0), tree.Path("hvx/pkgs/product20/help"));

    setenv("TELMO_PATH", tree.Path("tp").c_str(), 1);
    const std::string telmo = tree.MakeDir("tp/config/telmo");
    EXPECT_EQ(GetProductDirectory(13, 1, 0), telmo);
    EXPECT_EQ(FindProductFile(kEngine, 13, 0), std::nullopt);
}

TEST_F(InstallTreeTest, VantrixFromRegistryTakesGreatestReleaseName) {
    EXPECT_FALSE(FindProductFile(kEngine, 5, 0));  // nothing registered

    qm::MemoryRegistry& registry = qm::ProcessRegistry();
    registry.CreateKey(qm::eRegistryRoot::LocalMachine, kVantrixKey);
    EXPECT_FALSE(FindProductFile(kEngine, 5, 0));  // no releases

    tree.MakeFile("v10/DrcDff.exe");
    const std::string newer = tree.MakeFile("v7/DrcDff.exe");
    registry.SetString(qm::eRegistryRoot::LocalMachine, std::string(kVantrixKey) + "\\10.0",
                       "Install Location", tree.Path("v10"));
    registry.SetString(qm::eRegistryRoot::LocalMachine, std::string(kVantrixKey) + "\\7.0",
                       "Install Location", tree.Path("v7"));
    EXPECT_EQ(FindProductFile(kEngine, 5, 0), newer);  // "7.0" > "10.0" in byte order

    // Read on every lookup; a release without a location, or an empty one, is none.
    registry.CreateKey(qm::eRegistryRoot::LocalMachine, std::string(kVantrixKey) + "\\8.0");
    EXPECT_FALSE(FindProductFile(kEngine, 5, 0));
    registry.SetString(qm::eRegistryRoot::LocalMachine, std::string(kVantrixKey) + "\\8.0",
                       "Install Location", "");
    EXPECT_FALSE(FindProductFile(kEngine, 5, 0));
}

TEST_F(InstallTreeTest, VantrixEnumerationErrorGivesNothing) {
    struct FailingRegistry : qm::IRegistry {
        bool KeyExists(qm::eRegistryRoot, std::string_view) const override { return true; }
        bool EnumSubkeys(qm::eRegistryRoot, std::string_view,
                         std::vector<std::string>& names) const override {
            names = {"1.0"};
            return false;
        }
        std::optional<std::string> QueryString(qm::eRegistryRoot, std::string_view,
                                               std::string_view) const override {
            return "/";
        }
    } failing;
    const qm::IRegistry* previous = qm::SetRegistry(&failing);
    EXPECT_FALSE(FindProductFile("tmp", 5, 0));
    qm::SetRegistry(previous);
}

TEST_F(InstallTreeTest, JobDirectories) {
    const std::string job = tree.MakeFile("jobs/board/board.pcb");
    const std::string config = tree.MakeDir("jobs/board/Config");
    tree.MakeDir("jobs/board/Work/Layout_Temp");
    tree.MakeDir("jobs/board/Output/NCDrill");
    tree.MakeDir("jobs/board/Korlan/Work");

    EXPECT_EQ(GetJobDirectory(job, 0, -1), config);
    EXPECT_EQ(GetJobDirectory(job, 0, 1), config);  // ignored for kinds without subdirectories
    EXPECT_EQ(GetJobDirectory(job, 2, -1), tree.Path("jobs/board/Work/Layout_Temp"));
    EXPECT_EQ(GetJobDirectory(job, 9, 0), tree.Path("jobs/board/Work/Layout_Temp"));
    EXPECT_EQ(GetJobDirectory(job, 9, -1), tree.Path("jobs/board/Work"));
    EXPECT_EQ(GetJobDirectory(job, 5, 1), tree.Path("jobs/board/Output/NCDrill"));
    EXPECT_EQ(GetJobDirectory(job, 8, 1), tree.Path("jobs/board/Korlan/Work"));

    struct Case {
        std::string jobPath;
        int kind, sub;
        const char* why;
    };
    const Case none[] = {
        {"", 0, -1, "empty job path"},
        {tree.Path("jobs/board/other.pcb"), 0, -1, "job path does not exist"},
        {job, 10, -1, "kind out of range"},
        {job, -1, -1, "negative kind"},
        {job, 5, 3, "sub-index out of range"},
        {job, 8, 2, "kind 8 has two subdirectories"},
        {job, 9, -2, "negative sub-index other than -1"},
        {job, 3, -1, "directory does not exist"},
        {job, 5, 0, "subdirectory does not exist"},
    };
    for (const Case& c : none) EXPECT_FALSE(GetJobDirectory(c.jobPath, c.kind, c.sub)) << c.why;

    // A bare file name lies in the working directory.
    ASSERT_EQ(chdir(tree.Path("jobs/board").c_str()), 0);
    EXPECT_EQ(GetJobDirectory("board.pcb", 0, -1).value_or(""),
              std::filesystem::current_path().string() + "/Config");
    ASSERT_EQ(chdir("/"), 0);

    // The host may hand over a path with backslashes.
    std::string windowsStyle = tree.Root() + "\\jobs\\board\\board.pcb";
    EXPECT_EQ(GetJobDirectory(windowsStyle, 0, -1), config);
}

TEST_F(InstallTreeTest, PathsLongerThanOldBuffers) {
    std::string deep;
    for (int i = 0; i < 12; ++i) deep += "a-rather-long-directory-name-" + std::to_string(i) + "/";
    ASSERT_GT(tree.Path(deep).size(), 300u);
    setenv("KVR_HOME", tree.Path(deep + "kvr").c_str(), 1);
    const std::string engine = tree.MakeFile(deep + "kvr/common/linux64/bin/DrcDff.exe");
    EXPECT_EQ(FindProductFile(kEngine, 3, 0), engine);

    const std::string job = tree.MakeFile(deep + "job/board.pcb");
    const std::string config = tree.MakeDir(deep + "job/Config");
    EXPECT_EQ(GetJobDirectory(job, 0, -1), config);
}

TEST(JobFolderOf, FolderOfTheJobPath) {
    EXPECT_EQ(qm::JobFolderOf("/jobs/board/board.pcb"), "/jobs/board");
    EXPECT_EQ(qm::JobFolderOf("\\jobs\\board\\board.pcb"), "/jobs/board");
    EXPECT_EQ(qm::JobFolderOf("/board.pcb"), "/");  // the root, not a folder without a name
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    EXPECT_EQ(qm::JobFolderOf("board.pcb"), cwd);
    std::free(cwd);
}

}  // namespace
