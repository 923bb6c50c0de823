// The hazard report as the engines write it: what the views read back, the
// schema of docs/, the text for reading, and both files whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "JsonSchemaCheck.h"
#include "env/TempTree.h"
#include "kit/HazardReport.h"

namespace qm::report {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A run of an engine on fabrication data: a copper gap on layer 2 with its
// box and the Gerber objects, and a side rule given as a ratio without a
// place of its own.
HazardReport FabricationRun() {
    HazardReport r;
    r.engine = "DrcDff.exe (native)";
    r.job = "/jobs/b/b.fabjob";
    r.board = "/jobs/b/b.fabjob";
    r.settingsFile = "/jobs/b/Config/DrcDffParameters.dat";
    r.units = "TH";
    r.engineSeconds = 1.25;
    r.checked = {{1, "Signal Proximity", false, "", {}}, {22, "Silkscreen Proximity", true, "", {}}};
    r.notChecked = {{22, "Silkscreen Proximity", false, "no drill data", {"SILKSCREEN_TO_NPTH_PAD"}},
                    {9, "Slivers", false, "no thresholds set", {}}};
    Hazard gap;
    gap.analysis = 1;
    gap.analysisName = "Signal Proximity";
    gap.keyword = "TRACE_TO_TRACE";
    gap.severity = eSeverity::Moderate;
    gap.layer = 2;
    gap.layerName = "In1.Cu";
    gap.measured = 3.5;
    gap.limit = 4;
    gap.position = PointMm{10.5, -2.25};
    gap.box = BoxMm{10.4, -2.3, 10.6, -2.2};
    HazardItem a;
    a.description = "track D12";
    a.position = PointMm{10.4, -2.25};
    a.net = "GND";
    a.footprint = "U3";
    a.pad = "7";
    a.file = "b-In1_Cu.gbr";
    a.line = 812;
    HazardItem b = a;
    b.description = "track D12";
    b.net = "VCC";
    b.footprint.clear();
    b.pad.clear();
    b.line = 904;
    gap.items = {a, b};
    Hazard ratio;
    ratio.analysis = 22;
    ratio.analysisName = "Silkscreen Proximity";
    ratio.keyword = "SILKSCREEN_TO_CONTOUR_TOP";
    ratio.severity = eSeverity::Severe;
    ratio.side = "top";
    ratio.measured = 0.5;
    ratio.limit = 1;
    ratio.unitless = true;
    HazardItem text;
    text.description = "text 'R1'";
    text.position = PointMm{1, 2};
    ratio.items = {text};
    r.hazards = {gap, ratio};
    CompleteReport(r, "");
    return r;
}

TEST(HazardReportWriter, TheViewsReadBackWhatAnEngineWrote) {
    const std::string json = FormatJsonReport(FabricationRun());
    HazardReport back;
    std::string error;
    ASSERT_TRUE(ParseHazardReport(json, back, error)) << error;
    EXPECT_EQ(back.engine, "DrcDff.exe (native)");
    EXPECT_EQ(back.status, "hazards");
    EXPECT_EQ(back.units, "TH");
    EXPECT_FALSE(back.kicad);
    EXPECT_FALSE(back.Incomplete());
    ASSERT_EQ(back.hazards.size(), 2u);
    const Hazard& gap = back.hazards[0];
    EXPECT_EQ(gap.keyword, "TRACE_TO_TRACE");
    EXPECT_EQ(gap.severity, eSeverity::Moderate);
    EXPECT_EQ(gap.Where(), "2 In1.Cu");
    EXPECT_EQ(gap.measured, 3.5);
    EXPECT_EQ(gap.limit, 4.0);
    EXPECT_FALSE(gap.unitless);
    ASSERT_TRUE(gap.box);
    EXPECT_EQ(gap.box->maxX, 10.6);
    EXPECT_EQ(gap.ItemsText(), "net GND, U3 pad 7, b-In1_Cu.gbr:812; net VCC, b-In1_Cu.gbr:904");
    const Hazard& ratio = back.hazards[1];
    EXPECT_TRUE(ratio.unitless);
    EXPECT_EQ(ratio.Where(), "top");
    // No place of its own: the first item's.
    ASSERT_TRUE(ratio.position);
    EXPECT_EQ(ratio.position->x, 1.0);
    ASSERT_EQ(back.notChecked.size(), 2u);
    EXPECT_EQ(back.notChecked[0].reason, "no drill data");
    EXPECT_EQ(back.notChecked[0].rules, std::vector<std::string>{"SILKSCREEN_TO_NPTH_PAD"});
    EXPECT_TRUE(back.checked[1].inPart);
}

TEST(HazardReportWriter, BytesOfTheDesignDataThatAreNoUtf8) {
    HazardReport r = FabricationRun();
    r.hazards[0].items[0].file = "b-\xff\xfe.gbr";
    std::string json;
    ASSERT_NO_THROW(json = FormatJsonReport(r));
    HazardReport back;
    std::string error;
    ASSERT_TRUE(ParseHazardReport(json, back, error)) << error;
    EXPECT_EQ(back.hazards[0].items[0].file, "b-\xef\xbf\xbd\xef\xbf\xbd.gbr");
    EXPECT_EQ(back.hazards.size(), 2u);
}

TEST(HazardReportWriter, EveryEnginesReportKeepsToTheSchema) {
    const nlohmann::json schema = nlohmann::json::parse(ReadAll(QM_HAZARD_REPORT_SCHEMA));
    HazardReport kicad = FabricationRun();
    kicad.engine = "DrcDff.exe (KiCad)";
    kicad.kicad = KicadFacts{"9.0.8", "refilled", 2.0, 3.0, 2};
    for (Hazard& h : kicad.hazards) {
        h.code = "clearance";
        h.rule = "QM_TRACE_TO_TRACE_L2";
        h.text = "Clearance violation";
        for (HazardItem& i : h.items) i.kind = "track";
    }
    HazardReport failed;
    failed.engine = "DrcDff.exe (native)";
    failed.units = "MM";
    CompleteReport(failed, "the job has no fabrication data");
    for (const HazardReport* r : {&kicad, &failed}) {
        const nlohmann::json j = nlohmann::json::parse(FormatJsonReport(*r));
        test::CheckAgainstSchema(j, schema, r->engine);
    }
    test::CheckAgainstSchema(nlohmann::json::parse(FormatJsonReport(FabricationRun())), schema, "native");
    // The KiCad engine's own fields are written only by it.
    const nlohmann::json native = nlohmann::json::parse(FormatJsonReport(FabricationRun()));
    EXPECT_FALSE(native.contains("kicadVersion"));
    EXPECT_FALSE(native["timing"].contains("kicadChecks"));
    EXPECT_FALSE(native["hazards"][0].contains("kicadCode"));
    EXPECT_EQ(nlohmann::json::parse(FormatJsonReport(kicad))["timing"]["kicadChecks"], 2);
}

TEST(HazardReportWriter, CountsStatusAndReason) {
    const HazardReport r = FabricationRun();
    EXPECT_EQ(r.hazardCount, 2);
    // By analysis in the order checked: 1 has the moderate gap, 22 the severe ratio.
    ASSERT_EQ(r.counts.size(), 2u);
    EXPECT_EQ(r.counts[0].analysis, 1);
    EXPECT_EQ((std::vector<long long>{r.counts[0].n[0], r.counts[0].n[1], r.counts[0].n[2]}),
              (std::vector<long long>{0, 1, 0}));
    EXPECT_EQ((std::vector<long long>{r.counts[1].n[0], r.counts[1].n[1], r.counts[1].n[2]}),
              (std::vector<long long>{1, 0, 0}));
    HazardReport clean;
    clean.checked = {{5, "", false, "", {}}};
    CompleteReport(clean, "");
    EXPECT_EQ(clean.status, "no-hazards");
    EXPECT_EQ(clean.counts.size(), 1u);
    EXPECT_EQ(clean.counts[0].name, "Signal Text Stroke Width");
    HazardReport failed;
    CompleteReport(failed, "no board");
    EXPECT_EQ(failed.status, "failed");
    EXPECT_EQ(failed.reason, "no board");
}

TEST(HazardReportWriter, TheTextReport) {
    const std::string text = FormatTextReport(FabricationRun(), "Check of b", {"Reader: fabrication data"});
    EXPECT_EQ(text,
              "Check of b\n"
              "Board: /jobs/b/b.fabjob\n"
              "Settings: /jobs/b/Config/DrcDffParameters.dat\n"
              "Reader: fabrication data\n"
              "\n"
              "Analyses checked:\n"
              "   1 Signal Proximity\n"
              "  22 Silkscreen Proximity (checked in part)\n"
              "Analyses not checked:\n"
              "   9 Slivers: no thresholds set\n"
              "Rules not checked of the analyses checked in part:\n"
              "  22 Silkscreen Proximity: SILKSCREEN_TO_NPTH_PAD (no drill data)\n"
              "\n"
              "Hazards: 2\n"
              "   1 Signal Proximity: 0 severe, 1 moderate, 0 warning\n"
              "  22 Silkscreen Proximity: 1 severe, 0 moderate, 0 warning\n"
              "\n"
              "1. moderate: Signal Proximity, TRACE_TO_TRACE, layer 2 In1.Cu\n"
              "    measured 3.5, limit 4 (th)\n"
              "    fault at (10.500000 mm, -2.250000 mm)\n"
              "    at (10.400000 mm, -2.250000 mm): track D12\n"
              "    at (10.400000 mm, -2.250000 mm): track D12\n"
              "\n"
              "2. severe: Silkscreen Proximity, SILKSCREEN_TO_CONTOUR_TOP, top side\n"
              "    measured 0.5, limit 1\n"
              "    at (1.000000 mm, 2.000000 mm): text 'R1'\n");
    HazardReport failed;
    failed.board = "b.kicad_pcb";
    failed.notes = {"the project was left out"};
    CompleteReport(failed, "KiCad cannot load the board");
    EXPECT_EQ(FormatTextReport(failed, "T", {}),
              "T\nBoard: b.kicad_pcb\nNotes:\n  the project was left out\n\n"
              "The check failed: KiCad cannot load the board\n");
}

TEST(HazardReportWriter, BothFilesWholeOrTheCallIsToldSo) {
    test::TempTree tree;
    const HazardReport r = FabricationRun();
    EXPECT_FALSE(WriteHazardReports(tree.Path("missing"), r, "T", {}));
    EXPECT_FALSE(std::ifstream(tree.Path("missing/DrcDffReport.json")).good());

    const std::string logs = tree.MakeDir("LogFiles");
    std::ofstream(logs + "/DrcDffReport.json") << "{\"old\": true}";
    ASSERT_TRUE(WriteHazardReports(logs, r, "T", {}));
    EXPECT_EQ(ReadAll(logs + "/DrcDffReport.json"), FormatJsonReport(r));
    EXPECT_EQ(ReadAll(logs + "/DrcDffReport.txt"), FormatTextReport(r, "T", {}));
}

TEST(HazardReportWriter, AFolderThatRefusesTheReportsKeepsThoseBefore) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    test::TempTree tree;
    const HazardReport r = FabricationRun();
    const std::string logs = tree.MakeDir("LogFiles");
    ASSERT_TRUE(WriteHazardReports(logs, r, "T", {}));
    ASSERT_EQ(chmod(logs.c_str(), 0555), 0);
    HazardReport other = r;
    other.hazards.clear();
    EXPECT_FALSE(WriteHazardReports(logs, other, "T", {}));
    chmod(logs.c_str(), 0755);
    // The reports of the run before are whole, not half replaced.
    EXPECT_EQ(ReadAll(logs + "/DrcDffReport.json"), FormatJsonReport(r));
}

}  // namespace
}  // namespace qm::report
