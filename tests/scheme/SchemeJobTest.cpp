// The job's settings as one model, used without a dialog: made before the
// layers are known (as the main dialog makes it), given its layers, edited,
// written and read back; and the files of its schemes.
#include "scheme/SchemeJob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SchemeTestSupport.h"
#include "env/PathUtil.h"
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
        {"\\elsewhere\\Other.dfm", SchemeLocation::User, "\\elsewhere\\Other.dfm", "\\elsewhere\\Other.dfm"},
        // A separator inside a name is no full path: the file name and the
        // path agree on the User directory.
        {"sub/Mine", SchemeLocation::User, "sub/Mine.dfm", "/home/u/schemes/sub/Mine.dfm"},
        // Only a User scheme is named by path.
        {"/elsewhere/Other", SchemeLocation::Local, "/elsewhere/Other.dfm",
         "/jobs/a/Config//elsewhere/Other.dfm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job.settings.schemeName = c.name;
        job.settings.schemeLocation = c.location;
        EXPECT_EQ(job.SchemeFileName(), c.fileName);
        EXPECT_EQ(job.SchemeFilePath(), c.path);
    }
    for (const Case& c : cases) EXPECT_EQ(job.SchemeFileOf(c.name, c.location), c.path) << c.name;
    EXPECT_EQ(job.SchemeFileOf("Corp", SchemeLocation::System), "/opt/qm/config/Corp.dfm");
    EXPECT_EQ(job.RunParametersPath(), "/jobs/a/Config/DrcDffParameters.dat");
}

// The rules of a write that the model keeps for every caller: a file of the
// job that links out of it is not written through, whatever the scheme's
// location; a file whose reading failed is replaced only when the caller
// says so; a User file named by full path is written where it names.
TEST(SchemeJob, WritesFollowTheJobsRules) {
    TempTree tree;
    const std::string config = tree.MakeDir("job/Config");
    const std::string elsewhere = tree.MakeDir("elsewhere");
    const std::string notes = elsewhere + "/notes.txt";
    std::ofstream(notes) << "someone else's notes\n";
    SchemeJob job(2, kDesUnitMM, kBaseUnitNanometer, "-KORLAN");
    job.jobPath = tree.Path("job/job.pcb");
    job.directories = {config, tree.MakeDir("system"), elsewhere};
    using Outcome = SchemeWrite::eOutcome;

    std::filesystem::create_symlink(notes, config + "/Linked.dfm");
    std::filesystem::create_symlink(notes, config + "/DrcDffParameters.dat");
    const struct {
        const char* why;
        std::string fileName;
        SchemeLocation location;
    } refused[] = {
        {"a Local scheme", "Linked.dfm", SchemeLocation::Local},
        // The run-parameters file of a run on a User scheme lies in the job.
        {"the run-parameters file of a User scheme", config + "/DrcDffParameters.dat", SchemeLocation::User},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.why);
        const SchemeWrite write = job.WriteSchemeChecked(c.fileName, "Mine", c.location);
        EXPECT_EQ(write.outcome, Outcome::Refused);
        EXPECT_EQ(write.reason, "It is a link to a file outside the job folder.");
        EXPECT_EQ(write.status.Text(), "Failed to open Quillmark File '" + write.status.Path() +
                                           "' for writing.\nIt is a link to a file outside the job folder.");
        EXPECT_EQ(write.status.Path(), NativePath(SchemePath(config, GetFileNamePart(c.fileName))));
    }
    EXPECT_EQ(Slurp(notes), "someone else's notes\n");
    // Outside the job a link is the user's own: a User scheme is written through it.
    std::filesystem::create_symlink(notes, elsewhere + "/Own.dfm");
    EXPECT_TRUE(job.WriteSchemeChecked(elsewhere + "/Own.dfm", elsewhere + "/Own.dfm", SchemeLocation::User)
                    .Written());
    EXPECT_NE(Slurp(notes).find(".SCHEME_NAME"), std::string::npos);

    // A file that did not read asks first, until the caller says so.
    const std::string broken = config + "/Broken.dfm";
    std::ofstream(broken) << ".VERSION \"02.00\"\r\n";
    EXPECT_EQ(job.ReadScheme("Broken.dfm", SchemeLocation::Local), eSchemeReadResult::Stopped);
    job.reports.clear();
    SchemeWrite write = job.WriteSchemeChecked("Broken.dfm", "Broken", SchemeLocation::Local);
    EXPECT_EQ(write.outcome, Outcome::AskFirst);
    EXPECT_EQ(write.status.MessageId(), kStrSchemeUnreadableOverwrite);
    EXPECT_EQ(Slurp(broken), ".VERSION \"02.00\"\r\n");
    EXPECT_TRUE(job.WriteSchemeChecked("Broken.dfm", "Broken", SchemeLocation::Local, true).Written());
    EXPECT_TRUE(job.WriteSchemeChecked("Broken.dfm", "Broken", SchemeLocation::Local).Written())
        << "once replaced, the file is the model's";
    // A file that has gone since loses nothing: it is written without a question.
    std::ofstream(broken) << ".VERSION \"02.00\"\r\n";
    EXPECT_EQ(job.ReadScheme("Broken.dfm", SchemeLocation::Local), eSchemeReadResult::Stopped);
    std::filesystem::remove(broken);
    EXPECT_TRUE(job.WriteSchemeChecked("Broken.dfm", "Broken", SchemeLocation::Local).Written());

    // A User scheme named by its path, and a write to any path.
    EXPECT_TRUE(job.WriteSchemeChecked(elsewhere + "/Mine.dfm", elsewhere + "/Mine.dfm", SchemeLocation::User)
                    .Written());
    EXPECT_NE(Slurp(elsewhere + "/Mine.dfm").find(".SCHEME_NAME \"" + elsewhere + "/Mine.dfm\""),
              std::string::npos);
    EXPECT_TRUE(job.WriteSchemeTo(tree.Path("system/Corp.dfm"), "Corp", SchemeLocation::System).Written());
    EXPECT_EQ(job.directories.system, tree.Path("system")) << "the location's directory is put back";

    // A write the writer cannot make says why, in full and in short.
    write = job.WriteSchemeChecked("Bad\"Name.dfm", "Bad\"Name", SchemeLocation::Local);
    EXPECT_EQ(write.outcome, Outcome::Failed);
    EXPECT_EQ(write.reason, write.status.Text());
    EXPECT_EQ(write.status.MessageId(), kStrDlgSchemeNameInvalid);
}

// The model reads a scheme the way the dialog did: a User scheme whose file
// has gone is said so and made anew at its path from the default rules.
TEST(SchemeJob, AGoneUserSchemeIsMadeAnewWhereItIsKnown) {
    TempTree tree;
    SchemeJob job(2, kDesUnitMM, kBaseUnitNanometer, "-KORLAN");
    job.jobPath = tree.Path("job/job.pcb");
    job.directories.local = tree.MakeDir("job/Config");
    const std::string gone = tree.MakeDir("user") + "/Gone.dfm";
    EXPECT_EQ(job.ReadNamedScheme(gone, SchemeLocation::User), eSchemeReadResult::Missing);
    ASSERT_EQ(job.reports.size(), 1u);
    EXPECT_EQ(job.reports[0].Text(), "Failed to open Quillmark File '" + gone + "' for reading.");
    EXPECT_NE(Slurp(gone).find(".SCHEME_NAME \"" + gone + "\""), std::string::npos);
}

}  // namespace
}  // namespace qm::test
