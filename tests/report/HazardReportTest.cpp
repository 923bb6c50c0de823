// The reader of the engine's hazard report: every field optional, nothing
// counted as complete that is not.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "env/TempTree.h"
#include "kit/HazardReport.h"

namespace {

using qm::report::eSeverity;
using qm::report::HazardReport;
using qm::report::ParseHazardReport;

HazardReport Parse(const std::string& text) {
    HazardReport r;
    std::string error;
    EXPECT_TRUE(ParseHazardReport(text, r, error)) << error;
    return r;
}

TEST(HazardReport, ReadsAReportOfTheSchemaWithTheItemsFields) {
    const HazardReport r = Parse(R"J({
      "engine": "DrcDff.exe (KiCad)", "reportVersion": 1, "status": "hazards", "reason": null,
      "job": "/j/b.kicad_pcb", "board": "/j/b.kicad_pcb", "settingsFile": "/j/Config/DrcDffParameters.dat",
      "units": "TH", "kicadVersion": "9.0.8", "hazardCount": 2, "notes": ["no project file", 3],
      "checked": [{"analysis": 1, "name": "Trace Width"}],
      "notChecked": [{"analysis": 13, "name": "Annular Ring", "reason": "no threshold", "rules": ["NPTH_TO_PAD_ANNULAR"]}],
      "counts": [{"analysis": 1, "name": "Trace Width", "severe": 7972, "moderate": 0, "warning": 38}],
      "hazards": [
        {"analysis": 1, "analysisName": "Trace Width", "keyword": "TW", "severity": "severe", "layer": 2,
         "layerName": "In1.Cu", "side": null, "measured": 7.874, "limit": 10, "positionMm": {"x": 10.5, "y": -3},
         "kicadCode": "track_width", "kicadRule": "qm_tw_2", "kicadText": "Track width",
         "items": [{"description": "Track [GND]", "xMm": 10.5, "yMm": -3, "net": "GND", "kind": "track",
                    "uuid": "u-1"}]},
        {"analysis": 22, "analysisName": "Silkscreen To Pad", "keyword": "SSP_BTM", "severity": "warning",
         "layer": null, "layerName": null, "side": "bottom", "measured": 4, "limit": 5, "positionMm": null,
         "kicadCode": "silk_over_copper", "kicadRule": "r", "kicadText": "t",
         "items": [{"description": "Pad 2 of R12", "xMm": 1, "yMm": 2, "footprint": "R12", "pad": "2",
                    "net": "VCC"}, {"description": "Segment of silkscreen", "xMm": 1.5, "yMm": 2}]}],
      "timing": {"engineSeconds": 3.5, "kicadSeconds": 3, "kicadLoadSeconds": 1, "kicadCheckSeconds": 2}})J");
    EXPECT_EQ(r.status, "hazards");
    EXPECT_EQ(r.UnitSuffix(), "th");
    EXPECT_EQ(r.settingsFile, "/j/Config/DrcDffParameters.dat");
    EXPECT_EQ(r.TotalHazards(), 2);
    EXPECT_FALSE(r.Incomplete());
    ASSERT_TRUE(r.engineSeconds);
    EXPECT_EQ(*r.engineSeconds, 3.5);
    ASSERT_EQ(r.notChecked.size(), 1u);
    EXPECT_EQ(r.notChecked[0].reason, "no threshold");
    EXPECT_EQ(r.notes, std::vector<std::string>{"no project file"});
    EXPECT_EQ(r.notChecked[0].rules, std::vector<std::string>{"NPTH_TO_PAD_ANNULAR"});
    ASSERT_EQ(r.counts.size(), 1u);
    EXPECT_EQ(r.counts[0].n[0], 7972);
    EXPECT_EQ(r.counts[0].n[2], 38);
    ASSERT_EQ(r.hazards.size(), 2u);
    const auto& a = r.hazards[0];
    EXPECT_EQ(a.severity, eSeverity::Severe);
    EXPECT_EQ(a.Where(), "2 In1.Cu");
    EXPECT_EQ(qm::report::ValueText(a.measured), "7.874");
    EXPECT_EQ(qm::report::ValueText(a.limit), "10");
    ASSERT_TRUE(a.Place());
    EXPECT_EQ(a.Place()->x, 10.5);
    EXPECT_EQ(a.ItemsText(), "net GND");
    const auto& b = r.hazards[1];
    EXPECT_EQ(b.severity, eSeverity::Warning);
    EXPECT_EQ(b.Where(), "bottom");
    // No position of its own: the first item's.
    ASSERT_TRUE(b.Place());
    EXPECT_EQ(b.Place()->y, 2);
    EXPECT_EQ(b.ItemsText(), "net VCC, R12 pad 2; Segment of silkscreen");
}

// Fields missing, of another type or out of range are read as absent; the
// hazard still shows.
TEST(HazardReport, FieldsOfTheWrongTypeAreAbsent) {
    struct Case {
        const char* hazard;
        const char* where;
        bool hasPlace;
        eSeverity severity;
    };
    const Case cases[] = {
        {R"({})", "all layers", false, eSeverity::Other},
        {R"({"layer": "2", "side": "left", "severity": "fatal"})", "all layers", false, eSeverity::Other},
        {R"({"layer": -1, "side": "top", "severity": "moderate"})", "top", false, eSeverity::Moderate},
        {R"({"positionMm": {"x": 1}, "items": [{"xMm": 1}]})", "all layers", false, eSeverity::Other},
        {R"({"positionMm": [1, 2], "boxMm": {"minX": 0, "minY": 0, "maxX": 4, "maxY": 2}})", "all layers",
         true, eSeverity::Other},
        {R"({"boxMm": {"minX": 4, "minY": 0, "maxX": 0, "maxY": 2}})", "all layers", false, eSeverity::Other},
        {R"({"layer": 3, "measured": "0.1", "limit": null})", "3", false, eSeverity::Other},
    };
    for (const Case& c : cases) {
        const HazardReport r = Parse(std::string(R"({"hazards": [)") + c.hazard + "]}");
        ASSERT_EQ(r.hazards.size(), 1u) << c.hazard;
        const auto& h = r.hazards[0];
        EXPECT_EQ(h.Where(), c.where) << c.hazard;
        EXPECT_EQ(h.Place().has_value(), c.hasPlace) << c.hazard;
        EXPECT_EQ(h.severity, c.severity) << c.hazard;
        EXPECT_FALSE(h.measured.has_value()) << c.hazard;
        EXPECT_EQ(qm::report::ValueText(h.limit), "") << c.hazard;
    }
    // A box without a position: its centre.
    const HazardReport boxed =
        Parse(R"({"hazards": [{"boxMm": {"minX": 0, "minY": 0, "maxX": 4, "maxY": 2}}]})");
    ASSERT_TRUE(boxed.hazards[0].Place());
    EXPECT_EQ(boxed.hazards[0].Place()->x, 2);
    EXPECT_EQ(boxed.hazards[0].Place()->y, 1);
}

TEST(HazardReport, AListShorterThanTheCountIsIncomplete) {
    struct Case {
        const char* text;
        long long total;
        size_t listed;
        const char* said;  // empty: complete
    };
    const Case cases[] = {
        {R"({"hazardCount": 3, "hazards": [{}, {}, {}]})", 3, 3, ""},
        {R"({"hazards": [{}, {}]})", 2, 2, ""},
        {R"({"hazardCount": 8010, "hazards": [{}]})", 8010, 1, "The report lists 1 of 8010 hazards."},
        {R"({"hazardCount": 2, "hazards": [{}, 7]})", 2, 1,
         "The report lists 1 of 2 hazards; 1 entries of it could not be read."},
        {R"({"hazards": [{"items": [{}, "x"]}]})", 1, 1,
         "The report lists 1 hazards; 1 entries of it could not be read."},
        {R"({"hazardCount": -4, "hazards": []})", 0, 0, ""},
        {R"({"hazards": {"0": {}}})", 0, 0, ""},
    };
    for (const Case& c : cases) {
        const HazardReport r = Parse(c.text);
        EXPECT_EQ(r.TotalHazards(), c.total) << c.text;
        EXPECT_EQ(r.hazards.size(), c.listed) << c.text;
        EXPECT_EQ(r.Incomplete(), *c.said != 0) << c.text;
        EXPECT_EQ(r.IncompleteText(), c.said) << c.text;
    }
}

TEST(HazardReport, TextThatIsNoJsonObjectIsRefused) {
    for (const char* text : {"", "hazards 12", "[{}]", "\"report\"", "{\"hazards\": [", "{} {}"}) {
        HazardReport r;
        std::string error;
        EXPECT_FALSE(ParseHazardReport(text, r, error)) << text;
        EXPECT_NE(error, "") << text;
    }
    HazardReport r;
    std::string error;
    EXPECT_FALSE(qm::report::ReadHazardReportFile("/nonexistent/LogFiles/DrcDffReport.json", r, error));
    EXPECT_NE(error.find("/nonexistent/LogFiles/DrcDffReport.json"), std::string::npos) << error;

    // A named pipe in the report's place is refused at once, not waited on.
    qm::test::TempTree tree;
    const std::string pipe = tree.Root() + "/DrcDffReport.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_FALSE(qm::report::ReadHazardReportFile(pipe, r, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST(HazardReport, TheJobsReportLiesInItsLogFiles) {
    EXPECT_EQ(qm::report::JobReportPath("/jobs/a b/board.kicad_pcb"), "/jobs/a b/LogFiles/DrcDffReport.json");
    EXPECT_EQ(qm::report::JobReportPath("C:\\jobs\\x\\board.pcb"), "C:/jobs/x/LogFiles/DrcDffReport.json");
}

}  // namespace
