// Which engine installation the desktop host runs a job with when KVR_HOME is
// not set, in trees laid out as an installed Quillmark and a build tree are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineInstallation.h"
#include "env/TempTree.h"

namespace qm::host {
namespace {

// An installation as `cmake --install` and the build lay one out.
void Make(const test::TempTree& tree, const std::string& home) {
    tree.MakeFile(home + "/common/linux64/bin/DrcDff.exe");
    tree.MakeDir(home + "/etc/config/korlan");
}

InstallationChoice Choose(const test::TempTree& tree, bool kicadJob) {
    return ChooseInstallation(BundledInstallations(tree.Path("usr/share/quillmark"), tree.Path("build")),
                              kicadJob, "korlan");
}

std::string Chosen(const test::TempTree& tree, bool kicadJob) {
    const InstallationChoice c = Choose(tree, kicadJob);
    return c.chosen ? c.chosen->home.substr(tree.Root().size() + 1) : std::string("(none)");
}

TEST(EngineInstallation, TheEngineThatFitsTheJobAndTheInstalledOneFirst) {
    struct Case {
        std::vector<std::string> made;
        const char* kicadJob;
        const char* otherJob;
    };
    const Case cases[] = {
        {{}, "(none)", "(none)"},
        {{"build/engines/kicad/kvr", "build/demo/kvr"}, "build/engines/kicad/kvr", "build/demo/kvr"},
        {{"build/demo/kvr"}, "(none)", "build/demo/kvr"},  // a board never goes to the demo engine
        {{"build/engines/kicad/kvr"}, "build/engines/kicad/kvr", "(none)"},
        {{"usr/share/quillmark/kicad/kvr", "build/engines/kicad/kvr"},
         "usr/share/quillmark/kicad/kvr",
         "(none)"},
        {{"usr/share/quillmark/demo/kvr", "build/engines/kicad/kvr"},
         "build/engines/kicad/kvr",
         "usr/share/quillmark/demo/kvr"},
        // The native engine checks every job; a board still goes to KiCad's own checker first.
        {{"build/engines/native/nvr", "build/demo/kvr"}, "build/engines/native/nvr", "build/engines/native/nvr"},
        {{"build/engines/kicad/kvr", "build/engines/native/nvr"}, "build/engines/kicad/kvr", "build/engines/native/nvr"},
        {{"usr/share/quillmark/native/nvr", "build/engines/native/nvr"},
         "usr/share/quillmark/native/nvr",
         "usr/share/quillmark/native/nvr"},
    };
    for (const Case& c : cases) {
        test::TempTree tree;
        for (const std::string& home : c.made) Make(tree, home);
        const std::string what = c.made.empty() ? "nothing" : c.made.front() + " ...";
        EXPECT_EQ(Chosen(tree, true), c.kicadJob) << what;
        EXPECT_EQ(Chosen(tree, false), c.otherJob) << what;
    }
}

TEST(EngineInstallation, AFolderWithoutTheEngineOrTheSchemesIsNoInstallation) {
    test::TempTree tree;
    tree.MakeDir("build/engines/kicad/kvr/etc/config/korlan");                     // no engine
    tree.MakeFile("usr/share/quillmark/kicad/kvr/common/linux64/bin/DrcDff.exe");  // no schemes
    EXPECT_FALSE(Choose(tree, true).chosen);
    Make(tree, "build/engines/kicad/kvr");
    EXPECT_FALSE(IsInstallation(tree.Path("build/engines/kicad/kvr"), "gristovan"));
}

TEST(EngineInstallation, TheMessagesNameTheVariableAndEveryFolderLookedIn) {
    test::TempTree tree;
    const InstallationChoice none = Choose(tree, true);
    EXPECT_NE(none.message.find("KVR_HOME"), std::string::npos) << none.message;
    ASSERT_EQ(none.lookedIn.size(), 4u);
    for (const char* folder : {"/usr/share/quillmark/kicad/kvr", "/usr/share/quillmark/native/nvr",
                               "/build/engines/kicad/kvr", "/build/engines/native/nvr"})
        EXPECT_NE(none.message.find(tree.Root() + folder), std::string::npos) << none.message;

    Make(tree, "build/engines/kicad/kvr");
    const InstallationChoice kicad = Choose(tree, true);
    EXPECT_EQ(kicad.message, "KVR_HOME is not set: the job is checked by the KiCad engine of " +
                                 tree.Path("build/engines/kicad/kvr") + ".");
}

TEST(EngineInstallation, OnlyTheSwitchesThatKvrHomeServes) {
    EXPECT_EQ(KvrProductDir("-KORLAN"), "korlan");
    EXPECT_EQ(KvrProductDir("-korlan"), "korlan");
    EXPECT_EQ(KvrProductDir("-GRISTOVAN"), "gristovan");
    EXPECT_EQ(KvrProductDir("-TELMO"), "");
}

}  // namespace
}  // namespace qm::host
