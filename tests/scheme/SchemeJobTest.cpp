// The job's settings as one model, used without a dialog: made before the
// layers are known (as the main dialog makes it), given its layers, edited,
// written and read back; and the files of its schemes.
#include "scheme/SchemeJob.h"

#include <gtest/gtest.h>

#include "SchemeTestSupport.h"
#include "env/TempTree.h"

namespace qm::test {
namespace {

// The edits a user makes in the dialog, on the model.
void Edit(SchemeJob& job) {
    LoadDefaults(job.Tables(), false);
    job.settings.SetAnalysis(1, true);
    job.settings.SetAnalysis(17, true);
    job.settings.SelectLayer(1, true);
    job.settings.SelectLayer(3, true);
    job.settings.proximityArea = ProximityArea::DrcWindows;
}

TEST(SchemeJob, WithoutLayersItHasNoTablesUntilTheyAreKnown) {
    SchemeJob job(kBaseUnitNanometer, "-KORLAN");
    EXPECT_FALSE(job.HasTables());
    EXPECT_EQ(job.Tables().signal, nullptr);
    EXPECT_EQ(job.Source().tables.signal, nullptr);
    EXPECT_EQ(job.LayerCount(), 0);

    job.SetLayers(3);
    ASSERT_TRUE(job.HasTables());
    ASSERT_NE(job.Tables().signal, nullptr);
    EXPECT_NE(job.Tables().plane, nullptr);
    EXPECT_EQ(job.LayerCount(), 3);

    job.ReleaseTables();
    EXPECT_EQ(job.Tables().signal, nullptr);
}

// A model made in two steps writes the same file as one made with its
// layers, and a model reading that file holds the same settings again.
TEST(SchemeJob, WritesAndReadsItsSchemeWithoutADialog) {
    TempTree tree;
    const std::string dir = tree.MakeDir("Config");
    RecordingMessages boxes;

    SchemeJob staged(kBaseUnitNanometer, "-KORLAN");
    staged.settings.designUnits = kDesUnitMM;
    staged.SetLayers(3);
    staged.directories.local = dir;
    Edit(staged);
    ASSERT_EQ(staged.WriteScheme("Mine.dfm", "Mine", SchemeLocation::Local), 1);
    const std::string written = Slurp(dir + "/Mine.dfm");

    SchemeJob whole(3, kDesUnitMM, kBaseUnitNanometer, "-KORLAN");
    Edit(whole);
    EXPECT_EQ(whole.Text("Mine", SchemeLocation::Local), written);

    SchemeJob read(3, kDesUnitMM, kBaseUnitNanometer, "-KORLAN");
    read.directories.local = dir;
    ASSERT_EQ(ReadSchemeFileDetailed("Mine.dfm", SchemeLocation::Local, read.directories,
                                     tree.Path("log.txt"), read),
              eSchemeReadResult::Read);
    EXPECT_EQ(read.Text("Mine", SchemeLocation::Local), written);
    EXPECT_TRUE(read.settings.IsAnalysisTicked(17));
    EXPECT_EQ(read.rememberedTick[17], 1);
    EXPECT_TRUE(read.settings.IsLayerSelected(3));
    EXPECT_FALSE(read.settings.IsLayerSelected(2));
    EXPECT_EQ(read.settings.proximityArea, ProximityArea::DrcWindows);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(SchemeJob, SchemeFilesFollowTheLocation) {
    SchemeJob job(kBaseUnitNanometer, "-KORLAN");
    job.directories = {"/jobs/a/Config", "/opt/qm/config", "/home/u/schemes"};
    struct Case {
        std::string name;
        SchemeLocation location;
        std::string fileName;  // as the reader and writer take it
        std::string path;
    };
    const Case cases[] = {
        {"(Final DFF)", SchemeLocation::Local, "(Final DFF).dfm", "/jobs/a/Config/(Final DFF).dfm"},
        {"Corp", SchemeLocation::System, "Corp.dfm", "/opt/qm/config/Corp.dfm"},
        {"Mine", SchemeLocation::User, "Mine.dfm", "/home/u/schemes/Mine.dfm"},
        // A User scheme picked from the list is named by its file's path.
        {"/elsewhere/Other.dfm", SchemeLocation::User, "/elsewhere/Other.dfm", "/elsewhere/Other.dfm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job.settings.schemeName = c.name;
        job.settings.schemeLocation = c.location;
        EXPECT_EQ(job.SchemeFileName(), c.fileName);
        EXPECT_EQ(job.SchemeFilePath(), c.path);
    }
    EXPECT_EQ(job.SchemeFileOf("Corp", SchemeLocation::System), "/opt/qm/config/Corp.dfm");
    EXPECT_EQ(job.RunParametersPath(), "/jobs/a/Config/DrcDffParameters.dat");
}

}  // namespace
}  // namespace qm::test
