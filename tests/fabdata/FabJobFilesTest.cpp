// What the job import knows of each file before it reads it in full: the
// Gerber job file's stack, files and rules, and each file's kind, function,
// side and copper position from its header or, failing that, its name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fabdata/FabLayers.h"
#include "fabdata/GerberJob.h"

namespace qm::fab {
namespace {

constexpr const char* kJobFile = R"({
  "Header": {"GenerationSoftware": {"Vendor": "KiCad", "Application": "Pcbnew", "Version": "9.0.8"}},
  "GeneralSpecs": {"LayerNumber": 2, "BoardThickness": 1.6},
  "DesignRules": [{"Layers": "Outer", "PadToPad": 0.2, "MinLineWidth": 0.15}],
  "FilesAttributes": [
    {"Path": "b-F_Cu.gbr", "FileFunction": "Copper,L1,Top", "FilePolarity": "Positive"},
    {"Path": "b-B_Cu.gbr", "FileFunction": "Copper,L2,Bot", "FilePolarity": "Positive"},
    {"Path": "b-F_Mask.gbr", "FileFunction": "SolderMask,Top", "FilePolarity": "Negative"}
  ],
  "MaterialStackup": [
    {"Type": "SolderMask", "Name": "Top Solder Mask", "Thickness": 0.01},
    {"Type": "Copper", "Name": "F.Cu", "Thickness": 0.035},
    {"Type": "Dielectric", "Name": "F.Cu/B.Cu", "Material": "FR4", "Thickness": 1.51},
    {"Type": "Copper", "Name": "B.Cu", "Thickness": 0.035}
  ]
})";

TEST(GerberJob, ReadsFilesStackAndRules) {
    GerberJob job;
    Status st = ReadGerberJobText(kJobFile, "b-job.gbrjob", job);
    ASSERT_TRUE(st.Ok()) << st.Located();
    EXPECT_EQ(job.software, "KiCad Pcbnew 9.0.8");
    EXPECT_EQ(job.layerNumber, 2);
    EXPECT_EQ(job.boardThickness, 1.6);
    ASSERT_EQ(job.files.size(), 3u);
    EXPECT_EQ(job.files[1].path, "b-B_Cu.gbr");
    EXPECT_EQ(job.files[1].fileFunction, (std::vector<std::string>{"Copper", "L2", "Bot"}));
    EXPECT_EQ(job.files[2].polarity, "Negative");
    ASSERT_EQ(job.stackup.size(), 4u);
    EXPECT_EQ(job.stackup[2].material, "FR4");
    EXPECT_EQ(job.stackup[3].name, "B.Cu");
    ASSERT_EQ(job.rules.size(), 1u);
    EXPECT_EQ(job.rules[0].layers, "Outer");
    EXPECT_EQ(job.rules[0].values,
              (std::vector<std::pair<std::string, double>>{{"MinLineWidth", 0.15}, {"PadToPad", 0.2}}));
}

TEST(GerberJob, RefusalsSayWhereAndWhat) {
    std::string deep(100, '[');
    struct Case {
        std::string text;
        int line;
        const char* says;
    } cases[] = {
        {"{\n  \"FilesAttributes\": [\n  {\"Path\": \"a.gbr\",,}\n]}", 3, "JSON"},
        {"[1, 2]", 0, "not one JSON object"},
        {"{\"Header\": {}}", 0, "no FilesAttributes"},
        {"{\"FilesAttributes\": {}}", 0, "FilesAttributes should be a list"},
        {"{\"FilesAttributes\": [{\"Path\": 3}]}", 0, "FilesAttributes[0].Path should be a text"},
        {"{\"FilesAttributes\": [{\"FileFunction\": \"Copper,L1,Top\"}]}", 0, "has no Path"},
        {"{\"GeneralSpecs\": {\"LayerNumber\": 2.5}, \"FilesAttributes\": []}", 0, "whole number"},
        {"{\"MaterialStackup\": [{\"Thickness\": \"thin\"}], \"FilesAttributes\": []}", 0,
         "MaterialStackup[0].Thickness should be a number"},
        {"{\"a\":\n" + deep, 2, "nested deeper"},
    };
    for (const Case& c : cases) {
        GerberJob job;
        Status st = ReadGerberJobText(c.text, "x.gbrjob", job);
        ASSERT_FALSE(st.Ok()) << c.text;
        EXPECT_EQ(st.Path(), "x.gbrjob");
        EXPECT_EQ(st.Line(), c.line) << st.Located();
        EXPECT_NE(st.Text().find(c.says), std::string::npos) << st.Located();
    }
}

TEST(FabLayers, IdentifiesFilesByHeaderThenName) {
    const std::string x2 =
        "%TF.FileFunction,Copper,L3,Inr,Plane*%\n%TF.FilePolarity,Positive*%\n%FSLAX46Y46*%\n%MOMM*%\n";
    const std::string plain =
        "G04 an older tool*\n%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.01*%\nD10*\nX0Y0D03*\nM02*\n";
    struct Case {
        std::string name;
        std::string text;
        eFabFileKind kind;
        const char* function;
        const char* side;
        int copper;
        eFabIdentifiedBy by;
    } cases[] = {
        {"any.gbr", x2, eFabFileKind::Gerber, "Copper", "Inr", 3, eFabIdentifiedBy::FileFunction},
        // The header wins over a name that says otherwise.
        {"top.gtl", x2, eFabFileKind::Gerber, "Copper", "Inr", 3, eFabIdentifiedBy::FileFunction},
        {"k.gbr", "G04 #@! TF.FileFunction,Soldermask,Bot*\n%FSLAX46Y46*%\n", eFabFileKind::Gerber,
         "Soldermask", "Bot", 0, eFabIdentifiedBy::FileFunction},
        // An attribute after the first graphics command is not the header's.
        {"late.gto", plain + "%TF.FileFunction,Copper,L1,Top*%\n", eFabFileKind::Gerber, "Legend", "Top", 0,
         eFabIdentifiedBy::FileName},
        {"board.GTL", plain, eFabFileKind::Gerber, "Copper", "Top", 1, eFabIdentifiedBy::FileName},
        {"board.gbl", plain, eFabFileKind::Gerber, "Copper", "Bot", -1, eFabIdentifiedBy::FileName},
        {"board.g2", plain, eFabFileKind::Gerber, "Copper", "Inr", 3, eFabIdentifiedBy::FileName},
        {"board-In1_Cu.gbr", plain, eFabFileKind::Gerber, "Copper", "Inr", 2, eFabIdentifiedBy::FileName},
        {"board-B_Mask.gbr", plain, eFabFileKind::Gerber, "Soldermask", "Bot", 0, eFabIdentifiedBy::FileName},
        {"board.gm1", plain, eFabFileKind::Gerber, "Profile", "", 0, eFabIdentifiedBy::FileName},
        {"board.cmp", plain, eFabFileKind::Gerber, "Copper", "Top", 1, eFabIdentifiedBy::FileName},
        {"board.gbr", plain, eFabFileKind::Gerber, "", "", 0, eFabIdentifiedBy::None},
        {"d.drl", "M48\n; #@! TF.FileFunction,NonPlated,1,2,NPTH\nMETRIC\nT1C1.0\n%\nT1\nX1.0Y1.0\nM30\n",
         eFabFileKind::Excellon, "NonPlated", "", 0, eFabIdentifiedBy::FileFunction},
        {"d-NPTH.drl", "M48\nMETRIC\nT1C1.0\n%\nM30\n", eFabFileKind::Excellon, "NonPlated", "", 0,
         eFabIdentifiedBy::FileName},
        {"b-job.gbrjob", kJobFile, eFabFileKind::GerberJob, "", "", 0, eFabIdentifiedBy::None},
        {"notes.txt", "Board notes\n", eFabFileKind::Unknown, "", "", 0, eFabIdentifiedBy::None},
    };
    for (const Case& c : cases) {
        FabFileInfo info;
        IdentifyFabText(c.text, "/data/" + c.name, info);
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.function, c.function) << c.name;
        EXPECT_EQ(info.side, c.side) << c.name;
        EXPECT_EQ(info.copperLayer, c.copper) << c.name;
        EXPECT_EQ(info.by, c.by) << c.name;
        EXPECT_EQ(info.convention.empty(), c.by != eFabIdentifiedBy::FileName) << c.name;
    }
}

}  // namespace
}  // namespace qm::fab
